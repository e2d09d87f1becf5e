#include "mainwindow/mainwindow.h"

#include "document/documentloader.h"
#include "views/leftview.h"
#include "views/mainview.h"
#include "views/previewitem.h"
#include "mainwindow/usersettings.h"
#include "updater/fvupdater.h"
#include "widgets/helpdialog.h"
#include "widgets/popup.h"

#include <QAction>
#include <QActionGroup>
#include <QtConcurrent/QtConcurrentRun>
#include <QUndoGroup>
#include <QPushButton>
#include <QPointer>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QUndoStack>
#include <QWheelEvent>
#include <QApplication>
#include <QLoggingCategory>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QMenuBar>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

Q_LOGGING_CATEGORY(lcUi, "pagimo.ui", QtInfoMsg)

namespace {

// The first and last page of the "page-ranges" option the print dialog gave CUPS, which it
// takes off the printer; (0, 0) without one.
QPair<int, int> takeCupsPageRange(QPrinter *printer)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt keeps the options it hands to CUPS under this engine key, as name, value, ...
    const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    QStringList options = printer->printEngine()->property(cupsOptions).toStringList();
    for (int i = 0; i + 1 < options.size(); i += 2) {
        if (options.at(i) != QLatin1String("page-ranges"))
            continue;
        int first = 0, last = 0;
        for (const QString &part : options.at(i + 1).split(QLatin1Char(','))) {
            const QStringList ends = part.split(QLatin1Char('-'));
            const int from = ends.first().trimmed().toInt();
            const int to = ends.size() > 1 ? ends.last().trimmed().toInt() : from;
            if (from > 0)
                first = first ? qMin(first, from) : from;
            last = qMax(last, qMax(from, to));
        }
        options.removeAt(i);
        options.removeAt(i);
        printer->printEngine()->setProperty(cupsOptions, options);
        return qMakePair(first, last);
    }
#else
    Q_UNUSED(printer)
#endif
    return qMakePair(0, 0);
}

QGraphicsScene *makeScene()
{
    auto *scene = new QGraphicsScene;
    scene->setBackgroundBrush(QColor(150, 150, 150));
    return scene;
}

} // namespace

MainWindow::MainWindow()
    : QMainWindow(nullptr)
    , undoGroup(new QUndoGroup(this))
    , document(new Document(this))
{
    shown = document;
    undoGroup->addStack(document->undoStack());
    undoGroup->setActiveStack(document->undoStack());
    createActions();
    createMenus();

    mainView = new MainView;
    leftView = new LeftView;
    mainScene = makeScene();
    mainView->setScene(mainScene);
    singleScene = makeScene();
    twoColScene = makeScene();
    currentLeftScene = singleScene;
    leftView->setScene(currentLeftScene);

    setWindowTitle(tr("Pagimo") + QStringLiteral("[*]"));

    splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(leftView);
    splitter->addWidget(mainView);
    splitter->setSizes({40000, 60000});
    setCentralWidget(splitter);

    createToolBars();
    statusBar()->showMessage(tr("就绪"));
    cancelButton = new QPushButton(tr("取消"));
    cancelButton->setToolTip(tr("停止正在进行的读取、保存或打印 (Esc)"));
    cancelButton->hide();
    connect(cancelButton, &QPushButton::clicked, this, &MainWindow::cancelJob);
    statusBar()->addPermanentWidget(cancelButton);
    documentStatus = new QLabel;
    // As tall from the start as its text will be, so that the views do not shrink when it
    // first shows.
    documentStatus->setMinimumHeight(
            documentStatus->fontMetrics().boundingRect(tr("%1页 · %2 · 边距%3%")).height());
    statusBar()->addPermanentWidget(documentStatus);
    zoomStatus = new QLabel;
    statusBar()->addPermanentWidget(zoomStatus);

    resize(1024, 768);

    const QSize mainSize = mainView->viewport()->size();
    mainScene->setSceneRect(0, 0, mainSize.width(), mainSize.height());
    const QSize leftSize = leftView->viewport()->size();
    singleScene->setSceneRect(0, 0, leftSize.width(), leftSize.height());
    twoColScene->setSceneRect(0, 0, leftSize.width(), leftSize.height());

    setUnifiedTitleAndToolBarOnMac(true);
    setAcceptDrops(true);

    popUp = new PopUp(this);
    autoPage = true;

    connectDocument(document);
    connect(undoGroup, &QUndoGroup::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(mainView, &MainView::zoomChanged, this, [this](double zoom) {
        zoomStatus->setText(document->isEmpty() ? QString()
                                                : tr("缩放 %1%").arg(qRound(zoom * 100)));
    });
    // Ctrl and the wheel zoom the bands, as in every viewer.
    mainView->viewport()->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // The views go with the splitter; the scenes, and with them every item, go here.
    delete mainScene;
    delete singleScene;
    delete twoColScene;
}

void MainWindow::createActions()
{
    helpAct = new QAction(QIcon(QStringLiteral(":/icons/help.png")), tr("指南"), this);
    helpAct->setShortcut(QKeySequence(tr("Ctrl+H")));
    helpAct->setStatusTip(tr("打开软件使用指南"));
    connect(helpAct, &QAction::triggered, this, &MainWindow::onHelpClicked);

    extandAct = new QAction(QIcon(QStringLiteral(":/icons/extand.png")), tr("减少边距"), this);
    extandAct->setStatusTip(tr("放大图片减少打印边距"));
    extandAct->setEnabled(false);
    connect(extandAct, &QAction::triggered, this, &MainWindow::onExtandClicked);

    shrinkAct = new QAction(QIcon(QStringLiteral(":/icons/shrink.png")), tr("增加边距"), this);
    shrinkAct->setStatusTip(tr("缩小图片增加打印边距"));
    shrinkAct->setEnabled(false);
    connect(shrinkAct, &QAction::triggered, this, &MainWindow::onShrinkClicked);

    zoominAct = new QAction(QIcon(QStringLiteral(":/icons/zoomin.png")), tr("放大"), this);
    zoominAct->setStatusTip(tr("放大画布显示更多细节"));
    zoominAct->setEnabled(false);
    connect(zoominAct, &QAction::triggered, this, &MainWindow::onZoominClicked);

    zoomoutAct = new QAction(QIcon(QStringLiteral(":/icons/zoomout.png")), tr("缩小"), this);
    zoomoutAct->setStatusTip(tr("缩小画布显示更多图片"));
    zoomoutAct->setEnabled(false);
    connect(zoomoutAct, &QAction::triggered, this, &MainWindow::onZoomoutClicked);

    // A close look, from the keyboard (and Ctrl with the wheel): up to 4 screen pixels a picture
    // pixel. The toolbar's buttons keep to shares of the view's width.
    magnifyAct = new QAction(tr("放大查看"), this);
    magnifyAct->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(tr("Ctrl+="))});
    magnifyAct->setEnabled(false);
    connect(magnifyAct, &QAction::triggered, this, [this] { mainView->zoomBy(1.25); });
    reduceAct = new QAction(tr("缩小查看"), this);
    reduceAct->setShortcut(QKeySequence(QKeySequence::ZoomOut));
    reduceAct->setEnabled(false);
    connect(reduceAct, &QAction::triggered, this, [this] { mainView->zoomBy(1 / 1.25); });
    fitWidthAct = new QAction(tr("适合宽度"), this);
    fitWidthAct->setShortcut(QKeySequence(tr("Ctrl+0")));
    fitWidthAct->setEnabled(false);
    connect(fitWidthAct, &QAction::triggered, this, [this] {
        mainView->setWidthRatio(0.75);
        mainView->fitToWidth(mainView->viewport()->width());
    });

    openAct = new QAction(QIcon(QStringLiteral(":/icons/open.png")), tr("打开文件"), this);
    openAct->setShortcut(QKeySequence(tr("Ctrl+O")));
    openAct->setStatusTip(tr("打开需要操作的图片"));
    connect(openAct, &QAction::triggered, this, &MainWindow::onOpenClicked);

    saveAct = new QAction(QIcon(QStringLiteral(":/icons/save.png")), tr("保存文件"), this);
    saveAct->setShortcut(QKeySequence(tr("Ctrl+S")));
    saveAct->setStatusTip(tr("把多页图片存入到一个PDF文件"));
    saveAct->setEnabled(false);
    connect(saveAct, &QAction::triggered, this, &MainWindow::onSaveClicked);

    printAct = new QAction(QIcon(QStringLiteral(":/icons/print.png")), tr("打印"), this);
    printAct->setShortcut(QKeySequence(tr("Ctrl+P")));
    printAct->setStatusTip(tr("输出结果到打印机"));
    printAct->setEnabled(false);
    connect(printAct, &QAction::triggered, this, &MainWindow::onPrintClicked);

    exitAct = new QAction(tr("退出"), this);
    // Ctrl+X as always, and the platform's own Quit sequence.
    exitAct->setShortcuts({QKeySequence(tr("Ctrl+X")), QKeySequence(QKeySequence::Quit)});
    exitAct->setStatusTip(tr("关闭窗口退出应用程序"));
    connect(exitAct, &QAction::triggered, this, &MainWindow::onExitClicked);

    twoColsAct = new QAction(QIcon(QStringLiteral(":/icons/twocols.png")), tr("双排"), this);
    twoColsAct->setStatusTip(tr("页面单/双排输出切换"));
    twoColsAct->setCheckable(true);
    twoColsAct->setEnabled(false);
    connect(twoColsAct, &QAction::triggered, this, &MainWindow::onTwoColsClicked);

    undoAct = undoGroup->createUndoAction(this, tr("撤销"));
    undoAct->setShortcut(QKeySequence::Undo);
    redoAct = undoGroup->createRedoAction(this, tr("重做"));
    // The platform's own redo keys, and both common ones, each once: a key on two actions, or
    // twice on one, is ambiguous and does nothing.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence &key :
         {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))}) {
        if (!redoKeys.contains(key))
            redoKeys << key;
    }
    redoAct->setShortcuts(redoKeys);

    pasteAct = new QAction(tr("粘贴"), this);
    // Ctrl+V, and Shift+Insert where the platform has it.
    pasteAct->setShortcuts(QKeySequence::Paste);
    pasteAct->setStatusTip(tr("打开剪贴板上的图片或复制的文件"));
    connect(pasteAct, &QAction::triggered, this, &MainWindow::onPasteClicked);

    cancelAct = new QAction(tr("取消"), this);
    cancelAct->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelAct->setStatusTip(tr("停止正在进行的读取、保存或打印"));
    cancelAct->setEnabled(false);
    connect(cancelAct, &QAction::triggered, this, &MainWindow::cancelJob);
    addAction(cancelAct);

    checkUpdatesAct = new QAction(tr("检查更新"), this);
    checkUpdatesAct->setStatusTip(tr("检查是否有新版本"));
    connect(checkUpdatesAct, &QAction::triggered, this, &MainWindow::onCheckUpdatesClicked);

    pageBreaksAct = new QAction(tr("按空白行分页"), this);
    pageBreaksAct->setCheckable(true);
    pageBreaksAct->setChecked(UserSettings().value(QStringLiteral("pageBreaks"), false).toBool());
    pageBreaksAct->setStatusTip(
            tr("每页尽量排满，在页尾附近最空白的行处分页，保持打印尺寸；手动移动的分割线会重置"));
    pageBreaksAct->setToolTip(tr("在空白行处分页，保持打印尺寸"));
    connect(pageBreaksAct, &QAction::toggled, this, &MainWindow::onPageBreaksToggled);
}

void MainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("文件"));
    fileMenu->addAction(openAct);
    recentMenu = fileMenu->addMenu(tr("最近打开"));
    fillRecentMenu();
    fileMenu->addAction(saveAct);
    fileMenu->addAction(printAct);
    // The paper the sheets print on, remembered for the next start.
    paperMenu = fileMenu->addMenu(tr("纸张"));
    auto *papers = new QActionGroup(this);
    const Document::Paper chosen =
            Document::Paper(qBound(0, UserSettings().value(QStringLiteral("paper"), 0).toInt(), 3));
    document->setPaper(chosen);
    for (const auto &entry : {qMakePair(Document::Paper::A4, QStringLiteral("A4")),
                              qMakePair(Document::Paper::A3, QStringLiteral("A3")),
                              qMakePair(Document::Paper::A5, QStringLiteral("A5")),
                              qMakePair(Document::Paper::Letter, tr("Letter"))}) {
        QAction *action = paperMenu->addAction(entry.second);
        action->setCheckable(true);
        action->setChecked(entry.first == chosen);
        papers->addAction(action);
        const Document::Paper paper = entry.first;
        connect(action, &QAction::triggered, this, [this, paper] { onPaperChosen(paper); });
    }
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    editMenu = menuBar()->addMenu(tr("编辑"));
    editMenu->addAction(undoAct);
    editMenu->addAction(redoAct);
    editMenu->addSeparator();
    editMenu->addAction(pasteAct);
    editMenu->addSeparator();
    editMenu->addAction(twoColsAct);
    editMenu->addAction(pageBreaksAct);
    editMenu->addSeparator();
    editMenu->addAction(extandAct);
    editMenu->addAction(shrinkAct);
    editMenu->addSeparator();
    editMenu->addAction(zoominAct);
    editMenu->addAction(zoomoutAct);
    editMenu->addAction(magnifyAct);
    editMenu->addAction(reduceAct);
    editMenu->addAction(fitWidthAct);

    helpMenu = menuBar()->addMenu(tr("帮助"));
    helpMenu->addAction(helpAct);
    helpMenu->addAction(checkUpdatesAct);
}

void MainWindow::createToolBars()
{
    mainToolBar = addToolBar(tr("main"));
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

void MainWindow::showNotice(const QString &text)
{
    popUp->setPopupText(text);
    popUp->show();
}

void MainWindow::onOpenClicked()
{
    qCDebug(lcUi) << "onOpen";
    // Several pictures may be chosen at once: a screenshot series is joined into one.
    const QStringList paths = QFileDialog::getOpenFileNames(
            this, tr("open an image file"), lastFolder(QStringLiteral("lastOpenFolder")),
            openFilters().join(QStringLiteral(";;")));
    if (paths.isEmpty())
        return;
    // The open dialog starts where the last picture came from; Save keeps its own folder.
    UserSettings().setValue(QStringLiteral("lastOpenFolder"),
                            QFileInfo(paths.first()).absolutePath());
    replaceDocument([this, paths] { loadFiles(paths); });
}

void MainWindow::replaceDocument(const std::function<void()> &open)
{
    pendingOpen = nullptr;
    if (document->handMovedCuts() == 0 || document->undoStack()->isClean() || isBusy()) {
        open();
        return;
    }
    // Cuts moved by hand would be lost without a word: ask, as quitting does.
    QMessageBox box(QMessageBox::Question, tr("打开"),
                    tr("分割线已手动调整，尚未保存为PDF。打开新的图片前要保存吗？"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    case QMessageBox::Save:
        // Opened once the save succeeds; a cancelled or failed save opens nothing.
        pendingOpen = open;
        onSaveClicked();
        break;
    case QMessageBox::Discard:
        open();
        break;
    default:
        break;
    }
}

void MainWindow::onResizeClicked()
{
    qCDebug(lcUi) << "onResize";
}

void MainWindow::onHelpClicked()
{
    HelpDialog dialog;
    dialog.setLanguage(language);
    const int x = this->x() + (width() - dialog.width()) / 2;
    const int y = this->y() + (height() - dialog.height()) / 2;
    dialog.move(x, y);
    dialog.exec();
}

void MainWindow::onExtandClicked()
{
    document->editMargins(-Document::marginStep);
}

void MainWindow::onShrinkClicked()
{
    document->editMargins(Document::marginStep);
}

void MainWindow::onZoominClicked()
{
    const double r = mainView->widthRatio();
    if (0.9 > r) {
        mainView->setWidthRatio(r + 0.05);
        mainView->fitToWidth(mainView->viewport()->width());
    }
}

void MainWindow::onZoomoutClicked()
{
    const double r = mainView->widthRatio();
    if (r > 0.45) {
        mainView->setWidthRatio(r - 0.05);
        mainView->fitToWidth(mainView->viewport()->width());
    }
}

void MainWindow::onExitClicked()
{
    close();
}

void MainWindow::onPaperChosen(Document::Paper paper)
{
    UserSettings().setValue(QStringLiteral("paper"), int(paper));
    if (paper == document->paper())
        return;
    document->setPaper(paper);
    // The bands take the paper's proportion: the picture is cut anew.
    if (!document->isEmpty() && !isBusy())
        document->repaginate();
}

void MainWindow::onCheckUpdatesClicked()
{
    FvUpdater::instance()->CheckForUpdatesNotSilent();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (document->handMovedCuts() > 0 && !document->undoStack()->isClean()) {
        const auto answer = QMessageBox::question(
                this, tr("退出"), tr("分割线已手动调整，尚未保存为PDF。确定要退出吗？"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    }
    UserSettings settings;
    settings.setValue(QStringLiteral("windowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState());
    event->accept();
}

void MainWindow::restoreWindowState()
{
    const UserSettings settings;
    if (restoreGeometry(settings.value(QStringLiteral("windowGeometry")).toByteArray()))
        restoreState(settings.value(QStringLiteral("windowState")).toByteArray());
    // Another screen, or another scale factor, since (or, the first time, a large scale
    // factor): the window stays wholly on this one.
    const QScreen *screen = this->screen();
    if (!screen || isMaximized() || isFullScreen())
        return;
    const QRect available = screen->availableGeometry();
    // A window restored wholly on the screen stays exactly where it was: its frame is not known
    // before it shows, and moving it by its inner geometry would lower it by its title bar at
    // every start.
    if (available.contains(geometry()))
        return;
    QRect frame = frameGeometry();
    QSize margins = frame.size() - size();
    // Before it first shows, the window manager's frame is not known yet: room is kept for a
    // title bar and borders, so that the status bar stays on the screen.
    if (margins.isEmpty())
        margins = QSize(16, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 16);
    QSize inner = size().boundedTo(available.size() - margins);
    resize(inner);
    frame = frameGeometry();
    frame.moveLeft(qBound(available.left(), frame.left(),
                          qMax(available.left(), available.right() - frame.width() + 1)));
    frame.moveTop(qBound(available.top(), frame.top(),
                         qMax(available.top(), available.bottom() - frame.height() + 1)));
    move(frame.topLeft());
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mainView->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (!document->isEmpty() && wheel->angleDelta().y() != 0)
                mainView->zoomBy(wheel->angleDelta().y() > 0 ? 1.25 : 1 / 1.25);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::onAutoCutClicked()
{
    autoCutAll();
}

void MainWindow::autoCutAll()
{
    document->editAutoPlacement();
}

void MainWindow::onTwoColsClicked()
{
    qCDebug(lcUi) << "TwoCols";
    document->editLayout(document->layout() == Document::SingleLayout ? Document::FourUpLayout
                                                                      : Document::SingleLayout);
}

void MainWindow::refitViews()
{
    mainView->fitToWidth(mainView->viewport()->width());
    leftView->fitToWidth(leftView->viewport()->width());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    qCDebug(lcUi) << "resizeEvent";
    refitViews();
    QMainWindow::resizeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // The drop's data lives only as long as the event, and the opening may wait for a save:
    // what it carries is taken now, and kept as long as the opening is pending.
    auto copy = std::make_shared<QMimeData>();
    const QMimeData *data = event->mimeData();
    for (const QString &format : data->formats())
        copy->setData(format, data->data(format));
    if (data->hasImage())
        copy->setImageData(data->imageData());
    copy->setUrls(data->urls());
    replaceDocument([this, copy] { openMimeData(copy.get()); });
}

bool MainWindow::openMimeData(const QMimeData *data)
{
    if (!data)
        return false;
    QStringList paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        const QString text = url.toString();
        qCDebug(lcUi) << text;
#ifdef Q_OS_WIN
        if (!text.startsWith(QLatin1String("file:///")))
            continue;
        paths << text.mid(8);
#else
        // A file URL that names a host is a network share, not a local file.
        if (!url.isLocalFile() || !url.host().isEmpty())
            continue;
        paths << url.toLocalFile();
#endif
    }
    qCDebug(lcUi) << paths;
    if (!paths.isEmpty()) {
        loadFiles(paths);
        return true;
    }
    // A picture itself: from a screenshot tool, or dragged out of a web page.
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull()) {
            loadPicture(picture, tr("粘贴的图片"));
            return true;
        }
    }
    return false;
}

void MainWindow::onPasteClicked()
{
    replaceDocument([this] {
        if (!openMimeData(QGuiApplication::clipboard()->mimeData()))
            showNotice(tr("剪贴板上没有可以打开的图片或文件"));
    });
}

void MainWindow::loadPicture(const QImage &picture, const QString &title)
{
    if (job) {
        showNotice(tr("正在保存或打印，请等它结束或取消后再打开"));
        return;
    }
    cancelLoad();
    if (!Document::withinBudget(picture.size())) {
        showNotice(Document::tooLargeMessage(picture.size()));
        return;
    }
    auto *pasted = new Document(this);
    document->setPlacement(placement());
    pasted->carryOver(*document);
    if (!pasted->setImage(picture.convertToFormat(picture.hasAlphaChannel()
                                                          ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32),
                          title)) {
        showNotice(pasted->errorString());
        delete pasted;
        return;
    }
    takeDocument(pasted);
}

void MainWindow::printPages(QPainter *painter, QPrinter *printer)
{
    Printing::printSheets(*document, painter, printer, printProgress);
}

void MainWindow::onPrintClicked()
{
    qCDebug(lcUi) << "onPrint";
    if (isBusy())
        return;
    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    // The dialog opens with the paper the sheets were laid out for.
    printer->setPageSize(Document::pageSizeOf(document->paper()));
    const int sheets = document->sheets().size();
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(tr("打印"));
    dialog.setMinMax(1, sheets);
    printer->setFromTo(1, sheets);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The range the dialog passes to CUPS as well: taken from there, and dropped there, since
    // the pages drawn are the range already (CUPS would pick pages out of them again, and print
    // a blank page for a range past them).
    const QPair<int, int> cupsRange = takeCupsPageRange(printer.get());
    if (cupsRange.first > 0 || printer->printRange() == QPrinter::PageRange) {
        int from = cupsRange.first > 0 ? cupsRange.first : printer->fromPage();
        int to = cupsRange.first > 0 ? cupsRange.second : printer->toPage();
        if (!clampRange(sheets, from, to)) {
            showNotice(tr("所选页码范围内没有页面（共%1页）").arg(sheets));
            return;
        }
        printer->setFromTo(from, to);
    } else {
        printer->setFromTo(0, 0);
    }
    qCDebug(lcUi).nospace() << "fromPage:" << printer->fromPage() << ",toPage:" << printer->toPage()
                            << ",numCopies:" << printer->copyCount();
    startPrint(printer);
}

void MainWindow::startPrint(const std::shared_ptr<QPrinter> &printer)
{
    if (isBusy() || document->isEmpty())
        return;
    // The sheets are drawn on the printer off the GUI thread; the document waits for the end.
    const Document *doc = document;
    // The job carries the picture's name, as print queues list it.
    const QString name = document->displayName();
    printer->setDocName(name.isEmpty() ? QStringLiteral("Pagimo") : name);
    auto opened = std::make_shared<bool>(true);
    startJob(
            tr("正在打印"),
            [printer, doc, opened](const std::atomic_bool &cancel,
                                   const Printing::Progress &progress) {
                QPainter painter;
                if (!painter.begin(printer.get())) {
                    *opened = false;
                    return false;
                }
                painter.setRenderHint(QPainter::LosslessImageRendering);
                const bool printed =
                        Printing::printSheets(*doc, &painter, printer.get(), progress, &cancel);
                if (!printed)
                    printer->abort();
                painter.end();
                return printed;
            },
            [this, opened](bool printed, bool cancelled) {
                if (!*opened)
                    showNotice(tr("无法连接打印机"));
                else if (cancelled)
                    statusBar()->showMessage(tr("已取消打印"), 5000);
                emit printFinished(printed);
            });
}

bool MainWindow::exportPdf(const QString &fileName, QString *error)
{
    return Printing::exportPdf(*document, fileName, printProgress, error);
}

void MainWindow::onSaveClicked()
{
    if (isBusy())
        return;
    // Proposed: the picture's name as a PDF, in the folder last used (or the picture's own).
    const QString picture = document->fileName();
    QString base = QStringLiteral("pagimo");
    if (!picture.isEmpty() && picture != QLatin1String("-"))
        base = QFileInfo(picture).completeBaseName();
    else if (!document->title().isEmpty()) // a pasted picture: named by when it was saved
        base = document->title() + QLatin1Char(' ')
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString proposal = QDir(lastFolder(QStringLiteral("lastSaveFolder")))
                                     .filePath(base + QStringLiteral(".pdf"));
    const QString chosen =
            QFileDialog::getSaveFileName(this, tr("导出到PDF"), proposal, QStringLiteral("*.pdf"));
    qCDebug(lcUi) << "filename:" << chosen;
    if (chosen.isEmpty()) {
        pendingOpen = nullptr;
        return;
    }
    saveAs(pdfFileName(chosen));
}

void MainWindow::saveAs(const QString &fileName)
{
    if (isBusy() || document->isEmpty())
        return;
    UserSettings().setValue(QStringLiteral("lastSaveFolder"), QFileInfo(fileName).absolutePath());
    // The file is the document as it was when saving began: edits wait for the end.
    const Document *doc = document;
    auto reason = std::make_shared<QString>();
    startJob(
            tr("正在写入PDF"),
            [doc, fileName, reason](const std::atomic_bool &cancel,
                                    const Printing::Progress &progress) {
                return Printing::exportPdf(*doc, fileName, progress, reason.get(), nullptr, &cancel);
            },
            [this, fileName, reason](bool written, bool cancelled) {
                if (written) {
                    document->undoStack()->setClean();
                    showNotice(tr("分页图片已输出至文件") + fileName);
                    statusBar()->showMessage(tr("已保存：%1（%2 页）")
                                                     .arg(QFileInfo(fileName).fileName())
                                                     .arg(document->sheets().size()));
                    if (pendingOpen) {
                        const std::function<void()> open = pendingOpen;
                        pendingOpen = nullptr;
                        open();
                    }
                } else if (cancelled) {
                    pendingOpen = nullptr;
                    statusBar()->showMessage(tr("已取消保存，文件未改动"), 5000);
                } else {
                    pendingOpen = nullptr;
                    showNotice(tr("无法写入PDF文件：") + fileName + QLatin1Char('\n') + *reason);
                }
                emit saveFinished(written);
            });
}

void MainWindow::startJob(
        const QString &text,
        const std::function<bool(const std::atomic_bool &, const Printing::Progress &)> &work,
        const std::function<void(bool, bool)> &done)
{
    jobCancel = std::make_shared<std::atomic_bool>(false);
    job = new QFutureWatcher<bool>(this);
    setBusy(text);
    // Pages done are told from the worker; they reach the status bar through the event loop.
    QPointer<MainWindow> self(this);
    const Printing::Progress outer = printProgress;
    const Printing::Progress progress = [self, text, outer](int page, int pages) {
        if (outer)
            outer(page, pages);
        QMetaObject::invokeMethod(
                qApp,
                [self, text, page, pages] {
                    if (self && self->job)
                        self->statusBar()->showMessage(
                                tr("%1：第 %2 / %3 页").arg(text).arg(page).arg(pages));
                },
                Qt::QueuedConnection);
    };
    const std::shared_ptr<std::atomic_bool> cancel = jobCancel;
    connect(job, &QFutureWatcher<bool>::finished, this, [this, done, cancel] {
        const bool ok = job->result();
        job->deleteLater();
        job = nullptr;
        setBusy(QString());
        done(ok, !ok && cancel->load());
    });
    job->setFuture(QtConcurrent::run([work, cancel, progress] { return work(*cancel, progress); }));
}

void MainWindow::cancelJob()
{
    if (loader)
        loader->cancel();
    if (jobCancel)
        jobCancel->store(true);
}

// While a job runs the window stays live, but the document holds still: no edit, no other job.
void MainWindow::setBusy(const QString &text)
{
    const bool busy = !text.isEmpty();
    if (busy && !cancelButton->isVisible())
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else if (!busy && cancelButton->isVisible())
        QApplication::restoreOverrideCursor();
    cancelButton->setVisible(busy);
    cancelAct->setEnabled(busy);
    statusBar()->showMessage(busy ? text + QStringLiteral("…") : tr("就绪"));
    mainView->setInteractive(!busy);
    leftView->setInteractive(!busy);
    updateActions();
}

void MainWindow::updateActions()
{
    const bool ready = !document->isEmpty() && !isBusy() && shown == document;
    for (QAction *action :
         {saveAct, printAct, twoColsAct, zoominAct, zoomoutAct, magnifyAct, reduceAct, fitWidthAct})
        action->setEnabled(ready);
    extandAct->setEnabled(ready && document->margins() > 0);
    shrinkAct->setEnabled(ready && document->margins() < Document::maxMargins);
    undoGroup->setActiveStack(isBusy() ? nullptr : document->undoStack());
    pageBreaksAct->setEnabled(!isBusy());
}

QStringList MainWindow::openFilters()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    patterns << QStringLiteral("*.pdf");
    patterns.removeDuplicates();
    return {tr("image files(*.jpg *.png *.jpeg *.pdf)"),
            tr("所有支持的格式") + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                    + QLatin1Char(')'),
            tr("所有文件") + QStringLiteral(" (*)")};
}

QString MainWindow::pdfFileName(const QString &chosen)
{
    // "chat 2024.12.15" is a name with dots, not a file of type 15.
    return chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
            ? chosen
            : chosen + QStringLiteral(".pdf");
}

bool MainWindow::clampRange(int sheets, int &from, int &to)
{
    from = qMax(from, 1);
    to = qMin(to, sheets);
    return from <= to;
}

QString MainWindow::lastFolder(const QString &key) const
{
    const QString remembered = UserSettings().value(key).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString picture = document->fileName();
    if (!picture.isEmpty() && picture != QLatin1String("-"))
        return QFileInfo(picture).absolutePath();
    return QDir::homePath();
}

void MainWindow::addRecent(const QStringList &files)
{
    if (files.isEmpty() || files.contains(QStringLiteral("-")))
        return;
    QStringList absolute;
    for (const QString &file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    const QString entry = absolute.join(QLatin1Char('\n'));
    QStringList recent = UserSettings().value(QStringLiteral("recentFiles")).toStringList();
    recent.removeAll(entry);
    recent.prepend(entry);
    while (recent.size() > 8)
        recent.removeLast();
    UserSettings().setValue(QStringLiteral("recentFiles"), recent);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    recentMenu->clear();
    const QStringList recent = UserSettings().value(QStringLiteral("recentFiles")).toStringList();
    for (const QString &entry : recent) {
        const QStringList files = entry.split(QLatin1Char('\n'));
        QString text = QFileInfo(files.first()).fileName();
        if (files.size() > 1)
            text = tr("%1 等%2张").arg(text).arg(files.size());
        QAction *action = recentMenu->addAction(text);
        action->setToolTip(files.join(QLatin1Char('\n')));
        connect(action, &QAction::triggered, this,
                [this, files] { replaceDocument([this, files] { loadFiles(files); }); });
    }
    recentMenu->setEnabled(!recent.isEmpty());
}

void MainWindow::updateDocumentStatus()
{
    if (document->isEmpty()) {
        documentStatus->clear();
        return;
    }
    const bool four = document->layout() == Document::FourUpLayout;
    documentStatus->setText(tr("%1页 · %2 · 边距%3%")
                                    .arg(document->sheets().size())
                                    .arg(four ? tr("每张四页") : tr("每张一页"))
                                    .arg(document->margins()));
    updateActions();
}
