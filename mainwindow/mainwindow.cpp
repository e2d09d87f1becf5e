#include "mainwindow/mainwindow.h"

#include "document/documentloader.h"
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
#include <QGraphicsScene>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScreen>
#include <QScrollBar>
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

// Shows text in a status label. A screen reader says the label's name (文档状态, 缩放) and not
// its text, so the text is its description too.
void showStatus(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleDescription(text);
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

    showResting(tr("就绪"));
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &message) {
        if (message.isEmpty() && !restingMessage.isEmpty())
            statusBar()->showMessage(restingMessage);
    });
    cancelButton = new QPushButton(tr("取消"));
    cancelButton->setToolTip(tr("停止正在进行的读取、保存或打印 (Esc)"));
    cancelButton->hide();
    connect(cancelButton, &QPushButton::clicked, this, &MainWindow::cancelJob);
    statusBar()->addPermanentWidget(cancelButton);
    documentStatus = new QLabel;
    // As tall from the start as its text will be, so that the views do not shrink when it
    // first shows.
    documentStatus->setMinimumHeight(documentStatus->fontMetrics()
                                             .boundingRect(tr("%n页 · %1 · 边距%2%", nullptr, 1))
                                             .height());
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
    // The empty view's hint gives way to a notice in the middle.
    notice->installEventFilter(this);

    connectActions();
    connectDocument(doc);
    connect(undoGroup, &QUndoGroup::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    connect(mainViewWidget, &MainView::zoomChanged, this, [this](double zoom) {
        showStatus(zoomStatus, doc->isEmpty() ? QString() : tr("缩放 %1%").arg(qRound(zoom * 100)));
        // Each zoom step is offered while it can go its way.
        updateActions();
    });
    mainViewWidget->setHint(tr("打开一张长图片（Ctrl+O），把它拖到这里，或粘贴（Ctrl+V）"));
    // F10 goes to the menu bar, as on every desktop.
    auto *menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menuBar()->actions().value(0));
    });
    // The sheet list follows the band view, once the change is over: bands come and go while
    // a scene is cleared or filled, and the view scrolls meanwhile.
    connect(mainViewWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MainWindow::showSheetOfBandView, Qt::QueuedConnection);
    connect(mainViewWidget, &MainView::focusedCutChanged, this, &MainWindow::showSheetOfBandView,
            Qt::QueuedConnection);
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

void MainWindow::showResting(const QString &text)
{
    restingMessage = text;
    statusBar()->showMessage(text);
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

// The toolbar's pair and the keys' pair step the one zoom the view shows, each its own way.
void MainWindow::onZoominClicked()
{
    mainViewWidget->stepWidthRatio(1);
}

void MainWindow::onZoomoutClicked()
{
    mainViewWidget->stepWidthRatio(-1);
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
    // Remembered as the window closes: a choice undone or discarded is not.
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
    if (watched == notice && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        mainViewWidget->setHintAtTop(event->type() == QEvent::Show);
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
    showResting(busy ? text + QStringLiteral("…") : tr("就绪"));
    if (!busy)
        statusBar()->setToolTip(QString());
    mainViewWidget->setInteractive(!busy);
    leftViewWidget->setInteractive(!busy);
    updateActions();
}

void MainWindow::updateActions()
{
    const WindowActions &a = *acts;
    const bool ready = !doc->isEmpty() && !isBusy() && shown == doc;
    for (QAction *action :
         {a.saveAct, a.savePicturesAct, a.printAct, a.twoColsAct, a.fitWidthAct, a.pageNumbersAct})
        action->setEnabled(ready);
    const double zoom = mainViewWidget->zoom();
    a.zoominAct->setEnabled(ready && mainViewWidget->canStepWidthRatio(1));
    a.zoomoutAct->setEnabled(ready && mainViewWidget->canStepWidthRatio(-1));
    a.magnifyAct->setEnabled(ready && zoom < MainView::maxZoom * 0.999);
    a.reduceAct->setEnabled(ready && zoom > MainView::minZoom * 1.001);
    a.pageNumbersAct->setChecked(doc->pagination().showPageNumbers);
    a.extandAct->setEnabled(ready && doc->pagination().margins() > 0);
    a.shrinkAct->setEnabled(ready && doc->pagination().margins() < Pagination::maxMargins);
    undoGroup->setActiveStack(isBusy() ? nullptr : doc->undoStack());
    a.pageBreaksAct->setEnabled(!isBusy());
    a.paperMenu->setEnabled(!isBusy());
}

void MainWindow::updateDocumentStatus()
{
    if (doc->isEmpty()) {
        showStatus(documentStatus, QString());
        return;
    }
    const bool four = doc->pagination().layout == Pagination::FourUpLayout;
    QString text = tr("%n页 · %1 · 边距%2%", nullptr, int(doc->pagination().sheets().size()))
                           .arg(four ? tr("每张四页") : tr("每张一页"))
                           .arg(doc->pagination().margins());
    // The paper, and whether the sheets are numbered.
    text += QStringLiteral(" · ")
            + QString(acts->paperActs.value(doc->pagination().paper)->text())
                      .remove(QLatin1Char('&'));
    if (doc->pagination().showPageNumbers)
        text += QStringLiteral(" · ") + tr("页码");
    showStatus(documentStatus, text);
    updateActions();
}
