#include "mainwindow/windowactions.h"

#include "output/textlayer.h"

#include "buildconfig.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QToolBar>
#include <QUndoGroup>

namespace {

// text without its access key: "打开文件(&O)" is "打开文件", "&Open" is "Open". Toolbar buttons and
// their tooltips show it.
QString withoutAccessKey(QString text)
{
    static const QRegularExpression key(QStringLiteral("\\(&\\w\\)|&(?=\\w)"));
    return text.remove(key).trimmed();
}

QAction *makeAction(QObject *parent, const QString &icon, const QString &text,
                    const QString &statusTip, bool enabled = false)
{
    auto *action = icon.isEmpty()
            ? new QAction(text, parent)
            : new QAction(QIcon(QStringLiteral(":/icons/") + icon + QStringLiteral(".png")), text,
                          parent);
    action->setStatusTip(statusTip);
    action->setIconText(withoutAccessKey(text));
    action->setEnabled(enabled);
    return action;
}

} // namespace

WindowActions::WindowActions(QMainWindow *window, QUndoGroup *undoGroup)
    : QObject(window)
{
    createActions(window, undoGroup);
    createMenus(window);
    createToolBars(window);
    addKeysToTips();
}

void WindowActions::createActions(QMainWindow *window, QUndoGroup *undoGroup)
{
    helpAct =
            makeAction(this, QStringLiteral("help"), tr("指南(&G)"), tr("打开软件使用指南"), true);
    helpAct->setShortcut(QKeySequence(tr("Ctrl+H")));
    extandAct = makeAction(this, QStringLiteral("extand"), tr("减少边距(&D)"),
                           tr("放大图片减少打印边距"));
    shrinkAct = makeAction(this, QStringLiteral("shrink"), tr("增加边距(&I)"),
                           tr("缩小图片增加打印边距"));
    zoominAct =
            makeAction(this, QStringLiteral("zoomin"), tr("放大(&Z)"), tr("放大画布显示更多细节"));
    zoomoutAct =
            makeAction(this, QStringLiteral("zoomout"), tr("缩小(&O)"), tr("缩小画布显示更多图片"));

    // A close look, from the keyboard (and Ctrl with the wheel): a quarter closer a step, up to
    // 4 screen pixels a picture pixel. The toolbar's buttons step the same zoom through shares
    // of the view's width.
    magnifyAct = makeAction(this, QString(), tr("拉近(&M)"),
                            tr("拉近查看细节，最多每个图片像素占4个屏幕像素"));
    magnifyAct->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(tr("Ctrl+="))});
    reduceAct = makeAction(this, QString(), tr("拉远(&E)"), tr("拉远，一次看到更多页面"));
    reduceAct->setShortcut(QKeySequence(QKeySequence::ZoomOut));
    fitWidthAct = makeAction(this, QString(), tr("适合宽度(&W)"), QString());
    fitWidthAct->setShortcut(QKeySequence(tr("Ctrl+0")));

    openAct = makeAction(this, QStringLiteral("open"), tr("打开文件(&O)"), tr("打开需要操作的图片"),
                         true);
    openAct->setShortcut(QKeySequence(tr("Ctrl+O")));
    saveAct = makeAction(this, QStringLiteral("save"), tr("保存文件(&S)"),
                         tr("把多页图片存入到一个PDF文件"));
    saveAct->setShortcut(QKeySequence(tr("Ctrl+S")));
    savePicturesAct = makeAction(this, QString(), tr("保存为图片(&I)…"),
                                 tr("把每页存为一张图片，按页码编号"));
    savePicturesAct->setShortcut(QKeySequence(tr("Ctrl+Shift+S")));
    printAct = makeAction(this, QStringLiteral("print"), tr("打印(&P)"), tr("输出结果到打印机"));
    printAct->setShortcut(QKeySequence(tr("Ctrl+P")));

    exitAct = makeAction(this, QString(), tr("退出(&X)"), tr("关闭窗口退出应用程序"), true);
    // Ctrl+X as always, and the platform's own Quit sequence.
    exitAct->setShortcuts({QKeySequence(tr("Ctrl+X")), QKeySequence(QKeySequence::Quit)});

    twoColsAct = makeAction(this, QStringLiteral("twocols"), tr("每张四页(&L)"),
                            tr("每张纸印四页，或每张一页"));
    twoColsAct->setCheckable(true);
    // Keys of their own for what the toolbar does, none of them a standard key of the platform.
    twoColsAct->setShortcut(QKeySequence(tr("Ctrl+L")));
    extandAct->setShortcut(QKeySequence(tr("Ctrl+[")));
    shrinkAct->setShortcut(QKeySequence(tr("Ctrl+]")));
    zoominAct->setShortcut(QKeySequence(tr("Ctrl+Alt+=")));
    zoomoutAct->setShortcut(QKeySequence(tr("Ctrl+Alt+-")));

    undoAct = undoGroup->createUndoAction(this, tr("撤销(&U)"));
    undoAct->setShortcut(QKeySequence::Undo);
    redoAct = undoGroup->createRedoAction(this, tr("重做(&R)"));
    // The platform's own redo keys, and both common ones, each once: a key on two actions, or
    // twice on one, is ambiguous and does nothing.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key :
         {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}) {
        if (!redoKeys.contains(key))
            redoKeys << key;
    }
    redoAct->setShortcuts(redoKeys);

    pasteAct =
            makeAction(this, QString(), tr("粘贴(&P)"), tr("打开剪贴板上的图片或复制的文件"), true);
    // Ctrl+V, and Shift+Insert where the platform has it.
    pasteAct->setShortcuts(QKeySequence::Paste);

    cancelAct = makeAction(this, QString(), tr("取消"), tr("停止正在进行的读取、保存或打印"));
    cancelAct->setShortcut(QKeySequence(Qt::Key_Escape));
    window->addAction(cancelAct);

    checkUpdatesAct = makeAction(this, QString(), tr("检查更新(&C)"), tr("检查是否有新版本"), true);
    updateAtStartAct = makeAction(this, QString(), tr("启动时检查更新(&S)"),
                                  tr("每次启动时询问是否有新版本"), true);
    updateAtStartAct->setCheckable(true);

    pageBreaksAct = makeAction(
            this, QString(), tr("按空白行分页(&B)"),
            tr("每页尽量排满，在页尾附近最空白的行处分页，保持打印尺寸；手动移动的分割线会重置"),
            true);
    pageBreaksAct->setCheckable(true);
    pageBreaksAct->setShortcut(QKeySequence(tr("Ctrl+Shift+B")));

    // Without the text reader the entry says which package brings it.
    const bool reader = TextLayer::moduleInstalled();
    textLayerAct =
            makeAction(this, QString(),
                       reader ? tr("可搜索文字（OCR）(&T)")
                              : tr("可搜索文字（需要安装 %1）(&T)").arg(TextLayer::modulePackage()),
                       reader ? tr("保存PDF时识别图片中的文字，使PDF可以搜索、复制和朗读")
                              : TextLayer::moduleMessage(),
                       true);
    textLayerAct->setCheckable(true);
    pageNumbersAct = makeAction(this, QString(), tr("页码(&N)"), tr("在每张纸上印出页码"));
    pageNumbersAct->setCheckable(true);
    pageNumbersAct->setShortcut(QKeySequence(tr("Ctrl+Shift+N")));
    pageBreaksAct->setToolTip(tr("在空白行处分页，保持打印尺寸"));
}

void WindowActions::addKeysToTips()
{
    // Every button's tooltip names its keys.
    for (QAction *action : findChildren<QAction *>()) {
        const QKeySequence key = action->shortcut();
        if (key.isEmpty() || action->toolTip().isEmpty())
            continue;
        // A tip of its own stays; the one Qt makes from the text loses the access key.
        const bool own = action->toolTip() != QString(action->text()).remove(QLatin1Char('&'));
        action->setToolTip((own ? action->toolTip() : action->iconText()) + QStringLiteral(" (")
                           + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    }
    // Tab reaches the toolbar's buttons too, not its separators.
    for (QAction *action : mainToolBar->actions()) {
        QWidget *button = mainToolBar->widgetForAction(action);
        if (button && !action->isSeparator())
            button->setFocusPolicy(Qt::TabFocus);
    }
}

void WindowActions::createMenus(QMainWindow *window)
{
    fileMenu = window->menuBar()->addMenu(tr("文件(&F)"));
    fileMenu->addAction(openAct);
    recentMenu = fileMenu->addMenu(tr("最近打开(&R)"));
    fileMenu->addAction(saveAct);
    fileMenu->addAction(savePicturesAct);
    fileMenu->addAction(printAct);
    // The paper the sheets print on, remembered for the next start.
    paperMenu = fileMenu->addMenu(tr("纸张(&A)"));
    auto *papers = new QActionGroup(this);
    for (const auto &entry : {qMakePair(Pagination::Paper::A4, QStringLiteral("A&4")),
                              qMakePair(Pagination::Paper::A3, QStringLiteral("A&3")),
                              qMakePair(Pagination::Paper::A5, QStringLiteral("A&5")),
                              qMakePair(Pagination::Paper::Letter, tr("&Letter"))}) {
        QAction *action = paperMenu->addAction(entry.second);
        action->setCheckable(true);
        papers->addAction(action);
        paperActs.insert(entry.first, action);
    }
    fileMenu->addAction(textLayerAct);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    editMenu = window->menuBar()->addMenu(tr("编辑(&E)"));
    editMenu->addAction(undoAct);
    editMenu->addAction(redoAct);
    editMenu->addSeparator();
    editMenu->addAction(pasteAct);
    editMenu->addSeparator();
    editMenu->addAction(twoColsAct);
    editMenu->addAction(pageBreaksAct);
    editMenu->addAction(pageNumbersAct);
    editMenu->addSeparator();
    editMenu->addAction(extandAct);
    editMenu->addAction(shrinkAct);
    editMenu->addSeparator();
    editMenu->addAction(zoominAct);
    editMenu->addAction(zoomoutAct);
    editMenu->addAction(magnifyAct);
    editMenu->addAction(reduceAct);
    editMenu->addAction(fitWidthAct);

    helpMenu = window->menuBar()->addMenu(tr("帮助(&H)"));
    helpMenu->addAction(helpAct);
    // A build without the update check (a distribution's) offers none.
    if (PAGIMO_UPDATE_CHECK) {
        helpMenu->addAction(checkUpdatesAct);
        helpMenu->addAction(updateAtStartAct);
    }
}

void WindowActions::createToolBars(QMainWindow *window)
{
    mainToolBar = window->addToolBar(tr("main"));
    // Named, so that the window's saved state can place it again.
    mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    mainToolBar->addAction(openAct);
    mainToolBar->addAction(saveAct);
    mainToolBar->addAction(printAct);
    mainToolBar->addSeparator();
    mainToolBar->addAction(twoColsAct);
    mainToolBar->addSeparator();
    mainToolBar->addAction(extandAct);
    mainToolBar->addAction(shrinkAct);
    mainToolBar->addSeparator();
    mainToolBar->addAction(zoominAct);
    mainToolBar->addAction(zoomoutAct);
    mainToolBar->addSeparator();
    mainToolBar->addAction(helpAct);
}

void WindowActions::showPaper(Pagination::Paper paper)
{
    if (QAction *action = paperActs.value(paper))
        action->setChecked(true);
}
