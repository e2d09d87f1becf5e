/*
 * Tests where cuts between bands land when placed automatically. Pictures made in code have known
 * blank rows: uniform text with chosen blank or half-blank rows, and text pages of 22-row lines
 * with 15-row gaps in either polarity. findCutRow is tested directly on small images; placement is
 * tested through a loaded MainWindow or a bare Document: offsets and sources, toggling between
 * placed and unplaced cuts, the setting off, default placement for A4 and Letter, page-break
 * placement on clean, JPEG and dithered copies, its command-line export and its remembered
 * setting.
 */
#include "document/cutplacement.h"
#include "document/document.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "app/batchexporter.h"
#include "testsupport.h"
#include "views/pageitem.h"

#include <QAction>
#include <QBuffer>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// The bottom of every band, the last included, which is the picture's height.
QList<double> cuts(const Document &document)
{
    QList<double> list;
    for (const Pagination::Band &band : document.pagination().bands)
        list << band.source.bottom();
    return list;
}

// A light page, 700 wide (bands of 1000 rows): every row is 30 % "text" except the blank rows,
// and the half-blank rows that are 15 % text.
QImage textWithBlankRows(int height, const QList<int> &blankRows, const QList<int> &halfBlankRows)
{
    // The dark strip is 210 of 700 pixels, 30 % of each row.
    QImage image(700, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 210, height), QColor(40, 40, 40));
    // A blank row is white across; a half-blank row whitens 105 of the 210 dark pixels, leaving 15
    // %.
    for (int row : blankRows)
        painter.fillRect(QRect(0, row, 700, 1), Qt::white);
    for (int row : halfBlankRows)
        painter.fillRect(QRect(105, row, 105, 1), Qt::white);
    return image;
}

// A page of text lines 22 rows high with blank gaps of 15 rows between them, each line of its
// own length with glyph-like strokes; on a dark page, light text on a near-black background.
// Rows of the gaps are the blank rows.
struct TextPage
{
    QImage image;
    QList<QPair<int, int>> lines; // [top, bottom) of each text line
    // True for every row outside all [top, bottom) lines, also above the first line and below the
    // last.
    bool isBlank(int row) const
    {
        for (const auto &line : lines)
            if (row >= line.first && row < line.second)
                return false;
        return true;
    }
};

TextPage textPage(int width, int height, bool dark)
{
    TextPage page;
    page.image = QImage(width, height, QImage::Format_RGB32);
    const QColor background = dark ? QColor(24, 26, 27) : Qt::white;
    const QColor ink = dark ? QColor(232, 230, 227) : QColor(30, 30, 30);
    page.image.fill(background);
    QPainter painter(&page.image);
    quint32 seed = 12345;
    // The state advances and its high bits are returned, 0 to 65535.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    // Tops at 20, 57, 94 and on while a whole line fits; for 9000 rows the last top is 8974, so
    // 243 lines.
    for (int top = 20; top + 22 < height; top += 37) {
        page.lines << qMakePair(top, top + 22);
        // At width 700 a line runs to between 233 and 582 pixels.
        const int length = width / 3 + int(next() % unsigned(width / 2));
        // Strokes 2 pixels wide from x = 30, spaced 4 to 8 pixels apart.
        for (int x = 30; x < length; x += 4 + int(next() % 5)) {
            // A stroke starts 0 to 5 rows below the line's top and ends 0 to 3 rows above its
            // foot, so it stays inside [top, top + 22) and is at least 14 rows tall.
            const int strokeTop = top + int(next() % 6);
            painter.fillRect(QRect(x, strokeTop, 2, 22 - (strokeTop - top) - int(next() % 4)), ink);
        }
    }
    return page;
}

// Ordered dithering noise of up to 8 levels on every pixel, as a GIF screenshot has.
QImage dithered(QImage image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // For example x odd and y even give (2 + 0) * 4 - 6 = 2.
            const int d = ((x & 1) * 2 + (y & 1)) * 4 - 6; // -6, -2, 2, 6
            const QRgb p = line[x];
            // Channels are clamped, so on white only the -6 and -2 steps show.
            line[x] = qRgb(qBound(0, qRed(p) + d, 255), qBound(0, qGreen(p) + d, 255),
                           qBound(0, qBlue(p) + d, 255));
        }
    }
    return image;
}

} // namespace

class tst_AutoCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findCutRow_data();
    void findCutRow();
    void placement();
    void alternatesBetweenRuns();
    void unplacedOffsetScansAgain();
    void switchedOff();
    void textPages_data();
    void lightRowsOnTextPages_data();
    void lightRowsOnTextPages();
    void pageBreaks_data();
    void pageBreaks();
    void pageBreaksExport();
    void pageBreaksSetting();

private:
    QTemporaryDir dir;
};

void tst_AutoCut::initTestCase()
{
    // User settings go to the temporary folder, so runs begin from defaults and leave the real
    // user's settings alone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
}

void tst_AutoCut::findCutRow_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<uint>("row");

    QImage white(50, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    QImage dark(50, 20, QImage::Format_RGB32);
    dark.fill(Qt::black);
    // Every row is alike, so the uppermost, row 0, is expected.
    QTest::newRow("all white") << white << 0u;
    QTest::newRow("all dark") << dark << 0u;

    // Text over 40 % of the width in rows 0-3, 6-11 and 13-19: rows 4, 5 and 12 are blank.
    QImage lightText(50, 20, QImage::Format_RGB32);
    lightText.fill(Qt::white);
    QImage darkText(50, 20, QImage::Format_RGB32);
    // A near-black page with light text in the same rows; the same row 4 is expected.
    darkText.fill(QColor(20, 20, 20));
    for (int y : {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19}) {
        for (int x = 0; x < 20; ++x) {
            lightText.setPixel(x, y, qRgb(30, 30, 30));
            darkText.setPixel(x, y, qRgb(230, 230, 230));
        }
    }
    QTest::newRow("light page: uppermost blank row") << lightText << 4u;
    QTest::newRow("dark page: uppermost blank row") << darkText << 4u;

    // Light rows of 6, 7, 6 and 9 of 10 pixels: the fullest wins.
    QImage counts(10, 4, QImage::Format_RGB32);
    counts.fill(Qt::black);
    const int light[] = {6, 7, 6, 9};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < light[y]; ++x)
            counts.setPixel(x, y, qRgb(255, 255, 255));
    QTest::newRow("most light pixels") << counts << 3u;

    // Only red counts: a red of 192 is light, a red of 191 is not, however light the rest.
    QImage red(10, 4, QImage::Format_RGB32);
    red.fill(qRgb(0, 0, 255));
    for (int x = 0; x < 10; ++x) {
        if (x < 8)
            red.setPixel(x, 0, qRgb(255, 255, 255));
        if (x < 6)
            red.setPixel(x, 3, qRgb(255, 255, 255));
        // Row 1 has a red of 191 and counts nothing, so row 2's ten reds of 192 beat row 0's eight
        // whites; if 191 counted, row 1 would tie row 2 and win as the upper.
        red.setPixel(x, 1, qRgb(191, 255, 255));
        red.setPixel(x, 2, qRgb(192, 0, 0));
    }
    QTest::newRow("red channel only") << red << 2u;

    // Row 0 is transparent; row 1 is half-transparent white whose premultiplied red is about 128,
    // so row 1 is expected only if translucent white counts as light.
    QImage alpha(10, 2, QImage::Format_ARGB32_Premultiplied);
    alpha.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x)
        alpha.setPixel(x, 1, qPremultiply(qRgba(255, 255, 255, 128)));
    QTest::newRow("translucent white counts") << alpha << 1u;
}

void tst_AutoCut::findCutRow()
{
    QFETCH(QImage, image);
    // The row column is uint, matching the type findCutRow is compared with.
    QTEST(CutPlacement::findCutRow(image), "row");
}

void tst_AutoCut::placement()
{
    // Cut 1 at row 1000 scans rows 850..1149: blank rows 900 and 1100 tie, the upper wins.
    // Cut 2 at row 1900 after that (band 1 is 1100 high): a window of 330 scans 1735..2064;
    // row 2050 is blank, row 1950 only half.
    const QString path = TestSupport::savePicture(
            textWithBlankRows(3000, {900, 1100, 2050}, {1950}), dir.path(), "placement.png");
    MainWindow window;
    QVERIFY(TestSupport::load(window, path));
    const QVector<Pagination::Band> &bands = window.document()->pagination().bands;
    QCOMPARE(bands.size(), 3);
    QCOMPARE(bands[0].autoCutOffset, -100.0);
    QCOMPARE(bands[0].source, QRectF(0, 0, 700, 900));
    QCOMPARE(bands[1].source, QRectF(0, 900, 700, 1150));
    QCOMPARE(bands[1].autoCutOffset, 50.0);
    QCOMPARE(bands[2].source, QRectF(0, 2050, 700, 950));
    QCOMPARE(bands[2].autoCutOffset, 0.0); // the last band is never changed
    QCOMPARE(window.bandItems()[2]->pos(), QPointF(0, 2050 + 24));
}

void tst_AutoCut::alternatesBetweenRuns()
{
    const QString path = TestSupport::savePicture(
            textWithBlankRows(4000, {900, 1100, 2050, 2900}, {1950}), dir.path(), "alternate.png");
    MainWindow window;
    // With automatic placement off at load, the cuts start at 1000, 2000, 3000 and 4000.
    window.setAutoPage(false);
    QVERIFY(TestSupport::load(window, path));
    const QList<double> before = cuts(*window.document());
    // Each run toggles: the first places the cuts, the second puts back the unplaced ones, the
    // third places them again.
    window.document()->editAutoPlacement();
    const QList<double> placed = cuts(*window.document());
    QVERIFY(placed != before);
    // The last cut is the picture's foot and is never moved.
    QCOMPARE(placed.last(), before.last());
    window.document()->editAutoPlacement();
    QCOMPARE(cuts(*window.document()), before);
    window.document()->editAutoPlacement();
    QCOMPARE(cuts(*window.document()), placed);
}

void tst_AutoCut::unplacedOffsetScansAgain()
{
    // The blankest row of the strip is the cut itself: the offset is 0 and stays "unplaced",
    // so the next run places again instead of undoing.
    const QString path = TestSupport::savePicture(textWithBlankRows(2500, {1000}, {}), dir.path(),
                                                  "inplace.png");
    MainWindow window;
    QVERIFY(TestSupport::load(window, path));
    QCOMPARE(window.document()->pagination().bands.first().autoCutOffset, 0.0);
    // The cut moves 40 rows up to 960; placement then scans from there, lands on blank row 1000
    // and records an offset of 40.
    window.document()->editCut(0, -40);
    window.document()->editAutoPlacement();
    QCOMPARE(window.document()->pagination().bands.first().source.height(), 1000.0);
    QCOMPARE(window.document()->pagination().bands.first().autoCutOffset, 40.0);
}

void tst_AutoCut::switchedOff()
{
    const QString path =
            TestSupport::savePicture(textWithBlankRows(3000, {900}, {}), dir.path(), "off.png");
    MainWindow window;
    window.setAutoPage(false);
    QVERIFY(TestSupport::load(window, path));
    // The blank row at 900 is ignored: a cut every 1000 rows.
    QCOMPARE(cuts(*window.document()), (QList<double>{1000, 2000, 3000}));
}

void tst_AutoCut::textPages_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light text page") << false;
    QTest::newRow("dark text page") << true;
}

void tst_AutoCut::lightRowsOnTextPages_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("paper");
    for (const bool dark : {false, true}) {
        // The paper goes into the data row as an int and is cast back in the test.
        for (const auto paper : {Pagination::Paper::A4, Pagination::Paper::Letter})
            QTest::addRow("%s text page, %s", dark ? "dark" : "light",
                          paper == Pagination::Paper::A4 ? "A4" : "Letter")
                    << dark << int(paper);
    }
}

// The default placement on pages of text lines: every cut lands between two lines, on either
// polarity, and on a whole row whatever the paper's band height.
void tst_AutoCut::lightRowsOnTextPages()
{
    QFETCH(bool, dark);
    QFETCH(int, paper);
    const TextPage page = textPage(700, 9000, dark);
    Document document;
    document.setPaper(Pagination::Paper(paper));
    QVERIFY(document.setPicture(page.image));
    for (int i = 0; i + 1 < document.pagination().bands.size(); ++i) {
        const double bottom = document.pagination().bands.at(i).source.bottom();
        // The cut must be a blank row, and the bottom must already be that whole number, whatever
        // band height the paper gives.
        const int cut = qRound(bottom);
        QVERIFY2(page.isBlank(cut), qPrintable(QStringLiteral("cut %1 at row %2").arg(i).arg(cut)));
        QVERIFY2(bottom == cut, qPrintable(QString::number(bottom, 'f', 3)));
    }
}

void tst_AutoCut::pageBreaks_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("dark");
    const TextPage light = textPage(700, 9000, false);
    const TextPage dark = textPage(700, 9000, true);
    QTest::newRow("light") << light.image << false;
    QTest::newRow("dark") << dark.image << true;
    QTest::newRow("light, JPEG") << TestSupport::throughJpeg(light.image, 85) << false;
    QTest::newRow("dark, JPEG") << TestSupport::throughJpeg(dark.image, 85) << true;
    QTest::newRow("dithered") << dithered(light.image) << false;
}

void tst_AutoCut::pageBreaks()
{
    QFETCH(QImage, image);
    QFETCH(bool, dark);
    // Line geometry comes from a fixed seed and does not depend on polarity, so this page has the
    // fixture's blank rows, also for its JPEG and dithered copies.
    const TextPage page = textPage(700, 9000, dark); // where the blank rows are
    Document document;
    document.setPlacement(Pagination::Placement::PageBreaks);
    QVERIFY(document.setPicture(image));
    const QVector<Pagination::Band> &bands = document.pagination().bands;
    QVERIFY(bands.size() >= 9);
    QCOMPARE(bands.first().source.top(), 0.0);
    for (int i = 0; i < bands.size(); ++i) {
        const QRectF rows = bands.at(i).source;
        // No band is taller than a full band.
        QVERIFY(rows.height() <= document.pagination().bandHeight());
        if (i + 1 < bands.size()) {
            QCOMPARE(bands.at(i + 1).source.top(), rows.bottom());
            // Near the foot of a full band, on a blank row.
            QVERIFY(rows.height() >= 0.85 * document.pagination().bandHeight() - 1);
            QVERIFY2(page.isBlank(int(rows.bottom())),
                     qPrintable(QStringLiteral("band %1 ends at %2").arg(i).arg(rows.bottom())));
        } else {
            // The last band reaches the picture's foot.
            QVERIFY(rows.bottom() >= image.height());
        }
    }
    QCOMPARE(document.pagination().pageRatio, Pagination::fullPageRatio); // printed at full size
}

void tst_AutoCut::pageBreaksExport()
{
    const QString picture =
            TestSupport::savePicture(textPage(700, 9000, true).image, dir.path(), "dark.png");
    Document document;
    document.setPlacement(Pagination::Placement::PageBreaks);
    // A document loaded with the same placement gives the band count the export must match.
    QVERIFY(document.load(picture));
    const QString output = dir.filePath("breaks.pdf");
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // "breaks" selects page-break placement: exit 0 and one PDF page per band.
    QCOMPARE(BatchExporter::run({"--cuts", "breaks", picture, output}, outStream, errStream, false),
             0);
    QCOMPARE(TestSupport::readPdf(output).count, document.pagination().bands.size());
    // An unknown cuts name exits with 2 and names the value on the error stream.
    QCOMPARE(BatchExporter::run({"--cuts", "sideways", picture, output}, outStream, errStream,
                                false),
             2);
    QVERIFY(err.contains("unknown cuts 'sideways'"));
}

void tst_AutoCut::pageBreaksSetting()
{
    const QString picture =
            TestSupport::savePicture(textPage(700, 9000, false).image, dir.path(), "light.png");
    QList<double> light;
    {
        MainWindow window;
        // With fresh settings, page breaks are off by default.
        QVERIFY(!window.actions().pageBreaksAct->isChecked());
        QVERIFY(TestSupport::load(window, picture));
        light = cuts(*window.document());
        window.actions().pageBreaksAct->trigger(); // re-paginates the open picture
        QCOMPARE(window.document()->pagination().placement, Pagination::Placement::PageBreaks);
        QVERIFY(cuts(*window.document()) != light);
        // The view is rebuilt: one band item per band.
        QCOMPARE(window.bandItems().size(), window.document()->pagination().bands.size());
    }
    // Remembered for the next start, in the per-user store.
    MainWindow window;
    QVERIFY(window.actions().pageBreaksAct->isChecked());
    // The new window reads the stored setting, so the picture loads with page breaks.
    QVERIFY(TestSupport::load(window, picture));
    QCOMPARE(window.document()->pagination().placement, Pagination::Placement::PageBreaks);
    // Triggering again switches page breaks off and gives back the default cuts.
    window.actions().pageBreaksAct->trigger();
    QCOMPARE(cuts(*window.document()), light);
}

QTEST_MAIN(tst_AutoCut)
#include "tst_autocut.moc"
