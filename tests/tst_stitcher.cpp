/*
 * Checks the stitcher: it cuts one tall synthetic conversation into overlapping phone screenshots,
 * each with a top and a bottom bar, then checks that joining them rebuilds the conversation with
 * each bar once and every row once. The helpers share fixed geometry: width, bar heights and
 * window (896 − 44 − 60 = 792 content rows). positions picks scroll offsets, screenshot cuts a
 * frame at each offset, and the tests feed the frames to Stitcher::join, to the main window as
 * files, or to the batch exporter. meanDifference and TestSupport measure how close the result
 * comes.
 */
#include "document/document.h"
#include "document/stitcher.h"
#include "mainwindow/mainwindow.h"
#include "app/batchexporter.h"
#include "testsupport.h"
#include "widgets/popup.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

constexpr int width = 414;
constexpr int topBar = 44;
constexpr int bottomBar = 60;
constexpr int screen = 896; // a screenshot's height, bars included
constexpr int window = screen - topBar - bottomBar;

// A long conversation: bubbles of text lines in varied colours and lengths, no two rows alike
// over any stretch, on a light background.
QImage conversation(int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(237, 237, 237));
    QPainter painter(&image);
    quint32 seed = 7;
    // Each call advances the seed by one linear congruential step; callers reduce the result with
    // their own % n to get a bounded value.
    auto next = [&seed](quint32 n) { return (seed = seed * 1664525u + 1013904223u) >> 8 % n; };
    // Bubbles stop 80 rows short of the end, so the last rows are plain background.
    for (int y = 12; y < height - 80;) {
        const int lines = 1 + int(next(4) % 4);
        const bool mine = next(2) % 2;
        const int bubbleWidth = 120 + int(next(200) % 200);
        const int x = mine ? width - 16 - bubbleWidth : 16;
        const int bubbleHeight = 16 + lines * 24;
        painter.fillRect(QRect(x, y, bubbleWidth, bubbleHeight),
                         mine ? QColor(149, 236, 105) : Qt::white);
        for (int line = 0; line < lines; ++line) {
            for (int c = x + 10; c < x + bubbleWidth - 12; c += 5 + int(next(6) % 6))
                painter.fillRect(
                        QRect(c, y + 10 + line * 24 + int(next(5) % 5), 3, 12 + int(next(6) % 6)),
                        QColor(int(next(60) % 60), int(next(60) % 60), 30));
        }
        // Gaps vary from 12 to 31 rows, so no stretch of rows repeats and each overlap has one
        // matching offset.
        y += bubbleHeight + 12 + int(next(20) % 20);
    }
    return image;
}

QImage bar(int height, const QColor &colour, int clock)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    for (int i = 0; i < 5; ++i)
        painter.fillRect(QRect(20 + i * 80, height / 3, 30, height / 3), Qt::darkGray);
    // The clock: a few pixels that change from one screenshot to the next.
    painter.fillRect(QRect(width / 2 - 20, 8, 6 + clock % 4 * 3, 10), Qt::black);
    return image;
}

// A screenshot of the conversation scrolled to top: its bars and window rows of content.
QImage screenshot(const QImage &content, int top, int clock)
{
    // The source rectangle needs top + window ≤ the content's height; positions keeps every offset
    // within that.
    QImage shot(width, screen, QImage::Format_RGB32);
    QPainter painter(&shot);
    painter.drawImage(0, 0, bar(topBar, QColor(40, 40, 40), clock));
    painter.drawImage(QPoint(0, topBar), content, QRect(0, top, width, window));
    // The bottom bar always gets clock 0, so only the top bar changes between shots.
    painter.drawImage(0, topBar + window, bar(bottomBar, QColor(246, 246, 246), 0));
    return shot;
}

// Scroll positions stepping by step rows, the last one at the content's end.
QList<int> positions(int contentHeight, int step)
{
    QList<int> tops;
    // The loop stops before top reaches contentHeight − window, so the final offset is never added
    // twice. For 4000 rows and step 554 the offsets are 0, 554, 1108, 1662, 2216, 2770, then 3208,
    // so the last step overlaps more than the others.
    for (int top = 0; top + window < contentHeight; top += step)
        tops << top;
    tops << contentHeight - window;
    return tops;
}

// The mean channel difference over two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += qAbs(qRed(p[col]) - qRed(q[col])) + qAbs(qGreen(p[col]) - qGreen(q[col]))
                    + qAbs(qBlue(p[col]) - qBlue(q[col]));
    }
    // Dividing by three channels per pixel gives a mean difference per channel on a 0–255 scale;
    // both images must share one size.
    return double(sum) / (3.0 * x.width() * x.height());
}

} // namespace

// Joining screenshot series made from one tall conversation back into it.
class tst_Stitcher : public QObject
{
    Q_OBJECT

private slots:
    void rebuildsTheConversation_data();
    void rebuildsTheConversation();
    void differentWidthsRefused();
    void naturalOrder();
    void windowJoinsSeveralFiles();
    void exporterJoinsInputs();
    void joinIsFast();

private:
    // Deleted with the test object; tests use distinct file names (chat-, shot-, other, joined,
    // stacked), so their files do not collide.
    QTemporaryDir dir;
};

void tst_Stitcher::rebuildsTheConversation_data()
{
    QTest::addColumn<int>("step"); // rows scrolled between screenshots
    QTest::addColumn<bool>("jpeg");
    QTest::addColumn<bool>("clock"); // the status bar's clock changes
    // Step 554 rows leaves 238 rows shared by neighbouring shots; 0.45 gives 356 (436 shared), 0.6
    // gives 475 (317 shared).
    QTest::newRow("30 % overlap") << int(window * 0.7) << false << false;
    QTest::newRow("55 % overlap") << int(window * 0.45) << false << false;
    QTest::newRow("55 % overlap, clock ticks") << int(window * 0.45) << false << true;
    // Even at a full window step the final shot, at 3208, overlaps the one at 3168 by 752 rows.
    QTest::newRow("no overlap") << window << false << false;
    QTest::newRow("JPEG, 40 % overlap") << int(window * 0.6) << true << false;
}

void tst_Stitcher::rebuildsTheConversation()
{
    QFETCH(int, step);
    QFETCH(bool, jpeg);
    QFETCH(bool, clock);
    const QImage content = conversation(4000);
    QList<QImage> series;
    int minute = 0;
    for (int top : positions(content.height(), step)) {
        // minute starts at 0, so the first shot's top bar has the same clock as the expected
        // image's bar.
        const QImage shot = screenshot(content, top, clock ? minute++ : 0);
        series << (jpeg ? TestSupport::throughJpeg(shot, 90) : shot);
    }
    // With 4000 rows every data row yields at least six shots; fewer would not test a chain of
    // joins.
    QVERIFY(series.size() >= 5);
    // What a tall capture would have been: bars once, every content row once.
    QImage expected(width, topBar + content.height() + bottomBar, QImage::Format_RGB32);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, bar(topBar, QColor(40, 40, 40), 0));
        painter.drawImage(0, topBar, content);
        painter.drawImage(0, topBar + content.height(), bar(bottomBar, QColor(246, 246, 246), 0));
    }
    QString error;
    const Stitcher::Join join = Stitcher::join(series, &error);
    QVERIFY(error.isEmpty());
    QStringList overlaps;
    for (int rows : join.overlaps)
        overlaps << QString::number(rows);
    // On a height mismatch the message shows the detected header, footer and each overlap, to
    // locate which join went wrong.
    QVERIFY2(join.image.height() == expected.height(),
             qPrintable(QStringLiteral("%1 rows, not %2; header %3, footer %4, overlaps %5")
                                .arg(join.image.height())
                                .arg(expected.height())
                                .arg(join.header)
                                .arg(join.footer)
                                .arg(overlaps.join(' '))));
    if (jpeg) {
        // A JPEG blurs the bars' edge rows into the content; within a block of 8 rows.
        QVERIFY(qAbs(join.header - topBar) < 8 && qAbs(join.footer - bottomBar) < 8);
        QVERIFY2(meanDifference(join.image, expected) < 2.0,
                 qPrintable(QString::number(meanDifference(join.image, expected))));
    } else {
        QCOMPARE(join.header, topBar);
        QCOMPARE(join.footer, bottomBar);
        // Lossless input must rebuild exactly: the largest pixel difference must be zero.
        QCOMPARE(TestSupport::largestDifference(join.image, expected), 0);
    }
}

void tst_Stitcher::differentWidthsRefused()
{
    QImage narrow(300, 500, QImage::Format_RGB32);
    narrow.fill(Qt::white);
    QImage wide(400, 500, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QString error;
    QVERIFY(Stitcher::join({wide, narrow}, &error).image.isNull());
    // The message is compared word for word, so any change to the refusal text breaks this check.
    QCOMPARE(error, QStringLiteral("图片宽度不同，不能拼接：第2张宽300像素，第1张宽400像素"));
    // stack refuses mixed widths too, even though it does no overlap search.
    QVERIFY(Stitcher::stack({wide, narrow}, &error).isNull());
}

void tst_Stitcher::naturalOrder()
{
    // The expected order compares numbers by value (2 before 10), ignores letter case and lets the
    // folder not decide.
    QCOMPARE(PictureReader::naturalOrder({"/a/shot-10.png", "/b/shot-2.png", "/a/Shot-1.png"}),
             (QStringList{"/a/Shot-1.png", "/b/shot-2.png", "/a/shot-10.png"}));
}

void tst_Stitcher::windowJoinsSeveralFiles()
{
    const QImage content = conversation(2500);
    QStringList files;
    const QList<int> tops = positions(content.height(), window / 2);
    for (int i = 0; i < tops.size(); ++i)
        files << TestSupport::savePicture(screenshot(content, tops.at(i), 0), dir.path(),
                                          QStringLiteral("chat-%1.png").arg(i + 1));
    // Reversing the list checks that loading orders files by name rather than by the order given.
    std::reverse(files.begin(), files.end()); // dropped in any order, joined by name
    MainWindow window;
    QVERIFY(TestSupport::load(window, files));
    QCOMPARE(window.document()->picture().size().height(), topBar + content.height() + bottomBar);
    // Despite the reversed list, the document's first file is chat-1.png.
    QCOMPARE(window.document()->fileNames().first(), dir.filePath("chat-1.png"));
    QVERIFY2(window.windowTitle().startsWith("chat-1.png … chat-"),
             qPrintable(window.windowTitle()));
    QVERIFY(window.statusBar()->currentMessage().contains("chat-1.png, chat-2.png"));

    // Different widths: the notice says so, and the open picture stays.
    QImage other(500, 900, QImage::Format_RGB32);
    other.fill(Qt::white);
    const QString odd = TestSupport::savePicture(other, dir.path(), "other.png");
    // A mixed-width load must fail and leave the joined picture open, as the height check below
    // confirms.
    QVERIFY(!TestSupport::load(window, {files.first(), odd}));
    QVERIFY(window.popUp()->findChild<QLabel *>()->text().contains("图片宽度不同"));
    QCOMPARE(window.document()->picture().size().height(), topBar + content.height() + bottomBar);
}

void tst_Stitcher::exporterJoinsInputs()
{
    const QImage content = conversation(6000);
    QStringList arguments;
    const QList<int> tops = positions(content.height(), window / 2);
    for (int i = 0; i < tops.size(); ++i)
        arguments << TestSupport::savePicture(screenshot(content, tops.at(i), 0), dir.path(),
                                              QStringLiteral("shot-%1.png").arg(i + 1));
    const QString joined = dir.filePath("joined.pdf");
    const QString stacked = dir.filePath("stacked.pdf");
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    QCOMPARE(BatchExporter::run(arguments + QStringList{joined}, outStream, errStream, false), 0);
    QCOMPARE(BatchExporter::run(QStringList{"--no-stitch"} + arguments + QStringList{stacked},
                                outStream, errStream, false),
             0);
    // Page counts use ceiling division: (h + b − 1) / b rounds the height up to whole bands of b
    // rows.
    const int bandHeight = int(width / Pagination::bandRatio);
    // Joined: the conversation once with its two bars; stacked: every screenshot whole.
    QCOMPARE(TestSupport::readPdf(joined).count,
             (topBar + content.height() + bottomBar + bandHeight - 1) / bandHeight);
    QCOMPARE(TestSupport::readPdf(stacked).count,
             (tops.size() * screen + bandHeight - 1) / bandHeight);
}

void tst_Stitcher::joinIsFast()
{
    // Not a timing test: a dozen phone screenshots must join without searching every offset
    // pixel by pixel; a bound of seconds catches only that.
    const QImage content = conversation(9000);
    QList<QImage> series;
    for (int top : positions(content.height(), window / 2))
        series << screenshot(content, top, 0);
    QElapsedTimer clock;
    clock.start();
    QString error;
    QVERIFY(!Stitcher::join(series, &error).image.isNull());
    // Ten seconds only catches an exhaustive search over every offset; it does not measure speed.
    QVERIFY(clock.elapsed() < 10000);
}

QTEST_MAIN(tst_Stitcher)
#include "tst_stitcher.moc"
