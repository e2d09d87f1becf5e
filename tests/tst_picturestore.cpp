#include "document/document.h"
#include "document/picturestore.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "testsupport.h"
#include "views/leftview.h"
#include "views/mainview.h"
#include "views/pageitem.h"
#include "views/previewitem.h"
#include "widgets/popup.h"

#include <QAction>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Noise, so that nothing compresses away, with a gradient so that every row differs.
QImage noise(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = format == QImage::Format_RGB888 || format == QImage::Format_RGB32
                    ? (random.generate() | 0xff000000u)
                    : random.generate();
    }
    return image.convertToFormat(format);
}

// What the store gives back for a picture in format: 32-bit, premultiplied with alpha.
QImage expected(const QImage &picture)
{
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

// A long chat-like picture: text lines of several widths on white, and a dark stretch.
QImage chat(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 30, k = 0; y < height - 40; y += 37 + (k % 5) * 6, ++k)
        painter.fillRect(QRect(20 + (k % 3) * 30, y, width - 80 - (k % 7) * 40, 20),
                         k % 11 == 0 ? QColor(40, 90, 200) : QColor(30, 30, 30));
    painter.fillRect(QRect(0, height / 2, width, height / 8), QColor(20, 20, 24));
    return image;
}

} // namespace

class tst_PictureStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsComeBackExactly_data();
    void rowsComeBackExactly();
    void rowsOnlyOnceStored();
    void thumbnailIsTheMeanOfItsSquares();
    void cacheStaysWithinItsLimit();
    void cutsAsForAWholePicture_data();
    void cutsAsForAWholePicture();
    void scrollingKeepsTheBound();
    void previewsUseTheReducedCopy();
    // Lowers the process's budget: the last test.
    void refusedWhenItCannotBeHeld();

private:
    QTemporaryDir dir;
};

void tst_PictureStore::initTestCase()
{
    // The window's remembered choices go to a store of the test's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
}

void tst_PictureStore::rowsComeBackExactly_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("chunk"); // rows appended at a time
    QTest::newRow("RGB888, one wide") << int(QImage::Format_RGB888) << 1 << 300 << 300;
    QTest::newRow("RGB888, odd width, in pieces")
            << int(QImage::Format_RGB888) << 1241 << 1000 << 37;
    QTest::newRow("RGB32") << int(QImage::Format_RGB32) << 333 << 2000 << 500;
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << 257 << 900 << 1;
    QTest::newRow("ARGB32 premultiplied")
            << int(QImage::Format_ARGB32_Premultiplied) << 64 << 5000 << 999;
    QTest::newRow("grey, converted") << int(QImage::Format_Grayscale8) << 100 << 700 << 700;
}

// Every area, across block edges and at the picture's edges, gives back the very pixels.
void tst_PictureStore::rowsComeBackExactly()
{
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, chunk);
    const QImage picture = noise(width, height, QImage::Format(format));
    PictureStore store(picture.size(),
                       format == QImage::Format_Grayscale8 ? QImage::Format_RGB32
                                                           : QImage::Format(format));
    const QImage source = format == QImage::Format_Grayscale8
            ? picture.convertToFormat(QImage::Format_RGB32)
            : picture;
    for (int rows = chunk; rows < height + chunk; rows += chunk)
        store.append(source, qMin(rows, height));
    QVERIFY(store.isComplete());
    QVERIFY(store.compressedBytes() > 0);
    const QImage whole = expected(picture);
    const int block = store.blockRows();
    for (const QRect &area : {QRect(0, 0, width, height), QRect(0, block - 1, width, 2),
                              QRect(width / 3, block / 2, qMax(1, width / 2), 3 * block),
                              QRect(0, height - 5, width, 5), QRect(width - 1, 0, 1, height)}) {
        if (!area.intersects(picture.rect()))
            continue;
        const QImage rows = store.rows(area);
        QCOMPARE(rows, whole.copy(area & picture.rect()));
        QCOMPARE(store.readRows(area), rows);
    }
    // Areas reaching past the picture give what lies on it; areas beside it, nothing.
    QCOMPARE(store.rows(QRect(0, height - 10, width + 50, 40)),
             whole.copy(QRect(0, height - 10, width, 10)));
    QVERIFY(store.rows(QRect(0, height, width, 10)).isNull());
    QVERIFY(PictureStore::fromImage(QImage()) == nullptr);
}

// While rows arrive, only whole blocks that are in can be read.
void tst_PictureStore::rowsOnlyOnceStored()
{
    const QImage picture = noise(200, 1000, QImage::Format_RGB888);
    PictureStore store(picture.size(), picture.format());
    const int block = store.blockRows();
    store.append(picture, block + block / 2);
    QCOMPARE(store.storedRows(), block);
    QVERIFY(!store.rows(QRect(0, 0, 200, block)).isNull());
    QVERIFY(store.rows(QRect(0, block - 1, 200, 2)).isNull());
    // Rows the store still reads are not given back.
    QVERIFY(store.firstRowNeeded() <= block);
    store.append(picture, 1000);
    QCOMPARE(store.storedRows(), 1000);
    QCOMPARE(store.rows(QRect(0, 0, 200, 1000)), expected(picture));
}

void tst_PictureStore::thumbnailIsTheMeanOfItsSquares()
{
    const QImage picture = noise(1000, 9000, QImage::Format_RGB888);
    const auto store = PictureStore::fromImage(picture);
    const int step = store->thumbnailStep();
    QVERIFY(step >= 2);
    QVERIFY(store->thumbnailBytes() <= PictureStore::thumbnailBudget);
    const QImage &small = store->thumbnail();
    QCOMPARE(small.size(), QSize(1000 / step, (9000 + step - 1) / step));
    const QImage whole = expected(picture);
    for (const QPoint at : {QPoint(0, 0), QPoint(small.width() - 1, small.height() - 1),
                            QPoint(small.width() / 2, small.height() / 3)}) {
        int r = 0, g = 0, b = 0, n = 0;
        for (int y = at.y() * step; y < qMin(9000, (at.y() + 1) * step); ++y) {
            for (int x = at.x() * step; x < (at.x() + 1) * step; ++x, ++n) {
                const QRgb p = whole.pixel(x, y);
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
            }
        }
        const QRgb p = small.pixel(at);
        QVERIFY(qAbs(qRed(p) - r / n) <= 1 && qAbs(qGreen(p) - g / n) <= 1
                && qAbs(qBlue(p) - b / n) <= 1);
    }
}

void tst_PictureStore::cacheStaysWithinItsLimit()
{
    const QImage picture = noise(500, 20000, QImage::Format_RGB888);
    const auto store = PictureStore::fromImage(picture);
    const qint64 blockBytes = qint64(store->blockRows()) * 500 * 4;
    store->setCacheLimit(10 * blockBytes);
    const QImage whole = expected(picture);
    for (int y = 0; y + 700 <= 20000; y += 650) {
        const QRect area(0, y, 500, 700);
        QCOMPARE(store->rows(area), whole.copy(area));
        QVERIFY(store->cachedBytes() <= store->cacheLimit());
    }
    QVERIFY(store->cachedBytes() > 0);
    // Output reads past the cache.
    const qint64 before = store->cachedBytes();
    QCOMPARE(store->readRows(QRect(0, 0, 500, 2000)), whole.copy(0, 0, 500, 2000));
    QCOMPARE(store->cachedBytes(), before);
    store->setCacheLimit(0);
    QCOMPARE(store->cachedBytes(), 0);
}

void tst_PictureStore::cutsAsForAWholePicture_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<int>("placement");
    QTest::addColumn<int>("paper");
    const QImage text = TestSupport::textLines(700, 9000);
    const QImage talk = chat(900, 14000);
    QTest::newRow("text, light rows")
            << text << int(Pagination::Placement::LightRows) << int(Pagination::Paper::A4);
    QTest::newRow("chat, light rows")
            << talk << int(Pagination::Placement::LightRows) << int(Pagination::Paper::A4);
    QTest::newRow("chat, page breaks")
            << talk << int(Pagination::Placement::PageBreaks) << int(Pagination::Paper::A4);
    QTest::newRow("chat, letter") << talk << int(Pagination::Placement::LightRows)
                                  << int(Pagination::Paper::Letter);
    QTest::newRow("text, none") << text << int(Pagination::Placement::None)
                                << int(Pagination::Paper::A4);
}

// The window, whose picture is kept compressed, cuts as a document holding the picture whole
// does: when it loads, when the placement changes, and when the paper does.
void tst_PictureStore::cutsAsForAWholePicture()
{
    QFETCH(QImage, picture);
    QFETCH(int, placement);
    QFETCH(int, paper);
    const QString path = TestSupport::savePicture(picture, dir.path(),
                                                  QString::fromLatin1(QTest::currentDataTag())
                                                          + QStringLiteral(".png"));
    auto sameBands = [](const Document &a, const Document &b) {
        QCOMPARE(a.pagination().bands.size(), b.pagination().bands.size());
        for (int i = 0; i < a.pagination().bands.size(); ++i) {
            QCOMPARE(a.pagination().bands.at(i).source, b.pagination().bands.at(i).source);
            QCOMPARE(a.pagination().bands.at(i).autoCutOffset,
                     b.pagination().bands.at(i).autoCutOffset);
        }
        QCOMPARE(a.pagination().pageRatio, b.pagination().pageRatio);
    };
    Document whole;
    whole.setPlacement(Pagination::Placement(placement));
    whole.setPaper(Pagination::Paper(paper));
    QVERIFY(whole.load(path));
    QVERIFY(whole.picture().store() == nullptr);

    MainWindow window;
    window.setAutoPage(placement != int(Pagination::Placement::None));
    window.document()->setPaper(Pagination::Paper(paper));
    window.actions().pageBreaksAct->setChecked(placement == int(Pagination::Placement::PageBreaks));
    QVERIFY(TestSupport::load(window, path));
    Document *kept = window.document();
    QVERIFY(kept->picture().store() != nullptr);
    QCOMPARE(kept->pagination().placement, Pagination::Placement(placement));
    sameBands(*kept, whole);
    if (QTest::currentTestFailed())
        return;

    // Cutting anew, by another placement and on another paper.
    for (Document *document : {&whole, kept}) {
        document->setPlacement(Pagination::Placement::PageBreaks);
        document->repaginate();
    }
    sameBands(*kept, whole);
    for (Document *document : {&whole, kept})
        document->editPaper(Pagination::Paper::Letter == Pagination::Paper(paper)
                                    ? Pagination::Paper::A4
                                    : Pagination::Paper::Letter);
    sameBands(*kept, whole);
}

// Scrolling the band view from end to end holds no more decoded rows than the cache allows, and a
// band whose rows were let go draws again with the same pixels.
void tst_PictureStore::scrollingKeepsTheBound()
{
    const QImage picture = chat(800, 30000);
    const QString path = TestSupport::savePicture(picture, dir.path(), QStringLiteral("long.png"));
    MainWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(window, path));
    const std::shared_ptr<PictureStore> store = window.document()->picture().store();
    QVERIFY(store);
    // Room for about two screens of rows.
    const qint64 limit = 3 * 1024 * 1024;
    store->setCacheLimit(limit);
    const qint64 block = qint64(store->blockRows()) * 800 * 4;

    PageItem *second = window.bandItems().at(1);
    const QRect secondRows = second->sourceRect().toAlignedRect() & QRect(0, 0, 800, 30000);
    auto drawSecond = [&] {
        QImage shot(second->boundingRect().size().toSize(), QImage::Format_RGB32);
        shot.fill(Qt::red);
        QPainter painter(&shot);
        window.mainScene()->render(&painter, QRectF(shot.rect()), second->sceneBoundingRect());
        return shot;
    };
    QScrollBar *bar = window.mainView()->verticalScrollBar();
    bar->setValue(int(second->sceneBoundingRect().top()));
    window.mainView()->viewport()->repaint();
    const QImage before = drawSecond();
    QCOMPARE(store->rows(secondRows), picture.copy(secondRows));

    for (int value = bar->value(); value <= bar->maximum() + bar->pageStep();
         value += bar->pageStep()) {
        bar->setValue(value);
        window.mainView()->viewport()->repaint();
        window.leftView()->viewport()->repaint();
        QVERIFY2(store->cachedBytes() <= limit + block,
                 qPrintable(QString::number(store->cachedBytes())));
    }
    QVERIFY(store->cachedBytes() > 0);
    // The second band's rows are long gone from the cache; drawn again, they are the same.
    bar->setValue(int(second->sceneBoundingRect().top()));
    window.mainView()->viewport()->repaint();
    QCOMPARE(drawSecond(), before);
    QCOMPARE(store->rows(secondRows), picture.copy(secondRows));
}

// The sheet previews draw from the reduced copy made while decoding: drawing them all decodes
// no rows.
void tst_PictureStore::previewsUseTheReducedCopy()
{
    const QString path =
            TestSupport::savePicture(chat(600, 12000), dir.path(), QStringLiteral("previews.png"));
    MainWindow window;
    QVERIFY(TestSupport::load(window, path));
    const std::shared_ptr<PictureStore> store = window.document()->picture().store();
    store->setCacheLimit(0);
    store->setCacheLimit(PictureStore::defaultCacheBytes);
    for (QGraphicsScene *scene : {window.singleScene(), window.twoColScene()}) {
        QImage canvas(scene->sceneRect().size().toSize() / 8, QImage::Format_RGB32);
        QPainter painter(&canvas);
        scene->render(&painter);
    }
    QCOMPARE(store->cachedBytes(), 0);
}

// A picture whose compressed rows would not fit the budget is refused as it decodes, with the
// message, and the picture on screen stays.
void tst_PictureStore::refusedWhenItCannotBeHeld()
{
    const QString shown =
            TestSupport::savePicture(chat(600, 3000), dir.path(), QStringLiteral("shown.png"));
    // Noise compresses to about its own size: 600 x 20 000 is some 36 MB of rows, passed by the
    // first bytes' judgement (a few bands at a time) but not by what the store would hold.
    const QString noisy = TestSupport::savePicture(noise(600, 20000, QImage::Format_RGB32),
                                                   dir.path(), QStringLiteral("noisy.png"));
    MainWindow window;
    QVERIFY(TestSupport::load(window, shown));
    DecodingBudget::limit(60 * 1024 * 1024);
    QVERIFY(DecodingBudget::withinBudget(QSize(600, 20000), DecodingBudget::Decoder::PngPassing,
                                         QFileInfo(noisy).size()));
    QVERIFY(!TestSupport::load(window, noisy));
    const QString notice = window.popUp()->findChild<QLabel *>()->text();
    QVERIFY2(notice.contains(QStringLiteral("图片太大（600 × 20000 像素）")), qPrintable(notice));
    QCOMPARE(window.document()->picture().size(), QSize(600, 3000));
}

QTEST_MAIN(tst_PictureStore)
#include "tst_picturestore.moc"
