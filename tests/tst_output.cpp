#include "views/pageitem.h"
#include "views/previewitem.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "testsupport.h"
#include "output/printing.h"
#include "widgets/popup.h"

#include <poppler-qt5.h>

#include <QAction>
#include <QStatusBar>
#include <QApplication>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using TestSupport::PdfPages;
using TestSupport::readPdf;

namespace {

const QList<QColor> colours{Qt::red,  Qt::green,   Qt::blue,           Qt::yellow,
                            Qt::cyan, Qt::magenta, QColor(255, 128, 0)};

QImage renderSheet(PreviewItem *sheet)
{
    const QRectF bounds = sheet->boundingRect();
    QImage image(bounds.size().toSize() + QSize(1, 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    sheet->render(&painter);
    return image;
}

// The colour at a point given in parts of the page's width and height.
QColor at(const QImage &image, double x, double y)
{
    return image.pixelColor(int(x * image.width()), int(y * image.height()));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
            && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

class tst_Output : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void singleSheetIsFitted();
    void fourPageSheet();
    void lastFourPageSheetWithOneBand();
    void fourUpScaleIndependentOfDrawing();
    void columnsCentredAfterCutMove();
    void sheetNumber();
    void exportPages_data();
    void exportPages();
    void printRange();
    void overwriteAfterSuffix_data();
    void overwriteAfterSuffix();
    void saveThroughDialog();
    void saveFailure();
    void cancelledSaveLeavesNothing_data();
    void cancelledSaveLeavesNothing();

private:
    QString save(const QString &fileName);

    QTemporaryDir dir;
    QString path;
    MainWindow *window = nullptr;
};

void tst_Output::initTestCase()
{
    path = TestSupport::savePicture(TestSupport::colourBlocks(700, colours, 1000), dir.path(),
                                    "seven.png");
}

void tst_Output::init()
{
    window = new MainWindow;
    window->setAutoPage(false);
    QVERIFY(TestSupport::load(*window, path));
}

void tst_Output::cleanup()
{
    delete window;
}

void tst_Output::singleSheetIsFitted()
{
    // Sheet 910 x 1303.6, content (105, 151.8, 700, 1000); the band is drawn 707.07 x 1010.1,
    // centred: about 1 % larger than the content area.
    const QImage image = renderSheet(window->sheetItems(Pagination::SingleLayout).at(1));
    QCOMPARE(image.pixelColor(455, 650), QColor(Qt::green));
    QCOMPARE(image.pixelColor(100, 650), QColor(Qt::white));
    QCOMPARE(image.pixelColor(103, 650), QColor(Qt::green));
    QCOMPARE(image.pixelColor(806, 650), QColor(Qt::green));
    QCOMPARE(image.pixelColor(810, 650), QColor(Qt::white));
    QCOMPARE(image.pixelColor(455, 145), QColor(Qt::white));
    QCOMPARE(image.pixelColor(455, 148), QColor(Qt::green));
    QCOMPARE(image.pixelColor(455, 1155), QColor(Qt::green));
    QCOMPARE(image.pixelColor(455, 1159), QColor(Qt::white));
}

void tst_Output::fourPageSheet()
{
    // s = 0.5, pad = 0: the four bands fill the content area in two columns.
    const QImage image = renderSheet(window->sheetItems(Pagination::FourUpLayout).first());
    QCOMPARE(image.pixelColor(106, 153), QColor(Qt::red));
    QCOMPARE(image.pixelColor(453, 649), QColor(Qt::red));
    QCOMPARE(image.pixelColor(106, 653), QColor(Qt::green));
    QCOMPARE(image.pixelColor(457, 153), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(803, 1150), QColor(Qt::yellow));
    QCOMPARE(image.pixelColor(103, 650), QColor(Qt::white));
    QCOMPARE(image.pixelColor(807, 650), QColor(Qt::white));
    QCOMPARE(window->document()->pagination().maxColumnHeight, 2000.0);
}

void tst_Output::lastFourPageSheetWithOneBand()
{
    // Its single band takes the scale of the tallest column of every four-band sheet (2000, on
    // the first sheet), whichever sheet is drawn first. The other three places stay white.
    QVERIFY(TestSupport::load(
            *window,
            TestSupport::savePicture(TestSupport::colourBlocks(700, colours.mid(0, 5), 1000),
                                     dir.path(), "five.png")));
    const QImage image = renderSheet(window->sheetItems(Pagination::FourUpLayout).at(1));
    QCOMPARE(window->document()->pagination().maxColumnHeight, 2000.0);
    QCOMPARE(image.pixelColor(200, 400), colours.at(4));
    QCOMPARE(image.pixelColor(200, 900), QColor(Qt::white));
    QCOMPARE(image.pixelColor(600, 400), QColor(Qt::white));
}

// The four-band scale is the document's: the same sheet comes out the same whether or not the
// other sheets were drawn before it, on screen and in the PDF.
void tst_Output::fourUpScaleIndependentOfDrawing()
{
    window->document()->editCut(5, 400); // the second sheet's column is the tallest: 2400
    window->document()->editLayout(Pagination::FourUpLayout);
    const QList<PreviewItem *> sheets = window->sheetItems(Pagination::FourUpLayout);
    const QImage firstAlone = renderSheet(sheets.first());
    for (int i = sheets.size() - 1; i >= 0; --i)
        renderSheet(sheets.at(i));
    QCOMPARE(renderSheet(sheets.first()), firstAlone);
    QCOMPARE(window->document()->pagination().maxColumnHeight, 2400.0);

    const QString before = dir.filePath("drawn-before.pdf");
    QVERIFY(TestSupport::save(*window, before));
    MainWindow fresh;
    fresh.setAutoPage(false);
    QVERIFY(TestSupport::load(fresh, path));
    fresh.document()->editCut(5, 400);
    fresh.document()->editLayout(Pagination::FourUpLayout);
    const QString undrawn = dir.filePath("undrawn.pdf");
    QVERIFY(TestSupport::save(fresh, undrawn));
    QCOMPARE(readPdf(undrawn).images, readPdf(before).images);
}

void tst_Output::columnsCentredAfterCutMove()
{
    window->document()->editCut(1, 300); // columns of 2300 and 1700
    const QImage image = renderSheet(window->sheetItems(Pagination::FourUpLayout).first());
    QCOMPARE(window->document()->pagination().maxColumnHeight, 2300.0);
    // s = 1000 / 2300, colW = 304.3, pad = 22.8: columns start at 127.8 and 477.8.
    QCOMPARE(image.pixelColor(125, 300), QColor(Qt::white));
    QCOMPARE(image.pixelColor(131, 300), QColor(Qt::red));
    QCOMPARE(image.pixelColor(429, 300), QColor(Qt::red));
    QCOMPARE(image.pixelColor(434, 300), QColor(Qt::white));
    QCOMPARE(image.pixelColor(481, 200), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(475, 200), QColor(Qt::white));
    // The taller column fills C; band 2 now reaches 300 rows into the blue block.
    QCOMPARE(image.pixelColor(300, 1000), QColor(Qt::green));
    QCOMPARE(image.pixelColor(300, 1148), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(650, 1000), QColor(Qt::white)); // the shorter one ends earlier
}

void tst_Output::sheetNumber()
{
    PreviewItem *sheet = window->sheetItems(Pagination::SingleLayout).first();
    auto inBox = [](const QImage &image, const QRect &box) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    return true;
        return false;
    };
    // The box is a fifth of the sheet wide and a fifteenth high, in the bottom-right corner.
    const QRect box(728, 1243, 182, 60);
    QVERIFY(!inBox(renderSheet(sheet), box.adjusted(0, 4, 0, 0)));
    window->document()->editPageNumbers(true);
    const QImage image = renderSheet(sheet);
    QVERIFY(inBox(image, box.adjusted(0, 4, 0, 0)));
    QVERIFY(!inBox(image, QRect(0, 1243 + 4, 182, 56))); // nothing in the bottom-left corner
}

void tst_Output::exportPages_data()
{
    QTest::addColumn<bool>("fourPages");
    QTest::addColumn<int>("pages");
    QTest::newRow("single") << false << 7;
    QTest::newRow("four-page") << true << 2;
}

void tst_Output::exportPages()
{
    QFETCH(bool, fourPages);
    QFETCH(int, pages);
    if (fourPages)
        window->actions().twoColsAct->trigger();
    const QString file = dir.filePath(QStringLiteral("export.pdf"));
    QVERIFY(TestSupport::save(*window, file));

    const PdfPages pdf = readPdf(file);
    QCOMPARE(pdf.count, pages);
    for (const QSizeF &size : pdf.sizes) {
        QCOMPARE(qRound(size.width()), 595);
        QCOMPARE(qRound(size.height()), 842);
    }
    for (int i = 0; i < pages; ++i) {
        const QImage &page = pdf.images.at(i);
        if (fourPages) {
            // Sheet 2 holds bands 5 to 7: bands 5 and 6 on the left, 7 at the top right.
            QVERIFY(near(at(page, 0.3, 0.25), colours.at(4 * i)));
            if (i == 1) {
                QVERIFY(near(at(page, 0.3, 0.6), colours.at(5)));
                QVERIFY(near(at(page, 0.7, 0.25), colours.at(6)));
                QVERIFY(near(at(page, 0.7, 0.6), Qt::white));
            }
        } else {
            QVERIFY2(near(at(page, 0.45, 0.4), colours.at(i)), qPrintable(QString::number(i)));
        }
    }
}

void tst_Output::printRange()
{
    const QString file = dir.filePath(QStringLiteral("range.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(file);
    printer.setFromTo(2, 3);
    QPainter painter(&printer);
    Printing::printSheets(*window->document(), &painter, &printer);
    painter.end();
    const PdfPages pdf = readPdf(file);
    QCOMPARE(pdf.count, 2);
    QVERIFY(near(at(pdf.images.at(0), 0.45, 0.4), colours.at(1)));
    QVERIFY(near(at(pdf.images.at(1), 0.45, 0.4), colours.at(2)));
}

// Runs the save command, answering its file dialog with fileName; returns the notice text.
QString tst_Output::save(const QString &fileName)
{
    window->show();
    window->popUp()->QWidget::hide();
    bool answered = false;
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        dialog->selectFile(fileName);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QSignalSpy saved(window, &MainWindow::saveFinished);
    window->actions().saveAct->trigger();
    if (answered && saved.isEmpty())
        saved.wait(60000);
    if (!answered || !window->popUp()->isVisible())
        return QString();
    return window->popUp()->findChild<QLabel *>()->text();
}

void tst_Output::overwriteAfterSuffix_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("replace") << int(QMessageBox::Yes) << true;
    QTest::newRow("keep") << int(QMessageBox::No) << false;
}

// A name typed without ".pdf" over an existing PDF of that name asks before replacing it: the
// dialog asked only about the name as typed.
void tst_Output::overwriteAfterSuffix()
{
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    const QString typed = dir.filePath(QStringLiteral("kept-%1").arg(answer));
    QFile old(typed + QStringLiteral(".pdf"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4 an older file\n");
    old.close();
    window->show();
    TestSupport::MessageBoxWatcher boxes(answer, typed);
    QSignalSpy saved(window, &MainWindow::saveFinished);
    window->actions().saveAct->trigger();
    if (replaced)
        QVERIFY(saved.wait(60000));
    QCOMPARE(boxes.messages.size(), 1);
    QVERIFY2(boxes.messages.first().contains(QStringLiteral("kept-%1.pdf").arg(answer)),
             qPrintable(boxes.messages.first()));
    // Kept: the dialog comes back, proposing the name, and is cancelled here.
    QCOMPARE(boxes.fileDialogs, replaced ? 1 : 2);
    QCOMPARE(readPdf(old.fileName()).count > 0, replaced);
}

void tst_Output::saveThroughDialog()
{
    const QString file = dir.filePath(QStringLiteral("saved.pdf"));
    QCOMPARE(save(file), QStringLiteral("分页图片已输出至文件：") + file);
    QCOMPARE(readPdf(file).count, 7);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("已保存：saved.pdf（7 页）"));
    // The PDF is named after the picture, in any script.
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(file));
    QCOMPARE(pdf->info(QStringLiteral("Title")), QStringLiteral("seven"));
    QCOMPARE(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList());
}

void tst_Output::saveFailure()
{
    const QString file = dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
    QVERIFY(save(file).startsWith(QStringLiteral("无法写入PDF文件：") + file + "\n文件夹不存在"));
    QVERIFY(!QFileInfo::exists(file));

    // The file dialog never returns a folder; the export path refuses one all the same.
    const QString folder = dir.filePath(QStringLiteral("afolder"));
    QDir().mkpath(folder);
    QVERIFY(!TestSupport::save(*window, folder));
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList());
}

// A save given up leaves nothing behind, and the file it would have replaced as it was.
void tst_Output::cancelledSaveLeavesNothing_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("over a file") << true;
}

void tst_Output::cancelledSaveLeavesNothing()
{
    QFETCH(bool, existing);
    const QString folder = dir.filePath(existing ? "cancel-over" : "cancel-new");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + "/out.pdf";
    const QByteArray previous("%PDF-1.4 the user's own file\n");
    if (existing) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(previous);
    }
    QSignalSpy saved(window, &MainWindow::saveFinished);
    window->saveAs(file);
    window->cancelJob();
    QVERIFY(saved.wait());
    if (saved.first().first().toBool())
        QSKIP("the save ended before it could be cancelled");
    QVERIFY(!window->isBusy());
    QCOMPARE(QDir(folder).entryList(QDir::Files), existing ? QStringList{"out.pdf"} : QStringList());
    if (existing) {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), previous);
    }
}

QTEST_MAIN(tst_Output)
#include "tst_output.moc"
