#include "mainwindow/mainwindow.h"

#include "document/documentloader.h"
#include "document/picturestore.h"
#include "logging/logging.h"
#include "mainwindow/outputdialogs.h"
#include "mainwindow/usersettings.h"
#include "mainwindow/windowactions.h"
#include "updater/fvupdater.h"
#include "views/leftview.h"
#include "views/mainview.h"
#include "views/previewitem.h"
#include "views/viewaccessibility.h"
#include "widgets/helpdialog.h"
#include "widgets/popup.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QStatusBar>
#include <QStyle>
#include <QUndoGroup>
#include <QUndoStack>
#include <QWheelEvent>

namespace {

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
    , doc(new Document(this))
{
    shown = doc;
    doc->setPaper(UserSettings().paper());
    undoGroup->addStack(doc->undoStack());
    undoGroup->setActiveStack(doc->undoStack());
    acts = new WindowActions(this, undoGroup);

    // Screen readers see the views' cuts and sheets.
    ViewAccessibility::install();
    mainViewWidget = new MainView;
    leftViewWidget = new LeftView;
    bandScene = makeScene();
    mainViewWidget->setScene(bandScene);
    singleSheetScene = makeScene();
    fourUpSheetScene = makeScene();
    leftViewWidget->setScene(singleSheetScene);

    setWindowTitle(tr("Pagimo") + QStringLiteral("[*]"));

    splitterWidget = new QSplitter(Qt::Horizontal);
    splitterWidget->addWidget(leftViewWidget);
    splitterWidget->addWidget(mainViewWidget);
    splitterWidget->setSizes({40000, 60000});
    setCentralWidget(splitterWidget);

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
    // Named for screen readers.
    documentStatus->setAccessibleName(tr("文档状态"));
    zoomStatus->setAccessibleName(tr("缩放"));
    for (int i = 0; i < splitterWidget->count(); ++i)
        splitterWidget->handle(i)->setAccessibleName(tr("调整两侧的宽度"));
    if (auto *grip = statusBar()->findChild<QSizeGrip *>())
        grip->setAccessibleName(tr("调整窗口大小"));
    if (auto *more = acts->mainToolBar->findChild<QToolButton *>(
                QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("更多工具"));

    resize(1024, 768);
    // Small enough for half a laptop screen, large enough for the status bar's text.
    setMinimumSize(560, 360);

    const QSize mainSize = mainViewWidget->viewport()->size();
    bandScene->setSceneRect(0, 0, mainSize.width(), mainSize.height());
    const QSize leftSize = leftViewWidget->viewport()->size();
    singleSheetScene->setSceneRect(0, 0, leftSize.width(), leftSize.height());
    fourUpSheetScene->setSceneRect(0, 0, leftSize.width(), leftSize.height());

    setUnifiedTitleAndToolBarOnMac(true);
    setAcceptDrops(true);

    notice = new PopUp(this);

    connectActions();
    connectDocument(doc);
    connect(undoGroup, &QUndoGroup::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(mainViewWidget, &MainView::zoomChanged, this, [this](double zoom) {
        zoomStatus->setText(doc->isEmpty() ? QString() : tr("缩放 %1%").arg(qRound(zoom * 100)));
    });
    mainViewWidget->setHint(tr("打开一张长图片（Ctrl+O），把它拖到这里，或粘贴（Ctrl+V）"));
    // F10 goes to the menu bar, as on every desktop.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menuBar()->actions().value(0));
    });
    // Ctrl and the wheel zoom the bands, as in every viewer.
    mainViewWidget->viewport()->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    // A job still running is cancelled and waited for before anything it was started from goes;
    // it tells nobody.
    if (job) {
        job->disconnect(this);
        delete job;
        job = nullptr;
    }
    if (loader) {
        loader->disconnect(this);
        delete loader;
        loader = nullptr;
    }
    // The views go with the splitter; the scenes, and with them every item, go here.
    delete bandScene;
    delete singleSheetScene;
    delete fourUpSheetScene;
}

void MainWindow::connectActions()
{
    const WindowActions &a = *acts;
    connect(a.helpAct, &QAction::triggered, this, &MainWindow::onHelpClicked);
    connect(a.extandAct, &QAction::triggered, this, &MainWindow::onExtandClicked);
    connect(a.shrinkAct, &QAction::triggered, this, &MainWindow::onShrinkClicked);
    connect(a.zoominAct, &QAction::triggered, this, &MainWindow::onZoominClicked);
    connect(a.zoomoutAct, &QAction::triggered, this, &MainWindow::onZoomoutClicked);
    connect(a.magnifyAct, &QAction::triggered, this, [this] { mainViewWidget->zoomBy(1.25); });
    connect(a.reduceAct, &QAction::triggered, this, [this] { mainViewWidget->zoomBy(1 / 1.25); });
    connect(a.fitWidthAct, &QAction::triggered, this, [this] {
        mainViewWidget->setWidthRatio(0.75);
        mainViewWidget->fitToWidth(mainViewWidget->viewport()->width());
    });
    connect(a.openAct, &QAction::triggered, this, &MainWindow::onOpenClicked);
    connect(a.saveAct, &QAction::triggered, this, &MainWindow::onSaveClicked);
    connect(a.savePicturesAct, &QAction::triggered, this, &MainWindow::onSavePicturesClicked);
    connect(a.printAct, &QAction::triggered, this, &MainWindow::onPrintClicked);
    connect(a.exitAct, &QAction::triggered, this, &MainWindow::onExitClicked);
    connect(a.twoColsAct, &QAction::triggered, this, &MainWindow::onTwoColsClicked);
    connect(a.pasteAct, &QAction::triggered, this, &MainWindow::onPasteClicked);
    connect(a.pageNumbersAct, &QAction::triggered, this,
            [this](bool on) { doc->editPageNumbers(on); });
    connect(a.cancelAct, &QAction::triggered, this, &MainWindow::cancelJob);
    connect(a.checkUpdatesAct, &QAction::triggered, this, &MainWindow::onCheckUpdatesClicked);
    connect(a.updateAtStartAct, &QAction::toggled, this, &MainWindow::onUpdateAtStartToggled);
    connect(a.textLayerAct, &QAction::toggled, this, &MainWindow::onTextLayerToggled);
    a.pageBreaksAct->setChecked(UserSettings().pageBreaks());
    connect(a.pageBreaksAct, &QAction::toggled, this, &MainWindow::onPageBreaksToggled);
    for (auto it = a.paperActs.cbegin(); it != a.paperActs.cend(); ++it) {
        const Pagination::Paper paper = it.key();
        connect(it.value(), &QAction::triggered, this, [this, paper] { onPaperChosen(paper); });
    }
    acts->showPaper(doc->pagination().paper);
    fillRecentMenu();
}

void MainWindow::reportError(const QString &text)
{
    notice->setPopupText(text);
    notice->show();
    announce(text);
}

void MainWindow::announce(const QString &text)
{
    // Kept readable in the status bar, and said aloud by a screen reader.
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    statusBar()->showMessage(line);
    notice->setAccessibleName(line);
    QAccessibleEvent alert(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

bool MainWindow::isBusy() const
{
    return loader || job;
}

bool MainWindow::hasUnsavedEdits() const
{
    return !doc->isEmpty() && !doc->undoStack()->isClean();
}

QGraphicsScene *MainWindow::currentLeftScene() const
{
    return sceneOf(doc->pagination().layout);
}

void MainWindow::onOpenClicked()
{
    qCDebug(lcUi) << "onOpen";
    // Several pictures may be chosen at once: a screenshot series is joined into one.
    const QStringList paths =
            OutputDialogs::askPictures(this, lastFolder(UserSettings().lastOpenFolder()));
    if (paths.isEmpty())
        return;
    // The open dialog starts where the last picture came from; Save keeps its own folder.
    UserSettings().setLastOpenFolder(QFileInfo(paths.first()).absolutePath());
    replaceDocument([this, paths] { loadFiles(paths); });
}

void MainWindow::replaceDocument(const std::function<void()> &open)
{
    pendingOpen = nullptr;
    if (!hasUnsavedEdits() || isBusy()) {
        open();
        return;
    }
    // Edits would be lost without a word: ask, as quitting does.
    switch (askToSave(tr("打开"), tr("有尚未保存为PDF的修改。打开新的图片前要保存吗？"))) {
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

int MainWindow::askToSave(const QString &title, const QString &question)
{
    QMessageBox box(QMessageBox::Question, title, question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    // Each answer has its access key.
    box.button(QMessageBox::Save)->setText(tr("保存(&S)"));
    box.button(QMessageBox::Discard)->setText(tr("不保存(&D)"));
    box.button(QMessageBox::Cancel)->setText(tr("取消(&C)"));
    return box.exec();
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
    doc->editMarginsTo(doc->pagination().margins() - Pagination::marginStep);
}

void MainWindow::onShrinkClicked()
{
    doc->editMarginsTo(doc->pagination().margins() + Pagination::marginStep);
}

void MainWindow::onZoominClicked()
{
    const double r = mainViewWidget->widthRatio();
    if (0.9 > r) {
        mainViewWidget->setWidthRatio(r + 0.05);
        mainViewWidget->fitToWidth(mainViewWidget->viewport()->width());
    }
}

void MainWindow::onZoomoutClicked()
{
    const double r = mainViewWidget->widthRatio();
    if (r > 0.45) {
        mainViewWidget->setWidthRatio(r - 0.05);
        mainViewWidget->fitToWidth(mainViewWidget->viewport()->width());
    }
}

void MainWindow::onExitClicked()
{
    close();
}

void MainWindow::onPaperChosen(Pagination::Paper paper)
{
    // The document holds still while a job writes it; the menu is off then, and a choice that
    // slips through is not taken.
    if (isBusy()) {
        acts->showPaper(doc->pagination().paper);
        return;
    }
    UserSettings().setPaper(paper);
    doc->editPaper(paper);
}

void MainWindow::onCheckUpdatesClicked()
{
    FvUpdater::instance()->CheckForUpdatesNotSilent();
}

void MainWindow::setUpdateCheck(bool on, StoreSwitch store)
{
    storeUpdateCheck = std::move(store);
    const QSignalBlocker quiet(acts->updateAtStartAct);
    acts->updateAtStartAct->setChecked(on);
}

void MainWindow::setTextLayer(bool on, const QString &languages, StoreSwitch store)
{
    textLanguages = languages;
    storeTextLayer = std::move(store);
    const QSignalBlocker quiet(acts->textLayerAct);
    acts->textLayerAct->setChecked(on);
}

void MainWindow::storeSwitch(QAction *action, const StoreSwitch &store, bool on,
                             const QString &failure)
{
    QString error;
    if (!store || store(on, &error))
        return;
    // Not stored: the menu shows what the next start will do.
    const QSignalBlocker quiet(action);
    action->setChecked(!on);
    reportError(failure + QLatin1Char('\n') + error);
}

void MainWindow::onTextLayerToggled(bool on)
{
    storeSwitch(acts->textLayerAct, storeTextLayer, on, tr("无法保存“可搜索文字”的设置。"));
}

void MainWindow::onUpdateAtStartToggled(bool on)
{
    storeSwitch(acts->updateAtStartAct, storeUpdateCheck, on,
                tr("无法保存“启动时检查更新”的设置。"));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (job) {
        // The save or print under way ends first, and the window closes after it. Asked again,
        // the job is cancelled.
        event->ignore();
        if (closeAfterJob)
            job->cancel();
        closeAfterJob = true;
        statusBar()->showMessage(closingNote());
        return;
    }
    if (hasUnsavedEdits()) {
        switch (askToSave(tr("退出"), tr("有尚未保存为PDF的修改。退出前要保存吗？"))) {
        case QMessageBox::Save:
            // Closed once the save succeeds; a cancelled or failed save keeps the window.
            event->ignore();
            pendingOpen = [this] { close(); };
            onSaveClicked();
            return;
        case QMessageBox::Discard:
            break;
        default:
            event->ignore();
            return;
        }
    }
    cancelLoad();
    UserSettings().setWindow(saveGeometry(), saveState());
    event->accept();
}

QString MainWindow::closingNote() const
{
    return job && job->kind() == OutputJob::Kind::Print
            ? tr("正在完成打印，完成后关闭窗口…（再次关闭则取消打印）")
            : tr("正在完成保存，完成后关闭窗口…（再次关闭则取消保存）");
}

void MainWindow::restoreWindowState()
{
    const UserSettings settings;
    if (restoreGeometry(settings.windowGeometry()))
        restoreState(settings.windowState());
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
    if (watched == mainViewWidget->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (!doc->isEmpty() && wheel->angleDelta().y() != 0)
                mainViewWidget->zoomBy(wheel->angleDelta().y() > 0 ? 1.25 : 1 / 1.25);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::onTwoColsClicked()
{
    doc->editLayout(doc->pagination().layout == Pagination::SingleLayout
                            ? Pagination::FourUpLayout
                            : Pagination::SingleLayout);
}

void MainWindow::refitViews()
{
    mainViewWidget->fitToWidth(mainViewWidget->viewport()->width());
    leftViewWidget->fitToWidth(leftViewWidget->viewport()->width());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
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
#ifdef Q_OS_WIN
        const QString text = url.toString();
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
            reportError(tr("剪贴板上没有可以打开的图片或文件"));
    });
}

void MainWindow::loadPicture(const QImage &picture, const QString &title)
{
    if (job) {
        reportError(tr("正在保存或打印，请等它结束或取消后再打开"));
        return;
    }
    cancelLoad();
    if (!DecodingBudget::withinBudget(picture.size())) {
        reportError(DecodingBudget::tooLargeMessage(picture.size()));
        return;
    }
    auto *pasted = new Document(this);
    doc->setPlacement(placement());
    pasted->carryOver(*doc);
    // Kept compressed, as a loaded picture is.
    std::shared_ptr<PictureStore> store = PictureStore::fromImage(picture);
    if (!pasted->setPicture(std::move(store), title)) {
        reportError(pasted->errorString());
        delete pasted;
        return;
    }
    takeDocument(pasted);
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
    acts->cancelAct->setEnabled(busy);
    statusBar()->showMessage(busy ? text + QStringLiteral("…") : tr("就绪"));
    mainViewWidget->setInteractive(!busy);
    leftViewWidget->setInteractive(!busy);
    updateActions();
}

void MainWindow::updateActions()
{
    const WindowActions &a = *acts;
    const bool ready = !doc->isEmpty() && !isBusy() && shown == doc;
    for (QAction *action :
         {a.saveAct, a.savePicturesAct, a.printAct, a.twoColsAct, a.zoominAct, a.zoomoutAct,
          a.magnifyAct, a.reduceAct, a.fitWidthAct, a.pageNumbersAct})
        action->setEnabled(ready);
    a.pageNumbersAct->setChecked(doc->pagination().showPageNumbers);
    a.extandAct->setEnabled(ready && doc->pagination().margins() > 0);
    a.shrinkAct->setEnabled(ready && doc->pagination().margins() < Pagination::maxMargins);
    undoGroup->setActiveStack(isBusy() ? nullptr : doc->undoStack());
    a.pageBreaksAct->setEnabled(!isBusy());
    a.paperMenu->setEnabled(!isBusy());
}

QString MainWindow::lastFolder(const QString &remembered) const
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString picture = doc->fileName();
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
    UserSettings settings;
    QStringList recent = settings.recentFiles();
    recent.removeAll(entry);
    recent.prepend(entry);
    settings.setRecentFiles(recent);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    QMenu *menu = acts->recentMenu;
    menu->clear();
    const QStringList recent = UserSettings().recentFiles();
    for (const QString &entry : recent) {
        const QStringList files = entry.split(QLatin1Char('\n'));
        QString text = QFileInfo(files.first()).fileName().replace(QLatin1Char('&'), "&&");
        if (files.size() > 1)
            text = tr("%1 等%2张").arg(text).arg(files.size());
        // Numbered, so that each has its access key.
        QAction *action =
                menu->addAction(QStringLiteral("&%1 %2").arg(menu->actions().size() + 1).arg(text));
        action->setToolTip(files.join(QLatin1Char('\n')));
        connect(action, &QAction::triggered, this,
                [this, files] { replaceDocument([this, files] { loadFiles(files); }); });
    }
    menu->setEnabled(!recent.isEmpty());
}

void MainWindow::updateDocumentStatus()
{
    if (doc->isEmpty()) {
        documentStatus->clear();
        return;
    }
    const bool four = doc->pagination().layout == Pagination::FourUpLayout;
    QString text = tr("%1页 · %2 · 边距%3%")
                           .arg(doc->pagination().sheets().size())
                           .arg(four ? tr("每张四页") : tr("每张一页"))
                           .arg(doc->pagination().margins());
    // The paper, and whether the sheets are numbered.
    text += QStringLiteral(" · ")
            + QString(acts->paperActs.value(doc->pagination().paper)->text())
                      .remove(QLatin1Char('&'));
    if (doc->pagination().showPageNumbers)
        text += QStringLiteral(" · ") + tr("页码");
    documentStatus->setText(text);
    updateActions();
}
