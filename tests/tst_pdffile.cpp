#include "output/pdf/pdffile.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTest>

// The PDF file's own bookkeeping. Readers such as poppler quietly rebuild a wrong
// cross-reference table, so a file whose offsets are off still opens in the end-to-end tests:
// here every offset is checked where it points.
class tst_PdfFile : public QObject
{
    Q_OBJECT

private slots:
    void offsetsPointAtTheirObjects_data();
    void offsetsPointAtTheirObjects();
    void failedWriteIsReported();
    void numbers_data();
    void numbers();
};

namespace {

// A device that takes only so many bytes, then refuses.
class ShortDevice : public QBuffer
{
public:
    explicit ShortDevice(qint64 room)
        : room(room)
    { }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        if (size > room)
            return -1;
        room -= size;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 room;
};

} // namespace

void tst_PdfFile::offsetsPointAtTheirObjects_data()
{
    // Streams of these sizes, in order: small pieces are gathered, large ones (64 KiB and more)
    // go out at once, and the gathered ones must not be overtaken.
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("small") << QList<int>{10, 200, 3};
    QTest::newRow("one large image") << QList<int>{100, 5 * 1024 * 1024, 100};
    QTest::newRow("just below and at the bound") << QList<int>{64 * 1024 - 200, 64 * 1024, 1};
    QTest::newRow("enough small to fill the gathering")
            << QList<int>{60000, 60000, 60000, 60000, 60000, 60000, 7};
    QTest::newRow("large after large") << QList<int>{1024 * 1024, 3 * 1024 * 1024, 0};
}

void tst_PdfFile::offsetsPointAtTheirObjects()
{
    QFETCH(QList<int>, sizes);
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    PdfExport::PdfFile file(&device);
    file.header();
    QList<int> ids;
    for (int size : sizes) {
        const int id = file.reserve();
        ids << id;
        file.stream(id, "/Filter /FlateDecode", QByteArray(size, char('a' + id % 26)));
    }
    // Reserved objects written out of order, as pages are after their images.
    file.object(file.tree, "<< /Type /Pages /Kids [] /Count 0 >>");
    file.object(file.catalog, "<< /Type /Catalog /Pages 3 0 R >>");
    file.object(file.info, "<< /Producer (test) >>");
    QVERIFY(file.finish(file.catalog, file.info));
    QVERIFY(file.ok());

    const QByteArray pdf = device.data();
    const int startxref = pdf.lastIndexOf("startxref\n");
    QVERIFY(startxref > 0);
    const qint64 xref = pdf.mid(startxref + 10).split('\n').first().toLongLong();
    QCOMPARE(pdf.mid(int(xref), 5), QByteArray("xref\n"));
    const QList<QByteArray> lines = pdf.mid(int(xref)).split('\n');
    const int count = lines.at(1).split(' ').at(1).toInt();
    QCOMPARE(count, 3 + sizes.size() + 1);
    QCOMPARE(lines.at(2), QByteArray("0000000000 65535 f "));
    for (int id = 1; id < count; ++id) {
        const QByteArray entry = lines.at(2 + id);
        QCOMPARE(entry.size(), 19); // with the line end, the 20 bytes a reader expects
        const qint64 offset = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(id) + " 0 obj\n";
        QCOMPARE(pdf.mid(int(offset), head.size()), head);
    }
    // Each stream holds what was given, its length told right.
    for (int k = 0; k < sizes.size(); ++k) {
        const QByteArray head = QByteArray::number(ids.at(k)) + " 0 obj\n";
        const int at = pdf.indexOf("\n" + head) + 1;
        const int data = pdf.indexOf("stream\n", at) + 7;
        QVERIFY(pdf.mid(at, data - at).contains("/Length " + QByteArray::number(sizes.at(k))));
        QCOMPARE(pdf.mid(data + sizes.at(k), 10), QByteArray("\nendstream"));
    }
}

void tst_PdfFile::failedWriteIsReported()
{
    ShortDevice device(100 * 1024);
    device.open(QIODevice::WriteOnly);
    PdfExport::PdfFile file(&device);
    file.header();
    const int id = file.reserve();
    file.stream(id, "", QByteArray(1024 * 1024, 'x'));
    QVERIFY(!file.ok());
    file.object(file.tree, "<< >>");
    file.object(file.catalog, "<< >>");
    file.object(file.info, "<< >>");
    QVERIFY(!file.finish(file.catalog, file.info));
}

void tst_PdfFile::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QByteArray>("hundredths");
    QTest::newRow("whole") << 612.0 << QByteArray("612") << QByteArray("612.00");
    QTest::newRow("fraction") << 0.126 << QByteArray("0.126") << QByteArray("0.13");
    QTest::newRow("negative") << -4.5 << QByteArray("-4.5") << QByteArray("-4.50");
    QTest::newRow("tiny is zero") << 1e-12 << QByteArray("0") << QByteArray("0.00");
    QTest::newRow("no exponent") << 1.5e7 << QByteArray("15000000") << QByteArray("15000000.00");
    QTest::newRow("nine decimals")
            << 0.1234567891 << QByteArray("0.123456789") << QByteArray("0.12");
}

void tst_PdfFile::numbers()
{
    QFETCH(double, value);
    QTEST(PdfExport::number(value), "number");
    QTEST(PdfExport::hundredths(value), "hundredths");
}

QTEST_GUILESS_MAIN(tst_PdfFile)
#include "tst_pdffile.moc"
