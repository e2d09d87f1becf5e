#include "document/cutplacement.h"
#include "views/pageitem.h"
#include "mainwindow/mainwindow.h"
#include "testsupport.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

QList<double> cuts(const MainWindow &window)
{
    QList<double> list;
    for (const Document::Band &band : window.document->bands())
        list << band.source.bottom();
    return list;
}

// A dark picture, 700 wide (bands of 1000 rows), with light rows where the test wants them.
QImage darkWithLightRows(int height, const QList<int> &lightRows, const QList<int> &halfLightRows)
{
    QImage image(700, height, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    QPainter painter(&image);
    for (int row : lightRows)
        painter.fillRect(QRect(0, row, 700, 1), Qt::white);
    for (int row : halfLightRows)
        painter.fillRect(QRect(0, row, 350, 1), Qt::white);
    return image;
}

} // namespace

class tst_AutoCut : public QObject
{
    Q_OBJECT

private slots:
    void findCutRow_data();
    void findCutRow();
    void placement();
    void alternatesBetweenRuns();
    void unplacedOffsetScansAgain();
    void switchedOff();

private:
    QTemporaryDir dir;
};

void tst_AutoCut::findCutRow_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<uint>("row");

    QImage white(50, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage dark(50, 20, QImage::Format_RGB32);
    dark.fill(Qt::black);
    QTest::newRow("all white") << white << 0u;
    QTest::newRow("all dark") << dark << 0u;
    QTest::newRow("text with gaps: uppermost best")
            << TestSupport::stripWithDarkRows(50, 20, {{0, 4}, {6, 12}, {13, 20}}) << 4u;

    QImage counts(10, 4, QImage::Format_RGB32);
    counts.fill(Qt::black);
    for (int x = 0; x < 3; ++x)
        counts.setPixel(x, 1, qRgb(255, 255, 255));
    for (int x = 0; x < 7; ++x)
        counts.setPixel(x, 3, qRgb(255, 255, 255));
    QTest::newRow("most light pixels") << counts << 3u;

    // Only red counts: pure red is light, pure blue and a red of 191 are not.
    QImage red(10, 3, QImage::Format_RGB32);
    red.fill(qRgb(0, 0, 255));
    for (int x = 0; x < 10; ++x) {
        red.setPixel(x, 1, qRgb(191, 255, 255));
        red.setPixel(x, 2, qRgb(192, 0, 0));
    }
    QTest::newRow("red channel only") << red << 2u;

    QImage alpha(10, 2, QImage::Format_ARGB32_Premultiplied);
    alpha.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x)
        alpha.setPixel(x, 1, qPremultiply(qRgba(255, 255, 255, 128)));
    QTest::newRow("translucent white counts") << alpha << 1u;
}

void tst_AutoCut::findCutRow()
{
    QFETCH(QImage, image);
    QTEST(CutPlacement::findCutRow(image), "row");
}

void tst_AutoCut::placement()
{
    // Cut 1 at row 1000 scans rows 850..1149: light rows 900 and 1100 tie, the upper wins.
    // Cut 2 at row 1900 after that (band 1 is 1100 high): a window of 330 scans 1735..2064;
    // row 2050 is fully light, row 1950 only half.
    const QString path = TestSupport::savePicture(
            darkWithLightRows(3000, {900, 1100, 2050}, {1950}), dir.path(), "placement.png");
    MainWindow window;
    QVERIFY(window.loadFile(path));
    const QList<PageItem *> list = window.bandItems();
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0]->getAutoCutOffset(), -100.0);
    QCOMPARE(list[0]->sourceRect(), QRectF(0, 0, 700, 900));
    QCOMPARE(list[1]->sourceRect(), QRectF(0, 900, 700, 1150));
    QCOMPARE(list[1]->getAutoCutOffset(), 50.0);
    QCOMPARE(list[2]->sourceRect(), QRectF(0, 2050, 700, 950));
    QCOMPARE(list[2]->getAutoCutOffset(), 0.0); // the last band is never changed
    QCOMPARE(list[2]->pos(), QPointF(0, 2050 + 24));
}

void tst_AutoCut::alternatesBetweenRuns()
{
    const QString path = TestSupport::savePicture(
            darkWithLightRows(4000, {900, 1100, 2050, 2900}, {1950}), dir.path(), "alternate.png");
    MainWindow window;
    window.setAutoPage(false);
    QVERIFY(window.loadFile(path));
    const QList<double> before = cuts(window);
    window.autoCutAll();
    const QList<double> placed = cuts(window);
    QVERIFY(placed != before);
    QCOMPARE(placed.last(), before.last());
    window.autoCutAll();
    QCOMPARE(cuts(window), before);
    window.autoCutAll();
    QCOMPARE(cuts(window), placed);
}

void tst_AutoCut::unplacedOffsetScansAgain()
{
    // The lightest row of the strip is the cut itself: the offset is 0 and stays "unplaced",
    // so the next run places again instead of undoing.
    const QString path = TestSupport::savePicture(darkWithLightRows(2500, {1000}, {}), dir.path(),
                                                  "inplace.png");
    MainWindow window;
    QVERIFY(window.loadFile(path));
    PageItem *first = window.bandItems().first();
    QCOMPARE(first->getAutoCutOffset(), 0.0);
    first->moveCut(-40);
    window.autoCutAll();
    QCOMPARE(first->sourceRect().height(), 1000.0);
    QCOMPARE(first->getAutoCutOffset(), 40.0);
}

void tst_AutoCut::switchedOff()
{
    const QString path =
            TestSupport::savePicture(darkWithLightRows(3000, {900}, {}), dir.path(), "off.png");
    MainWindow window;
    window.setAutoPage(false);
    QVERIFY(window.loadFile(path));
    QCOMPARE(cuts(window), (QList<double>{1000, 2000, 3000}));
}

QTEST_MAIN(tst_AutoCut)
#include "tst_autocut.moc"
