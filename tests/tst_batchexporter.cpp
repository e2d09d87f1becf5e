/*
 * Tests the command-line batch exporter in two ways: some tests call BatchExporter::run in the
 * same process with string streams for its output and error text, and others start the built
 * binary with QProcess when the environment, standard input or plugin folder must differ.
 * initTestCase writes one 700 × 5000 text picture into a temporary folder and installs the English
 * translation, so every message check compares English sentences. Data tables give command lines
 * with placeholders, which each test swaps for real paths before it runs. Results are judged by
 * exit code, message text, page count or page images, and by finding no .part file or output left
 * after a refusal.
 */
#include "views/previewitem.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "app/batchexporter.h"
#include "testsupport.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QLibraryInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTranslator>

// Each private slot is a QtTest case; a _data slot fills the table that the slot of the same name
// reads row by row with QFETCH and QTEST.
class tst_BatchExporter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void arguments_data();
    void arguments();
    void sameAsWindow_data();
    void sameAsWindow();
    void runsWithoutDisplay();
    void refusals_data();
    void refusals();
    void streamsPastWindowBudget();
    void missingReaderNamesItsPackage_data();
    void missingReaderNamesItsPackage();

private:
    // Removed with its contents when the test object is destroyed; every output, copied binary and
    // per-row folder lives under it.
    QTemporaryDir dir;
    // Path of the 700 × 5000 text picture from initTestCase, used by arguments, sameAsWindow and
    // runsWithoutDisplay.
    QString picture;
    // A member because the installed translator must outlive every test that compares message
    // text.
    QTranslator translator;
};

void tst_BatchExporter::initTestCase()
{
    picture = TestSupport::savePicture(TestSupport::textLines(700, 5000), dir.path(), "long.png");
    // The message columns are written against this catalogue's wording; if loading fails here,
    // QtTest runs none of the cases.
    QVERIFY(translator.load(":/i18n/pagimo_en.qm"));
    QCoreApplication::installTranslator(&translator);
}

void tst_BatchExporter::arguments_data()
{
    QTest::addColumn<QStringList>("arguments"); // "IN" and "OUT" stand for the files
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // expected in the output, or empty
    QTest::addColumn<int>("pages");       // pages of the written PDF; 0: no file

    // Five A4 pages from the 5000-row picture; the four layout below puts those bands four to a
    // sheet, which gives two.
    QTest::newRow("defaults") << QStringList{"IN", "OUT"} << 0 << "" << 5;
    QTest::newRow("four") << QStringList{"--layout", "four", "IN", "OUT"} << 0 << "" << 2;
    // Options also work in the --name=value form, and 0 is an accepted margin step.
    QTest::newRow("four, = form") << QStringList{"--layout=four", "--margins=0", "IN", "OUT"} << 0
                                  << "" << 2;
    QTest::newRow("all options")
            << QStringList{"--no-auto-cut", "--page-numbers", "--margins", "30", "IN", "OUT"} << 0
            << "" << 5;
    // Letter bands are wider: 700 / 0.765 rows, so six pages where A4 has five.
    QTest::newRow("letter") << QStringList{"--paper", "letter", "IN", "OUT"} << 0 << "" << 6;
    QTest::newRow("a3") << QStringList{"--paper=a3", "IN", "OUT"} << 0 << "" << 5;
    // Exit code 2 means the command line was refused, 1 means an input could not be used, and 3
    // means the output could not be written, as the rows below use them.
    QTest::newRow("bad paper") << QStringList{"--paper", "b5", "IN", "OUT"} << 2
                               << "unknown paper 'b5'" << 0;
    // --help and --version print their text and exit with 0 without writing a PDF.
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: pagimo-export" << 0;
    QTest::newRow("version") << QStringList{"--version"} << 0 << "2.1" << 0;
    QTest::newRow("no arguments") << QStringList() << 2 << "Try 'pagimo-export --help'" << 0;
    // '--' ends option parsing, so the words after it are taken as files.
    QTest::newRow("end of options")
            << QStringList{"--page-numbers", "--", "IN", "OUT"} << 0 << "" << 5;
    QTest::newRow("one file") << QStringList{"IN"} << 2 << "expected an input picture" << 0;
    QTest::newRow("series with a missing file") << QStringList{"IN", "missing.png", "OUT"} << 1
                                                << "missing.png: cannot read the file" << 0;
    QTest::newRow("bad layout") << QStringList{"--layout", "three", "IN", "OUT"} << 2
                                << "unknown layout" << 0;
    // An option at the end with no value after it is a usage error, even after both files are
    // given.
    QTest::newRow("layout without value")
            << QStringList{"IN", "OUT", "--layout"} << 2 << "Missing value after '--layout'" << 0;
    // Margins are accepted only at their steps: 12 falls between steps, 35 lies past the top, and
    // 'wide' is not a number.
    QTest::newRow("margins 12") << QStringList{"--margins", "12", "IN", "OUT"} << 2
                                << "margins must be" << 0;
    QTest::newRow("margins 35") << QStringList{"--margins", "35", "IN", "OUT"} << 2
                                << "margins must be" << 0;
    QTest::newRow("margins text") << QStringList{"--margins", "wide", "IN", "OUT"} << 2
                                  << "margins must be" << 0;
    QTest::newRow("unknown option")
            << QStringList{"--colour", "IN", "OUT"} << 2 << "Unknown option 'colour'" << 0;
    QTest::newRow("unreadable input")
            << QStringList{"missing.png", "OUT"} << 1 << "cannot read the file: " << 0;
    // The loop below turns this into a path under dir whose folders do not exist, so writing fails
    // with code 3.
    QTest::newRow("unwritable output")
            << QStringList{"IN", "no/such/folder/out.pdf"} << 3 << "cannot write " << 0;
}

void tst_BatchExporter::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(int, pages);
    const QString output = dir.filePath(QStringLiteral("out.pdf"));
    // Removed first, so a PDF from an earlier row cannot be counted when this row should write
    // none.
    QFile::remove(output);
    // Placeholders become real paths, and any other non-option word with a dot, such as
    // missing.png or no/such/folder/out.pdf, becomes a path under dir.
    for (QString &argument : arguments) {
        if (argument == "IN")
            argument = picture;
        else if (argument == "OUT")
            argument = output;
        else if (!argument.startsWith('-') && argument.contains('.'))
            argument = dir.filePath(argument);
    }
    // run writes its messages into these strings instead of the console, so the checks below can
    // read them.
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QTEST(BatchExporter::run(arguments, outStream, errStream, false), "exitCode");
    // A row with an empty message expects run to print nothing at all, on either stream.
    if (message.isEmpty())
        QCOMPARE(out + err, QString());
    else
        QVERIFY2((out + err).contains(message), qPrintable(out + err));
    QCOMPARE(TestSupport::readPdf(output).count, pages);
    // Whatever the outcome, no .part file may be left in the folder.
    QCOMPARE(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList());
}

void tst_BatchExporter::sameAsWindow_data()
{
    QTest::addColumn<bool>("fourPages");
    QTest::addColumn<int>("margins");
    QTest::addColumn<bool>("autoCut");
    QTest::addColumn<bool>("numbers");
    // The last two rows take the margins from the default 15 to each end of their range, 0 and 30.
    QTest::newRow("defaults") << false << 15 << true << false;
    QTest::newRow("four, 0, numbers") << true << 0 << true << true;
    QTest::newRow("no auto cut, 30") << false << 30 << false << false;
}

void tst_BatchExporter::sameAsWindow()
{
    QFETCH(bool, fourPages);
    QFETCH(int, margins);
    QFETCH(bool, autoCut);
    QFETCH(bool, numbers);

    const QString fromWindow = dir.filePath(QStringLiteral("window.pdf"));
    {
        // The window exists only inside this block, so it is destroyed before the exporter runs in
        // the same process.
        MainWindow window;
        window.setAutoPage(autoCut);
        QVERIFY(TestSupport::load(window, picture));
        if (fourPages)
            window.actions().twoColsAct->trigger();
        // Margins move 5 per trigger from 15. For 30, shrinkAct fires three times (15→20→25→30);
        // for 0, extandAct fires three times. A target that is not 15 plus a multiple of 5 would
        // never end the loop.
        for (int m = 15; m != margins; m += margins > 15 ? 5 : -5)
            (margins > 15 ? window.actions().shrinkAct : window.actions().extandAct)->trigger();
        window.document()->editPageNumbers(numbers);
        QVERIFY(TestSupport::save(window, fromWindow));
    }

    const QString fromExporter = dir.filePath(QStringLiteral("exporter.pdf"));
    // The same settings that the window used, given as command-line options.
    QStringList arguments{"--layout", fourPages ? "four" : "single", "--margins",
                          QString::number(margins)};
    if (!autoCut)
        arguments << "--no-auto-cut";
    if (numbers)
        arguments << "--page-numbers";
    arguments << picture << fromExporter;
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QCOMPARE(BatchExporter::run(arguments, outStream, errStream, false), 0);

    // Both PDFs are read with the same second argument, so their page images can be compared pixel
    // for pixel.
    const TestSupport::PdfPages expected = TestSupport::readPdf(fromWindow, 40);
    const TestSupport::PdfPages actual = TestSupport::readPdf(fromExporter, 40);
    QCOMPARE(actual.count, expected.count);
    // Without this, two empty results would pass the count comparison.
    QVERIFY(actual.count > 0);
    for (int i = 0; i < actual.count; ++i) {
        // 595 × 842 points is A4: the sheet stays A4 whatever the layout and margins.
        QCOMPARE(qRound(actual.sizes.at(i).width()), 595);
        QCOMPARE(qRound(actual.sizes.at(i).height()), 842);
        QCOMPARE(actual.images.at(i), expected.images.at(i));
    }
}

void tst_BatchExporter::runsWithoutDisplay()
{
    QProcess process;
    // Copies the current environment and drops each variable that names a display or a Qt
    // platform, so the binary starts with no display to use.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(environment);
    const QString output = dir.filePath(QStringLiteral("process.pdf"));
    // PAGIMO_EXPORT_BINARY holds the path of the built exporter.
    process.start(QStringLiteral(PAGIMO_EXPORT_BINARY), {"--layout", "four", picture, output});
    // Waits up to a minute; a run that hangs for want of a display fails here.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray()); // not a terminal: no progress
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // Four-up on the 5000-row picture puts five bands on two sheets, as in the 'four' row of
    // arguments.
    QCOMPARE(TestSupport::readPdf(output).count, 2);
}

// Careless or hostile input is refused at once, with a sentence, and harms no file.
void tst_BatchExporter::refusals_data()
{
    QTest::addColumn<QStringList>("arguments"); // "IN", "OTHER", "HUGE" and "OUT" stand for files
    QTest::addColumn<QByteArray>("input");      // standard input
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("output is the input")
            << QStringList{"IN", "IN"} << QByteArray() << 2 << "is also an input";
    QTest::newRow("output name forgotten")
            << QStringList{"IN", "OTHER"} << QByteArray() << 2 << "exists and is not a PDF";
    // The './' makes a different string for the same file, so only a comparison of resolved paths
    // can catch it.
    QTest::newRow("output is the input by another name")
            << QStringList{"IN", "./IN"} << QByteArray() << 2 << "is also an input";
    // 1242 x 60000 six times: past the budget, told from the headers alone.
    QTest::newRow("series past the budget")
            << QStringList{"HUGE", "HUGE", "HUGE", "HUGE", "HUGE", "HUGE", "OUT"} << QByteArray()
            << 1 << "too large (1242 × 360000 pixels)";
    // Eight megabytes of zero bytes through '-', the name for standard input.
    QTest::newRow("zeros on standard input")
            << QStringList{"-", "OUT"} << QByteArray(8 * 1024 * 1024, '\0') << 1
            << "Unsupported image format";
    // A PNG header alone declares a picture but holds no rows.
    QTest::newRow("PNG without rows on standard input")
            << QStringList{"-", "OUT"} << TestSupport::pngHeader(QSize(40, 30)) << 1
            << "Unsupported image format";
    // CUT placeholders become noise pictures cut to three fifths of their bytes, so their data
    // ends partway through the rows.
    QTest::newRow("PNG file cut off in its data")
            << QStringList{"CUT", "OUT"} << QByteArray() << 1
            << "The picture is incomplete: its data ends at row ";
    QTest::newRow("JPEG file cut off in its data")
            << QStringList{"CUTJPEG", "OUT"} << QByteArray() << 1
            << "The picture is incomplete: its data ends at row ";
    QTest::newRow("progressive JPEG cut off")
            << QStringList{"CUTPROGRESSIVE", "OUT"} << QByteArray() << 1
            << "The picture is incomplete: its data ends at row ";
    // Refused from the header alone: 30000 × 30000 is 900 million pixels.
    QTest::newRow("huge picture on standard input")
            << QStringList{"-", "OUT"} << TestSupport::pngHeader(QSize(30000, 30000)) << 1
            << "too large (30000 × 30000 pixels)";
}

void tst_BatchExporter::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    // Each row works in its own folder, named after its data tag, so files from one row cannot
    // pass or spoil another row's checks.
    const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    const QImage picture = TestSupport::stripWithDarkRows(300, 900, {{100, 130}});
    const QString in = TestSupport::savePicture(picture, folder, "in.png");
    const QString other = TestSupport::savePicture(picture, folder, "other.png");
    // One header-only PNG, written to as many numbered files as HUGE appears.
    QByteArray huge = TestSupport::pngHeader(QSize(1242, 60000));
    int hugeCount = 0;
    for (QString &argument : arguments) {
        if (argument == "IN")
            argument = in;
        else if (argument == "./IN")
            argument = folder + "/./in.png";
        else if (argument == "OTHER")
            argument = other;
        else if (argument == "OUT")
            argument = folder + "/out.pdf";
        else if (argument.startsWith("CUT")) {
            // Noise, so that the file is larger than the first bytes read to judge it.
            QImage noise(300, 900, QImage::Format_RGB32);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x)
                    noise.setPixel(x, y, QRandomGenerator::global()->generate());
            QByteArray bytes;
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            // The CUT placeholder writes PNG; CUTJPEG and CUTPROGRESSIVE write JPEG, the latter
            // with progressive scans.
            QImageWriter writer(&buffer, argument == "CUT" ? "png" : "jpeg");
            writer.setProgressiveScanWrite(argument == "CUTPROGRESSIVE");
            QVERIFY(writer.write(noise));
            argument = folder + (argument == "CUT" ? "/cut.png" : "/cut.jpg");
            QFile file(argument);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Keeps three fifths of the encoded bytes: of 100000 bytes, the first 60000.
            file.write(bytes.left(bytes.size() * 3 / 5));
        } else if (argument == "HUGE") {
            // ++hugeCount names the files huge-1.png to huge-6.png, so the series has six separate
            // files.
            argument = folder + QStringLiteral("/huge-%1.png").arg(++hugeCount);
            QFile file(argument);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(huge);
        }
    }
    // The input's bytes before the run, kept to show afterwards that the exporter left the file
    // unchanged; empty if it cannot be read.
    const QByteArray before = [&in] {
        QFile file(in);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QProcess process;
    process.start(QStringLiteral(PAGIMO_EXPORT_BINARY), arguments);
    QVERIFY(process.waitForStarted());
    // Closing the write channel ends standard input, so a '-' input reaches its end instead of
    // waiting. Rows without '-' get an empty write.
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QTEST(process.exitCode(), "exitCode");
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    // Every input is as it was, and nothing was written.
    QFile file(in);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // other.png, given as the output in one row, still decodes to the picture it was saved from.
    QCOMPARE(QImage(other), picture);
    QVERIFY(!QFile::exists(folder + "/out.pdf"));
    // Neither a finished PDF nor a .part file is left in the row's folder.
    QCOMPARE(QDir(folder).entryList({"*.part", "*.pdf"}, QDir::Files), QStringList());
}

void tst_BatchExporter::missingReaderNamesItsPackage_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("message");
    // The expected message names the format as the user sees it, not as the writer's key.
    QTest::newRow("webp") << QByteArray("WEBP") << "WebP";
    QTest::newRow("tiff") << QByteArray("TIFF") << "TIFF";
}

// Where Qt finds none of its image plugins, a picture that needs one names the format and the
// Debian package that brings it.
void tst_BatchExporter::missingReaderNamesItsPackage()
{
    QFETCH(QByteArray, format);
    // This test must make the picture itself, so without a writer for the format there is nothing
    // to export.
    if (!QImageWriter::supportedImageFormats().contains(format.toLower()))
        QSKIP("no writer for this format is installed to make the picture");
    const QString folder = dir.filePath(QStringLiteral("noplugins-") + format);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/plugins")));
    // The exporter beside a qt.conf that sends Qt to a plugin folder with the platforms alone.
    QVERIFY(QFile::link(QLibraryInfo::location(QLibraryInfo::PluginsPath)
                                + QStringLiteral("/platforms"),
                        folder + QStringLiteral("/plugins/platforms")));
    // A copy placed in the folder, so that Qt reads the qt.conf beside it and takes its plugin
    // path from there.
    const QString program = folder + QStringLiteral("/pagimo-export");
    QVERIFY(QFile::copy(QStringLiteral(PAGIMO_EXPORT_BINARY), program));
    QFile conf(folder + QStringLiteral("/qt.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // Plugins points at the folder that holds only the platforms link, so no image format plugin
    // can be found.
    conf.write("[Paths]\nPlugins=" + (folder + QStringLiteral("/plugins")).toUtf8() + "\n");
    conf.close();
    const QString picture = folder + QStringLiteral("/long.") + format.toLower();
    // This test process still has its plugins, so it can write the picture that the copied
    // exporter cannot read.
    QImageWriter writer(picture, format);
    QVERIFY2(writer.write(TestSupport::stripWithDarkRows(300, 1000, {})),
             qPrintable(writer.errorString()));

    QProcess process;
    process.start(program, {picture, folder + QStringLiteral("/out.pdf")});
    QVERIFY(process.waitForFinished(30000));
    // Exit code 1, as for any input that cannot be read.
    QCOMPARE(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QFETCH(QString, message);
    QVERIFY2(err.contains(message) && err.contains(QStringLiteral("qt5-image-formats-plugins")),
             qPrintable(err));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/out.pdf")));
}

// A PNG too large for the window is exported in a few bands' memory: the same pages as with
// room to spare, while the window is told where it can go.
void tst_BatchExporter::streamsPastWindowBudget()
{
    // 300 × 20000 rows of text lines, tall enough for the more than 30 pages checked below.
    const QString tall =
            TestSupport::savePicture(TestSupport::textLines(300, 20000), dir.path(), "tall.png");
    const QString roomy = dir.filePath("roomy.pdf");
    const QString tight = dir.filePath("tight.pdf");
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // The first export runs under the default budget and gives the reference pages.
    QCOMPARE(BatchExporter::run({tall, roomy}, outStream, errStream, false), 0);

    const QSize size(300, 20000);
    // Peak memory estimates for decoding the PNG row by row during export and for decoding it
    // whole; the test needs the row-by-row peak to be lower.
    const qint64 passing = DecodingBudget::peakBytes(size, DecodingBudget::Decoder::PngPassing);
    const qint64 whole = DecodingBudget::peakBytes(size, DecodingBudget::Decoder::Png);
    QVERIFY(passing < whole);
    // A limit halfway between the two allows the row-by-row decode and refuses the whole one. With
    // peaks of 40 and 100 MB, the limit would be 70 MB.
    DecodingBudget::limit((passing + whole) / 2);
    Document window;
    const bool opened = window.load(tall);
    const int code = BatchExporter::run({tall, tight}, outStream, errStream, false);
    // Restored before any check, because a failed QVERIFY returns from the slot and would leave
    // the tight limit in place for the tests that follow.
    DecodingBudget::limit(DecodingBudget::maxBytes);

    QVERIFY(!opened);
    QCOMPARE(window.error(), PictureReader::LoadError::TooLarge);
    // The window's message must name pagimo-export as the way to export this picture.
    QVERIFY2(window.errorString().contains("pagimo-export"), qPrintable(window.errorString()));
    QCOMPARE(code, 0);
    QCOMPARE(err, QString());
    const TestSupport::PdfPages expected = TestSupport::readPdf(roomy);
    QVERIFY(expected.count > 30);
    QCOMPARE(TestSupport::readPdf(tight).images, expected.images);
}

// Creates the application object and runs each private slot of tst_BatchExporter in declaration
// order; the .moc include supplies the meta-object that lists them.
QTEST_MAIN(tst_BatchExporter)
#include "tst_batchexporter.moc"
