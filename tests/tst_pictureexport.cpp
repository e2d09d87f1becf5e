#include "output/pictureexport.h"

#include "app/batchexporter.h"
#include "document/document.h"
#include "mainwindow/mainwindow.h"
#include "output/pdf/pagelayout.h"
#include "output/pictures/picturefiles.h"
#include "output/printing.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstdio>
#include <jpeglib.h>
#include <unistd.h>

namespace {

// A GIF of a palette picture, written uncompressed: 9-bit LZW codes, each a pixel, with the
// table cleared before it grows.
QByteArray gif(const QImage &indexed)
{
    QByteArray out("GIF89a");
    auto word = [&out](int v) { out.append(char(v & 255)).append(char(v >> 8)); };
    word(indexed.width());
    word(indexed.height());
    out.append(char(0xf7)).append(char(0)).append(char(0));
    for (int i = 0; i < 256; ++i) {
        const QRgb c = indexed.colorTable().value(i);
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    out.append(char(0x2c));
    word(0);
    word(0);
    word(indexed.width());
    word(indexed.height());
    out.append(char(0)).append(char(8));
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            codes.append(char(bits & 255));
            bits >>= 8;
            count -= 8;
        }
    };
    int run = 0;
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            if (run++ % 250 == 0)
                put(256);
            put(indexed.pixelIndex(x, y));
        }
    }
    put(257);
    if (count > 0)
        codes.append(char(bits & 255));
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append(char(0)).append(char(0x3b));
    return out;
}

// A screenshot-like picture of many colours: text lines over a coloured background.
QImage colourfulLines(int width, int height)
{
    QImage lines = TestSupport::textLines(width, height);
    for (int y = 0; y < lines.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(lines.scanLine(y));
        for (int x = 0; x < lines.width(); ++x) {
            if (qRed(line[x]) > 128)
                line[x] = qRgb(200 + x % 50, 200 + y % 50, 220 + (x + y) % 30);
        }
    }
    return lines;
}

// The same text lines in a palette of few colours.
QImage paletteLines(int width, int height)
{
    QImage lines = TestSupport::textLines(width, height);
    QImage indexed(lines.size(), QImage::Format_Indexed8);
    QVector<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb(i, 255 - i, (i * 7) % 256));
    indexed.setColorTable(colours);
    for (int y = 0; y < lines.height(); ++y) {
        for (int x = 0; x < lines.width(); ++x)
            indexed.setPixel(x, y, qRed(lines.pixel(x, y)) > 128 ? 10 + (y / 300) % 5 : 200);
    }
    return indexed;
}

int exportPictures(const QStringList &arguments, QString *message = nullptr)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const int code = BatchExporter::run(arguments, outStream, errStream, false);
    if (message)
        *message = err;
    return code;
}

// The pictures of a set in the order of their names.
QStringList setOf(const QString &folder, const QString &stem)
{
    QDir dir(folder);
    QStringList names = dir.entryList({stem + "-*"}, QDir::Files, QDir::Name);
    for (QString &name : names)
        name = dir.filePath(name);
    return names;
}

QImage stack(const QStringList &files)
{
    QList<QImage> parts;
    int height = 0;
    int width = 0;
    for (const QString &file : files) {
        QImage part(file);
        if (part.isNull())
            return QImage();
        parts.append(part.convertToFormat(QImage::Format_ARGB32));
        height += part.height();
        width = part.width();
    }
    QImage stacked(width, height, QImage::Format_ARGB32);
    int y = 0;
    for (const QImage &part : qAsConst(parts)) {
        for (int row = 0; row < part.height(); ++row, ++y)
            memcpy(stacked.scanLine(y), part.constScanLine(row), size_t(width) * 4);
    }
    return stacked;
}

// A JPEG's quantized DCT blocks of one component, block row by block row.
struct Coefficients
{
    QVector<QVector<QByteArray>> components; // [component][block row]
    QVector<int> rowsPerBlock;               // picture rows a block row of each spans
    bool ok = false;
};

Coefficients coefficientsOf(const QByteArray &jpeg)
{
    Coefficients result;
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr *arrays = jpeg_read_coefficients(&info);
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &component = info.comp_info[c];
        QVector<QByteArray> rows;
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            JBLOCKARRAY row = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info),
                                                           arrays[c], y, 1, FALSE);
            rows.append(QByteArray(reinterpret_cast<const char *>(row[0]),
                                   int(component.width_in_blocks * sizeof(JBLOCK))));
        }
        result.components.append(rows);
        result.rowsPerBlock.append(8 * info.max_v_samp_factor / component.v_samp_factor);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    result.ok = true;
    return result;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_PictureExport : public QObject
{
    Q_OBJECT

private slots:
    void bandsStackToPicture_data();
    void bandsStackToPicture();
    void jpegBandsKeepTheirData_data();
    void jpegBandsKeepTheirData();
    void sheetsMatchThePdf_data();
    void sheetsMatchThePdf();
    void names_data();
    void names();
    void inputIsNeverReplaced();
    void fullDiskLeavesNothingNew();
    void refusals_data();
    void refusals();
    void windowWritesWhatTheExporterWrites_data();
    void windowWritesWhatTheExporterWrites();
    void cancelledWindowSaveLeavesNothingNew();

private:
    QTemporaryDir dir;
};

void tst_PictureExport::bandsStackToPicture_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("suffix"); // how the input is written
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("colourType"); // of every band's PNG: 0 grey, 2 RGB, 3 palette

    const QImage colourful = colourfulLines(700, 5000);
    QTest::newRow("colours, light cuts") << colourful << "png" << QStringList() << 2;
    QTest::newRow("colours, breaks") << colourful << "png" << QStringList{"--cuts", "breaks"} << 2;
    QTest::newRow("colours, no cuts") << colourful << "png" << QStringList{"--cuts", "none"} << 2;
    QTest::newRow("grey") << TestSupport::textLines(640, 4000).convertToFormat(
            QImage::Format_Grayscale8)
                          << "png" << QStringList() << 0;
    QTest::newRow("palette GIF") << paletteLines(600, 3000) << "gif" << QStringList() << 3;
    QTest::newRow("palette GIF, breaks")
            << paletteLines(600, 3000) << "gif" << QStringList{"--cuts", "breaks"} << 3;
}

// Each band holds exactly the picture's rows, in a PNG of the kind the picture is.
void tst_PictureExport::bandsStackToPicture()
{
    QFETCH(QImage, picture);
    QFETCH(QString, suffix);
    QFETCH(QStringList, options);
    QFETCH(int, colourType);
    const QString folder = dir.filePath(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString input = folder + "/input." + suffix;
    if (suffix == "gif") {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gif(picture));
    } else {
        QVERIFY(picture.save(input));
    }
    const QImage decoded = QImage(input).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(decoded.size(), picture.size());

    QString message;
    QCOMPARE(exportPictures(
                     options + QStringList{"--pictures", "bands", input, folder + "/band.png"},
                     &message),
             0);
    const QStringList bands = setOf(folder, "band");
    Document document;
    if (!options.isEmpty())
        document.setPlacement(Pagination::Placement::PageBreaks);
    QVERIFY(document.load(input));
    QCOMPARE(bands.size(), document.pagination().bands.size());
    QVERIFY(bands.size() > 2);
    for (const QString &band : bands)
        QCOMPARE(int(uchar(readAll(band).at(25))), colourType);
    const QImage stacked = stack(bands);
    QCOMPARE(stacked.size(), decoded.size());
    QVERIFY(stacked == decoded);
}

void tst_PictureExport::jpegBandsKeepTheirData_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("gray");
    QTest::addColumn<int>("kept"); // bands at least that start on a block row
    QTest::newRow("light cuts") << QStringList() << false << 1;
    QTest::newRow("no cuts") << QStringList{"--cuts", "none"} << false << 2;
    QTest::newRow("grey, no cuts") << QStringList{"--cuts", "none"} << true << 2;
}

// A band that starts on a block row is the JPEG's own blocks; every band, stacked, shows the
// JPEG as it decodes.
void tst_PictureExport::jpegBandsKeepTheirData()
{
    QFETCH(QStringList, options);
    QFETCH(bool, gray);
    QFETCH(int, kept);
    const QString folder = dir.filePath(QString("jpeg-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString input = folder + "/photo.jpg";
    QImage picture = colourfulLines(720, 4200);
    if (gray)
        picture = picture.convertToFormat(QImage::Format_Grayscale8);
    {
        QImageWriter writer(input, "jpeg");
        writer.setQuality(85);
        QVERIFY(writer.write(picture));
    }
    QCOMPARE(exportPictures(options
                            + QStringList{"--pictures", "bands", input, folder + "/band.jpg"}),
             0);
    const QStringList bands = setOf(folder, "band");
    Document document;
    if (!options.isEmpty())
        document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.load(input));
    QCOMPARE(bands.size(), document.pagination().bands.size());

    const QByteArray source = readAll(input);
    const Coefficients whole = coefficientsOf(source);
    QVERIFY(whole.ok);
    const int mcu = gray ? 8 : 16; // Qt writes colour as 4:2:0
    const QImage decoded = QImage(input).convertToFormat(QImage::Format_RGB32);
    int own = 0;
    for (int i = 0; i < bands.size(); ++i) {
        const QRect rows = PdfExport::bandRows(document.pagination().bands.at(i).source,
                                               document.picture().rect());
        const QByteArray data = readAll(bands.at(i));
        const QImage band = QImage::fromData(data).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(band.size(), rows.size());
        if (rows.top() % mcu == 0) {
            ++own;
            const Coefficients blocks = coefficientsOf(data);
            QCOMPARE(blocks.components.size(), whole.components.size());
            for (int c = 0; c < blocks.components.size(); ++c) {
                const int first = rows.top() / whole.rowsPerBlock.at(c);
                for (int y = 0; y < blocks.components.at(c).size(); ++y)
                    QVERIFY2(blocks.components.at(c).at(y) == whole.components.at(c).at(first + y),
                             qPrintable(QString("band %1, component %2, block row %3")
                                                .arg(i)
                                                .arg(c)
                                                .arg(y)));
            }
        }
        // Its own blocks decode as the JPEG does, up to the smoothing of colour across a
        // band's edge; a band encoded again is close.
        const QImage expected = decoded.copy(rows);
        const int limit = rows.top() % mcu == 0 ? 40 : 64;
        QVERIFY2(TestSupport::largestDifference(band, expected) <= limit,
                 qPrintable(QString("band %1 differs by %2")
                                    .arg(i)
                                    .arg(TestSupport::largestDifference(band, expected))));
    }
    QVERIFY(own >= kept);
}

void tst_PictureExport::sheetsMatchThePdf_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("single") << QStringList();
    QTest::newRow("four, numbered, no margins")
            << QStringList{"--layout", "four", "--page-numbers", "--margins", "0"};
    QTest::newRow("letter") << QStringList{"--paper", "letter"};
}

// A sheet's picture is its PDF page rendered at the same resolution, up to antialiasing.
void tst_PictureExport::sheetsMatchThePdf()
{
    QFETCH(QStringList, options);
    const QString folder = dir.filePath(QString("sheets-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    // Blocks of flat colour: resampling differs only at their edges.
    QList<QColor> colours;
    for (int i = 0; i < 20; ++i)
        colours.append(QColor::fromHsv(i * 18, 120 + i * 6, 255 - i * 5));
    const QString input = TestSupport::savePicture(TestSupport::colourBlocks(700, colours, 200),
                                                   folder, "input.png");
    QCOMPARE(exportPictures(options + QStringList{input, folder + "/out.pdf"}), 0);
    QCOMPARE(exportPictures(options
                            + QStringList{"--pictures", "sheets", "--dpi", "72", input,
                                          folder + "/sheet.png"}),
             0);
    const TestSupport::PdfPages pdf = TestSupport::readPdf(folder + "/out.pdf", 72);
    const QStringList sheets = setOf(folder, "sheet");
    QCOMPARE(sheets.size(), pdf.count);
    for (int i = 0; i < sheets.size(); ++i) {
        const QImage sheet = QImage(sheets.at(i)).convertToFormat(QImage::Format_RGB32);
        const QImage page = pdf.images.at(i).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(sheet.size(), page.size());
        // Edges are smoothed differently; the rest agrees.
        qint64 far = 0;
        qint64 total = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(sheet.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(page.constScanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                const int d = qMax(
                        qAbs(qRed(a[x]) - qRed(b[x])),
                        qMax(qAbs(qGreen(a[x]) - qGreen(b[x])), qAbs(qBlue(a[x]) - qBlue(b[x]))));
                far += d > 48;
                total += d;
            }
        }
        const double pixels = double(sheet.width()) * sheet.height();
        QVERIFY2(far < pixels * 0.01 && total / pixels < 2,
                 qPrintable(QString("sheet %1: %2 pixels far off, mean %3")
                                    .arg(i)
                                    .arg(far)
                                    .arg(total / pixels)));
    }
}

void tst_PictureExport::names_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::newRow("two digits") << "shots/chat.png" << 0 << 16 << "shots/chat-01.png";
    QTest::newRow("last of 16") << "shots/chat.png" << 15 << 16 << "shots/chat-16.png";
    QTest::newRow("first of 226") << "chat.png" << 0 << 226 << "chat-001.png";
    QTest::newRow("last of 226") << "chat.png" << 225 << 226 << "chat-226.png";
    QTest::newRow("100 of 100") << "a/x.jpg" << 99 << 100 << "a/x-100.jpg";
    QTest::newRow("one") << "x.png" << 0 << 1 << "x-01.png";
    QTest::newRow("no suffix") << "out/page" << 2 << 9 << "out/page-03.png";
    QTest::newRow("dots") << "/tmp/v1.2.shot.png" << 0 << 3 << "/tmp/v1.2.shot-01.png";
}

void tst_PictureExport::names()
{
    QFETCH(QString, pattern);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(QString, name);
    QCOMPARE(PictureFiles::nameOf(pattern, index, count, "png"), name);
    // Names of one set sort in page order.
    QStringList all;
    for (int i = 0; i < count; ++i)
        all.append(PictureFiles::nameOf(pattern, i, count, "png"));
    QStringList sorted = all;
    sorted.sort();
    QCOMPARE(sorted, all);
}

// An input that bears a name of the set is left alone, and nothing is written.
void tst_PictureExport::inputIsNeverReplaced()
{
    const QString folder = dir.filePath("inputs");
    QVERIFY(QDir().mkpath(folder));
    const QString input =
            TestSupport::savePicture(colourfulLines(700, 3000), folder, "shot-01.png");
    const QByteArray before = readAll(input);
    QString message;
    QCOMPARE(exportPictures({"--pictures", "bands", input, folder + "/shot.png"}, &message),
             int(BatchExporter::BadUsage));
    QVERIFY2(message.contains("shot-01.png"), qPrintable(message));
    QCOMPARE(readAll(input), before);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"shot-01.png"});
    // Through a link to the folder too.
    const QString link = dir.filePath("inputs-link");
    QVERIFY(QFile::link(folder, link));
    QCOMPARE(exportPictures({"--pictures", "bands", input, link + "/shot.png"}),
             int(BatchExporter::BadUsage));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"shot-01.png"});
}

// A disk that fills while the pictures are written leaves no new file and the old ones whole.
void tst_PictureExport::fullDiskLeavesNothingNew()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QString mount = dir.filePath("small");
    QVERIFY(QDir().mkpath(mount));
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=200k", "tmpfs", mount}) != 0)
        QSKIP("cannot mount a tmpfs here");
    struct Unmount
    {
        QString path;
        ~Unmount() { QProcess::execute("umount", {path}); }
    } unmount{mount};

    const QString input =
            TestSupport::savePicture(colourfulLines(700, 6000), dir.path(), "large.png");
    const QByteArray previous(40 * 1024, 'x');
    for (const QString name : {"band-01.png", "band-02.png"}) {
        QFile file(mount + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(previous), qint64(previous.size()));
    }
    QString message;
    QCOMPARE(exportPictures({"--pictures", "bands", input, mount + "/band.png"}, &message),
             int(BatchExporter::CannotWrite));
    QVERIFY2(message.contains("磁盘空间不足") || message.contains("space"), qPrintable(message));
    QCOMPARE(QDir(mount).entryList(QDir::Files), (QStringList{"band-01.png", "band-02.png"}));
    QCOMPARE(readAll(mount + "/band-01.png"), previous);
    QCOMPARE(readAll(mount + "/band-02.png"), previous);
}

void tst_PictureExport::refusals_data()
{
    QTest::addColumn<QStringList>("arguments"); // "IN" stands for the input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("kind") << QStringList{"--pictures", "pages", "IN", "x.png"} << 2 << "pages";
    QTest::newRow("format") << QStringList{"--pictures", "bands", "--format", "gif", "IN", "x"} << 2
                            << "gif";
    QTest::newRow("format against suffix")
            << QStringList{"--pictures", "bands", "--format", "jpeg", "IN", "x.png"} << 2
            << "does not match";
    QTest::newRow("dpi for bands")
            << QStringList{"--pictures", "bands", "--dpi", "100", "IN", "x"} << 2 << "--dpi";
    QTest::newRow("dpi too high") << QStringList{"--pictures", "sheets", "--dpi", "5000", "IN", "x"}
                                  << 2 << "5000";
    QTest::newRow("format without pictures")
            << QStringList{"--format", "png", "IN", "x.pdf"} << 2 << "--pictures";
    QTest::newRow("no folder") << QStringList{"--pictures", "bands", "IN", "/nonexistent/x.png"}
                               << 3 << "nonexistent";
    QTest::newRow("bad input") << QStringList{"--pictures", "bands", "/nonexistent.png", "x.png"}
                               << 1 << "nonexistent.png";
    QTest::newRow("sheets, bad input")
            << QStringList{"--pictures", "sheets", "/nonexistent.png", "x.png"} << 1
            << "nonexistent.png";
    // "CUT" stands for the input cut short: its data ends at a row.
    QTest::newRow("bands, cut short")
            << QStringList{"--pictures", "bands", "CUT", "x.png"} << 1 << "cut.png";
    QTest::newRow("sheets, cut short")
            << QStringList{"--pictures", "sheets", "CUT", "x.png"} << 1 << "cut.png";
}

void tst_PictureExport::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString folder = dir.filePath(QString("refused-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString input =
            TestSupport::savePicture(TestSupport::textLines(300, 1000), folder, "in.png");
    QFile whole(input);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QString cut = folder + "/cut.png";
    QFile part(cut);
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write(whole.readAll().left(int(whole.size() * 6 / 10)));
    part.close();
    for (QString &argument : arguments) {
        if (argument == "IN")
            argument = input;
        else if (argument == "CUT")
            argument = cut;
        else if (argument == "x.png" || argument == "x" || argument == "x.pdf")
            argument = folder + "/" + argument;
    }
    QString err;
    QCOMPARE(exportPictures(arguments, &err), exitCode);
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"cut.png", "in.png"}));
}

void tst_PictureExport::windowWritesWhatTheExporterWrites_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("kind");
    QTest::newRow("bands") << QStringList{"--pictures", "bands"} << int(PictureExport::Kind::Bands);
    QTest::newRow("sheets") << QStringList{"--pictures", "sheets", "--dpi", "100"}
                            << int(PictureExport::Kind::Sheets);
}

// The window's save as pictures goes the exporter's way: the same files, byte for byte.
void tst_PictureExport::windowWritesWhatTheExporterWrites()
{
    QFETCH(QStringList, options);
    QFETCH(int, kind);
    const QString folder = dir.filePath(QString("window-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder + "/window"));
    const QString input = TestSupport::savePicture(colourfulLines(700, 5000), folder, "input.png");
    QCOMPARE(exportPictures(options + QStringList{input, folder + "/shell.png"}), 0);
    MainWindow window;
    QVERIFY(TestSupport::load(window, input));
    QSignalSpy saved(&window, &MainWindow::saveFinished);
    PictureExport::Options given;
    given.kind = PictureExport::Kind(kind);
    given.dpi = 100;
    window.savePicturesAs(folder + "/window/shell.png", given);
    QVERIFY(saved.count() == 1 || saved.wait(60000));
    QCOMPARE(saved.first().first().toBool(), true);
    const QStringList shell = setOf(folder, "shell");
    const QStringList fromWindow = setOf(folder + "/window", "shell");
    QCOMPARE(fromWindow.size(), shell.size());
    for (int i = 0; i < shell.size(); ++i)
        QVERIFY2(readAll(shell.at(i)) == readAll(fromWindow.at(i)), qPrintable(shell.at(i)));
}

void tst_PictureExport::cancelledWindowSaveLeavesNothingNew()
{
    const QString folder = dir.filePath("cancelled");
    QVERIFY(QDir().mkpath(folder));
    const QString input = TestSupport::savePicture(colourfulLines(900, 30000), folder, "input.png");
    const QByteArray previous("the user's own picture");
    {
        QFile file(folder + "/page-01.png");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(previous);
    }
    MainWindow window;
    QVERIFY(TestSupport::load(window, input));
    QSignalSpy saved(&window, &MainWindow::saveFinished);
    window.savePicturesAs(folder + "/page.png", PictureExport::Options());
    QVERIFY(window.isBusy());
    window.cancelJob();
    QVERIFY(saved.count() == 1 || saved.wait(60000));
    QCOMPARE(saved.first().first().toBool(), false);
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"input.png", "page-01.png"}));
    QCOMPARE(readAll(folder + "/page-01.png"), previous);
}

QTEST_MAIN(tst_PictureExport)
#include "tst_pictureexport.moc"
