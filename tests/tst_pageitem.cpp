#include "views/pageitem.h"
#include "mainwindow/mainwindow.h"
#include "testsupport.h"
#include "views/mainview.h"
#include "mainwindow/windowactions.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QAction>
#include <QTest>
#include <QUndoStack>

#include <cmath>

// Drags cut lines through real mouse events on a shown main view. The view is unscaled, so a
// scene unit is a viewport pixel. Three bands of 1000 rows, handles 12 high.
class tst_PageItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void hoverArmsOnlyTheHandle();
    void pressWithoutCursorStartsNothing();
    void release_data();
    void release();
    void droppedCutSnaps_data();
    void droppedCutSnaps();
    void movesOutsideWindowKeepIndicator();
    void indicatorAboveHandleShowsNextHandle();
    void lastHandleChangesNothing();
    void pageRatioOnlyFalls();
    void keyboardMovesCuts();
    void keyStepFromOutsideTheWindow_data();
    void keyStepFromOutsideTheWindow();
    void cutsStandOnWholeRows_data();
    void cutsStandOnWholeRows();

private:
    QPoint at(PageItem *band, double y) const;
    void hover(PageItem *band, double y);
    void press(PageItem *band, double y);
    void moveTo(PageItem *band, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void release(PageItem *band, double y, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QTemporaryDir dir;
    QString path;
    MainWindow *window = nullptr;
    QList<PageItem *> bands;
};

void tst_PageItem::initTestCase()
{
    path = TestSupport::savePicture(TestSupport::stripWithDarkRows(700, 3000, {}), dir.path(),
                                    "p.png");
}

void tst_PageItem::init()
{
    window = new MainWindow;
    window->setAutoPage(false);
    window->resize(1024, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(TestSupport::load(*window, path));
    // Fixed scroll bars: no later viewport resize refits the view.
    window->mainView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    window->mainView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QTest::qWait(0); // pending layout and paint events
    window->mainView()->setTransform(QTransform());
    bands = window->bandItems();
    QCOMPARE(bands.size(), 3);
}

void tst_PageItem::cleanup()
{
    delete window;
}

QPoint tst_PageItem::at(PageItem *band, double y) const
{
    window->mainView()->centerOn(band->mapToScene(QPointF(350, qBound(0.0, y, 2000.0))));
    return window->mainView()->mapFromScene(band->mapToScene(QPointF(350, y)));
}

void tst_PageItem::hover(PageItem *band, double y)
{
    QTest::mouseMove(window->mainView()->viewport(), at(band, y));
}

void tst_PageItem::press(PageItem *band, double y)
{
    QTest::mousePress(window->mainView()->viewport(), Qt::LeftButton, Qt::NoModifier, at(band, y));
}

void tst_PageItem::moveTo(PageItem *band, double y, Qt::KeyboardModifiers modifiers)
{
    QMouseEvent move(QEvent::MouseMove, at(band, y), Qt::NoButton, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(window->mainView()->viewport(), &move);
}

void tst_PageItem::release(PageItem *band, double y, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseRelease(window->mainView()->viewport(), Qt::LeftButton, modifiers, at(band, y));
}

void tst_PageItem::hoverArmsOnlyTheHandle()
{
    hover(bands[0], 500);
    QVERIFY(!bands[0]->hasCursor());
    hover(bands[0], 1006);
    QVERIFY(bands[0]->hasCursor());
    QCOMPARE(bands[0]->cursor().shape(), Qt::SplitVCursor);
    // Into the band below: the band above disarms.
    hover(bands[1], 300);
    QVERIFY(!bands[0]->hasCursor());
    QVERIFY(!bands[1]->hasCursor());
    press(bands[0], 990);
    QVERIFY(!bands[0]->isDragging());
}

void tst_PageItem::pressWithoutCursorStartsNothing()
{
    press(bands[0], 500);
    QVERIFY(!bands[0]->isDragging());
    release(bands[0], 1100);
    QCOMPARE(bands[0]->sourceRect().height(), 1000.0);
}

void tst_PageItem::droppedCutSnaps_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::newRow("snaps to the gap between lines") << int(Qt::NoModifier);
    QTest::newRow("Shift keeps it where it falls") << int(Qt::ShiftModifier);
    QTest::newRow("Alt keeps it where it falls") << int(Qt::AltModifier);
}

// A cut dropped inside a text line moves to the blank row nearby, so that it never slices the
// line; with Shift or Alt it stays exactly where it was dropped.
void tst_PageItem::droppedCutSnaps()
{
    QFETCH(int, modifiers);
    const bool exact = modifiers != Qt::NoModifier;
    // Lines of 10 rows with gaps of 20: 1100 to 1110 is a line.
    QList<QPair<int, int>> lines;
    for (int y = 1000; y < 1300; y += 30)
        lines << qMakePair(y + 10, y + 20);
    QVERIFY(TestSupport::load(
            *window,
            TestSupport::savePicture(TestSupport::stripWithDarkRows(700, 3000, lines), dir.path(),
                                     "lines.png")));
    window->mainView()->setTransform(QTransform());
    bands = window->bandItems();
    hover(bands[0], 1006);
    press(bands[0], 1006);
    moveTo(bands[0], 1050);
    moveTo(bands[0], 1106, Qt::KeyboardModifiers(modifiers));
    // The line shown while dragging (on the band below) is where the cut lands.
    const double shown = bands[1]->mapToScene(bands[1]->dragRect().topLeft()).y();
    release(bands[0], 1106, Qt::KeyboardModifiers(modifiers)); // the cut falls at 1100
    const double cut = bands[0]->sourceRect().bottom();
    QCOMPARE(bands[0]->mapToScene(bands[0]->cutRect().topLeft()).y(), shown);
    if (exact) {
        QCOMPARE(cut, 1100.0);
    } else {
        QVERIFY2(cut != 1100 && qAbs(cut - 1100) <= 20, qPrintable(QString::number(cut)));
        QCOMPARE(window->document()->picture().rows(QRect(350, int(cut), 1, 1)).pixelColor(0, 0),
                 QColor(Qt::white));
    }
}

void tst_PageItem::release_data()
{
    QTest::addColumn<double>("releaseY");
    QTest::addColumn<double>("delta");
    // Press at 1006 (6 below the top of the handle); the window is 800..1200 of the two bands.
    QTest::newRow("inside") << 1100.0 << 94.0;
    QTest::newRow("up inside") << 900.0 << -106.0;
    QTest::newRow("far below clamps to 60 %") << 1900.0 << 194.0;
    QTest::newRow("far above clamps to 40 %") << 100.0 << -206.0;
}

void tst_PageItem::release()
{
    QFETCH(double, releaseY);
    QFETCH(double, delta);
    hover(bands[0], 1006);
    press(bands[0], 1006);
    QVERIFY(bands[0]->isDragging());
    moveTo(bands[0], 1050);
    release(bands[0], releaseY);

    QVERIFY(!bands[0]->isDragging());
    QVERIFY(!bands[1]->isDragging());
    QCOMPARE(bands[0]->sourceRect(), QRectF(0, 0, 700, 1000 + delta));
    QCOMPARE(bands[0]->cutRect(), QRectF(0, 1000 + delta, 700, 12));
    QCOMPARE(bands[1]->sourceRect(), QRectF(0, 1000 + delta, 700, 1000 - delta));
    QCOMPARE(bands[1]->pos(), QPointF(0, 1012 + delta));
    QCOMPARE(bands[1]->boundingRect(), QRectF(0, 0, 700, 1012 - delta));
    // The bottom of the band below and everything after it stay.
    QCOMPARE(bands[2]->pos(), QPointF(0, 2024));
    QCOMPARE(bands[2]->sourceRect(), QRectF(0, 2000, 700, 1000));
    QCOMPARE(window->mainScene()->itemAt(QPointF(10, 1012 + delta + 5), QTransform()),
             static_cast<QGraphicsItem *>(bands[1]));
}

void tst_PageItem::movesOutsideWindowKeepIndicator()
{
    hover(bands[0], 1006);
    press(bands[0], 1006);
    moveTo(bands[0], 1100);
    QCOMPARE(bands[0]->dragRect(), QRectF(0, 1094, 700, 12));
    QVERIFY(bands[1]->isDragging());
    QCOMPARE(bands[1]->dragRect(), QRectF(0, 1100 - 1012 - 6, 700, 12));
    moveTo(bands[0], 1500); // 75 %: ignored
    QCOMPARE(bands[0]->dragRect(), QRectF(0, 1094, 700, 12));
    moveTo(bands[0], 700); // 35 %: ignored
    QCOMPARE(bands[0]->dragRect(), QRectF(0, 1094, 700, 12));
    release(bands[0], 1100);
}

void tst_PageItem::indicatorAboveHandleShowsNextHandle()
{
    hover(bands[0], 1006);
    press(bands[0], 1006);
    moveTo(bands[0], 950);
    QCOMPARE(bands[0]->dragRect(), QRectF(0, 944, 700, 12));
    QVERIFY(bands[1]->isDragging());
    QCOMPARE(bands[1]->dragRect(), bands[1]->cutRect());
    release(bands[0], 950);
    QVERIFY(!bands[0]->isDragging());
    QVERIFY(!bands[1]->isDragging());
}

void tst_PageItem::lastHandleChangesNothing()
{
    const QRectF source = bands[2]->sourceRect();
    hover(bands[2], 1006);
    QVERIFY(bands[2]->hasCursor());
    press(bands[2], 1006);
    QVERIFY(bands[2]->isDragging());
    moveTo(bands[2], 1100);
    release(bands[2], 1100);
    QVERIFY(!bands[2]->isDragging());
    QCOMPARE(bands[2]->sourceRect(), source);
    QCOMPARE(bands[1]->sourceRect(), QRectF(0, 1000, 700, 1000));
}

void tst_PageItem::pageRatioOnlyFalls()
{
    QCOMPARE(window->document()->pagination().pageRatio, 0.70707071);
    window->document()->editCut(0, 100);
    QCOMPARE(window->document()->pagination().pageRatio, 700.0 / 1100);
    window->document()->editCut(0, -100);
    QCOMPARE(window->document()->pagination().pageRatio, 700.0 / 1100);
    window->document()->editCut(1, -200); // band 2 grows to 1200
    QCOMPARE(window->document()->pagination().pageRatio, 700.0 / 1200);
    QVERIFY(TestSupport::load(*window, path));
    QCOMPARE(window->document()->pagination().pageRatio, 0.70707071);
}

void tst_PageItem::keyStepFromOutsideTheWindow_data()
{
    QTest::addColumn<double>("placed"); // where the cut below the first band is put first
    QTest::addColumn<int>("key");       // 0: the screen reader sets the value one row on
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("cut");
    // Cut at 1300 of the two bands' 2000 rows: 100 below its window (800 to 1200).
    QTest::newRow("below, Down stays") << 1300.0 << int(Qt::Key_Down) << 1 << 1300.0;
    QTest::newRow("below, Up comes a row") << 1300.0 << int(Qt::Key_Up) << -1 << 1299.0;
    QTest::newRow("below, Page Up a step") << 1300.0 << int(Qt::Key_PageUp) << -1 << 1235.0;
    QTest::newRow("below, Page Down stays") << 1300.0 << int(Qt::Key_PageDown) << 1 << 1300.0;
    QTest::newRow("below, value a row down stays") << 1300.0 << 0 << 1 << 1300.0;
    QTest::newRow("below, value a row up") << 1300.0 << 0 << -1 << 1299.0;
    QTest::newRow("above, Up stays") << 700.0 << int(Qt::Key_Up) << -1 << 700.0;
    QTest::newRow("above, Down comes a row") << 700.0 << int(Qt::Key_Down) << 1 << 701.0;
    QTest::newRow("above, Page Down a step") << 700.0 << int(Qt::Key_PageDown) << 1 << 735.0;
    QTest::newRow("above, value a row down") << 700.0 << 0 << 1 << 701.0;
}

// A cut that stands outside its 40-60 % window (bands changed around it) moves from where it
// is, the way the key says: toward the window, never jumping to its edge.
void tst_PageItem::keyStepFromOutsideTheWindow()
{
    QFETCH(double, placed);
    QFETCH(int, key);
    QFETCH(int, direction);
    QFETCH(double, cut);
    const Document *document = window->document();
    window->document()->editCut(0, placed - 1000);
    QCOMPARE(document->pagination().bands.at(0).source.bottom(), placed);
    MainView *view = window->mainView();
    view->setFocus(Qt::TabFocusReason);
    QCOMPARE(view->focusedCut(), 0);
    if (key) {
        QTest::keyClick(view, Qt::Key(key));
    } else {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(view)->child(0);
        QVERIFY(item && item->valueInterface());
        item->valueInterface()->setCurrentValue(placed + direction);
    }
    QCOMPARE(document->pagination().bands.at(0).source.bottom(), cut);
    QCOMPARE(document->pagination().bands.at(1).source.bottom(), 2000.0);
}

void tst_PageItem::cutsStandOnWholeRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("dropped") << "drop";
    QTest::newRow("dropped exactly") << "exact drop";
    QTest::newRow("a key") << "key";
    QTest::newRow("the screen reader's value") << "value";
}

// However a cut is moved, it stands on a whole row: a drop between two rows on a zoomed view,
// a key or a screen reader's value from anywhere.
void tst_PageItem::cutsStandOnWholeRows()
{
    QFETCH(QString, how);
    MainView *view = window->mainView();
    // Seven screen pixels for ten rows: most pixels lie between two rows.
    view->setTransform(QTransform::fromScale(0.7, 0.7));
    const Document *document = window->document();
    auto whole = [](double row) { return row == std::round(row); };
    if (how.endsWith(QLatin1String("drop"))) {
        const Qt::KeyboardModifiers exact =
                how == QLatin1String("exact drop") ? Qt::AltModifier : Qt::NoModifier;
        hover(bands[0], 1006);
        press(bands[0], 1006);
        moveTo(bands[0], 1080.3, exact);
        release(bands[0], 1080.3, exact);
    } else if (how == QLatin1String("key")) {
        window->document()->editCut(0, 0.4);
        view->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view, Qt::Key_Down);
    } else {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(view)->child(0);
        QVERIFY(item && item->valueInterface());
        item->valueInterface()->setCurrentValue(1050.6);
        QVERIFY(whole(item->valueInterface()->currentValue().toDouble()));
    }
    const double cut = document->pagination().bands.at(0).source.bottom();
    QVERIFY2(cut != 1000 && whole(cut), qPrintable(QString::number(cut, 'f', 3)));
    QVERIFY(whole(document->pagination().bands.at(1).source.top()));
}

QTEST_MAIN(tst_PageItem)
// The cuts from the keyboard alone: Tab reaches the first, Up and Down move it a row, Page Down
// a step, each an undoable edit; Tab, Shift+Tab and Ctrl with the arrows go from cut to cut, and
// the cut that has the keyboard is marked.
void tst_PageItem::keyboardMovesCuts()
{
    MainView *view = window->mainView();
    const Document *document = window->document();
    QUndoStack *undo = document->undoStack();
    const int steps = undo->index();
    auto bottom = [document](int band) {
        return document->pagination().bands.at(band).source.bottom();
    };
    view->setFocus(Qt::TabFocusReason);
    QVERIFY(view->hasFocus());
    QCOMPARE(view->focusedCut(), 0);
    QVERIFY(bands.at(0)->isCutFocused());

    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(bottom(0), 1001.0);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(bottom(0), 1051.0); // a step of 5 %; a white page snaps nowhere else
    QCOMPARE(bottom(1), 2000.0);
    QCOMPARE(undo->index(), steps + 2);

    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(view->focusedCut(), 1);
    QVERIFY(!bands.at(0)->isCutFocused() && bands.at(1)->isCutFocused());
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(bottom(1), 1999.0);
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(view->focusedCut(), 0);
    QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
    // Before the first cut, Shift+Tab leaves the view.
    QVERIFY(!view->hasFocus());
    QCOMPARE(view->focusedCut(), -1);

    // A cut moves no further than a drag could: 40 % of its two bands.
    view->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(view, Qt::Key_PageUp);
    QVERIFY(bottom(0) >= 0.4 * 2000 - 1);

    while (undo->index() > steps)
        window->actions().undoAct->trigger();
    QCOMPARE(bottom(0), 1000.0);
    QCOMPARE(bottom(1), 2000.0);
}

#include "tst_pageitem.moc"
