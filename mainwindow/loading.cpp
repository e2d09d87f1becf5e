// Loading a long image, and presenting the document's bands and sheets in the scenes.

#include "mainwindow/mainwindow.h"

#include "document/documentloader.h"

#include "views/leftview.h"
#include "views/mainview.h"
#include "views/pageitem.h"
#include "views/previewitem.h"
#include "widgets/popup.h"

#include "mainwindow/usersettings.h"
#include "mainwindow/windowactions.h"

#include <QAction>
#include <QFileInfo>
#include <QStatusBar>
#include <QGraphicsScene>
#include <QImage>
#include <QScrollBar>
#include <QUndoGroup>
#include <QUndoStack>

#include <algorithm>

void MainWindow::loadFile(const QString &path)
{
    loadFiles({path});
}

Pagination::Placement MainWindow::placement() const
{
    if (!autoPage)
        return Pagination::Placement::None;
    return acts->pageBreaksAct->isChecked() ? Pagination::Placement::PageBreaks
                                            : Pagination::Placement::LightRows;
}

void MainWindow::onPageBreaksToggled(bool on)
{
    UserSettings().setPageBreaks(on);
    if (doc->isEmpty() || isBusy())
        return;
    doc->setPlacement(placement());
    doc->repaginate();
}

void MainWindow::loadFiles(const QStringList &paths, bool stitch)
{
    if (paths.isEmpty())
        return;
    if (job) {
        // The document being saved or printed stays until that ends.
        reportError(tr("正在保存或打印，请等它结束或取消后再打开"));
        emit loadFinished(false);
        return;
    }
    cancelLoad();
    doc->setPlacement(placement());
    loader = new DocumentLoader(paths, stitch, doc, this);
    connect(loader, &DocumentLoader::started, this, &MainWindow::onLoadStarted);
    connect(loader, &DocumentLoader::progress, this, [this](int done, int total) {
        if (total > 0)
            statusBar()->showMessage(tr("正在读取：%1%").arg(qint64(done) * 100 / total));
    });
    connect(loader, &DocumentLoader::finished, this, &MainWindow::onLoadFinished);
    setBusy(tr("正在读取"));
    loader->start();
}

// A newer choice wins over the running load: it ends, and the shown document is the loaded one.
void MainWindow::cancelLoad()
{
    if (!loader)
        return;
    DocumentLoader *previous = loader;
    loader = nullptr;
    previous->disconnect(this);
    previous->cancel();
    previous->deleteLater();
    if (shown != doc)
        presentDocument(doc);
    setBusy(QString());
    emit loadFinished(false);
}

// The first rows are in: the scenes show the new document, and grow with it.
void MainWindow::onLoadStarted()
{
    presentDocument(loader->document());
}

void MainWindow::onLoadFinished(bool loaded)
{
    DocumentLoader *finished = loader;
    loader = nullptr;
    finished->deleteLater();
    if (!loaded) {
        const Document *failed = finished->document();
        if (shown != doc)
            presentDocument(doc);
        setBusy(QString());
        if (failed->error() == PictureReader::LoadError::Cancelled) {
            statusBar()->showMessage(tr("已取消读取"), 5000);
        } else {
            // The file is named: the notice may come long after it was chosen.
            const QStringList files = finished->files();
            reportError(files.size() == 1 ? tr("无法打开 %1：%2")
                                                    .arg(QFileInfo(files.first()).fileName(),
                                                         failed->errorString())
                                          : failed->errorString());
        }
        emit loadFinished(false);
        return;
    }
    Document *taken = finished->takeDocument();
    taken->setParent(this);
    takeDocument(taken);
    addRecent(doc->fileNames());
    // A picture that could be read only in part is shown as far as it goes, and said to be so.
    if (doc->error() == PictureReader::LoadError::Incomplete)
        reportError(tr("%1：%2").arg(doc->displayName(), doc->errorString()));
    emit loadFinished(true);
}

// loaded replaces the document: it is shown (or already is), and its history is the one the
// undo actions follow.
void MainWindow::takeDocument(Document *loaded)
{
    Document *previous = doc;
    doc = loaded;
    undoGroup->addStack(doc->undoStack());
    if (shown != doc)
        presentDocument(doc);
    else
        connectDocument(doc);
    undoGroup->removeStack(previous->undoStack());
    delete previous;
    setBusy(QString());
    refitViews();
    showFileNames();
    setWindowModified(false);
    updateDocumentStatus();
}

void MainWindow::connectDocument(Document *connected)
{
    for (Document *other : {doc, shown}) {
        if (other)
            other->disconnect(this);
    }
    // A loaded document is shown anew when it is cut anew; one being loaded grows band by band.
    if (connected == doc) {
        connect(connected, &Document::loaded, this, [this] { presentDocument(doc); });
        connect(connected, &Document::paperChanged, this, [this](Pagination::Paper paper) {
            acts->showPaper(paper);
            updateDocumentStatus();
        });
    } else {
        connect(connected, &Document::bandsAdded, this, &MainWindow::appendItems);
    }
    connect(connected, &Document::cutMoved, this, &MainWindow::onCutMoved);
    connect(connected, &Document::pageRatioChanged, this, [this] {
        // A lower common scale changes every single sheet, not just the two next to the cut.
        singleSheetScene->update();
        fourUpSheetScene->update();
    });
    connect(connected, &Document::columnHeightChanged, this, [this] { fourUpSheetScene->update(); });
    connect(connected, &Document::marginsChanged, this,
            [this](Pagination::Layout layout) { sceneOf(layout)->update(); });
    connect(connected, &Document::pageNumbersChanged, this, [this] {
        singleSheetScene->update();
        fourUpSheetScene->update();
        updateDocumentStatus();
    });
    connect(connected, &Document::layoutChanged, this, &MainWindow::onLayoutChanged);
    connect(connected, &Document::marginsChanged, this, &MainWindow::updateDocumentStatus);
}

// The title names the open picture; a joined series is named by its first and last files, and
// the status bar lists them all.
void MainWindow::showFileNames()
{
    const QStringList files = doc->fileNames();
    if (files.isEmpty()) {
        if (!doc->title().isEmpty())
            setWindowTitle(QStringLiteral("%1[*] - %2").arg(doc->title(), tr("Pagimo")));
        return;
    }
    const QString first = QFileInfo(files.first()).fileName();
    if (files.size() == 1) {
        setWindowTitle(QStringLiteral("%1[*] - %2").arg(first, tr("Pagimo")));
        return;
    }
    const QString last = QFileInfo(files.last()).fileName();
    setWindowTitle(QStringLiteral("%1 … %2[*] - %3").arg(first, last, tr("Pagimo")));
    QStringList names;
    for (const QString &file : files)
        names << QFileInfo(file).fileName();
    statusBar()->showMessage(
            tr("已拼接 %1 张图片：%2").arg(files.size()).arg(names.join(QStringLiteral(", "))));
}

void MainWindow::presentDocument(Document *shownDocument)
{
    shown = shownDocument;
    connectDocument(shown);
    bandScene->clear();
    singleSheetScene->clear();
    fourUpSheetScene->clear();
    bands.clear();
    singleSheets.clear();
    fourUpSheets.clear();
    mainViewWidget->setBands(bands);
    leftViewWidget->setSheets({});
    appendItems(0, shown->pagination().bands.size());
    // A new document starts at its top, and its sheets at sheet 1.
    mainViewWidget->verticalScrollBar()->setValue(mainViewWidget->verticalScrollBar()->minimum());
    leftViewWidget->verticalScrollBar()->setValue(leftViewWidget->verticalScrollBar()->minimum());
    acts->twoColsAct->setChecked(shown->pagination().layout == Pagination::FourUpLayout);
    onLayoutChanged(shown->pagination().layout);
    if (shown == doc) {
        showFileNames();
        setWindowModified(!doc->undoStack()->isClean());
    }
    updateDocumentStatus();
}

// Items for bands first to first + count - 1 and their sheets, after those already shown.
void MainWindow::appendItems(int first, int count)
{
    const QVector<Pagination::Band> &all = shown->pagination().bands;
    for (int i = first; i < first + count && i < all.size(); ++i) {
        auto *page = new PageItem(shown, i);
        if (!bands.isEmpty())
            bands.last()->setNext(page);
        bandScene->addItem(page);
        bands << page;
        auto *single = new PreviewItem(shown, Pagination::SingleLayout, i);
        if (!singleSheets.isEmpty())
            singleSheets.last()->setNext(single);
        singleSheetScene->addItem(single);
        singleSheets << single;
        if (i % 4 == 0) {
            auto *four = new PreviewItem(shown, Pagination::FourUpLayout, i / 4);
            if (!fourUpSheets.isEmpty())
                fourUpSheets.last()->setNext(four);
            fourUpSheetScene->addItem(four);
            fourUpSheets << four;
        }
        // A band lists its single sheet first, then its four-band sheet.
        single->addPage(page);
        fourUpSheets.last()->addPage(page);
        fourUpSheets.last()->update();
    }
    const double width = shown->picture().size().width();
    const double mainHeight =
            bands.isEmpty() ? 0 : bands.last()->y() + bands.last()->boundingRect().height();
    bandScene->setSceneRect(0, 0, width, mainHeight);
    for (const QList<PreviewItem *> *items : {&singleSheets, &fourUpSheets}) {
        QGraphicsScene *scene = items == &singleSheets ? singleSheetScene : fourUpSheetScene;
        if (items->isEmpty()) {
            scene->setSceneRect(0, 0, 0, 0);
            continue;
        }
        const PreviewItem *last = items->last();
        scene->setSceneRect(0, 0, last->boundingRect().width(),
                            last->y() + last->boundingRect().height() + last->spacing());
    }
    mainViewWidget->setBands(bands);
    leftViewWidget->setSheets(sheetItems(shown->pagination().layout));
    refitViews();
}

const QList<PreviewItem *> &MainWindow::sheetItems(Pagination::Layout layout) const
{
    return layout == Pagination::FourUpLayout ? fourUpSheets : singleSheets;
}

QGraphicsScene *MainWindow::sceneOf(Pagination::Layout layout) const
{
    return layout == Pagination::FourUpLayout ? fourUpSheetScene : singleSheetScene;
}

void MainWindow::onCutMoved(int band)
{
    if (band >= bands.size())
        return;
    bands.at(band)->syncGeometry();
    if (band + 1 < bands.size())
        bands.at(band + 1)->syncGeometry();
    for (PreviewItem *preview : bands.at(band)->getPreviews())
        preview->refresh();
}

void MainWindow::showSheetOfBandView()
{
    if (bands.isEmpty() || shown != doc)
        return;
    int band = mainViewWidget->focusedCut();
    if (band < 0) {
        // Bands stand top to bottom: the last that begins above the middle holds it.
        const double middle =
                mainViewWidget->mapToScene(mainViewWidget->viewport()->rect().center()).y();
        const auto after =
                std::upper_bound(bands.cbegin(), bands.cend(), middle,
                                 [](double y, const PageItem *item) { return y < item->y(); });
        band = qMax(0, int(after - bands.cbegin()) - 1);
    }
    const QVector<Pagination::Sheet> &sheets = doc->pagination().sheets();
    const QList<PreviewItem *> &items = sheetItems(doc->pagination().layout);
    for (int i = 0; i < sheets.size() && i < items.size(); ++i) {
        if (sheets.at(i).bands.contains(band)) {
            leftViewWidget->ensureVisible(items.at(i), 0, 20);
            return;
        }
    }
}

void MainWindow::onLayoutChanged(Pagination::Layout layout)
{
    acts->twoColsAct->setChecked(layout == Pagination::FourUpLayout);
    updateDocumentStatus();
    leftViewWidget->setScene(sceneOf(layout));
    leftViewWidget->setSheets(sheetItems(layout));
    leftViewWidget->viewport()->update();
}
