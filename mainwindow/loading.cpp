// Loading a long image, and presenting the document's bands and sheets in the scenes.

#include "mainwindow/mainwindow.h"

#include "views/leftview.h"
#include "views/mainview.h"
#include "views/pageitem.h"
#include "views/previewitem.h"
#include "widgets/popup.h"

#include "mainwindow/usersettings.h"

#include <QAction>
#include <QFileInfo>
#include <QStatusBar>
#include <QGraphicsScene>
#include <QImage>
#include <QScrollBar>

QImage MainWindow::readLongImage(const QString &path)
{
    return Document::readImage(path);
}

QString MainWindow::loadFailureMessage()
{
    return Document::loadFailureMessage();
}

bool MainWindow::loadFile(const QString &path)
{
    document->setPlacement(placement());
    if (!document->load(path)) {
        showNotice(document->errorString());
        return false;
    }
    addRecent(document->fileNames());
    return true;
}

Document::Placement MainWindow::placement() const
{
    if (!autoPage)
        return Document::Placement::None;
    return pageBreaksAct->isChecked() ? Document::Placement::PageBreaks
                                      : Document::Placement::LightRows;
}

void MainWindow::onPageBreaksToggled(bool on)
{
    UserSettings().setValue(QStringLiteral("pageBreaks"), on);
    if (document->isEmpty())
        return;
    document->setPlacement(placement());
    document->repaginate();
}

bool MainWindow::loadFiles(const QStringList &paths)
{
    if (paths.size() == 1)
        return loadFile(paths.first());
    if (paths.isEmpty())
        return false;
    document->setPlacement(placement());
    if (!document->loadSeries(paths)) {
        showNotice(document->errorString());
        return false;
    }
    addRecent(document->fileNames());
    return true;
}

// The title names the open picture; a joined series is named by its first and last files, and
// the status bar lists them all.
void MainWindow::showFileNames()
{
    const QStringList files = document->fileNames();
    if (files.isEmpty())
        return;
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

void MainWindow::presentDocument()
{
    mainScene->clear();
    singleScene->clear();
    twoColScene->clear();
    bands.clear();
    singleSheets.clear();
    fourUpSheets.clear();

    double mainH = 0;
    PageItem *previous = nullptr;
    for (int i = 0; i < document->bands().size(); ++i) {
        auto *page = new PageItem(document, i);
        if (previous)
            previous->setNext(page);
        mainScene->addItem(page);
        mainH += page->boundingRect().height();
        bands << page;
        previous = page;
    }
    mainScene->setSceneRect(0, 0, document->image().width(), mainH);

    buildSheets();
    refitViews();
    mainView->verticalScrollBar()->setValue(mainView->verticalScrollBar()->minimum());

    showFileNames();
    saveAct->setEnabled(true);
    printAct->setEnabled(true);
    zoominAct->setEnabled(true);
    zoomoutAct->setEnabled(true);
    twoColsAct->setEnabled(true);
    twoColsAct->setChecked(document->layout() == Document::FourUpLayout);
    setWindowModified(false);
    updateDocumentStatus();
}

void MainWindow::buildSheets()
{
    for (Document::Layout layout : {Document::SingleLayout, Document::FourUpLayout}) {
        QList<PreviewItem *> &items =
                layout == Document::SingleLayout ? singleSheets : fourUpSheets;
        QGraphicsScene *scene = sceneOf(layout);
        double height = 0;
        double width = 0;
        const QVector<Document::Sheet> &sheets = document->sheets(layout);
        for (int i = 0; i < sheets.size(); ++i) {
            auto *item = new PreviewItem(document, layout, i);
            if (!items.isEmpty())
                items.last()->setNext(item);
            scene->addItem(item);
            items << item;
            height += item->boundingRect().height() + item->spacing();
            width = item->boundingRect().width();
        }
        scene->setSceneRect(0, 0, width, height);
    }
    // A band lists its single sheet first, then its four-band sheet.
    for (int i = 0; i < bands.size(); ++i) {
        singleSheets.at(i)->addPage(bands.at(i));
        fourUpSheets.at(i / 4)->addPage(bands.at(i));
    }
}

const QList<PreviewItem *> &MainWindow::sheetItems(Document::Layout layout) const
{
    return layout == Document::FourUpLayout ? fourUpSheets : singleSheets;
}

QGraphicsScene *MainWindow::sceneOf(Document::Layout layout) const
{
    return layout == Document::FourUpLayout ? twoColScene : singleScene;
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

void MainWindow::onLayoutChanged(Document::Layout layout)
{
    twoColsAct->setChecked(layout == Document::FourUpLayout);
    updateDocumentStatus();
    currentLeftScene = sceneOf(layout);
    leftView->setScene(currentLeftScene);
    leftView->viewport()->update();
}
