/*
 * Tests how pictures and PDFs get into the viewer. Each case writes a fixture into one shared
 * temporary directory. It then loads the fixture through TestSupport::load on a MainWindow, or
 * directly through Document or PictureReader, and checks the resulting bands, scenes, actions and
 * pop-up notice. Fixtures come from TestSupport pictures, from QPdfWriter and QImageWriter, or
 * from hand-built bytes (TIFF, EXIF-tagged JPEG, GIF) when a precise file layout is needed.
 * Failure and cancel cases first load a good picture and record the window's state, so they can
 * prove the failed load left it untouched.
 */
#include "views/pageitem.h"
#include "views/previewitem.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "testsupport.h"
#include "views/mainview.h"
#include "widgets/popup.h"

#include <QAction>
#include <QBuffer>
#include <QDataStream>
#include <QImageReader>
#include <QImageWriter>
#include <QDir>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <iterator>
#include <unistd.h>

namespace {

// A PDF of pageCount A4 pages, each filled with its own colour.
void writePdf(const QString &path, const QList<QColor> &colours)
{
    // QPdfWriter starts with one page, so newPage is called only before the second and later
    // colours. Page i therefore gets colours[i].
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Zero margins let the viewport cover the whole sheet, so any sampled pixel of a page shows
    // that page's colour.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 0; i < colours.size(); ++i) {
        if (i)
            writer.newPage();
        painter.fillRect(painter.viewport(), colours.at(i));
    }
}

// No result is checked here; a test that depends on the file finds out when the load result is
// compared.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
}

// A grey little-endian TIFF of width x height striped rows, in one strip, with a private tag
// (65000) that libtiff does not know. stripBytes other than width * height gives a strip the
// file does not hold.
QByteArray tiffWithPrivateTag(int width, int height, quint32 stripBytes)
{
    // Rows alternate in 20-row stripes: rows 0–19 get value 40, rows 20–39 get 255, and so on.
    QByteArray pixels;
    for (int y = 0; y < height; ++y)
        pixels.append(QByteArray(width, char((y / 20) % 2 ? 255 : 40)));
    // The header is followed by the 4-byte offset of the first IFD.
    QByteArray tiff("II*\0", 4);
    QDataStream out(&tiff, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    // The pixels sit at byte 8, straight after the 8-byte header, so the IFD starts at 8 plus the
    // pixel count.
    out << quint32(8 + pixels.size());
    out.writeRawData(pixels.constData(), pixels.size());
    // Each row is tag, type, value. The strip offset value 8 points at the pixels written above,
    // and the strip byte count is taken from stripBytes.
    const quint32 entries[][3] = {{256, 3, quint32(width)},
                                  {257, 3, quint32(height)},
                                  {258, 3, 8},
                                  {259, 3, 1},
                                  {262, 3, 1},
                                  {273, 4, 8},
                                  {277, 3, 1},
                                  {278, 3, quint32(height)},
                                  {279, 4, stripBytes},
                                  {65000, 4, 1234}};
    // The entry count is written first, then 12 bytes per entry: tag, type, a count of 1 and a
    // 4-byte value field.
    out << quint16(std::size(entries));
    for (const auto &entry : entries) {
        out << quint16(entry[0]) << quint16(entry[1]) << quint32(1);
        // Type-3 values are 16 bits, so they fill the first half of the value field and two zero
        // bytes pad it out.
        if (entry[1] == 3)
            out << quint16(entry[2]) << quint16(0);
        else
            out << entry[2];
    }
    // A zero next-IFD offset ends the directory chain, so the file holds a single image.
    out << quint32(0);
    return tiff;
}

// What the code run by call writes on the process's standard error.
template<typename Call> QByteArray standardErrorOf(Call call)
{
    // Flushing first keeps earlier buffered output out of the capture.
    fflush(stderr);
    QTemporaryFile capture;
    capture.open();
    // The swap happens on file descriptor 2, not on a Qt or C++ stream, so output written to
    // descriptor 2 by C libraries such as libtiff is captured too.
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    call();
    // A second flush pushes anything the call buffered into the file before descriptor 2 is
    // restored.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // The file was written through its descriptor, so it is rewound before being read back.
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class tst_Loading : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geometry_data();
    void geometry();
    void failureKeepsDocument_data();
    void failureKeepsDocument();
    void pdf_data();
    void pdf();
    void otherFormats_data();
    void otherFormats();
    void layoutSurvivesLoad();
    void exifOrientation();
    void tiffRemarksStayOffTheTerminal();
    void damagedJpegs_data();
    void damagedJpegs();
    void cancelKeepsDocument();

private:
    // One directory serves every test and data row, so rows that write fixtures use distinct file
    // names.
    QTemporaryDir dir;
};

void tst_Loading::initTestCase()
{
    QVERIFY(dir.isValid());
}

void tst_Loading::geometry_data()
{
    // bandHeight is the height of each source slice; bands are laid out with a 12-pixel gap below
    // each.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bandHeight");
    QTest::addColumn<int>("pageCount");

    QTest::newRow("700x3000") << QSize(700, 3000) << 1000 << 3;
    QTest::newRow("700x2999") << QSize(700, 2999) << 1000 << 3;
    // One row more than three 1000-high bands can hold forces a fourth band. 2999 still fits in
    // three, with the last band running past the picture's bottom.
    QTest::newRow("700x3001") << QSize(700, 3001) << 1000 << 4;
    QTest::newRow("750x2000") << QSize(750, 2000) << 1071 << 2;
    QTest::newRow("11x11") << QSize(11, 11) << 15 << 1;
    // 60000 / 1774 is about 33.8, so 34 bands are needed. The two-column scene then holds (34 + 3)
    // / 4 = 9 items.
    QTest::newRow("1242x60000") << QSize(1242, 60000) << 1774 << 34;
}

void tst_Loading::geometry()
{
    QFETCH(QSize, size);
    QFETCH(int, bandHeight);
    QFETCH(int, pageCount);

    MainWindow window;
    window.setAutoPage(false);
    const QString path = TestSupport::savePicture(
            TestSupport::stripWithDarkRows(size.width(), size.height(), {}), dir.path(),
            "geometry.png");
    QVERIFY(TestSupport::load(window, path));

    const QList<PageItem *> list = window.bandItems();
    QCOMPARE(list.size(), pageCount);
    // The main scene holds nothing but the band items.
    QCOMPARE(window.mainScene()->items().size(), pageCount);
    for (int i = 0; i < list.size(); ++i) {
        PageItem *band = list.at(i);
        QCOMPARE(band->pageNumber(), i);
        QCOMPARE(band->sourceRect(), QRectF(0, i * bandHeight, size.width(), bandHeight));
        // Band i sits at i × (bandHeight + 12). With 1000-high bands, band 2 starts at y = 2024.
        QCOMPARE(band->pos(), QPointF(0, i * (bandHeight + 12)));
        QCOMPARE(band->boundingRect(), QRectF(0, 0, size.width(), bandHeight + 12));
        // Bands form a chain through prev; the first band has none.
        QCOMPARE(band->prev(), i ? list.at(i - 1) : nullptr);
    }
    // Every row of the picture belongs to a band.
    QVERIFY(list.last()->sourceRect().bottom() >= size.height());
    QVERIFY(list.last()->sourceRect().top() < size.height());
    QCOMPARE(window.mainScene()->sceneRect(),
             QRectF(0, 0, size.width(), pageCount * (bandHeight + 12)));
    QCOMPARE(window.singleScene()->items().size(), pageCount);
    QCOMPARE(window.twoColScene()->items().size(), (pageCount + 3) / 4);
    QCOMPARE(window.document()->pagination().pageRatio, 0.70707071);
    for (QAction *action :
         {window.actions().saveAct, window.actions().printAct, window.actions().extandAct,
          window.actions().shrinkAct, window.actions().zoominAct, window.actions().zoomoutAct,
          window.actions().twoColsAct})
        QVERIFY(action->isEnabled());
}

void tst_Loading::failureKeepsDocument_data()
{
    QTest::addColumn<QString>("name");
    // Besides null, the strings "narrow", "flat" and "locked" act as markers that make the test
    // generate a fixture instead of writing the bytes.
    QTest::addColumn<QByteArray>("content"); // null: do not create
    QTest::addColumn<QString>("message");    // what the notice says after the file's name

    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        TestSupport::stripWithDarkRows(400, 900, {{10, 40}}).save(&buffer, "PNG");
    }
    QTest::newRow("missing file") << "missing.png" << QByteArray() << QString("无法读取文件：");
    QTest::newRow("folder") << "folder.png" << QByteArray() << QString("这是一个文件夹，不是图片");
    // A non-null but empty array passes the isNull check below, so this row writes a zero-byte
    // file instead of skipping creation.
    QTest::newRow("empty file") << "empty.png" << QByteArray("")
                                << QStringLiteral("文件是空的（0 字节）");
    // Half of a valid PNG keeps its signature but loses its data.
    QTest::newRow("truncated png") << "truncated.png" << png.left(png.size() / 2)
                                   << QStringLiteral("不支持的图片格式或文件已损坏");
    QTest::newRow("text renamed") << "notes.png" << QByteArray("just some notes\n")
                                  << QStringLiteral("不支持的图片格式或文件已损坏");
    QTest::newRow("corrupt pdf") << "broken.pdf" << QByteArray("%PDF-1.4\nnot really a pdf\n")
                                 << QStringLiteral("PDF文件已损坏或不完整");
    // Only a header claiming 60000 × 60000 pixels is written; the load is expected to refuse on
    // the size alone.
    QTest::newRow("too large") << "huge.png" << TestSupport::pngHeader(QSize(60000, 60000))
                               << QString("图片太大（60000 × 60000 像素）");
    QTest::newRow("10 wide") << "narrow.png" << QByteArray("narrow") << QString("图片太小");
    QTest::newRow("10 high") << "flat.png" << QByteArray("flat") << QString("图片太小");
    QTest::newRow("pdf without pages")
            << "nopages.pdf"
            << QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                          "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
                          "trailer<</Root 1 0 R>>\n%%EOF\n")
            << QStringLiteral("PDF文件已损坏或不完整");
    QTest::newRow("encrypted pdf")
            << "locked.pdf" << QByteArray("locked") << QString("这个PDF文件有密码保护");
}

void tst_Loading::failureKeepsDocument()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir.filePath(name);
    // The folder case makes a directory under the file's name; there is nothing to write into it.
    if (name == "folder.png") {
        QDir(dir.path()).mkpath(name);
    } else if (content == "narrow") {
        TestSupport::stripWithDarkRows(10, 5000, {}).save(path);
    } else if (content == "flat") {
        TestSupport::stripWithDarkRows(5000, 10, {}).save(path);
    } else if (content == "locked") {
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        if (qpdf.isEmpty())
            QSKIP("qpdf is not installed; it makes the encrypted fixture");
        const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
        writePdf(plain, {Qt::red});
        // qpdf's exit code must be 0, otherwise the encrypted fixture does not exist and the row
        // would test nothing.
        QCOMPARE(QProcess::execute(qpdf, {"--encrypt", "user", "owner", "256", "--", plain, path}),
                 0);
    } else if (!content.isNull()) {
        writeFile(path, content);
    }

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A good picture is loaded first so there is a document whose state the failing load must
    // preserve.
    QVERIFY(TestSupport::load(window,
                              TestSupport::savePicture(TestSupport::stripWithDarkRows(700, 2500, {}),
                                                       dir.path(), "good.png")));
    // Switching to two columns and hiding the pop-up sets up state that a reset or a left-over
    // notice would show up against.
    window.actions().twoColsAct->trigger();
    window.popUp()->QWidget::hide();
    const QRectF mainRect = window.mainScene()->sceneRect();
    const QRectF singleRect = window.singleScene()->sceneRect();
    const Document *document = window.document();
    // The bands are copied now, so the comparison below is against the earlier layout even if the
    // document were replaced.
    const QVector<Pagination::Band> bands = document->pagination().bands;
    const int sheets = window.twoColScene()->items().size();

    // The failing load must not replace the document: the same pointer, scene rects, bands, sheet
    // count, current scene and enabled save action are required afterwards.
    QVERIFY(!TestSupport::load(window, path));

    QCOMPARE(window.document(), document);
    QCOMPARE(window.mainScene()->sceneRect(), mainRect);
    QCOMPARE(window.singleScene()->sceneRect(), singleRect);
    QCOMPARE(window.bandItems().size(), bands.size());
    for (int i = 0; i < bands.size(); ++i)
        QCOMPARE(window.bandItems().at(i)->sourceRect(), bands.at(i).source);
    QCOMPARE(window.twoColScene()->items().size(), sheets);
    QCOMPARE(window.currentLeftScene(), window.twoColScene());
    QVERIFY(window.actions().saveAct->isEnabled());
    QVERIFY(window.popUp()->isVisible());
    const QString notice = window.popUp()->findChild<QLabel *>()->text();
    // Only the start of the notice is fixed, so the message may carry more detail after it.
    QVERIFY2(notice.startsWith(QStringLiteral("无法打开 %1：%2").arg(name, message)),
             qPrintable(notice));
}

void tst_Loading::pdf_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("pdf") << "three.pdf";
    // Rows vary the suffix (upper case, none) so that recognising a PDF cannot depend on a
    // lower-case ".pdf" name.
    QTest::newRow("upper case") << "SCAN.PDF";
    QTest::newRow("no extension") << "scan";
}

void tst_Loading::pdf()
{
    QFETCH(QString, name);
    const QString path = dir.filePath(name);
    writePdf(path, {QColor(0, 0, 255), Qt::red, Qt::green});

    MainWindow window;
    window.setAutoPage(false);
    QVERIFY(TestSupport::load(window, path));
    // The first page of A4, at 144 dpi: sharp enough for print.
    QCOMPARE(window.document()->picture().size(), QSize(1190, 1684));
    // The pixel at (600, 800) lies inside the first page, which was filled blue. Red or green
    // there would mean a later page was rendered.
    const QImage image = window.document()->picture().rows(window.document()->picture().rect());
    QCOMPARE(image.pixelColor(600, 800), QColor(0, 0, 255));
    QCOMPARE(window.bandItems().size(), 1);
}

void tst_Loading::otherFormats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("bmp") << "long.bmp" << QByteArray("BMP");
    QTest::newRow("gif") << "long.gif" << QByteArray("GIF");
    // The JPEG and folder rows check that the file's content decides the format, not its own name
    // or the name of its directory.
    QTest::newRow("jpeg named png") << "photo.png" << QByteArray("JPEG");
    QTest::newRow("png in x.pdf folder") << "x.pdf/long.png" << QByteArray("PNG");
    // Today's formats, through Qt's image-format plugins, written here by the same plugins.
    QTest::newRow("webp") << "long.webp" << QByteArray("WEBP");
    QTest::newRow("tiff") << "long.tiff" << QByteArray("TIFF");
    QTest::newRow("heic") << "long.heic" << QByteArray("HEIF");
    QTest::newRow("avif") << "long.avif" << QByteArray("AVIF");
    QTest::newRow("jpeg xl") << "long.jxl" << QByteArray("JXL");
}

void tst_Loading::otherFormats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    const QString path = dir.filePath(name);
    // Creates the parent directory, which only the "x.pdf/long.png" row needs.
    QDir().mkpath(QFileInfo(path).path());
    if (format == "GIF") {
        // Qt writes no GIF: a 300 x 1000 screen holding one 1 x 1 frame.
        writeFile(path,
                  QByteArray::fromHex("4749463839612c01e803800000ffffff00000021f90401000000002c"
                                      "00000000010001000002024401003b"));
    } else {
        // Formats are compared in lower case; without an installed writer the fixture cannot be
        // made, so the row is skipped rather than failed.
        if (!QImageWriter::supportedImageFormats().contains(format.toLower()))
            QSKIP("no writer for this format is installed");
        QImageWriter writer(path, format);
        QVERIFY2(writer.write(TestSupport::stripWithDarkRows(300, 1000, {})),
                 qPrintable(writer.errorString()));
    }
    MainWindow window;
    QVERIFY(TestSupport::load(window, path));
    QCOMPARE(window.document()->picture().size(), QSize(300, 1000));
}

// A phone photo stored sideways, marked "rotate 90°" in its EXIF data, opens upright: a
// 3000 x 750 receipt gives three upright pages, not one landscape page.
void tst_Loading::exifOrientation()
{
    // Stored landscape and white, so only the EXIF rotation can produce an upright 750 × 3000
    // result.
    QImage stored(3000, 750, QImage::Format_RGB32);
    stored.fill(Qt::white);
    // A dark block at the stored picture's left end: the top of the receipt once upright.
    QPainter(&stored).fillRect(QRect(0, 0, 200, 750), Qt::black);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(stored.save(&buffer, "JPEG", 90));
    // An APP1 segment after the start marker: Exif, a big-endian TIFF header, one IFD entry
    // Orientation (0x0112) = 6, "rotate 90° clockwise to view".
    const QByteArray exif = QByteArray("Exif\0\0", 6)
            + QByteArray::fromHex("4d4d002a00000008"
                                  "0001"
                                  "011200030000000100060000"
                                  "00000000");
    QByteArray segment = QByteArray::fromHex("ffe1");
    // The APP1 length is big-endian and counts its own two bytes as well as the payload, hence
    // exif.size() + 2.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff));
    // Offset 2 is just after the JPEG start marker, so the EXIF segment comes first.
    jpeg.insert(2, segment + exif);
    const QString path = dir.filePath("receipt.jpg");
    writeFile(path, jpeg);

    PictureReader::LoadError error = PictureReader::LoadError::None;
    const QImage upright = PictureReader::readImage(path, &error);
    QCOMPARE(error, PictureReader::LoadError::None);
    QCOMPARE(upright.size(), QSize(750, 3000));
    // After a clockwise turn the stored left edge becomes the top. The black block's 200 columns
    // become the top 200 rows: dark at y = 50, white at y = 2900.
    QVERIFY(qGray(upright.pixel(375, 50)) < 60);
    QVERIFY(qGray(upright.pixel(375, 2900)) > 200);
    MainWindow window;
    QVERIFY(TestSupport::load(window, path));
    // A 750-wide picture gets 1071-high bands, as in the geometry table, so 3000 rows need three
    // bands.
    QCOMPARE(window.document()->pagination().bands.size(), 3);
}

// libtiff's remarks on a good file (a private tag it does not know) stay off the terminal; a
// TIFF whose data is missing still fails with a message.
void tst_Loading::tiffRemarksStayOffTheTerminal()
{
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        QSKIP("no TIFF reader is installed");
    const QString good = dir.filePath("private-tag.tif");
    // stripBytes equals 64 × 2000 here, so the strip the IFD describes is exactly the pixels
    // written.
    writeFile(good, tiffWithPrivateTag(64, 2000, 64 * 2000));
    PictureReader::LoadError error = PictureReader::LoadError::None;
    QImage image;
    const QByteArray said =
            standardErrorOf([&] { image = PictureReader::readImage(good, &error); });
    QCOMPARE(error, PictureReader::LoadError::None);
    QCOMPARE(image.size(), QSize(64, 2000));
    // The capture is used as the failure text, so any remark that leaked shows up in the test log.
    QVERIFY2(said.isEmpty(), said.constData());

    const QString broken = dir.filePath("missing-strip.tif");
    QByteArray bytes = tiffWithPrivateTag(64, 2000, 64 * 2000);
    // The strip's offset pointed past the end of the file.
    const int offsetEntry = bytes.indexOf(QByteArray::fromHex("1101040001000000"));
    QVERIFY(offsetEntry > 0);
    bytes.replace(offsetEntry + 8, 4, QByteArray::fromHex("00000010"));
    writeFile(broken, bytes);
    MainWindow window;
    QVERIFY(!TestSupport::load(window, broken));
    const QString notice = window.popUp()->findChild<QLabel *>()->text();
    QVERIFY2(notice.contains(QStringLiteral("不支持的图片格式或文件已损坏")), qPrintable(notice));
}

void tst_Loading::damagedJpegs_data()
{
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("incomplete");
    // incomplete is true only for truncated data; a missing end marker or trailing bytes must load
    // as a complete picture.
    QTest::newRow("cut at 40 %") << false << "cut" << true;
    QTest::newRow("progressive, cut at 40 %") << true << "cut" << true;
    QTest::newRow("without its end marker") << false << "no end" << false;
    QTest::newRow("bytes after its end") << false << "trailing" << false;
    QTest::newRow("progressive, bytes after its end") << true << "trailing" << false;
}

// A JPEG whose data ends early loads as far as it goes and says where it ends; one that lacks
// only its end marker, or carries bytes after it, is whole and quiet.
void tst_Loading::damagedJpegs()
{
    QFETCH(bool, progressive);
    QFETCH(QString, damage);
    QImage picture(400, 1600, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    QVERIFY(writer.write(picture));
    // Checks that the writer produced the standard end marker, which the "no end" row chops off.
    QVERIFY(jpeg.endsWith("\xff\xd9"));
    if (damage == QLatin1String("cut"))
        jpeg = jpeg.left(jpeg.size() * 2 / 5);
    else if (damage == QLatin1String("no end"))
        jpeg.chop(2);
    else
        jpeg += QByteArray(3000, '\x5a');
    const QString path =
            dir.filePath(QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QRegularExpression(QStringLiteral("\\W")), "-")
                         + QStringLiteral(".jpg"));
    writeFile(path, jpeg);

    Document document;
    // A truncated JPEG still loads; the document keeps the full picture size and reports
    // Incomplete through error().
    QVERIFY(document.load(path));
    QCOMPARE(document.picture().size(), picture.size());
    QFETCH(bool, incomplete);
    QCOMPARE(document.error() == PictureReader::LoadError::Incomplete, incomplete);
    // The window shows what could be read, and says it is incomplete.
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(window, path));
    QCOMPARE(window.document()->picture().size(), picture.size());
    QCOMPARE(window.popUp()->isVisible(), incomplete);
    if (incomplete)
        QVERIFY(window.popUp()->findChild<QLabel *>()->text().contains(QStringLiteral("不完整")));
    if (incomplete) {
        // Where it ends: a row inside the picture, in the message.
        const QRegularExpression row(QStringLiteral("第 (\\d+) 行"));
        const QRegularExpressionMatch found = row.match(document.errorString());
        QVERIFY2(found.hasMatch(), qPrintable(document.errorString()));
        // The reported row must fall inside the picture. Only for baseline JPEGs must it also be
        // past row 0.
        QVERIFY(found.captured(1).toInt() < picture.height());
        if (!progressive)
            QVERIFY(found.captured(1).toInt() > 0);
    }
}

void tst_Loading::layoutSurvivesLoad()
{
    MainWindow window;
    const QString path = TestSupport::savePicture(TestSupport::stripWithDarkRows(400, 2000, {}),
                                                  dir.path(), "layout.png");
    QVERIFY(TestSupport::load(window, path));
    // The two-column view and a width ratio of 0.5 are set after the first load; a second load of
    // the same file must keep both.
    window.actions().twoColsAct->trigger();
    window.mainView()->setWidthRatio(0.5);
    QVERIFY(TestSupport::load(window, path));
    QCOMPARE(window.currentLeftScene(), window.twoColScene());
    QCOMPARE(window.mainView()->widthRatio(), 0.5);
}

// A load given up while its first bands already show leaves the window as it was.
void tst_Loading::cancelKeepsDocument()
{
    MainWindow window;
    const QString small = TestSupport::savePicture(TestSupport::stripWithDarkRows(400, 2000, {}),
                                                   dir.path(), "small.png");
    const QString tall =
            TestSupport::savePicture(TestSupport::textLines(1000, 40000), dir.path(), "tall.png");
    QVERIFY(TestSupport::load(window, small));
    Document *before = window.document();
    const QVector<Pagination::Band> bands = before->pagination().bands;

    // The spy is attached before loadFile starts, so a loadFinished emitted at any point is
    // caught.
    QSignalSpy finished(&window, &MainWindow::loadFinished);
    window.loadFile(tall);
    QVERIFY(window.isBusy());
    // The new picture's first bands show while it still decodes.
    QTRY_VERIFY(window.mainScene()->sceneRect().width() == 1000 || !window.isBusy());
    // If the load finished before bands appeared, there was nothing to cancel mid-load, so the
    // test skips instead of failing.
    if (!window.isBusy())
        QSKIP("the picture loaded before it could be cancelled");
    QVERIFY(window.actions().cancelAct->isEnabled());
    window.actions().cancelAct->trigger();
    QVERIFY(finished.wait());
    // A cancelled load reports false as the first argument of loadFinished.
    QCOMPARE(finished.last().first().toBool(), false);
    QVERIFY(!window.isBusy());
    QCOMPARE(window.document(), before);
    QCOMPARE(window.bandItems().size(), bands.size());
    for (int i = 0; i < bands.size(); ++i)
        QCOMPARE(window.bandItems().at(i)->sourceRect(), bands.at(i).source);
    // The 400-wide scene shows the old picture's bands are back in place of the partial 1000-wide
    // ones.
    QCOMPARE(window.mainScene()->sceneRect().width(), 400.0);
    QVERIFY(window.actions().saveAct->isEnabled());
    QVERIFY(!window.popUp()->isVisible());
}

QTEST_MAIN(tst_Loading)
#include "tst_loading.moc"
