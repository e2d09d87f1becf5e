/*
 * Qt Test suite that drives the main window through its actions, events and dialogs, and checks
 * what the user would see. initTestCase points QSettings at a temporary folder and writes two
 * plain strip pictures, 300 and 500 pixels wide, that most tests load. Each `_data` slot fills the
 * table for the test of the same name, and QTest runs that test once per row. The window's
 * remembered state (recent files, paper, geometry, page breaks, update switch) lives in that one
 * settings store and is shared by every test. So tests that read it set the values they depend on
 * first, and tests that install a translator remove it again before returning.
 */
#include "app/settings.h"
#include "buildconfig.h"
#include "views/pageitem.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/outputdialogs.h"
#include "mainwindow/windowactions.h"
#include "mainwindow/usersettings.h"
#include "testsupport.h"
#include "views/leftview.h"
#include "views/mainview.h"
#include "views/previewitem.h"
#include "widgets/helpdialog.h"
#include "widgets/popup.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

// Texts of a menu or toolbar, separators as "|".
// The entries as they read: with their access keys in menus, without on toolbar buttons.
static QStringList entries(const QList<QAction *> &actions, bool buttons = false)
{
    // Example: a separator followed by an action reading "&Open" gives {"|", "&Open"}, and with
    // buttons set the same action contributes its iconText, which the tables expect as "Open".
    QStringList list;
    for (QAction *action : actions)
        list << (action->isSeparator() ? QStringLiteral("|")
                         : buttons     ? action->iconText()
                                       : action->text());
    return list;
}

// Test object: QTest calls its private slots in declaration order, and each data slot's rows feed
// the slot named without the `_data` suffix.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Order matters here: structure expects the default 1024 by 768 size, so it must run before
    // geometryRestored stores a geometry in the shared settings.
    void initTestCase();
    void structure_data();
    void structure();
    void actionsBeforeLoad();
    void drop_data();
    void drop();
    void helpIsCentred();
    void exitCloses();
    void pdfFileName_data();
    void pdfFileName();
    void printRange_data();
    void printRange();
    void openFilters();
    void accessKeys_data();
    void accessKeys();
    void qtCatalogue();
    void geometryRestored();
    void undoCutMove();
    void undoStopsAtTheOpenedState_data();
    void undoStopsAtTheOpenedState();
    void recentFiles();
    void quitAsksOverUnsavedEdits_data();
    void quitAsksOverUnsavedEdits();
    void quitStaysWhenTheSaveIsCancelled();
    void paperRememberedAtClose_data();
    void paperRememberedAtClose();
    void marginLimitsAndStatus();
    void ctrlWheelZooms();
    void zoomStepsGoTheirWay_data();
    void zoomStepsGoTheirWay();
    void readyStaysAfterTips();
    void sheetListFollowsBandView_data();
    void sheetListFollowsBandView();
    void undoNamesTheLayoutStep();
    void keysAreUnique();
    void paste_data();
    void paste();
    void updateCheckSwitch();

private:
    // Lives as long as the test object and holds the settings store, every generated picture and
    // every saved PDF; QTemporaryDir removes it when the object is destroyed.
    QTemporaryDir dir;
    // Absolute paths of the two pictures written in initTestCase; first is 300 wide and second 500
    // wide, both 900 tall, with no dark rows.
    QString first, second;
};

void tst_MainWindow::initTestCase()
{
    // The window's remembered choices go to a store of the test's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    // The widths matter later: drop expects a scene 300 or 500 wide, and paste expects 300 when
    // nothing replaces the loaded first picture.
    first = TestSupport::savePicture(TestSupport::stripWithDarkRows(300, 900, {}), dir.path(),
                                     "first.png");
    second = TestSupport::savePicture(TestSupport::stripWithDarkRows(500, 900, {}), dir.path(),
                                      "second.png");
}

void tst_MainWindow::structure_data()
{
    // One row per language: the menu bar, File and Edit entries with their access keys, toolbar
    // texts without them, and the initial status message.
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<QStringList>("toolbar");
    QTest::addColumn<QString>("status");

    QTest::newRow("zh") << "zh" << QStringList{"文件(&F)", "编辑(&E)", "帮助(&H)"}
                        << QStringList{"打开文件(&O)",
                                       "最近打开(&R)",
                                       "保存文件(&S)",
                                       "保存为图片(&I)…",
                                       "打印(&P)",
                                       "纸张(&A)",
                                       "可搜索文字（OCR）(&T)",
                                       "|",
                                       "退出(&X)"}
                        << QStringList{"撤销(&U)",
                                       "重做(&R)",
                                       "|",
                                       "粘贴(&P)",
                                       "|",
                                       "每张四页(&L)",
                                       "按空白行分页(&B)",
                                       "页码(&N)",
                                       "|",
                                       "减少边距(&D)",
                                       "增加边距(&I)",
                                       "|",
                                       "放大(&Z)",
                                       "缩小(&O)",
                                       "拉近(&M)",
                                       "拉远(&E)",
                                       "适合宽度(&W)"}
                        << QStringList{"打开文件", "保存文件", "打印",     "|", "每张四页",
                                       "|",        "减少边距", "增加边距", "|", "放大",
                                       "缩小",     "|",        "指南"}
                        << "就绪";
    QTest::newRow("en") << "en" << QStringList{"&File", "&Edit", "&Help"}
                        << QStringList{"&Open",
                                       "&Recent files",
                                       "&Save",
                                       "Save as P&ictures…",
                                       "&Print",
                                       "P&aper",
                                       "Searchable &text (OCR)",
                                       "|",
                                       "E&xit"}
                        << QStringList{"&Undo",
                                       "&Redo",
                                       "|",
                                       "&Paste",
                                       "|",
                                       "&Four pages a sheet",
                                       "&Break pages at blank rows",
                                       "Sheet &numbers",
                                       "|",
                                       "&Decrease margins",
                                       "&Increase margins",
                                       "|",
                                       "&Zoom in",
                                       "Zoom &out",
                                       "&Magnify",
                                       "R&educe",
                                       "Fit the &width"}
                        << QStringList{"Open",
                                       "Save",
                                       "Print",
                                       "|",
                                       "Four pages a sheet",
                                       "|",
                                       "Decrease margins",
                                       "Increase margins",
                                       "|",
                                       "Zoom in",
                                       "Zoom out",
                                       "|",
                                       "Guide"}
                        << "Ready";
}

// The window is built inside the inner block so it is destroyed before the translator it read its
// texts from is removed.
void tst_MainWindow::structure()
{
    QFETCH(QString, language);
    QTranslator translator;
    // The catalogue is installed before the window exists, since the window's texts are checked
    // straight after construction.
    installCatalogue(translator, language);
    {
        MainWindow window;
        QStringList menus;
        for (QAction *action : window.menuBar()->actions())
            menus << action->text();
        QTEST(menus, "menus");
        QTEST(entries(window.actions().fileMenu->actions()), "file");
        QTEST(entries(window.actions().editMenu->actions()), "edit");
        QList<QAction *> help{window.actions().helpAct};
        // The Help menu is compared by action rather than by text; the two update entries are
        // expected only when the build enables PAGIMO_UPDATE_CHECK.
        if (PAGIMO_UPDATE_CHECK)
            help << window.actions().checkUpdatesAct << window.actions().updateAtStartAct;
        QCOMPARE(window.actions().helpMenu->actions(), help);
        QTEST(entries(window.actions().mainToolBar->actions(), true), "toolbar");
        QTEST(window.statusBar()->currentMessage(), "status");
        QCOMPARE(window.actions().saveAct->statusTip(),
                 language == "en" ? QStringLiteral("Save paginated images to a PDF file")
                                  : QStringLiteral("把多页图片存入到一个PDF文件"));
        // Holds only while no geometry has been stored yet, which is why this test runs ahead of
        // geometryRestored.
        QCOMPARE(window.size(), QSize(1024, 768));
        QCOMPARE(window.splitter()->widget(0), static_cast<QWidget *>(window.leftView()));
        QCOMPARE(window.splitter()->widget(1), static_cast<QWidget *>(window.mainView()));
        QCOMPARE(window.currentLeftScene(), window.singleScene());
        QCOMPARE(window.mainScene()->backgroundBrush().color(), QColor(150, 150, 150));
    }
    QCoreApplication::removeTranslator(&translator);
}

// Without a document, only the actions in the enabled list may be enabled; saving, printing,
// margins and zoom must wait for a load.
void tst_MainWindow::actionsBeforeLoad()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QAction *> enabled{window.actions().openAct,         window.actions().exitAct,
                                   window.actions().helpAct,         window.actions().pageBreaksAct,
                                   window.actions().checkUpdatesAct, window.actions().pasteAct,
                                   window.actions().updateAtStartAct};
    for (QAction *action : window.findChildren<QAction *>()) {
        // Actions that carry a submenu, and actions parented to something other than the window,
        // are left out of the check.
        if (action->menu() || action->parent() != &window)
            continue;
        QCOMPARE(action->isEnabled(), enabled.contains(action));
    }
    QCOMPARE(window.actions().openAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(window.actions().saveAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(window.actions().printAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(window.actions().helpAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    QCOMPARE(window.actions().exitAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    QVERIFY(window.actions().exitAct->icon().isNull());
    QVERIFY(!window.actions().openAct->icon().isNull());

    // Disabled shortcuts do nothing: no dialog opens.
    QSignalSpy saves(window.actions().saveAct, &QAction::triggered);
    // saveAct is disabled because nothing is loaded, so the key press must not trigger it; the spy
    // stays at zero.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 0);
}

void tst_MainWindow::drop_data()
{
    // Columns: where the drop lands, the URLs carried, whether plain text is added, the expected
    // scene width after loading, and whether a notice pops up.
    QTest::addColumn<QString>("target"); // "window" or "view"
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<int>("loadedWidth"); // 0: nothing loaded
    QTest::addColumn<bool>("notice");

    const QString f = QUrl::fromLocalFile(first).toString();
    const QString s = QUrl::fromLocalFile(second).toString();
    QTest::newRow("one file") << "window" << QStringList{f} << false << 300 << false;
    // Several files are joined into one picture; these two differ in width, which is refused.
    QTest::newRow("two of different widths") << "window" << QStringList{s, f} << false << 0 << true;
    QTest::newRow("on the main view") << "view" << QStringList{s} << false << 500 << false;
    // Addresses that are not local files are refused without a notice, as is a file URL with a
    // host.
    QTest::newRow("web address") << "window" << QStringList{"https://example.com/long.png"} << false
                                 << 0 << false;
    QTest::newRow("network share")
            << "window" << QStringList{"file://server/share/long.png"} << false << 0 << false;
    // Text alone carries no URL: nothing loads and no notice appears.
    QTest::newRow("no url") << "window" << QStringList() << true << 0 << false;
}

void tst_MainWindow::drop()
{
    QFETCH(QString, target);
    QFETCH(QStringList, urls);
    QFETCH(bool, hasText);
    QFETCH(int, loadedWidth);
    QFETCH(bool, notice);

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMimeData data;
    QList<QUrl> list;
    for (const QString &url : urls)
        list << QUrl(url);
    // setUrls is called only for a non-empty list, so the "no url" row carries no URL format at
    // all.
    if (!list.isEmpty())
        data.setUrls(list);
    if (hasText)
        data.setText(QStringLiteral("just text"));

    // Drops on the main view are sent to its viewport, because a QGraphicsView receives drag and
    // drop events there.
    QWidget *receiver =
            target == "view" ? window.mainView()->viewport() : static_cast<QWidget *>(&window);
    const QPoint pos = receiver->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    // The enter event must be accepted for every row, including refused ones; refusal is decided
    // only when the drop arrives.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    // Loading may finish after the drop returns, so the check polls until the window is no longer
    // busy.
    QTRY_VERIFY(!window.isBusy());

    // saveAct is enabled only when a picture was loaded, and the scene is then as wide as that
    // picture, for example 300 for first.
    QCOMPARE(window.actions().saveAct->isEnabled(), loadedWidth > 0);
    if (loadedWidth)
        QCOMPARE(window.mainScene()->sceneRect().width(), double(loadedWidth));
    QCOMPARE(window.popUp()->isVisible(), notice);
}

void tst_MainWindow::helpIsCentred()
{
    MainWindow window;
    window.setLanguage(QStringLiteral("en"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPoint expected;
    QString language;
    bool seen = false;
    // The zero-delay timer fires inside the modal loop that trigger starts below, so the lambda
    // finds the help dialog as the active modal widget. A failing QCOMPARE only leaves the lambda,
    // which is why seen and language carry the result out.
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<HelpDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        // Centred on the window, with integer division: a 1024-wide window at x 0 and a 600-wide
        // dialog give x = (1024 - 600) / 2 = 212.
        expected = QPoint(window.x() + (window.width() - dialog->width()) / 2,
                          window.y() + (window.height() - dialog->height()) / 2);
        QCOMPARE(dialog->pos(), expected);
        language = dialog->getLanguage();
        // Rejecting the dialog ends its modal loop so that trigger returns.
        dialog->reject();
    });
    window.actions().helpAct->trigger();
    // seen stays false if no modal HelpDialog was up when the timer fired.
    QVERIFY(seen);
    QCOMPARE(language, QStringLiteral("en"));
}

void tst_MainWindow::exitCloses()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // No document is loaded and nothing is modified, so exit hides the window without asking
    // anything.
    window.actions().exitAct->trigger();
    QVERIFY(!window.isVisible());
}

void tst_MainWindow::pdfFileName_data()
{
    // A ".pdf" suffix is appended unless the name already ends in one, in any case; dots in folder
    // names or inside the file name do not count as a suffix.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("no suffix") << "/tmp/out"
                               << "/tmp/out.pdf";
    QTest::newRow("pdf") << "/tmp/out.pdf"
                         << "/tmp/out.pdf";
    QTest::newRow("upper case") << "/tmp/OUT.PDF"
                                << "/tmp/OUT.PDF";
    QTest::newRow("dotted folder") << "/tmp/v1.2/out"
                                   << "/tmp/v1.2/out.pdf";
    QTest::newRow("dotted name") << "/tmp/chat 2024.12.15"
                                 << "/tmp/chat 2024.12.15.pdf";
    // Another picture suffix is kept and ".pdf" is appended after it rather than replacing it.
    QTest::newRow("picture's name") << "/tmp/shot.png"
                                    << "/tmp/shot.png.pdf";
}

void tst_MainWindow::pdfFileName()
{
    QFETCH(QString, chosen);
    QTEST(OutputDialogs::pdfFileName(chosen), "written");
}

void tst_MainWindow::printRange_data()
{
    // from and to are the requested sheets; any tells whether the range meets the 16 sheets at
    // all; first and last are the values after clamping.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("any");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("inside") << 2 << 5 << true << 2 << 5;
    // Only the end is clamped: 30 becomes 16 and 10 stays.
    QTest::newRow("past the end") << 10 << 30 << true << 10 << 16;
    // A start beyond the last sheet makes clampRange return false; to is still clamped to 16 and
    // from keeps its value of 20.
    QTest::newRow("wholly beyond") << 20 << 30 << false << 20 << 16;
}

// 16 sheets.
void tst_MainWindow::printRange()
{
    QFETCH(int, from);
    QFETCH(int, to);
    // clampRange changes from and to in place, so they are compared after the call.
    QTEST(OutputDialogs::clampRange(16, from, to), "any");
    QTEST(from, "first");
    QTEST(to, "last");
}

void tst_MainWindow::openFilters()
{
    // All pictures first, every format a reader is installed for and PDF; then each common kind
    // that can be read; then any file.
    const QStringList filters = OutputDialogs::openFilters();
    // No catalogue is installed at this point, and the filter names are expected in Chinese.
    QVERIFY(filters.first().startsWith(QStringLiteral("所有图片 (")));
    // Every listed pattern must appear in the all-pictures filter, so the test needs readers for
    // each of these formats, WebP included.
    for (const char *pattern : {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif", "*.pdf", "*.webp"})
        QVERIFY2(filters.first().contains(pattern), pattern);
    QVERIFY(filters.contains(QStringLiteral("JPEG (*.jpg *.jpeg)")));
    QVERIFY(filters.contains(QStringLiteral("PDF (*.pdf)")));
    // The catch-all filter for any file comes last.
    QVERIFY(filters.last().endsWith("(*)"));
}

void tst_MainWindow::accessKeys_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("zh") << "zh";
    QTest::newRow("en") << "en";
}

// Every menu and every entry has an access key, none twice in one menu, in both languages.
void tst_MainWindow::accessKeys()
{
    QFETCH(QString, language);
    QTranslator translator;
    installCatalogue(translator, language);
    {
        MainWindow window;
        // Loading two pictures fills the recent-files menu, so its numbered entries are checked as
        // well.
        QVERIFY(TestSupport::load(window, first));
        QVERIFY(TestSupport::load(window, second)); // two recent entries
        const WindowActions &a = window.actions();
        // The menu bar's own entries count as one menu, whose keys must not repeat either.
        QList<QList<QAction *>> menus{window.menuBar()->actions()};
        for (QMenu *menu : {a.fileMenu, a.recentMenu, a.paperMenu, a.editMenu, a.helpMenu})
            menus << menu->actions();
        for (const QList<QAction *> &menu : qAsConst(menus)) {
            QStringList keys;
            for (QAction *action : menu) {
                if (action->isSeparator())
                    continue;
                // QKeySequence::mnemonic gives Alt plus the letter after "&", for example Alt+X
                // for "E&xit", and an empty sequence when the text has no access key.
                const QKeySequence key = QKeySequence::mnemonic(action->text());
                QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
                // keys is rebuilt for each menu, so the same letter may appear in two different
                // menus.
                QVERIFY2(!keys.contains(key.toString()), qPrintable(action->text()));
                keys << key.toString();
            }
        }
        // Tooltips name the keys, not the access key; Tab stops at buttons, not separators.
        QCOMPARE(a.openAct->toolTip(),
                 (language == "en" ? QStringLiteral("Open") : QStringLiteral("打开文件"))
                         + QStringLiteral(" (Ctrl+O)"));
        for (QAction *action : a.mainToolBar->actions()) {
            // QToolBar also keeps a widget for each separator, so button is never null here, even
            // for separators.
            const QWidget *button = a.mainToolBar->widgetForAction(action);
            QCOMPARE(button->focusPolicy(), action->isSeparator() ? Qt::NoFocus : Qt::TabFocus);
        }
    }
    QCoreApplication::removeTranslator(&translator);
}

void tst_MainWindow::qtCatalogue()
{
    QTranslator english;
    // Returns false for English: there is no Qt catalogue to install, and Qt's built-in texts are
    // already English.
    QVERIFY(!installQtCatalogue(english, "en"));
    QTranslator chinese;
    // The Chinese case needs Qt's Chinese translations installed on the system, and the test is
    // skipped without them.
    if (!installQtCatalogue(chinese, "zh"))
        QSKIP("Qt's Chinese catalogue is not installed (qttranslations5-l10n)");
    // A button box built after the installation shows Cancel in Chinese.
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
             QStringLiteral("取消"));
    QCoreApplication::removeTranslator(&chinese);
}

void tst_MainWindow::geometryRestored()
{
    // Positions are offset from the available area's top-left so that the window stays on the
    // primary screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        MainWindow window;
        window.resize(700, 500);
        window.move(available.topLeft() + QPoint(40, 30));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Closing stores the geometry; a fresh window then reads it back through
        // restoreWindowState.
        window.close();
    }
    {
        MainWindow window;
        window.restoreWindowState();
        QCOMPARE(window.size(), QSize(700, 500));
        // Within the window frame's own margins, which platforms count differently.
        QVERIFY((window.pos() - (available.topLeft() + QPoint(40, 30))).manhattanLength() <= 8);
    }
    // Stored larger than the screen (another screen, another scale factor): kept on it.
    {
        MainWindow window;
        // 800 by 600 larger than the available area, so the restored window must shrink, or move,
        // to fit it.
        window.resize(available.size() + QSize(800, 600));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.close();
    }
    MainWindow window;
    window.restoreWindowState();
    // frameGeometry includes the window frame, so the whole window, and not just its client area,
    // must lie inside the available area.
    QVERIFY(available.contains(window.frameGeometry()));
}

void tst_MainWindow::undoCutMove()
{
    MainWindow window;
    // With automatic paging off, the cuts fall at fixed band heights instead of at light rows.
    window.setAutoPage(false);
    QVERIFY(TestSupport::load(window, second)); // 500 wide: bands of 714 rows
    const QRectF before = window.document()->pagination().bands.at(0).source;
    QVERIFY(!window.isWindowModified());
    // Moves cut 0 down 120 rows, so the first band's source grows by 120 rows and the document is
    // marked modified.
    window.document()->editCut(0, 120);
    QCOMPARE(window.document()->pagination().bands.at(0).source.height(), before.height() + 120);
    QVERIFY(window.document()->pagination().pageRatio < Pagination::fullPageRatio);
    QVERIFY(window.isWindowModified());
    QVERIFY(window.actions().undoAct->isEnabled());
    window.actions().undoAct->trigger();
    QCOMPARE(window.document()->pagination().bands.at(0).source, before);
    QCOMPARE(window.document()->pagination().pageRatio, Pagination::fullPageRatio);
    // Band items are stacked with a 12-pixel gap, so the second band starts at the first band's
    // height plus 12; with bands of 714 rows that is 726.
    QCOMPARE(window.bandItems().at(1)->pos().y(), before.height() + 12);
    // Undoing back to the loaded state clears the modified mark as well.
    QVERIFY(!window.isWindowModified());
    window.actions().redoAct->trigger();
    QCOMPARE(window.document()->pagination().bands.at(0).source.height(), before.height() + 120);

    // Margins and layout go the same way.
    window.actions().shrinkAct->trigger();
    window.actions().twoColsAct->trigger();
    QCOMPARE(window.document()->pagination().layout, Pagination::FourUpLayout);
    window.actions().undoAct->trigger();
    QCOMPARE(window.document()->pagination().layout, Pagination::SingleLayout);
    // The first undo only removes the layout switch, so the margins are still 20.
    QCOMPARE(window.document()->pagination().margins(), 20);
    window.actions().undoAct->trigger();
    QCOMPARE(window.document()->pagination().margins(), 15);
}

void tst_MainWindow::undoStopsAtTheOpenedState_data()
{
    // The three ways cuts can be placed at load: on light rows, at blank rows, or at a fixed band
    // height.
    QTest::addColumn<bool>("autoPage");
    QTest::addColumn<bool>("pageBreaks");
    QTest::newRow("cuts on light rows") << true << false;
    QTest::newRow("breaks at blank rows") << true << true;
    QTest::newRow("cuts at every band height") << false << false;
}

// The document as it opened, its cuts placed, is the bottom of the history: there is nothing to
// undo after a load, and undoing every edit gives it back unchanged.
void tst_MainWindow::undoStopsAtTheOpenedState()
{
    QFETCH(bool, autoPage);
    QFETCH(bool, pageBreaks);
    const QString text =
            TestSupport::savePicture(TestSupport::textLines(500, 2800), dir.path(), "text.png");
    // The page-breaks choice is read from the user settings when the picture loads, so it is set
    // before loading and turned off again afterwards for later tests.
    UserSettings().setPageBreaks(pageBreaks);
    MainWindow window;
    window.setAutoPage(autoPage);
    QVERIFY(TestSupport::load(window, text));
    UserSettings().setPageBreaks(false);
    QVector<QRectF> opened;
    for (const Pagination::Band &band : window.document()->pagination().bands)
        opened << band.source;
    QVERIFY(!window.isWindowModified());
    QVERIFY(!window.actions().undoAct->isEnabled());
    // Triggering a disabled action does nothing, so this extra undo must leave the document
    // unmodified.
    window.actions().undoAct->trigger();
    QVERIFY(!window.isWindowModified());

    window.document()->editCut(0, 40);
    window.actions().shrinkAct->trigger();
    QVERIFY(window.isWindowModified());
    // Four undos are more than the two edits need; once the history is back at the load, the
    // remaining triggers hit a disabled action.
    for (int i = 0; i < 4; ++i)
        window.actions().undoAct->trigger();
    QVERIFY(!window.actions().undoAct->isEnabled());
    QVERIFY(!window.isWindowModified());
    for (int i = 0; i < opened.size(); ++i)
        QCOMPARE(window.document()->pagination().bands.at(i).source, opened.at(i));
    // The band items are laid out again as at load: the second starts at the first band's height
    // plus the 12-pixel gap.
    QCOMPARE(window.bandItems().at(1)->pos().y(), opened.at(0).height() + 12);
}

void tst_MainWindow::recentFiles()
{
    // Clears the list that earlier tests' loads left in the shared settings.
    UserSettings().setRecentFiles({});
    {
        MainWindow window;
        QVERIFY(!window.actions().recentMenu->isEnabled());
        QVERIFY(TestSupport::load(window, first));
        QVERIFY(TestSupport::load(window, second));
        // Loading first again moves it to the top instead of adding a third entry.
        QVERIFY(TestSupport::load(window, first)); // again: moves to the top, not listed twice
    }
    // A new window reads the list back from the settings.
    MainWindow window; // remembered across starts
    const QList<QAction *> entries = window.actions().recentMenu->actions();
    QCOMPARE(entries.size(), 2);
    // Numbered for their access keys, the latest first.
    QCOMPARE(entries.at(0)->text(), QStringLiteral("&1 first.png"));
    QCOMPARE(entries.at(1)->text(), QStringLiteral("&2 second.png"));
    QSignalSpy loaded(&window, &MainWindow::loadFinished);
    // Triggering an entry loads that file, and loadFinished reports when it is done.
    entries.at(1)->trigger();
    QVERIFY(loaded.wait());
    QCOMPARE(window.document()->fileName(), QFileInfo(second).absoluteFilePath());
}

void tst_MainWindow::quitAsksOverUnsavedEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");

    // The buttons are stored as ints because the answer column is an int.
    const int cancel = QMessageBox::Cancel, discard = QMessageBox::Discard,
              save = QMessageBox::Save;
    // Every kind of edit, answered with Cancel, keeps the window open and writes nothing.
    for (const char *edit :
         {"cut", "margins", "layout", "page numbers", "paper", "placement taken back"})
        QTest::addRow("%s, cancel", edit) << edit << cancel << false << false;
    QTest::newRow("cut, discard") << "cut" << discard << true << false;
    QTest::newRow("margins, discard") << "margins" << discard << true << false;
    // Save writes the proposed PDF and then quits.
    QTest::newRow("margins, save") << "margins" << save << true << true;
    QTest::newRow("paper, save") << "paper" << save << true << true;
}

// Any edit that marks the title asks before quitting: Save saves and quits, Discard quits,
// Cancel stays.
void tst_MainWindow::quitAsksOverUnsavedEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(
            window,
            TestSupport::savePicture(TestSupport::textLines(300, 2000), dir.path(), "lines.png")));
    QVERIFY(!window.isWindowModified());
    Document *document = window.document();
    if (edit == "cut")
        document->editCut(0, 30);
    else if (edit == "margins")
        window.actions().shrinkAct->trigger();
    else if (edit == "layout")
        window.actions().twoColsAct->trigger();
    else if (edit == "page numbers")
        document->editPageNumbers(true);
    else if (edit == "paper")
        window.actions()
                .paperActs
                .value(document->pagination().paper == Pagination::Paper::Letter
                               ? Pagination::Paper::A4
                               : Pagination::Paper::Letter)
                ->trigger();
    else
        document->editAutoPlacement();
    QVERIFY(window.isWindowModified());
    // Besides its own key, exit carries the platform's standard Quit binding.
    QVERIFY(window.actions().exitAct->shortcuts().contains(QKeySequence(QKeySequence::Quit)));

    // The name Save proposes: a file dialog that puts its proposal back while it reads its
    // folder still writes there.
    const QString target = dir.filePath(QStringLiteral("lines.pdf"));
    // Removed first, so that the existence check below reflects only this row.
    QFile::remove(target);
    // The watcher gives the question box the row's answer and gives the file dialog the target
    // path.
    TestSupport::MessageBoxWatcher boxes(answer, target);
    QSignalSpy savedSpy(&window, &MainWindow::saveFinished);
    window.actions().exitAct->trigger();
    // Waits until the question has appeared, because exit returns before it is answered.
    QTRY_VERIFY(!boxes.messages.isEmpty());
    if (saved)
        QVERIFY(savedSpy.wait(30000));
    QTRY_COMPARE(window.isVisible(), !closes);
    // Exactly one question is asked, whatever the answer.
    QCOMPARE(boxes.messages.size(), 1);
    QCOMPARE(QFile::exists(target), saved);
}

void tst_MainWindow::paperRememberedAtClose_data()
{
    using Paper = Pagination::Paper;
    QTest::addColumn<bool>("loaded");
    // papers lists the paper choices made in turn, undos the number of undo steps afterwards, and
    // remembered the paper stored after the close.
    QTest::addColumn<QList<int>>("papers"); // chosen in turn
    QTest::addColumn<int>("undos");
    QTest::addColumn<int>("answer"); // to the question at close; 0: none asked
    QTest::addColumn<int>("remembered");
    const int discard = QMessageBox::Discard, save = QMessageBox::Save;
    // With no document loaded, a paper choice marks nothing, so no question is asked and A3 is
    // remembered.
    QTest::newRow("empty window") << false << QList<int>{int(Paper::A3)} << 0 << 0
                                  << int(Paper::A3);
    // Letter, then A3, then both undone: the document is back to A4 and unmodified, so nothing is
    // asked.
    QTest::newRow("both undone") << true << QList<int>{int(Paper::Letter), int(Paper::A3)} << 2 << 0
                                 << int(Paper::A4);
    // Undoing A3 leaves Letter; saving keeps it, so Letter is remembered.
    QTest::newRow("one of two undone, saved")
            << true << QList<int>{int(Paper::Letter), int(Paper::A3)} << 1 << save
            << int(Paper::Letter);
    // A3 is chosen but discarded at close, so the stored A4 remains.
    QTest::newRow("discarded") << true << QList<int>{int(Paper::A3)} << 0 << discard
                               << int(Paper::A4);
}

// The next start opens on the paper the window shows when it closes, as the document is kept:
// undone choices and discarded edits are not remembered.
void tst_MainWindow::paperRememberedAtClose()
{
    QFETCH(bool, loaded);
    QFETCH(QList<int>, papers);
    QFETCH(int, undos);
    QFETCH(int, answer);
    QFETCH(int, remembered);
    // Starts every row from A4 in the shared settings.
    UserSettings().setPaper(Pagination::Paper::A4);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (loaded)
        QVERIFY(TestSupport::load(window, second));
    for (int paper : papers)
        window.actions().paperActs.value(Pagination::Paper(paper))->trigger();
    for (int i = 0; i < undos; ++i)
        window.actions().undoAct->trigger();
    // The name Save proposes, beside the picture.
    const QString target = dir.filePath(QStringLiteral("second.pdf"));
    QFile::remove(target);
    TestSupport::MessageBoxWatcher boxes(answer, target);
    QSignalSpy saved(&window, &MainWindow::saveFinished);
    // Closing the window goes through the same question as Exit.
    window.close();
    // The save may end while the question and the file dialog are still up.
    if (answer == QMessageBox::Save)
        QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), 30000);
    QTRY_VERIFY(!window.isVisible());
    // answer 0 means no box was expected.
    QCOMPARE(boxes.messages.size(), answer ? 1 : 0);
    QCOMPARE(int(UserSettings().paper()), remembered);
    // A fresh window shows the remembered paper as its document's paper.
    QCOMPARE(int(MainWindow().document()->pagination().paper), remembered);
}

void tst_MainWindow::quitStaysWhenTheSaveIsCancelled()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(window, second));
    window.actions().shrinkAct->trigger();
    // Save is chosen, then the save dialog is cancelled: nothing is lost and the window stays.
    TestSupport::MessageBoxWatcher boxes(QMessageBox::Save);
    window.actions().exitAct->trigger();
    // One file dialog has opened and gone; the window is still open and still marked modified.
    QTRY_COMPARE(boxes.fileDialogs, 1);
    QVERIFY(window.isVisible());
    QVERIFY(window.isWindowModified());
}

void tst_MainWindow::marginLimitsAndStatus()
{
    MainWindow window;
    QVERIFY(TestSupport::load(window, second));
    // After a load the margins are at 15, where both margin actions are enabled.
    QVERIFY(window.actions().extandAct->isEnabled() && window.actions().shrinkAct->isEnabled());
    // Margins move in steps of 5: three shrinks take them from 15 to 30, the top limit, and
    // shrinkAct is disabled there.
    for (int i = 0; i < 3; ++i)
        window.actions().shrinkAct->trigger();
    QVERIFY(!window.actions().shrinkAct->isEnabled());
    QVERIFY(window.findChild<QLabel *>(QString(), Qt::FindChildrenRecursively) != nullptr);
    bool found = false;
    // The status bar label showing "边距30%" is looked up by its text.
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>()) {
        if (!label->text().contains(QStringLiteral("边距30%")))
            continue;
        found = true;
        // A screen reader hears the label's name and, as its description, what it shows.
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(label);
        QVERIFY(heard);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("文档状态"));
        QCOMPARE(heard->text(QAccessible::Description), label->text());
    }
    QVERIFY(found);
    // Six steps from 30 reach 0, the bottom limit, which disables extandAct and enables shrinkAct
    // again.
    for (int i = 0; i < 6; ++i)
        window.actions().extandAct->trigger();
    QVERIFY(!window.actions().extandAct->isEnabled());
    QVERIFY(window.actions().shrinkAct->isEnabled());
    QVERIFY(window.actions().twoColsAct->isCheckable());
    window.actions().twoColsAct->trigger();
    QVERIFY(window.actions().twoColsAct->isChecked());
}

void tst_MainWindow::ctrlWheelZooms()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(window, second));
    // The zoom right after loading, fitted to the view's width.
    const double fitted = window.mainView()->zoom();
    QWidget *viewport = window.mainView()->viewport();
    const QPoint centre = viewport->rect().center();
    // An angle delta of 120 is one notch of the wheel; with Ctrl held it zooms in by 1.25, so a
    // fitted zoom of 0.8 becomes 1.0.
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    QCOMPARE(window.mainView()->zoom(), fitted * 1.25);
    // Ctrl+= goes on to a close look, 4 screen pixels a picture pixel at most; Ctrl+0 fits the
    // width again.
    QVERIFY(window.actions().magnifyAct->shortcuts().contains(
            QKeySequence(QStringLiteral("Ctrl+="))));
    // Twenty steps are more than enough to reach MainView::maxZoom, and the zoom stays clamped
    // there.
    for (int i = 0; i < 20; ++i)
        window.actions().magnifyAct->trigger();
    QCOMPARE(window.mainView()->zoom(), MainView::maxZoom);
    // Fit width brings back exactly the zoom reached after loading.
    window.actions().fitWidthAct->trigger();
    QCOMPARE(window.mainView()->zoom(), fitted);
}

void tst_MainWindow::zoomStepsGoTheirWay_data()
{
    // The steps in turn: I and O the toolbar's Zoom in and out, M and R the keys' closer and
    // farther look.
    QTest::addColumn<QString>("steps");
    // Letters are applied in order, for example "MMO" is two closer looks and then the toolbar's
    // zoom out.
    QTest::newRow("closer, then the toolbar's in") << "OOOMI";
    QTest::newRow("closer, then the toolbar's out") << "MMO";
    QTest::newRow("farther, then the toolbar's in") << "RRII";
    QTest::newRow("the toolbar's in, then farther and closer") << "IIRM";
    QTest::newRow("the toolbar's out, then closer and out again") << "OOMOO";
}

// Both pairs step the one zoom that the view shows: each step goes the way its name says,
// however the zoom was reached, and the two pairs' names tell them apart.
void tst_MainWindow::zoomStepsGoTheirWay()
{
    QFETCH(QString, steps);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(window, second));
    const WindowActions &a = window.actions();
    // Maps each letter of a row to the action it triggers.
    const QHash<QChar, QAction *> actions{
            {'I', a.zoominAct}, {'O', a.zoomoutAct}, {'M', a.magnifyAct}, {'R', a.reduceAct}};
    for (const QChar step : steps) {
        const double before = window.mainView()->zoom();
        QAction *action = actions.value(step);
        // Each step's action must still be enabled at the zoom reached so far.
        QVERIFY2(action->isEnabled(), qPrintable(action->text()));
        action->trigger();
        const double after = window.mainView()->zoom();
        const bool closer = step == 'I' || step == 'M';
        // Zoom in and magnify must raise the zoom; zoom out and reduce must lower it.
        QVERIFY2(closer ? after > before : after < before,
                 qPrintable(QStringLiteral("%1: %2 to %3").arg(step).arg(before).arg(after)));
    }
    // The toolbar pair's icon texts must not appear inside the other pair's texts; in English
    // "Zoom in" appears in neither "Magnify" nor "Reduce".
    for (QAction *in : {a.zoominAct, a.zoomoutAct}) {
        for (QAction *look : {a.magnifyAct, a.reduceAct})
            QVERIFY(!look->iconText().contains(in->iconText()));
    }
}

// 就绪 comes back whenever the status bar has nothing else to say: after a hovered entry's tip,
// after a zoom from the toolbar.
void tst_MainWindow::readyStaysAfterTips()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(window, second));
    // A toolbar zoom first, then a tip followed by an empty tip, as when the pointer passes over
    // an entry and leaves it.
    window.actions().zoominAct->trigger();
    for (const QString &tip : {window.actions().zoomoutAct->statusTip(), QString()}) {
        QStatusTipEvent event(tip);
        QApplication::sendEvent(&window, &event);
    }
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("就绪"));
}

void tst_MainWindow::sheetListFollowsBandView_data()
{
    QTest::addColumn<bool>("fourUp");
    // cut is the index of the cut given focus, or -1 to scroll the band view to its end instead.
    QTest::addColumn<int>("cut"); // focused; -1: the band view scrolled to its end instead
    QTest::newRow("scrolled to the end") << false << -1;
    QTest::newRow("a cut focused") << false << 7;
    QTest::newRow("four a sheet, scrolled to the end") << true << -1;
}

// The sheet list shows the sheet the band view is on, as it scrolls and as cuts take the
// keyboard.
void tst_MainWindow::sheetListFollowsBandView()
{
    QFETCH(bool, fourUp);
    QFETCH(int, cut);
    MainWindow window;
    // Fixed band heights keep the number of sheets and their positions predictable.
    window.setAutoPage(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(
            window,
            TestSupport::savePicture(TestSupport::textLines(700, 16000), dir.path(), "long.png")));
    if (fourUp)
        window.actions().twoColsAct->trigger();
    // The list of sheet items depends on the layout, so it is taken after any layout switch.
    const QList<PreviewItem *> &sheets = window.sheetItems(window.document()->pagination().layout);
    // When scrolled to the end, the list must show the last sheet.
    int sheet = sheets.size() - 1;
    if (cut < 0) {
        QScrollBar *bar = window.mainView()->verticalScrollBar();
        bar->setValue(bar->maximum());
    } else {
        window.mainView()->setFocus(Qt::TabFocusReason);
        window.mainView()->setFocusedCut(cut);
        // In this layout the focused cut's index is the sheet index expected in view, here 7.
        sheet = cut;
    }
    LeftView *left = window.leftView();
    // True when the item meets the left view's visible area, mapped into scene coordinates.
    const auto shows = [left](const PreviewItem *item) {
        return left->mapToScene(left->viewport()->rect())
                .boundingRect()
                .intersects(item->sceneBoundingRect());
    };
    // Polled, because the list follows the band view after the scroll or focus change.
    QTRY_VERIFY(shows(sheets.at(sheet)));
    // The first sheet must be out of view, which shows the list actually moved.
    QVERIFY(!shows(sheets.first()));
}

// The undo entry of a layout switch names what it does.
void tst_MainWindow::undoNamesTheLayoutStep()
{
    MainWindow window;
    QVERIFY(TestSupport::load(window, second));
    window.actions().twoColsAct->trigger();
    // The entry names the layout that the step switched to: four pages a sheet, then back to one
    // page a sheet.
    QCOMPARE(window.document()->undoStack()->undoText(), QStringLiteral("每张四页"));
    window.actions().twoColsAct->trigger();
    QCOMPARE(window.document()->undoStack()->undoText(), QStringLiteral("每张一页"));
}

// Under the platform's own key bindings, no key sequence sits on two actions of the window, or
// twice on one: Qt would call it ambiguous and do nothing.
void tst_MainWindow::keysAreUnique()
{
    MainWindow window;
    // Maps each key sequence to the text of the first action that holds it.
    QHash<QKeySequence, QString> owner;
    for (QAction *action : window.findChildren<QAction *>()) {
        // shortcuts() includes every binding an action holds, standard ones too, so a key held
        // twice by one action is caught as well.
        for (const QKeySequence &key : action->shortcuts()) {
            QVERIFY2(!owner.contains(key),
                     qPrintable(key.toString() + ": " + owner.value(key) + " and "
                                + action->text()));
            owner.insert(key, action->text());
        }
    }
    // These keys must be bound to some action.
    for (const char *key : {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Y", "Ctrl+V", "Ctrl+O", "Ctrl+S"})
        QVERIFY2(owner.contains(QKeySequence(QString::fromLatin1(key))), key);
    // Both common redo keys belong to redo.
    QCOMPARE(owner.value(QKeySequence(QStringLiteral("Ctrl+Y"))), window.actions().redoAct->text());
    QCOMPARE(owner.value(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
             window.actions().redoAct->text());
}

void tst_MainWindow::paste_data()
{
    // width is the document's width after Paste; 0 means unchanged, that is the 300 of first.
    QTest::addColumn<QString>("content"); // picture, files or text
    QTest::addColumn<int>("width");       // of the document after Paste; 0: unchanged
    QTest::newRow("a picture, as a screenshot tool leaves it") << "picture" << 400;
    QTest::newRow("copied files") << "files" << 500;
    QTest::newRow("nothing usable") << "text" << 0;
}

// Edit → Paste takes what the clipboard holds: a picture becomes the document and can be saved,
// copied files open as a drop does, anything else gets a notice and changes nothing.
void tst_MainWindow::paste()
{
    QFETCH(QString, content);
    QFETCH(int, width);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(TestSupport::load(window, first));
    // QWidget's own hide is called, not any override the pop-up's class may have, so a notice left
    // by the load does not affect the check below.
    window.popUp()->QWidget::hide();
    // A strip 400 wide and 1500 tall with dark rows from 100 to 130.
    const QImage picture = TestSupport::stripWithDarkRows(400, 1500, {{100, 130}});
    // Allocated with new because the clipboard takes ownership of the data passed to setMimeData.
    auto *data = new QMimeData;
    if (content == "picture")
        data->setImageData(picture);
    else if (content == "files")
        data->setUrls({QUrl::fromLocalFile(second)});
    else
        data->setText(QStringLiteral("just some words"));
    QGuiApplication::clipboard()->setMimeData(data);

    QVERIFY(window.actions().pasteAct->shortcuts().contains(
            QKeySequence(QStringLiteral("Ctrl+V"))));
    window.actions().pasteAct->trigger();
    QTRY_VERIFY(!window.isBusy());
    // For example, pasting files gives second's 500, while plain text leaves first's 300.
    QCOMPARE(window.document()->picture().size().width(), width ? width : 300);
    // The notice shows only when nothing usable was pasted.
    QCOMPARE(window.popUp()->isVisible(), width == 0);
    if (content != "picture")
        return;
    // The document holds exactly the pasted pixels, compared in RGB32.
    QCOMPARE(window.document()->picture().rows(window.document()->picture().rect()),
             picture.convertToFormat(QImage::Format_RGB32));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("粘贴的图片")));
    QSignalSpy saved(&window, &MainWindow::saveFinished);
    const QString file = dir.filePath("pasted.pdf");
    // saveFinished carries whether the save succeeded, checked in its first argument.
    window.saveAs(file);
    QVERIFY(saved.wait());
    QVERIFY(saved.first().first().toBool());
    // The PDF holds one page per sheet of the pagination.
    QCOMPARE(TestSupport::readPdf(file).count, window.document()->pagination().sheets().size());
}

// Help → Check at start stores the switch for later starts; a switch that cannot be stored
// stays as it was, and the window says why.
void tst_MainWindow::updateCheckSwitch()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<bool> stored;
    bool writable = true;
    // The writer callback returns false and fills in error when it cannot store the switch;
    // otherwise it records the value.
    window.setUpdateCheck(true, [&](bool on, QString *error) {
        if (!writable) {
            *error = QStringLiteral("/home/u/.config/pagimo/user.ini: read-only");
            return false;
        }
        stored << on;
        return true;
    });
    QAction *act = window.actions().updateAtStartAct;
    QVERIFY(act->isCheckable() && act->isChecked());
    // Showing the switch as on at the start stores nothing.
    QVERIFY(stored.isEmpty()); // showing the setting is not a change
    // Turning the switch off stores false and unchecks the action.
    act->trigger();
    QCOMPARE(stored, QList<bool>{false});
    QVERIFY(!act->isChecked());

    // From here the writer fails: the switch stays off, nothing more is stored, and the pop-up's
    // label carries the writer's error.
    writable = false;
    act->trigger();
    QVERIFY(!act->isChecked());
    QCOMPARE(stored, QList<bool>{false});
    const QString notice = window.popUp()->findChild<QLabel *>()->text();
    QVERIFY2(notice.contains(QStringLiteral("read-only")), qPrintable(notice));

    // Through the settings files themselves: the switch lands in the config folder's user.ini.
    const QStringList files{dir.filePath("bin/user.ini"), dir.filePath("config/pagimo/user.ini")};
    window.setUpdateCheck(readUpdateCheck(files), [files](bool on, QString *error) {
        return writeUpdateCheck(files, on, error);
    });
    // With neither file present, readUpdateCheck yields the build's default.
    QCOMPARE(act->isChecked(), bool(PAGIMO_UPDATE_CHECK));
    act->trigger();
    QCOMPARE(readUpdateCheck(files), false);
    QVERIFY(QFileInfo::exists(files[1]));
    QVERIFY(!QFileInfo::exists(files[0]));
}

// QTEST_MAIN creates the application and runs the slots; the moc output is included because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
