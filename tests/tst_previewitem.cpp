/*
 * Checks the sheet previews of the left view against the bands of the main view: which bands each
 * sheet shows in the single and four-up layouts, sheet sizes and spacing, the margin scale that
 * the shrink and extend actions change for the current scene only, repainting after a cut moves,
 * and choosing sheets by click, double-click and keyboard. The pictures are saved once into a
 * temporary directory; each test then gets a fresh window with automatic paging off, holding the
 * five-band strip.
 */
#include "views/pageitem.h"
#include "views/previewitem.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "testsupport.h"
#include "views/leftview.h"
#include "views/mainview.h"

#include <QAction>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

// Sheets built from bands of 700 x 1000 (handles 12 high): 1.3 times that, plus 3.6.
class tst_PreviewItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildSheets();
    void margins_data();
    void margins();
    void marginsPerScene();
    void marginsFollowMovedBand();
    void lowerScaleRepaintsEverySheet();
    void clickCentresMainView_data();
    void clickCentresMainView();
    void doubleClickTogglesNumbers();
    void sheetsFromKeyboard();

private:
    QTemporaryDir dir;
    QString fiveBands, sevenBands;
    MainWindow *window = nullptr;
};

void tst_PreviewItem::initTestCase()
{
    // 5000 rows with no dark rows, cut without automatic paging into five bands of 1000; the
    // seven-band strip is cut likewise into seven.
    fiveBands = TestSupport::savePicture(TestSupport::stripWithDarkRows(700, 5000, {}), dir.path(),
                                         "five.png");
    sevenBands = TestSupport::savePicture(TestSupport::stripWithDarkRows(700, 7000, {}), dir.path(),
                                          "seven.png");
}

void tst_PreviewItem::init()
{
    window = new MainWindow;
    window->setAutoPage(false);
    QVERIFY(TestSupport::load(*window, fiveBands));
}

void tst_PreviewItem::cleanup()
{
    delete window;
}

void tst_PreviewItem::buildSheets()
{
    const QList<PageItem *> bands = window->bandItems();
    const QList<PreviewItem *> singles = window->sheetItems(Pagination::SingleLayout);
    const QList<PreviewItem *> fours = window->sheetItems(Pagination::FourUpLayout);
    // One single sheet per band; four-up puts bands 0 to 3 on the first sheet and band 4 alone on
    // the second.
    QCOMPARE(singles.size(), 5);
    QCOMPARE(window->singleScene()->items().size(), 5);
    QCOMPARE(fours.size(), 2);
    QCOMPARE(window->twoColScene()->items().size(), 2);

    // 1.3 x 700 = 910 wide and 1.3 x 1000 + 3.6 = 1303.6 high.
    const QSizeF sheet(1.3 * 700, 1.3 * 1000 + 3.6);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(singles[i]->index(), i);
        QCOMPARE(singles[i]->getPages(), QList<PageItem *>{bands[i]});
        QVERIFY(qAbs(singles[i]->boundingRect().width() - sheet.width()) < 1e-9);
        QVERIFY(qAbs(singles[i]->boundingRect().height() - sheet.height()) < 1e-9);
        // Sheets stack with 32 between them: sheet i starts at i x 1335.6, so the fifth starts at
        // 5342.4.
        QVERIFY(qAbs(singles[i]->y() - i * (sheet.height() + 32)) < 1e-9);
        // Each band knows both its single sheet and its four-up sheet, i / 4.
        QCOMPARE(bands[i]->getPreviews(), (QList<PreviewItem *>{singles[i], fours[i / 4]}));
    }
    QCOMPARE(fours[0]->index(), 0);
    QCOMPARE(fours[1]->index(), 1);
    QCOMPARE(fours[0]->getPages(), bands.mid(0, 4));
    QCOMPARE(fours[1]->getPages(), bands.mid(4));
    QCOMPARE(fours[1]->y(), fours[0]->y() + sheet.height() + 32);
    QCOMPARE(window->singleScene()->sceneRect().size(),
             QSizeF(sheet.width(), 5 * (sheet.height() + 32)));
    QCOMPARE(window->twoColScene()->sceneRect().size(),
             QSizeF(sheet.width(), 2 * (sheet.height() + 32)));
}

void tst_PreviewItem::margins_data()
{
    // shrinkAct raises the scale and extandAct lowers it.
    QTest::addColumn<int>("steps"); // > 0: increase, < 0: decrease
    QTest::addColumn<uint>("scale");
    // The scale starts at 15 and moves by 5 per trigger within 0 to 30: 15 - 5 = 10, three steps
    // reach 0, and further steps past either end leave it there.
    QTest::newRow("one less") << -1 << 10u;
    QTest::newRow("to zero") << -3 << 0u;
    QTest::newRow("below zero refused") << -6 << 0u;
    QTest::newRow("one more") << 1 << 20u;
    QTest::newRow("to thirty") << 3 << 30u;
    QTest::newRow("above thirty refused") << 5 << 30u;
}

void tst_PreviewItem::margins()
{
    QFETCH(int, steps);
    QFETCH(uint, scale);
    QAction *action = steps > 0 ? window->actions().shrinkAct : window->actions().extandAct;
    const QRectF outer = window->sheetItems(Pagination::SingleLayout).first()->boundingRect();
    for (int i = 0; i < qAbs(steps); ++i)
        action->trigger();
    for (PreviewItem *sheet : window->sheetItems(Pagination::SingleLayout)) {
        QCOMPARE(sheet->getMarginsScale(), scale);
        // The margins are 7 and 10.12 per unit of scale: at scale 10 they are 70 across and 101.2
        // down.
        QCOMPARE(sheet->margins(),
                 QMarginsF(scale * 7.0, scale * 10.12, scale * 7.0, scale * 10.12));
        // The margins are taken inside the sheet, so its outer rect never changes.
        QCOMPARE(sheet->boundingRect(), outer);
    }
}

void tst_PreviewItem::marginsPerScene()
{
    // In the four-up scene extend lowers only those sheets to 10; the single sheets keep 15.
    window->actions().twoColsAct->trigger();
    window->actions().extandAct->trigger();
    for (PreviewItem *sheet : window->sheetItems(Pagination::FourUpLayout))
        QCOMPARE(sheet->getMarginsScale(), 10u);
    for (PreviewItem *sheet : window->sheetItems(Pagination::SingleLayout))
        QCOMPARE(sheet->getMarginsScale(), 15u);
    // Back in the single scene, shrink raises only those sheets, to 20.
    window->actions().twoColsAct->trigger();
    window->actions().shrinkAct->trigger();
    for (PreviewItem *sheet : window->sheetItems(Pagination::FourUpLayout))
        QCOMPARE(sheet->getMarginsScale(), 10u);
    for (PreviewItem *sheet : window->sheetItems(Pagination::SingleLayout))
        QCOMPARE(sheet->getMarginsScale(), 20u);
}

void tst_PreviewItem::marginsFollowMovedBand()
{
    PreviewItem *sheet = window->sheetItems(Pagination::SingleLayout).first();
    const QRectF outer = sheet->boundingRect();
    window->document()->editCut(0, 100);
    window->actions().shrinkAct->trigger();
    // After the cut at 100, the vertical margin is figured from 1112 instead of 1012, the 1000
    // rows plus the 12-high handles: 0.2 x 1112 = 222.4; across, 20 x 7 = 140.
    QCOMPARE(sheet->margins(), QMarginsF(140, 0.2 * 1112, 140, 0.2 * 1112));
    QCOMPARE(sheet->boundingRect(), outer);
    // The inner rect loses two margins each way: 910 - 280 across and 1303.6 - 444.8 down.
    QCOMPARE(sheet->rect().size(), QSizeF(outer.width() - 280, outer.height() - 0.4 * 1112));
}

void tst_PreviewItem::lowerScaleRepaintsEverySheet()
{
    // A cut move that lowers the common scale changes how every single sheet is drawn.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Lets pending layout and paint run first, so the spy sees only the repaint caused by the cut.
    QTest::qWait(0); // pending layout and paint events
    QSignalSpy changed(window->singleScene(), &QGraphicsScene::changed);
    window->document()->editCut(0, 100);
    QTRY_VERIFY(!changed.isEmpty());
    QRectF repainted;
    for (const QList<QVariant> &signal : qAsConst(changed))
        for (const QRectF &rect : signal.at(0).value<QList<QRectF>>())
            repainted |= rect;
    // The last sheet lies farthest from the cut band, so covering it shows every sheet was marked
    // for repaint.
    QVERIFY(repainted.contains(
            window->sheetItems(Pagination::SingleLayout).last()->sceneBoundingRect()));
}

void tst_PreviewItem::clickCentresMainView_data()
{
    QTest::addColumn<bool>("fourPages");
    QTest::addColumn<int>("sheet");
    QTest::newRow("fifth single sheet") << false << 4;
    QTest::newRow("second four-page sheet") << true << 1;
}

void tst_PreviewItem::clickCentresMainView()
{
    QFETCH(bool, fourPages);
    QFETCH(int, sheet);
    // Seven bands give four-up a second sheet that starts at band 4, the same band as the fifth
    // single sheet, so both rows expect band 4 centred.
    QVERIFY(TestSupport::load(*window, sevenBands));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (fourPages)
        window->actions().twoColsAct->trigger();
    PreviewItem *item = window->sheetItems(window->document()->pagination().layout).at(sheet);
    // The sheet is brought into view first, so the click lands on it.
    window->leftView()->centerOn(item);
    const QPoint pos = window->leftView()->mapFromScene(item->sceneBoundingRect().center());
    QTest::mouseClick(window->leftView()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(item->isSelected());

    PageItem *band = window->bandItems().at(4);
    const QPointF centre =
            window->mainView()->mapToScene(window->mainView()->viewport()->rect().center());
    // The main view's centre must fall within 5 units of band 4's centre.
    QVERIFY2(qAbs(centre.y() - band->sceneBoundingRect().center().y()) < 5,
             qPrintable(QString::number(centre.y())));
}

void tst_PreviewItem::doubleClickTogglesNumbers()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    PreviewItem *item = window->sheetItems(Pagination::SingleLayout).first();
    const QPoint pos = window->leftView()->mapFromScene(item->sceneBoundingRect().center());
    QVERIFY(!window->document()->pagination().showPageNumbers);
    // Each double-click on a sheet switches the page numbers, so two restore the start.
    QTest::mouseDClick(window->leftView()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(window->document()->pagination().showPageNumbers);
    QTest::mouseDClick(window->leftView()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(!window->document()->pagination().showPageNumbers);
}

// The sheet list from the keyboard: it takes the first sheet when it gets the keyboard, the
// arrows choose a sheet, and Enter or Space switch the sheet numbers, undoably.
void tst_PreviewItem::sheetsFromKeyboard()
{
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    LeftView *view = window->leftView();
    // Taking focus by Tab makes the first sheet the focused one.
    view->setFocus(Qt::TabFocusReason);
    QCOMPARE(view->focusedSheet(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->focusedSheet(), 2);
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->focusedSheet(), 1);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->focusedSheet(), 4); // the last of five
    QVERIFY(!window->document()->pagination().showPageNumbers);
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(window->document()->pagination().showPageNumbers);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(!window->document()->pagination().showPageNumbers);
    // The Return switch is undone, bringing back the numbers that Space turned on.
    window->document()->undoStack()->undo();
    QVERIFY(window->document()->pagination().showPageNumbers);
}

QTEST_MAIN(tst_PreviewItem)
#include "tst_previewitem.moc"
