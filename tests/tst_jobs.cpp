#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "testsupport.h"

#include <poppler-qt5.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

// Saving from the window as a job: what it writes is the document as it was when it began, and
// nothing the user does meanwhile (edits, closing, quitting) crashes, loses a file or changes it.
class tst_Jobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void destroyDuringSave_data();
    void destroyDuringSave();
    void destroyDuringPrint_data();
    void destroyDuringPrint();
    void closeWaitsForSave();
    void secondCloseCancelsSave();
    void editsDuringSaveLeaveIt();
    void saveKeepsVectorText();
    void printTakesThePaper();
    void printToFileIsWholeOrNothing_data();
    void printToFileIsWholeOrNothing();
    void windowDestroyedBySystem_data();
    void windowDestroyedBySystem();

private:
    // A window showing the tall screenshot, ready to save.
    std::unique_ptr<MainWindow> tallWindow();
    // Why the PDF at path is not the whole tall screenshot's; empty when it is.
    QString incompleteTall(const QString &path);
    QStringList partFiles() const;

    QTemporaryDir dir;
    QImage tall;
    int tallSheets = 0;
};

void tst_Jobs::initTestCase()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    // A phone's long screenshot: 1242 x 60 000, 34 A4 bands.
    tall = TestSupport::textLines(1242, 60000);
    auto window = tallWindow();
    tallSheets = window->document()->pagination().sheets().size();
    QCOMPARE(tallSheets, 34);
}

std::unique_ptr<MainWindow> tst_Jobs::tallWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->loadPicture(tall, QStringLiteral("tall"));
    return window;
}

QString tst_Jobs::incompleteTall(const QString &path)
{
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(path));
    if (!pdf)
        return QStringLiteral("poppler cannot open it");
    if (pdf->numPages() != tallSheets)
        return QStringLiteral("%1 pages").arg(pdf->numPages());
    if (pdf->info(QStringLiteral("Title")) != QLatin1String("tall"))
        return QStringLiteral("the title is '%1'").arg(pdf->info(QStringLiteral("Title")));
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (!qpdf.isEmpty()) {
        QProcess check;
        check.start(qpdf, {QStringLiteral("--check"), path});
        if (!check.waitForFinished(60000) || check.exitCode() != 0)
            return QStringLiteral("qpdf --check: ") + QString::fromUtf8(check.readAll());
    }
    return QString();
}

QStringList tst_Jobs::partFiles() const
{
    return QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

void tst_Jobs::destroyDuringSave_data()
{
    QTest::addColumn<int>("delay");
    for (int delay : {0, 60, 300, 900})
        QTest::addRow("%d ms", delay) << delay;
}

// The window goes (the program ends) at any moment of a save: no crash, no partial file, and a
// PDF that is there is complete.
void tst_Jobs::destroyDuringSave()
{
    QFETCH(int, delay);
    const QString target = dir.filePath(QStringLiteral("destroyed-%1.pdf").arg(delay));
    auto window = tallWindow();
    window->saveAs(target);
    QVERIFY(window->runningJob());
    QTest::qWait(delay);
    window.reset();
    QCOMPARE(partFiles(), QStringList());
    if (QFile::exists(target))
        QCOMPARE(incompleteTall(target), QString());
}

void tst_Jobs::destroyDuringPrint_data()
{
    destroyDuringSave_data();
}

// The window goes at any moment of a print: no crash, and the print is cancelled or done.
void tst_Jobs::destroyDuringPrint()
{
    QFETCH(int, delay);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.filePath(QStringLiteral("printed-%1.pdf").arg(delay)));
    auto window = tallWindow();
    window->startPrint(printer);
    QVERIFY(window->runningJob());
    QTest::qWait(delay);
    window.reset();
    // The printer is the test's again: the job let go of it.
    QCOMPARE(printer.use_count(), 1L);
}

// Closing while a save runs lets it finish, then closes: the file is complete.
void tst_Jobs::closeWaitsForSave()
{
    const QString target = dir.filePath(QStringLiteral("closed.pdf"));
    auto window = tallWindow();
    window->show();
    QSignalSpy saved(window.get(), &MainWindow::saveFinished);
    window->saveAs(target);
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(saved.wait(60000));
    QCOMPARE(saved.last().first().toBool(), true);
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(incompleteTall(target), QString());
    QCOMPARE(partFiles(), QStringList());
}

// Asked to close twice, the window cancels the save: the old file stays as it was.
void tst_Jobs::secondCloseCancelsSave()
{
    const QString target = dir.filePath(QStringLiteral("kept.pdf"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4 an older file\n");
    old.close();
    auto window = tallWindow();
    window->show();
    QSignalSpy saved(window.get(), &MainWindow::saveFinished);
    window->saveAs(target);
    window->close();
    window->close();
    QVERIFY(saved.wait(60000));
    QCOMPARE(saved.last().first().toBool(), false);
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("%PDF-1.4 an older file\n"));
    QCOMPARE(partFiles(), QStringList());
}

// Edits that reach the document while it is saved (the menus are off, but the document has
// its own interface) leave the file as the document was when saving began.
void tst_Jobs::editsDuringSaveLeaveIt()
{
    const QString target = dir.filePath(QStringLiteral("steady.pdf"));
    auto window = tallWindow();
    Document *document = window->document();
    QSignalSpy saved(window.get(), &MainWindow::saveFinished);
    window->saveAs(target);
    QVERIFY(!window->actions().paperMenu->isEnabled());
    QVERIFY(!window->actions().shrinkAct->isEnabled());
    window->actions().paperActs.value(Pagination::Paper::A3)->trigger();
    QCOMPARE(document->pagination().paper, Pagination::Paper::A4);
    document->editPaper(Pagination::Paper::Letter);
    document->editMarginsTo(0);
    document->editLayout(Pagination::FourUpLayout);
    document->editCut(3, 200);
    QVERIFY(saved.wait(60000));
    QCOMPARE(saved.last().first().toBool(), true);
    QCOMPARE(incompleteTall(target), QString());
    const TestSupport::PdfPages pages = TestSupport::readPdf(target, 10);
    for (const QSizeF &size : pages.sizes)
        QVERIFY2(qAbs(size.width() - 595) < 1 && qAbs(size.height() - 842) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

// A PDF page opened in the window and saved from it stays vector: its words are still text,
// in an embedded font, as pagimo-export writes it.
void tst_Jobs::saveKeepsVectorText()
{
    const QString input = dir.filePath(QStringLiteral("vector.pdf"));
    TestSupport::writeTallTextPdf(input);
    MainWindow window;
    QVERIFY(TestSupport::load(window, input));
    QVERIFY(window.document()->origin().isPdf());
    const QString output = dir.filePath(QStringLiteral("vector-saved.pdf"));
    QVERIFY(TestSupport::save(window, output));
    const QStringList source = TestSupport::pdfWords(input);
    const QStringList saved = TestSupport::pdfWords(output);
    QVERIFY(source.size() > 1000);
    int found = 0;
    QMap<QString, int> left;
    for (const QString &word : saved)
        ++left[word];
    for (const QString &word : source) {
        if (left.value(word) > 0) {
            --left[word];
            ++found;
        }
    }
    QVERIFY2(found >= 0.95 * source.size(),
             qPrintable(QStringLiteral("%1 of %2 words").arg(found).arg(source.size())));
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(output));
    const QList<Poppler::FontInfo> fonts = pdf->fonts();
    QVERIFY(!fonts.isEmpty());
    for (const Poppler::FontInfo &font : fonts)
        QVERIFY2(font.isEmbedded(), qPrintable(font.name()));
}

// The paper chosen in the window is the paper the printer prints on, through a real CUPS queue
// (the test command sets one up, PAGIMO_CUPS_QUEUE, that writes PDFs where PAGIMO_CUPS_PDF_DIR
// says).
void tst_Jobs::printTakesThePaper()
{
    const QString out = qEnvironmentVariable("PAGIMO_CUPS_PDF_DIR");
    const QByteArray queue = qgetenv("PAGIMO_CUPS_QUEUE");
    if (out.isEmpty() || queue.isEmpty())
        QSKIP("no CUPS queue that writes PDFs (PAGIMO_CUPS_QUEUE, PAGIMO_CUPS_PDF_DIR)");
    // The print dialog opens on the queue CUPS takes as the default.
    qputenv("PRINTER", queue);
    const QStringList before = QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    MainWindow window;
    window.show();
    window.loadPicture(TestSupport::textLines(600, 2600), QStringLiteral("paper-a3"));
    window.actions().paperActs.value(Pagination::Paper::A3)->trigger();
    QCOMPARE(window.document()->pagination().paper, Pagination::Paper::A3);
    const int sheets = window.document()->pagination().sheets().size();
    TestSupport::MessageBoxWatcher dialogs;
    QSignalSpy printed(&window, &MainWindow::printFinished);
    window.actions().printAct->trigger();
    QCOMPARE(dialogs.printDialogs, 1);
    QVERIFY(printed.wait(60000));
    QCOMPARE(printed.last().first().toBool(), true);
    const auto newPdf = [&]() -> QString {
        for (const QString &name : QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (!before.contains(name) && name.contains(QLatin1String("paper-a3")))
                return QDir(out).filePath(name);
        }
        return QString();
    };
    QString written;
    QTRY_VERIFY_WITH_TIMEOUT(!(written = newPdf()).isEmpty(), 60000);
    // cups-pdf writes the file as it goes: wait until it reads whole.
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::readPdf(written, 10).count == sheets, 30000);
    const TestSupport::PdfPages pages = TestSupport::readPdf(written, 10);
    for (const QSizeF &size : pages.sizes)
        QVERIFY2(qAbs(size.width() - 842) < 2 && qAbs(size.height() - 1191) < 2,
                 qPrintable(QStringLiteral("%1 x %2 points").arg(size.width()).arg(size.height())));
}

void tst_Jobs::printToFileIsWholeOrNothing_data()
{
    QTest::addColumn<bool>("existing"); // a PDF already has the name chosen
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled, a new name") << false << true;
    QTest::newRow("cancelled over a PDF") << true << true;
    QTest::newRow("printed over a PDF") << true << false;
}

// Printing to a PDF file (the print dialog's "Print to File") leaves the whole document under
// the name chosen, or, cancelled, nothing new: no partial PDF, the file it would replace as it
// was, and the printer still names the file chosen.
void tst_Jobs::printToFileIsWholeOrNothing()
{
    QFETCH(bool, existing);
    QFETCH(bool, cancel);
    const QString target = dir.filePath(QStringLiteral("print-to-file.pdf"));
    QFile::remove(target);
    QByteArray before;
    if (existing) {
        QVERIFY(TestSupport::save(*tallWindow(), target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(target);
    auto window = tallWindow();
    QSignalSpy printed(window.get(), &MainWindow::printFinished);
    window->startPrint(printer);
    QVERIFY(window->runningJob());
    if (cancel) {
        // Cancelled once the first sheets are out.
        QSignalSpy progress(window->runningJob(), &OutputJob::progress);
        QVERIFY(progress.wait(60000));
        window->cancelJob();
    }
    QVERIFY(printed.wait(120000));
    QCOMPARE(printed.last().first().toBool(), !cancel);
    QCOMPARE(partFiles(), QStringList());
    QCOMPARE(printer->outputFileName(), target);
    if (cancel && !existing) {
        QVERIFY(!QFile::exists(target));
    } else if (cancel) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == before);
    } else {
        QCOMPARE(TestSupport::readPdf(target, 1).count, tallSheets);
    }
}

namespace {

// The window, with what the window system tells it in reach.
class SystemWindow : public MainWindow
{
public:
    using MainWindow::nativeEvent;
};

} // namespace

void tst_Jobs::windowDestroyedBySystem_data()
{
    QTest::addColumn<bool>("saving");
    QTest::newRow("during a save") << true;
    QTest::newRow("with unsaved edits") << false;
}

// Another program destroys the window outright (X11: xdotool windowclose): the save under way
// ends whole, and then the window closes, without a question nobody could see, so that the
// program ends.
void tst_Jobs::windowDestroyedBySystem()
{
    QFETCH(bool, saving);
    const QString target = dir.filePath(QStringLiteral("window-gone.pdf"));
    QFile::remove(target);
    SystemWindow window;
    window.loadPicture(tall, QStringLiteral("tall"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TestSupport::MessageBoxWatcher boxes(QMessageBox::Cancel);
    if (saving) {
        window.saveAs(target);
        QVERIFY(window.runningJob());
    } else {
        window.document()->editCut(0, 40);
        QVERIFY(window.hasUnsavedEdits());
    }
    // X11's DestroyNotify for the window, as xcb hands it over.
    unsigned char destroyNotify[32] = {17};
    const quint32 id = quint32(window.winId());
    std::memcpy(destroyNotify + 4, &id, sizeof id);
    std::memcpy(destroyNotify + 8, &id, sizeof id);
    long result = 0;
    window.nativeEvent("xcb_generic_event_t", destroyNotify, &result);
    // Closed: a program in its event loop ends with its last window.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);
    QVERIFY(!window.isBusy());
    QCOMPARE(boxes.messages, QStringList());
    if (saving)
        QCOMPARE(incompleteTall(target), QString());
}

QTEST_MAIN(tst_Jobs)
#include "tst_jobs.moc"
