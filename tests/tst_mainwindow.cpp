#include "app/settings.h"
#include "views/pageitem.h"
#include "mainwindow/mainwindow.h"
#include "testsupport.h"
#include "views/leftview.h"
#include "views/mainview.h"
#include "widgets/helpdialog.h"
#include "widgets/popup.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QGraphicsScene>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTranslator>

// Texts of a menu or toolbar, separators as "|".
static QStringList entries(const QList<QAction *> &actions)
{
    QStringList list;
    for (QAction *action : actions)
        list << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return list;
}

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void structure_data();
    void structure();
    void actionsBeforeLoad();
    void drop_data();
    void drop();
    void helpIsCentred();
    void exitCloses();

private:
    QTemporaryDir dir;
    QString first, second;
};

void tst_MainWindow::initTestCase()
{
    first = TestSupport::savePicture(TestSupport::stripWithDarkRows(300, 900, {}), dir.path(),
                                     "first.png");
    second = TestSupport::savePicture(TestSupport::stripWithDarkRows(500, 900, {}), dir.path(),
                                      "second.png");
}

void tst_MainWindow::structure_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QStringList>("edit");
    QTest::addColumn<QStringList>("toolbar");
    QTest::addColumn<QString>("status");

    QTest::newRow("zh") << "zh" << QStringList{"文件", "编辑", "帮助"}
                        << QStringList{"打开文件", "最近打开", "保存文件", "打印", "|", "退出"}
                        << QStringList{"撤销",     "重做",     "|", "双排", "按空白行分页", "|",
                                       "减少边距", "增加边距", "|", "放大", "缩小"}
                        << QStringList{"打开文件", "保存文件", "打印",     "|", "双排",
                                       "|",        "减少边距", "增加边距", "|", "放大",
                                       "缩小",     "|",        "指南"}
                        << "就绪";
    QTest::newRow("en") << "en" << QStringList{"File", "Edit", "Help"}
                        << QStringList{"Open", "Recent files", "Save", "Print", "|", "Exit"}
                        << QStringList{"Undo",
                                       "Redo",
                                       "|",
                                       "Switch layout",
                                       "Break pages at blank rows",
                                       "|",
                                       "Decrease margins",
                                       "Increase margins",
                                       "|",
                                       "Zoom in",
                                       "Zoom out"}
                        << QStringList{"Open",
                                       "Save",
                                       "Print",
                                       "|",
                                       "Switch layout",
                                       "|",
                                       "Decrease margins",
                                       "Increase margins",
                                       "|",
                                       "Zoom in",
                                       "Zoom out",
                                       "|",
                                       "About"}
                        << "Ready";
}

void tst_MainWindow::structure()
{
    QFETCH(QString, language);
    QTranslator translator;
    installCatalogue(translator, language);
    {
        MainWindow window;
        QStringList menus;
        for (QAction *action : window.menuBar()->actions())
            menus << action->text();
        QTEST(menus, "menus");
        QTEST(entries(window.fileMenu->actions()), "file");
        QTEST(entries(window.editMenu->actions()), "edit");
        QCOMPARE(window.helpMenu->actions(),
                 (QList<QAction *>{window.helpAct, window.checkUpdatesAct}));
        QTEST(entries(window.mainToolBar->actions()), "toolbar");
        QTEST(window.statusBar()->currentMessage(), "status");
        QCOMPARE(window.saveAct->statusTip(),
                 language == "en" ? QStringLiteral("Save paginated images to a PDF file")
                                  : QStringLiteral("把多页图片存入到一个PDF文件"));
        QCOMPARE(window.size(), QSize(1024, 768));
        QCOMPARE(window.splitter->widget(0), static_cast<QWidget *>(window.leftView));
        QCOMPARE(window.splitter->widget(1), static_cast<QWidget *>(window.mainView));
        QCOMPARE(window.currentLeftScene, window.singleScene);
        QCOMPARE(window.mainScene->backgroundBrush().color(), QColor(150, 150, 150));
    }
    QCoreApplication::removeTranslator(&translator);
}

void tst_MainWindow::actionsBeforeLoad()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QAction *> enabled{window.openAct, window.exitAct, window.helpAct,
                                   window.pageBreaksAct, window.checkUpdatesAct};
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->menu() || action->parent() != &window)
            continue;
        QCOMPARE(action->isEnabled(), enabled.contains(action));
    }
    QCOMPARE(window.openAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(window.saveAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    QCOMPARE(window.printAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QCOMPARE(window.helpAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    QCOMPARE(window.exitAct->shortcut(), QKeySequence(QStringLiteral("Ctrl+X")));
    QVERIFY(window.exitAct->icon().isNull());
    QVERIFY(!window.openAct->icon().isNull());

    // Disabled shortcuts do nothing: no dialog opens.
    QSignalSpy saves(window.saveAct, &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 0);
}

void tst_MainWindow::drop_data()
{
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
    QTest::newRow("web address") << "window" << QStringList{"https://example.com/long.png"} << false
                                 << 0 << false;
    QTest::newRow("network share")
            << "window" << QStringList{"file://server/share/long.png"} << false << 0 << false;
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
    if (!list.isEmpty())
        data.setUrls(list);
    if (hasText)
        data.setText(QStringLiteral("just text"));

    QWidget *receiver =
            target == "view" ? window.mainView->viewport() : static_cast<QWidget *>(&window);
    const QPoint pos = receiver->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);

    QCOMPARE(window.saveAct->isEnabled(), loadedWidth > 0);
    if (loadedWidth)
        QCOMPARE(window.mainScene->sceneRect().width(), double(loadedWidth));
    QCOMPARE(window.popUp->isVisible(), notice);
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
    QTimer::singleShot(0, [&]() {
        auto *dialog = qobject_cast<HelpDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        expected = QPoint(window.x() + (window.width() - dialog->width()) / 2,
                          window.y() + (window.height() - dialog->height()) / 2);
        QCOMPARE(dialog->pos(), expected);
        language = dialog->getLanguage();
        dialog->reject();
    });
    window.helpAct->trigger();
    QVERIFY(seen);
    QCOMPARE(language, QStringLiteral("en"));
}

void tst_MainWindow::exitCloses()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.exitAct->trigger();
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
