#include "document/document.h"
#include "document/pngdecoder.h"
#include "output/pdfexport.h"
#include "output/printing.h"
#include "testsupport.h"

#include <poppler-qt5.h>
#include <qpdf/QPDF.hh>

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(Pagination::Placement)

namespace {

// A device that takes limit bytes and then refuses, as a full disk does.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 limit)
        : limit(limit)
    {
        open(QIODevice::WriteOnly);
    }
    qint64 taken = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        if (taken + size > limit) {
            setErrorString(QStringLiteral("device full"));
            return -1;
        }
        taken += size;
        return size;
    }

private:
    qint64 limit;
};

// Sheets drawn by Qt's own PDF printer: the reference the export must match page for page.
void printThroughQt(const Document &document, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QPainter painter(&printer);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    Printing::printSheets(document, &painter, &printer);
}

// Colourful rows with thin lines: every misplaced row shows.
QImage stripes(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgba((y * 7) & 255, (x * 3 + y) & 255, (y / 40 % 2) * 200,
                            alpha ? (x < width / 2 ? 255 : 120) : 255);
    }
    return image;
}

// A PNG of every flavour, written here sample by sample: colour type, bit depth, a tRNS entry,
// Adam7 interlacing. expected gets the pixels any viewer shows (tRNS transparent, 16 bits
// taken to 8 by their high byte, low depths scaled up).
struct Flavour
{
    int colourType; // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int depth;
    bool trns;
    bool interlaced;
};

QByteArray writePng(const Flavour &f, int width, int height, QImage *expected)
{
    const int maxSample = (1 << f.depth) - 1;
    const int channels = f.colourType == 0 || f.colourType == 3 ? 1
            : f.colourType == 4                                 ? 2
            : f.colourType == 2                                 ? 3
                                                                : 4;
    // The picture's samples, each 0..maxSample: a pattern that uses every value.
    auto sample = [&](int x, int y, int c) {
        return (x * 5 + y * 3 + c * 7 + x * y) % (maxSample + 1);
    };
    const int paletteSize = f.colourType == 3 ? qMin(256, maxSample + 1) : 0;
    auto paletteColour = [](int i) { return qRgb((i * 37) & 255, (i * 91) & 255, (i * 53) & 255); };
    // The tRNS entry: palette index 1, or the sample value of pixel (1, 0).
    *expected = QImage(width, height, QImage::Format_ARGB32);
    auto to8 = [&](int v) { return f.depth == 16 ? v >> 8 : v * 255 / maxSample; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb p = 0;
            if (f.colourType == 0) {
                const int g = to8(sample(x, y, 0));
                p = qRgba(g, g, g, f.trns && sample(x, y, 0) == sample(1, 0, 0) ? 0 : 255);
            } else if (f.colourType == 2) {
                const bool clear = f.trns && sample(x, y, 0) == sample(1, 0, 0)
                        && sample(x, y, 1) == sample(1, 0, 1) && sample(x, y, 2) == sample(1, 0, 2);
                p = qRgba(to8(sample(x, y, 0)), to8(sample(x, y, 1)), to8(sample(x, y, 2)),
                          clear ? 0 : 255);
            } else if (f.colourType == 3) {
                const int i = sample(x, y, 0) % paletteSize;
                const QRgb c = paletteColour(i);
                p = qRgba(qRed(c), qGreen(c), qBlue(c), f.trns && i == 1 ? 77 : 255);
            } else if (f.colourType == 4) {
                const int g = to8(sample(x, y, 0));
                p = qRgba(g, g, g, to8(sample(x, y, 1)));
            } else {
                p = qRgba(to8(sample(x, y, 0)), to8(sample(x, y, 1)), to8(sample(x, y, 2)),
                          to8(sample(x, y, 3)));
            }
            expected->setPixel(x, y, p);
        }
    }
    // Rows of samples packed at the depth, pass by pass.
    struct Pass
    {
        int x0, y0, dx, dy;
    };
    const QList<Pass> passes = f.interlaced
            ? QList<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
            : QList<Pass>{{0, 0, 1, 1}};
    // Each row takes the next of the five filters, against the row above it in its pass.
    const int filterBpp = qMax(1, channels * f.depth / 8);
    auto filtered = [filterBpp](int type, const QByteArray &row, const QByteArray &above) {
        QByteArray out(row.size(), 0);
        for (int i = 0; i < row.size(); ++i) {
            const int a = i >= filterBpp ? uchar(row[i - filterBpp]) : 0;
            const int b = above.isEmpty() ? 0 : uchar(above[i]);
            const int c = i >= filterBpp && !above.isEmpty() ? uchar(above[i - filterBpp]) : 0;
            const int pa = qAbs(b - c), pb = qAbs(a - c), pc = qAbs(a + b - 2 * c);
            const int predicted = type == 1 ? a
                    : type == 2             ? b
                    : type == 3             ? (a + b) / 2
                    : type == 4             ? (pa <= pb && pa <= pc ? a
                                                       : pb <= pc   ? b
                                                                    : c)
                                            : 0;
            out[i] = char(uchar(row[i]) - predicted);
        }
        return char(type) + out;
    };
    QByteArray raw;
    int rowIndex = 0;
    for (const Pass &pass : passes) {
        QByteArray above;
        for (int y = pass.y0; y < height; y += pass.dy) {
            if (pass.x0 >= width)
                break;
            QByteArray row;
            quint32 bits = 0;
            int used = 0;
            for (int x = pass.x0; x < width; x += pass.dx) {
                for (int c = 0; c < channels; ++c) {
                    int v = sample(x, y, c);
                    if (f.colourType == 3)
                        v %= paletteSize;
                    if (f.depth == 16) {
                        row += char(v >> 8);
                        row += char(v & 255);
                    } else if (f.depth == 8) {
                        row += char(v);
                    } else {
                        bits = (bits << f.depth) | quint32(v);
                        used += f.depth;
                        if (used == 8) {
                            row += char(bits);
                            bits = 0;
                            used = 0;
                        }
                    }
                }
            }
            if (used > 0)
                row += char(bits << (8 - used));
            raw += filtered(rowIndex++ % 5, row, above);
            above = row;
        }
    }
    QByteArray header;
    QDataStream(&header, QIODevice::WriteOnly)
            << quint32(width) << quint32(height) << quint8(f.depth) << quint8(f.colourType)
            << quint8(0) << quint8(0) << quint8(f.interlaced ? 1 : 0);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + TestSupport::pngChunk("IHDR", header);
    if (f.colourType == 3) {
        QByteArray palette;
        for (int i = 0; i < paletteSize; ++i) {
            const QRgb c = paletteColour(i);
            palette += char(qRed(c));
            palette += char(qGreen(c));
            palette += char(qBlue(c));
        }
        png += TestSupport::pngChunk("PLTE", palette);
    }
    if (f.trns) {
        QByteArray trns;
        QDataStream out(&trns, QIODevice::WriteOnly);
        if (f.colourType == 3)
            trns = QByteArray::fromHex("ff4d"); // index 0 opaque, index 1 at 77
        else if (f.colourType == 0)
            out << quint16(sample(1, 0, 0));
        else
            out << quint16(sample(1, 0, 0)) << quint16(sample(1, 0, 1)) << quint16(sample(1, 0, 2));
        png += TestSupport::pngChunk("tRNS", trns);
    }
    // A gAMA chunk: pixels are shown as stored, like other viewers.
    QByteArray gamma;
    QDataStream(&gamma, QIODevice::WriteOnly) << quint32(45455);
    png += TestSupport::pngChunk("gAMA", gamma);
    png += TestSupport::pngChunk("IDAT", qCompress(raw).mid(4));
    png += TestSupport::pngChunk("IEND", QByteArray());
    return png;
}

// A one-page PDF of width x height points that draws content, with /F1 a Courier whose widths
// (600 a glyph) are given, so that where each glyph stands is known.
void writeContentPdf(const QString &path, double width, double height, const QByteArray &content)
{
    QByteArray widths;
    for (int c = 32; c <= 126; ++c)
        widths += "600 ";
    const QList<QByteArray> objects{
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + ' '
                    + QByteArray::number(height)
                    + "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                    + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 /LastChar 126 "
            "/Widths ["
                    + widths + "] >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
            + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf);
}

} // namespace

// The PDF export against Qt's PDF printer, and against devices that fail.
class tst_PdfExport : public QObject
{
    Q_OBJECT

private slots:
    void samePagesAsPrinter_data();
    void samePagesAsPrinter();
    void failingDevice_data();
    void failingDevice();
    void prefetchDuringDecode_data();
    void prefetchDuringDecode();
    void pngDecoder_data();
    void pngDecoder();
    void pngFlavours_data();
    void pngFlavours();
    void brokenPng_data();
    void brokenPng();
    void vectorPdfKeepsText_data();
    void vectorPdfKeepsText();
    void vectorWordsOnTheirPage_data();
    void vectorWordsOnTheirPage();
    void turnedTextOnEveryBand_data();
    void turnedTextOnEveryBand();
    void droppedTextKeepsItsAdvance();
    void hostileShowsLeaveTheRestReadable_data();
    void hostileShowsLeaveTheRestReadable();

private:
    QTemporaryDir dir;
};

void tst_PdfExport::samePagesAsPrinter_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("fourUp");
    QTest::addColumn<int>("margins");
    QTest::addColumn<bool>("numbers");
    QTest::addColumn<double>("move"); // a cut move after loading: fractional rows too
    const QImage picture = stripes(700, 4300, false);
    QTest::newRow("single, 15") << picture << false << 15 << false << 0.0;
    QTest::newRow("single, 0, numbers") << picture << false << 0 << true << 0.0;
    QTest::newRow("single, 30, moved cut") << picture << false << 30 << false << 137.4;
    QTest::newRow("four, 15") << picture << true << 15 << false << 0.0;
    QTest::newRow("four, 5, numbers, moved") << picture << true << 5 << true << -212.6;
    QTest::newRow("translucent picture") << stripes(700, 2500, true) << false << 15 << false << 0.0;
}

void tst_PdfExport::samePagesAsPrinter()
{
    QFETCH(QImage, picture);
    QFETCH(bool, fourUp);
    QFETCH(int, margins);
    QFETCH(bool, numbers);
    QFETCH(double, move);
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.setPicture(picture));
    document.editCut(1, move);
    document.editLayout(fourUp ? Pagination::FourUpLayout : Pagination::SingleLayout);
    QVERIFY(document.editMarginsTo(margins));
    document.editPageNumbers(numbers);

    const QString reference = dir.filePath("qt.pdf");
    printThroughQt(document, reference);
    const QString exported = dir.filePath("export.pdf");
    QString error;
    QVERIFY2(Printing::exportPdf(document, exported, {}, &error), qPrintable(error));

    const TestSupport::PdfPages expected = TestSupport::readPdf(reference, 50);
    const TestSupport::PdfPages actual = TestSupport::readPdf(exported, 50);
    QCOMPARE(actual.count, document.pagination().sheets().size());
    QCOMPARE(actual.count, expected.count);
    QCOMPARE(actual.sizes, expected.sizes);
    for (int i = 0; i < actual.count; ++i) {
        // Translucent pixels: laid over white here, masked over white there; the two roundings
        // of premultiplied colour put them up to two levels apart.
        const int largest =
                TestSupport::largestDifference(actual.images.at(i), expected.images.at(i));
        QVERIFY2(largest >= 0 && largest <= (picture.hasAlphaChannel() ? 2 : 0),
                 qPrintable(QStringLiteral("page %1 differs by %2").arg(i + 1).arg(largest)));
    }
}

void tst_PdfExport::failingDevice_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("at once") << qint64(0);
    QTest::newRow("in the header") << qint64(10);
    QTest::newRow("in a page image") << qint64(40000);
    QTest::newRow("in the last page") << qint64(-2000); // from the end
}

void tst_PdfExport::failingDevice()
{
    QFETCH(qint64, limit);
    Document document;
    QVERIFY(document.setPicture(stripes(700, 4300, false)));
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    QVERIFY(PdfExport::write(document, &whole, {}, nullptr));
    FailingDevice device(limit < 0 ? whole.size() + limit : limit);
    QString error;
    QVERIFY(!PdfExport::write(document, &device, {}, &error));
    QCOMPARE(error, QStringLiteral("device full"));
}

void tst_PdfExport::prefetchDuringDecode_data()
{
    QTest::addColumn<Pagination::Placement>("placement");
    QTest::addColumn<bool>("passing"); // rows given back once compressed
    QTest::newRow("light rows") << Pagination::Placement::LightRows << false;
    QTest::newRow("page breaks") << Pagination::Placement::PageBreaks << false;
    QTest::newRow("none") << Pagination::Placement::None << false;
    QTest::newRow("light rows, passing") << Pagination::Placement::LightRows << true;
    QTest::newRow("page breaks, passing") << Pagination::Placement::PageBreaks << true;
    QTest::newRow("none, passing") << Pagination::Placement::None << true;
}

// Bands compressed while the picture decoded are the document's bands, every one of them, and
// the pages come out as without; also when the rows are given back as soon as they are
// compressed.
void tst_PdfExport::prefetchDuringDecode()
{
    QFETCH(Pagination::Placement, placement);
    QFETCH(bool, passing);
    const QString picture =
            TestSupport::savePicture(TestSupport::textLines(700, 9000), dir.path(), "lines.png");

    Document plain;
    plain.setPlacement(placement);
    QVERIFY(plain.load(picture));
    QVERIFY(Printing::exportPdf(plain, dir.filePath("plain.pdf")));

    Document document;
    document.setPlacement(placement);
    document.setPassingRows(passing);
    PdfExport::Prefetch prefetch(placement, Pagination::Paper::A4, passing);
    document.setRowsDecoded(
            [&prefetch](const QImage &image, int rows) { prefetch.rowsDecoded(image, rows); });
    QVERIFY(document.load(picture));
    QCOMPARE(prefetch.started(), document.pagination().bands.size());
    QCOMPARE(prefetch.releasedRows(), passing ? 9000 : 0);
#ifdef Q_OS_UNIX
    if (passing) { // the first rows' memory is gone
        const QImage &rows = document.picture().image();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(rows.constScanLine(0)),
                            int(rows.bytesPerLine())),
                 QByteArray(int(rows.bytesPerLine()), '\0'));
    }
#endif
    QVERIFY(Printing::exportPdf(document, dir.filePath("prefetched.pdf"), {}, nullptr, &prefetch));
    QCOMPARE(prefetch.untaken(), 0);
    QCOMPARE(TestSupport::readPdf(dir.filePath("prefetched.pdf")).images,
             TestSupport::readPdf(dir.filePath("plain.pdf")).images);
}

void tst_PdfExport::pngDecoder_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("handled");
    const QImage rgb = stripes(37, 23, false);
    QTest::newRow("rgb") << rgb << true;
    QTest::newRow("rgba") << stripes(37, 23, true) << true;
    QTest::newRow("grey") << rgb.convertToFormat(QImage::Format_Grayscale8) << true;
    QTest::newRow("palette") << rgb.convertToFormat(QImage::Format_Indexed8) << true;
    QTest::newRow("16 bits") << rgb.convertToFormat(QImage::Format_RGBA64) << true;
}

// Where libspng decodes, its pixels are Qt's own.
void tst_PdfExport::pngDecoder()
{
    QFETCH(QImage, image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    QTEST(PngDecoder::handles(bytes), "handled");
    const QImage viaQt = QImage::fromData(bytes, "PNG");
    int reported = 0;
    const PictureReader::RowsDecoded rows = [&reported](const QImage &, int count) {
        reported = count;
    };
    const QImage viaDocument = PictureReader::decodeImage(bytes, false, nullptr, nullptr, rows);
    QFETCH(bool, handled);
    QCOMPARE(reported, handled ? image.height() : 0);
    QCOMPARE(viaDocument.size(), viaQt.size());
    QCOMPARE(viaDocument.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             viaQt.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Broken data is refused, not half read.
    QVERIFY(PictureReader::decodeImage(bytes.left(bytes.size() - 20), false, nullptr, nullptr, rows)
                    .isNull());
}

void tst_PdfExport::vectorPdfKeepsText_data()
{
    QTest::addColumn<bool>("fourUp");
    QTest::addColumn<bool>("numbers");
    QTest::newRow("one band a sheet") << false << false;
    QTest::newRow("four a sheet, numbered") << true << true;
}

// A tall one-page vector PDF, as a phone browser's full-page capture gives: its export draws the
// page itself, so every word can still be found, the font is embedded once, and the file stays
// about the size of the input.
void tst_PdfExport::vectorPdfKeepsText()
{
    QFETCH(bool, fourUp);
    QFETCH(bool, numbers);
    const QString input = dir.filePath("tall-text.pdf");
    const QStringList words = TestSupport::writeTallTextPdf(input);
    Document document;
    QVERIFY(document.load(input));
    QVERIFY(document.origin().isPdf());
    document.editLayout(fourUp ? Pagination::FourUpLayout : Pagination::SingleLayout);
    document.editPageNumbers(numbers);
    const QString exported = dir.filePath("tall-text-out.pdf");
    QString error;
    QVERIFY2(Printing::exportPdf(document, exported, {}, &error), qPrintable(error));

    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(exported));
    QVERIFY(pdf);
    QCOMPARE(pdf->numPages(), document.pagination().sheets().size());
    QCOMPARE(pdf->info(QStringLiteral("Title")), QStringLiteral("tall-text"));
    QCOMPARE(pdf->info(QStringLiteral("Creator")), QStringLiteral("Pagimo " PAGIMO_VERSION_TEXT));
    QString text;
    for (int i = 0; i < pdf->numPages(); ++i)
        text += std::unique_ptr<Poppler::Page>(pdf->page(i))->text(QRectF()) + '\n';
    for (int n = 0; n < 198; n += 17)
        QVERIFY2(text.contains(QStringLiteral("line %1 ").arg(n)), qPrintable(QString::number(n)));
    for (const QString &word : words)
        QVERIFY(text.contains(word));
    const QList<Poppler::FontInfo> fonts = pdf->fonts();
    QCOMPARE(fonts.size(), 1);
    QVERIFY(fonts.first().isEmbedded());
    QVERIFY(QFileInfo(exported).size() < 2 * QFileInfo(input).size() + 4096);
}

void tst_PdfExport::vectorWordsOnTheirPage_data()
{
    QTest::addColumn<bool>("fourUp");
    QTest::newRow("one band a sheet") << false;
    QTest::newRow("four a sheet") << true;
}

// Each line of a tall vector page is text on the page that shows it, and only there: a search
// finds it once, but for a line that a cut goes through, which both pages may hold.
void tst_PdfExport::vectorWordsOnTheirPage()
{
    QFETCH(bool, fourUp);
    const QString input = dir.filePath("lines.pdf");
    TestSupport::writeTallTextPdf(input);
    Document document;
    QVERIFY(document.load(input));
    document.editLayout(fourUp ? Pagination::FourUpLayout : Pagination::SingleLayout);
    const QString exported = dir.filePath("lines-out.pdf");
    QVERIFY(Printing::exportPdf(document, exported));
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(exported));
    QVERIFY(pdf);
    QMap<int, int> seen;
    const QRegularExpression line(QStringLiteral("line (\\d+) "));
    for (int i = 0; i < pdf->numPages(); ++i) {
        const QString text = std::unique_ptr<Poppler::Page>(pdf->page(i))->text(QRectF());
        QList<int> numbers;
        for (auto match = line.globalMatch(text); match.hasNext();)
            numbers << match.next().captured(1).toInt();
        QVERIFY(!numbers.isEmpty());
        for (int n : qAsConst(numbers))
            ++seen[n];
        // A page holds a run of lines, one after the other (a line its bands part, twice).
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        QCOMPARE(numbers.last() - numbers.first() + 1, numbers.size());
    }
    QCOMPARE(seen.size(), 198);
    int twice = 0;
    for (int count : qAsConst(seen)) {
        QVERIFY(count <= 2);
        twice += count == 2;
    }
    QVERIFY2(twice < document.pagination().bands.size(), qPrintable(QString::number(twice)));
}

void tst_PdfExport::turnedTextOnEveryBand_data()
{
    QTest::addColumn<QByteArray>("matrix");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<int>("glyphs");
    QTest::addColumn<int>("crossed");
    // Courier at 30 points: 18 points a glyph. The page is 3000 points tall, its bands 571
    // points, the last 145. Up the right edge, 2700 points from near the foot: all six bands.
    QTest::newRow("vertical") << QByteArray("0 1 -1 0") << QPointF(380, 40) << 150 << 6;
    // At 45 degrees from the lower left, 305 points up and across: the last two.
    QTest::newRow("45 degrees") << QByteArray("0.7071 0.7071 -0.7071 0.7071") << QPointF(10, 40)
                                << 24 << 2;
}

// Text that runs up the page across several bands is kept on every band it crosses: each page
// has its part of the string drawn, and its text.
void tst_PdfExport::turnedTextOnEveryBand()
{
    QFETCH(QByteArray, matrix);
    QFETCH(QPointF, start);
    QFETCH(int, glyphs);
    QFETCH(int, crossed);
    const QByteArray line = "Turned text runs across every band of the page ";
    const QByteArray text = (line + line + line + line).left(glyphs);
    const QString input =
            dir.filePath(QStringLiteral("turned-%1.pdf").arg(QTest::currentDataTag()));
    writeContentPdf(input, 400, 3000,
                    "BT /F1 30 Tf " + matrix + ' ' + QByteArray::number(start.x()) + ' '
                            + QByteArray::number(start.y()) + " Tm (" + text + ") Tj ET");
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.load(input));
    const QString exported =
            dir.filePath(QStringLiteral("turned-%1-out.pdf").arg(QTest::currentDataTag()));
    QVERIFY(Printing::exportPdf(document, exported));
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(exported));
    QVERIFY(pdf);
    QCOMPARE(pdf->numPages(), 6);
    for (int i = 0; i < crossed; ++i) {
        const int number = pdf->numPages() - i;
        std::unique_ptr<Poppler::Page> page(pdf->page(number - 1));
        // Poppler parts slanted text into pieces: its letters are compared.
        const QString shown =
                page->text(QRectF()).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(!shown.isEmpty() && QString::fromLatin1(text).remove(' ').contains(shown.left(5)),
                 qPrintable(QStringLiteral("page %1 has no text: %2").arg(number).arg(shown)));
        const QImage drawn = page->renderToImage(36, 36);
        int ink = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x)
                ink += qGray(drawn.pixel(x, y)) < 128;
        }
        QVERIFY2(ink > 20, qPrintable(QStringLiteral("page %1 draws none of it").arg(number)));
    }
}

// A show left out of a band leaves its advance: "BIG", after small text that lies wholly in the
// band below, stands on the first page where it stands on the second (and in the input).
void tst_PdfExport::droppedTextKeepsItsAdvance()
{
    // 400 points wide, rendered at 144 dpi: bands of 1142 rows, 571 points. The baseline is 30
    // points below the first band's foot; BIG reaches 60 points above it, the small text 8.
    const double baseline = 1200 - 571 - 30;
    const QString input = dir.filePath(QStringLiteral("advance.pdf"));
    writeContentPdf(input, 400, 1200,
                    "BT /F1 8 Tf 40 " + QByteArray::number(baseline)
                            + " Td (small small) Tj /F1 60 Tf (BIG) Tj ET");
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.load(input));
    QVERIFY(document.pagination().bands.size() >= 2);
    const QString exported = dir.filePath(QStringLiteral("advance-out.pdf"));
    QVERIFY(Printing::exportPdf(document, exported));
    const auto pages = TestSupport::placedWords(exported);
    QVERIFY(pages.size() >= 2);
    auto big = [](const QList<QPair<QString, QRectF>> &words) {
        for (const auto &word : words) {
            if (word.first == QLatin1String("BIG"))
                return word.second;
        }
        return QRectF();
    };
    const QRectF first = big(pages.at(0));
    const QRectF second = big(pages.at(1));
    QVERIFY(!first.isNull() && !second.isNull());
    // The same sheet geometry on both pages: the same left edge, to a tenth of a point.
    QVERIFY2(qAbs(first.left() - second.left()) < 0.1,
             qPrintable(QStringLiteral("%1 against %2").arg(first.left()).arg(second.left())));
    // And only the page that shows the small text has it.
    QVERIFY(std::none_of(pages.at(0).cbegin(), pages.at(0).cend(),
                         [](const auto &word) { return word.first == QLatin1String("small"); }));
}

void tst_PdfExport::hostileShowsLeaveTheRestReadable_data()
{
    QTest::addColumn<QByteArray>("show");
    // A character spacing of 10^308: five glyphs' advance overflows.
    QTest::newRow("overflowing advance")
            << "1" + QByteArray(308, '0') + ".0 Tc 40 100 Td (small) Tj 0 Tc";
    // Spacings that are not numbers.
    QTest::newRow("names for spacings") << QByteArray("40 100 Td /Wide /Tight (small) \" 0 Tc");
}

namespace {

// Where a content stream hands an operator operands it cannot take: a spacing that is not a
// number, an adjustment in a TJ array that is neither a string nor a number.
class OperandCheck : public QPDFObjectHandle::ParserCallbacks
{
public:
    QStringList faults;
    int operators = 0;

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            operands.push_back(object);
            return;
        }
        ++operators;
        const std::string op = object.getOperatorValue();
        const QString where = QString::fromStdString(op);
        if ((op == "Tw" || op == "Tc") && (operands.empty() || !operands.back().isNumber()))
            faults << where;
        if (op == "TJ") {
            if (operands.empty() || !operands.back().isArray())
                faults << where;
            else
                for (QPDFObjectHandle item : operands.back().getArrayAsVector()) {
                    if (!item.isString() && !item.isNumber())
                        faults << where + ' ' + QString::fromStdString(item.unparse());
                }
        }
        operands.clear();
    }
    void handleEOF() override { }

private:
    std::vector<QPDFObjectHandle> operands;
};

} // namespace

// A show in the last band whose operands no reader could use, left out of the first band: what
// stands in its place on the first page is content a reader takes, and the page keeps its text.
void tst_PdfExport::hostileShowsLeaveTheRestReadable()
{
    QFETCH(QByteArray, show);
    const QString input = dir.filePath(QStringLiteral("hostile.pdf"));
    writeContentPdf(input, 400, 1200,
                    "BT /F1 8 Tf " + show + " ET BT /F1 20 Tf 40 1100 Td (TOP) Tj ET");
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.load(input));
    const QString exported = dir.filePath(QStringLiteral("hostile-out.pdf"));
    QVERIFY(Printing::exportPdf(document, exported));
    const auto pages = TestSupport::placedWords(exported);
    QVERIFY(pages.size() >= 2);
    QVERIFY(std::any_of(pages.at(0).cbegin(), pages.at(0).cend(),
                        [](const auto &word) { return word.first == QLatin1String("TOP"); }));

    // The first page's drawing is a form holding the input's content, as the band keeps it.
    QPDF pdf;
    pdf.processFile(QFile::encodeName(exported).constData());
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    OperandCheck check;
    for (auto named : page.getKey("/Resources").getKey("/XObject").ditems()) {
        QPDFObjectHandle form = named.second;
        if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
            QPDFObjectHandle::parseContentStream(form, &check);
    }
    QVERIFY(check.operators > 0);
    QVERIFY2(check.faults.isEmpty(), qPrintable(check.faults.join(QStringLiteral(", "))));
}

Q_DECLARE_METATYPE(Flavour)

void tst_PdfExport::pngFlavours_data()
{
    QTest::addColumn<Flavour>("flavour");
    const QList<QPair<int, QList<int>>> kinds{
            {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto &kind : kinds) {
        for (int depth : kind.second) {
            for (bool trns : {false, true}) {
                if (trns && (kind.first == 4 || kind.first == 6))
                    continue; // these carry their own alpha
                for (bool interlaced : {false, true}) {
                    QTest::addRow("type %d, %d bits%s%s", kind.first, depth, trns ? ", tRNS" : "",
                                  interlaced ? ", Adam7" : "")
                            << Flavour{kind.first, depth, trns, interlaced};
                }
            }
        }
    }
}

// Every PNG flavour, each row under another filter, decodes to the pixels its samples say:
// whole, row by row, and passing through (the exporter's RGB rows).
void tst_PdfExport::pngFlavours()
{
    QFETCH(Flavour, flavour);
    QImage expected;
    const QByteArray png = writePng(flavour, 23, 17, &expected);
    const PictureReader::RowsDecoded rows = [](const QImage &, int) {};
    for (int path = 0; path < 3; ++path) {
        PictureReader::LoadError error = PictureReader::LoadError::None;
        const QImage decoded = PictureReader::decodeImage(
                png, false, &error, nullptr, path > 0 ? rows : PictureReader::RowsDecoded(),
                nullptr, nullptr,
                path == 2 ? PictureMemory::Use::Passing : PictureMemory::Use::Screen);
        QCOMPARE(error, PictureReader::LoadError::None);
        QCOMPARE(decoded.size(), expected.size());
        const QImage straight = decoded.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb want = expected.pixel(x, y);
                const QRgb got = straight.pixel(x, y);
                // Premultiplied storage rounds translucent colours; transparent ones have none.
                const int slack = qAlpha(want) == 255 ? 0 : 255 / qMax(1, qAlpha(want)) + 1;
                const bool same = qAlpha(got) == qAlpha(want)
                        && (qAlpha(want) == 0
                            || (qAbs(qRed(got) - qRed(want)) <= slack
                                && qAbs(qGreen(got) - qGreen(want)) <= slack
                                && qAbs(qBlue(got) - qBlue(want)) <= slack));
                QVERIFY2(same,
                         qPrintable(QStringLiteral("(%1, %2): %3 for %4")
                                            .arg(x)
                                            .arg(y)
                                            .arg(got, 8, 16, QLatin1Char('0'))
                                            .arg(want, 8, 16, QLatin1Char('0'))));
            }
        }
    }
}

namespace {

// An 8-bit RGB PNG of 40 x 30 pixels from its chunks: the header, the data's zlib stream (over
// as many data chunks as given) and an end chunk.
QByteArray rgbPng(const QByteArray &zlib, int dataChunks = 1, bool end = true)
{
    QByteArray header;
    QDataStream(&header, QIODevice::WriteOnly) << quint32(40) << quint32(30) << quint8(8)
                                               << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + TestSupport::pngChunk("IHDR", header);
    const int piece = (zlib.size() + dataChunks - 1) / dataChunks;
    for (int at = 0; at < zlib.size(); at += piece) {
        png += TestSupport::pngChunk("IDAT", zlib.mid(at, piece));
        png += TestSupport::pngChunk("IDAT", QByteArray()); // empty data chunks are allowed
    }
    if (end)
        png += TestSupport::pngChunk("IEND", QByteArray());
    return png;
}

// Rows of the 40 x 30 picture, each with filter byte filter.
QByteArray rgbRows(int rows, char filter = 0)
{
    QByteArray raw;
    for (int y = 0; y < rows; ++y) {
        raw += filter;
        for (int i = 0; i < 40 * 3; ++i)
            raw += char((i * 7 + y * 13) & 255);
    }
    return raw;
}

} // namespace

void tst_PdfExport::brokenPng_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<bool>("readable");
    const QByteArray zlib = qCompress(rgbRows(30)).mid(4);
    const QByteArray good = rgbPng(zlib);
    const int data = good.indexOf("IDAT") + 4;
    QTest::newRow("whole") << good << true;
    QTest::newRow("data over many chunks") << rgbPng(zlib, 9) << true;
    QTest::newRow("no end chunk") << rgbPng(zlib, 1, false) << true;
    QTest::newRow("more data than rows") << rgbPng(qCompress(rgbRows(31)).mid(4)) << true;

    QByteArray badCrc = good;
    badCrc[data + 20] = char(badCrc[data + 20] ^ 0x10);
    QTest::newRow("data chunk's CRC") << badCrc << false;
    QByteArray badAdler = zlib;
    badAdler[badAdler.size() - 1] = char(badAdler[badAdler.size() - 1] ^ 1);
    QTest::newRow("Adler-32") << rgbPng(badAdler) << false;
    QTest::newRow("cut in the data") << good.left(data + zlib.size() / 2) << false;
    QTest::newRow("cut in the data, many chunks") << rgbPng(zlib, 9).left(good.size() / 2) << false;
    QTest::newRow("filter byte 5") << rgbPng(qCompress(rgbRows(30, 5)).mid(4)) << false;
    QTest::newRow("a row short") << rgbPng(qCompress(rgbRows(29)).mid(4)) << false;
    QTest::newRow("no data") << rgbPng(QByteArray()) << false;
    QTest::newRow("not a zlib stream") << rgbPng(QByteArray(200, 'x')) << false;
    QByteArray longChunk = good;
    longChunk.replace(data - 8, 4, QByteArray::fromHex("7fff0000"));
    QTest::newRow("data chunk longer than the file") << longChunk << false;
    QByteArray hugeChunk = good;
    hugeChunk.replace(data - 8, 4, QByteArray::fromHex("ffffffff"));
    QTest::newRow("data chunk length past 2^31") << hugeChunk << false;
    QByteArray longHeader = good;
    longHeader.replace(8, 4, QByteArray::fromHex("0000000e"));
    QTest::newRow("header of 14 bytes") << longHeader << false;
}

// A broken PNG ends the decode with a null picture and the readers told to let go; a sound one
// that merely ends early or carries more data decodes whole. Alike for the window, for the
// exporter, and for a file read as the decoder needs it (here 64 bytes at first, then as much
// as it asks for).
void tst_PdfExport::brokenPng()
{
    QFETCH(QByteArray, png);
    QFETCH(bool, readable);
    const std::function<qint64(qint64)> arriving = [&png](qint64 n) {
        return qMin(qMax(n, qint64(64)), qint64(png.size()));
    };
    for (int path = 0; path < 3; ++path) {
        int last = 0;
        const PictureReader::RowsDecoded rows = [&last](const QImage &, int count) { last = count; };
        PictureReader::LoadError error = PictureReader::LoadError::None;
        QString reason;
        const QImage decoded = PictureReader::decodeImage(
                png, false, &error, &reason, rows, nullptr, nullptr,
                path == 0 ? PictureMemory::Use::Screen : PictureMemory::Use::Passing,
                path == 2 ? arriving : std::function<qint64(qint64)>());
        QCOMPARE(!decoded.isNull(), readable);
        if (readable) {
            QCOMPARE(decoded.size(), QSize(40, 30));
            QCOMPARE(last, 30);
            const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(rgb.constScanLine(29)), 120),
                     rgbRows(30).right(120));
        } else {
            // Rows that break off after some are read say where; anything else is damaged.
            const bool cut = QByteArray(QTest::currentDataTag()) == "cut in the data, many chunks"
                    || QByteArray(QTest::currentDataTag()) == "a row short";
            QCOMPARE(error,
                     cut ? PictureReader::LoadError::Incomplete
                         : PictureReader::LoadError::NotAPicture);
            if (cut)
                QVERIFY2(reason.contains(QStringLiteral("行")), qPrintable(reason));
            else
                QCOMPARE(reason, PictureReader::loadFailureMessage());
            QVERIFY(last == 0 || last == -1);
        }
    }
}

QTEST_MAIN(tst_PdfExport)
#include "tst_pdfexport.moc"
