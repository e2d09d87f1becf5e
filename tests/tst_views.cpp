#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "testsupport.h"
#include "views/leftview.h"
#include "views/mainview.h"

#include <QAction>
#include <QGraphicsScene>
#include <QTemporaryDir>
#include <QTest>

class tst_Views : public QObject
{
    Q_OBJECT

private slots:
    void fitToWidth();
    void zoom_data();
    void zoom();
};

void tst_Views::fitToWidth()
{
    QGraphicsScene scene(0, 0, 1000, 3000);
    MainView view;
    view.setScene(&scene);
    view.fitToWidth(800);
    QCOMPARE(view.transform(), QTransform::fromScale(0.6, 0.6));
    // The transform is replaced, not combined with the previous one.
    view.fitToWidth(800);
    QCOMPARE(view.transform(), QTransform::fromScale(0.6, 0.6));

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
    QTest::newRow("three in") << 3 << 0 << 0.90;
    QTest::newRow("fourth in refused") << 4 << 0 << 0.90;
    QTest::newRow("six out") << 0 << 6 << 0.45;
    QTest::newRow("seventh out refused") << 0 << 7 << 0.45;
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
    const QTransform left = window.leftView()->transform();
    for (int i = 0; i < ins; ++i)
        window.actions().zoominAct->trigger();
    for (int i = 0; i < outs; ++i)
        window.actions().zoomoutAct->trigger();
    QVERIFY(qAbs(window.mainView()->widthRatio() - ratio) < 1e-9);
    const double scale =
            window.mainView()->viewport()->width() * window.mainView()->widthRatio() / 1000.0;
    QVERIFY(qAbs(window.mainView()->transform().m11() - scale) < 1e-9);
    QCOMPARE(window.leftView()->transform(), left);
}

QTEST_MAIN(tst_Views)
#include "tst_views.moc"
