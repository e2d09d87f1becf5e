/*
 * Tests the page views and their screen-reader interfaces on a real main window. Each GUI test
 * shows the window, waits until it is exposed, and loads a generated picture saved in a temporary
 * folder. It then drives the views through actions, accessibility interfaces or keys, and checks
 * the result against the document's pagination. The zoom test checks that the main view's scale
 * follows its width ratio, and that zooming leaves the left view's transform as it was.
 */
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "testsupport.h"
#include "views/leftview.h"
#include "views/mainview.h"
#include "views/pageitem.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QUndoStack>
#include <QGraphicsScene>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

class tst_Views : public QObject
{
    Q_OBJECT

private slots:
    void fitToWidth();
    void zoom_data();
    void zoom();
    void screenReaderSeesItems();
    void screenReaderFocusesACut_data();
    void screenReaderFocusesACut();
};

void tst_Views::fitToWidth()
{
    // The scene's width of 1000 is the figure both views scale against.
    QGraphicsScene scene(0, 0, 1000, 3000);
    MainView view;
    view.setScene(&scene);
    view.fitToWidth(800);
    QCOMPARE(view.transform(), QTransform::fromScale(0.6, 0.6));
    // The transform is replaced, not combined with the previous one.
    view.fitToWidth(800);
    QCOMPARE(view.transform(), QTransform::fromScale(0.6, 0.6));

    // The same scene in the left view, fitted to 500, gets its own smaller scale.
    LeftView left;
    left.setScene(&scene);
    left.fitToWidth(500);
    QCOMPARE(left.transform(), QTransform::fromScale(0.4, 0.4));
}

void tst_Views::zoom_data()
{
    QTest::addColumn<int>("ins");
    QTest::addColumn<int>("outs");
    QTest::addColumn<double>("ratio");
    // The rows fit a start of 0.75 and steps of 0.05: three ins reach 0.90, six outs reach 0.45,
    // and one step past either end leaves the ratio where it was.
    QTest::newRow("three in") << 3 << 0 << 0.90;
    QTest::newRow("fourth in refused") << 4 << 0 << 0.90;
    QTest::newRow("six out") << 0 << 6 << 0.45;
    QTest::newRow("seventh out refused") << 0 << 7 << 0.45;
    // Two ins and two outs cancel, so the ratio is back at 0.75.
    QTest::newRow("in then out") << 2 << 2 << 0.75;
}

void tst_Views::zoom()
{
    QFETCH(int, ins);
    QFETCH(int, outs);
    QFETCH(double, ratio);

    QTemporaryDir dir;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(
            window,
            TestSupport::savePicture(TestSupport::stripWithDarkRows(1000, 2000, {}), dir.path(),
                                     "p.png")));
    // Taken after loading and before any zoom, so the final compare shows that zooming touches
    // only the main view.
    const QTransform left = window.leftView()->transform();
    for (int i = 0; i < ins; ++i)
        window.actions().zoominAct->trigger();
    for (int i = 0; i < outs; ++i)
        window.actions().zoomoutAct->trigger();
    QVERIFY(qAbs(window.mainView()->widthRatio() - ratio) < 1e-9);
    // The main view's scale is its viewport width times the ratio, over the picture's width of
    // 1000.
    const double scale =
            window.mainView()->viewport()->width() * window.mainView()->widthRatio() / 1000.0;
    QVERIFY(qAbs(window.mainView()->transform().m11() - scale) < 1e-9);
    QCOMPARE(window.leftView()->transform(), left);
}

namespace {

// The interfaces below iface, depth first.
void collect(QAccessibleInterface *iface, QList<QAccessibleInterface *> &all)
{
    // Children the interface cannot give (null) are passed over, along with anything below them.
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface *child = iface->child(i)) {
            all << child;
            collect(child, all);
        }
    }
}

} // namespace

// A screen reader finds the views named, every sheet and cut named, and each cut a slider whose
// value is its row: setting it moves the cut, one undo puts it back.
void tst_Views::screenReaderSeesItems()
{
    QTemporaryDir dir;
    MainWindow window;
    // With automatic paging off, the 11500-row picture gets twelve bands of 1000, which the counts
    // below rely on.
    window.setAutoPage(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(
            window,
            TestSupport::savePicture(TestSupport::textLines(700, 11500), dir.path(), "long.png")));
    QList<QAccessibleInterface *> items;
    for (QGraphicsView *view : {static_cast<QGraphicsView *>(window.mainView()),
                                static_cast<QGraphicsView *>(window.leftView())}) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QVERIFY(iface);
        QVERIFY(!iface->text(QAccessible::Name).isEmpty());
        // Twelve sheets in the left view, and eleven cuts in the main view, one between each pair
        // of sheets.
        QCOMPARE(iface->childCount(), view == window.mainView() ? 11 : 12);
        collect(iface, items);
    }
    int named = 0;
    for (QAccessibleInterface *item : qAsConst(items))
        named += !item->text(QAccessible::Name).isEmpty();
    // At least the twenty-three sheets and cuts, so the naming check below cannot pass on an empty
    // list.
    QVERIFY(items.size() >= 20);
    QCOMPARE(named, items.size());

    QAccessibleInterface *sheet =
            QAccessible::queryAccessibleInterface(window.leftView())->child(2);
    // Sheet names count from one, so child 2 is page 3.
    QCOMPARE(sheet->text(QAccessible::Name), QStringLiteral("第 3 页"));
    QCOMPARE(sheet->role(), QAccessible::ListItem);
    // The last sheet's band reaches below the picture; its rows are told as far as the picture's
    // last: 11500 rows, bands of 1000.
    QAccessibleInterface *last =
            QAccessible::queryAccessibleInterface(window.leftView())->child(11);
    QCOMPARE(last->text(QAccessible::Description), QStringLiteral("第 11001–11500 行"));

    QAccessibleInterface *cut = QAccessible::queryAccessibleInterface(window.mainView())->child(1);
    // Cut names count from one as well, so child 1 is cut 2 and its row is the bottom of band 1.
    QCOMPARE(cut->text(QAccessible::Name), QStringLiteral("分割线 2"));
    QCOMPARE(cut->role(), QAccessible::Slider);
    QAccessibleValueInterface *value = cut->valueInterface();
    QVERIFY(value);
    const double row = window.document()->pagination().bands.at(1).source.bottom();
    QCOMPARE(value->currentValue().toDouble(), row);
    QVERIFY(value->minimumValue().toDouble() < row && row < value->maximumValue().toDouble());
    // Moving the slider by 40 rows must reach the document, and the undo must take back the whole
    // move in one step.
    value->setCurrentValue(row + 40);
    QCOMPARE(window.document()->pagination().bands.at(1).source.bottom(), row + 40);
    QCOMPARE(value->currentValue().toDouble(), row + 40);
    window.document()->undoStack()->undo();
    QCOMPARE(window.document()->pagination().bands.at(1).source.bottom(), row);
    // The other widgets a screen reader passes have names too.
    QVERIFY(!window.splitter()->handle(1)->accessibleName().isEmpty());
}

void tst_Views::screenReaderFocusesACut_data()
{
    QTest::addColumn<int>("cut");
    // Cut 3 needs at least four cuts, which the 6000-row picture gives with automatic paging off.
    QTest::newRow("the first cut") << 0;
    QTest::newRow("a cut further down") << 3;
}

// A screen reader's "grab focus" on a cut gives it the keyboard as Tab does: the view has the
// focus, the cut is marked, and the keys move it.
void tst_Views::screenReaderFocusesACut()
{
    QFETCH(int, cut);
    QTemporaryDir dir;
    MainWindow window;
    window.setAutoPage(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(
            window,
            TestSupport::savePicture(TestSupport::textLines(700, 6000), dir.path(), "long.png")));
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(window.mainView());
    QAccessibleInterface *item = view->child(cut);
    QAccessibleActionInterface *actions = item->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    actions->doAction(QAccessibleActionInterface::setFocusAction());
    // Focus is given through the event loop, so the check retries until it comes.
    QTRY_VERIFY(window.mainView()->hasFocus());
    QCOMPARE(window.mainView()->focusedCut(), cut);
    QVERIFY(window.bandItems().at(cut)->isCutFocused());
    QVERIFY(item->state().focused);
    QCOMPARE(view->focusChild(), item);
    const double row = window.document()->pagination().bands.at(cut).source.bottom();
    // One press of Down moves the focused cut one row lower.
    QTest::keyClick(window.mainView(), Qt::Key_Down);
    QCOMPARE(window.document()->pagination().bands.at(cut).source.bottom(), row + 1);
}

QTEST_MAIN(tst_Views)
#include "tst_views.moc"
