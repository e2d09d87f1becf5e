// Loading a long image and cutting it into page bands and output sheets.

#include "mainwindow/mainwindow.h"

#include "document/pageitem.h"
#include "document/previewitem.h"
#include "views/mainview.h"
#include "widgets/popup.h"

#include <poppler-qt5.h>

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QGraphicsScene>
#include <QImageReader>
#include <QScrollBar>

#include <memory>

namespace {

// A PDF by its name (any letter case) or by its signature, so that a picture kept in a folder
// whose name contains ".pdf" is still read as a picture.
bool isPdf(const QString &path)
{
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

QImage readPdfFirstPage(const QString &path)
{
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    if (!document || document->isLocked() || document->numPages() < 1)
        return QImage();
    std::unique_ptr<Poppler::Page> page(document->page(0));
    if (!page)
        return QImage();
    return page->renderToImage(72.0, 72.0);
}

} // namespace

QImage MainWindow::readLongImage(const QString &path)
{
    if (isPdf(path))
        return readPdfFirstPage(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QString MainWindow::loadFailureMessage()
{
    return tr("不支持的图片格式或文件已损坏");
}

bool MainWindow::loadFile(const QString &path)
{
    QImage image = readLongImage(path);
    const int w = image.width();
    const int h = image.height();
    qDebug() << "img size:" << QRect(0, 0, w, h);
    const QPixmap pixmap = w > 10 && h > 10 ? QPixmap::fromImage(std::move(image)) : QPixmap();
    if (pixmap.isNull()) {
        qDebug() << "不支持的图片格式或文件已损坏";
        showNotice(loadFailureMessage());
        return false;
    }
    longImage = pixmap;

    PageItem::resetPageRatio();
    const double pageHeight = w / 0.7;
    const int bandHeight = int(pageHeight);
    // The bands tile the picture: band i starts at row i * bandHeight, and only the last one
    // may reach below the picture.
    const unsigned int pageCount = (unsigned(h) + unsigned(bandHeight) - 1) / unsigned(bandHeight);
    qDebug().nospace() << "width:" << w << ",height:" << pageHeight << ",pagenums:" << pageCount;

    mainScene->clear();
    singleScene->clear();
    twoColScene->clear();
    qDebug() << "rect:" << QRect(0, 0, w, h);

    double mainH = 0;
    PageItem *previous = nullptr;
    PageItem *first = nullptr;
    for (unsigned int i = 0; i < pageCount; ++i) {
        auto *page = new PageItem(longImage, QRectF(0, double(i) * bandHeight, w, bandHeight));
        page->setPageNumber(int(i));
        if (previous)
            previous->setNext(page);
        else
            first = page;
        mainScene->addItem(page);
        mainH += page->boundingRect().height();
        previous = page;
    }
    mainScene->setSceneRect(0, 0, w, mainH);
    qDebug() << "rect:" << mainScene->sceneRect();

    buildSheets(first);
    if (autoPage)
        autoCutAll();
    refitViews();
    mainView->verticalScrollBar()->setValue(mainView->verticalScrollBar()->minimum());

    saveAct->setEnabled(true);
    printAct->setEnabled(true);
    extandAct->setEnabled(true);
    shrinkAct->setEnabled(true);
    zoominAct->setEnabled(true);
    zoomoutAct->setEnabled(true);
    twoColsAct->setEnabled(true);
    return true;
}

void MainWindow::buildSheets(PageItem *firstBand)
{
    PreviewItem::resetMaxColumnHeight();
    double singleH = 0;
    double twoColH = 0;
    double previewW = 0;
    PreviewItem *previousSingle = nullptr;
    PreviewItem *sheet = nullptr;
    int i = 0;
    for (PageItem *band = firstBand; band; band = band->next(), ++i) {
        auto *pv = new PreviewItem(band, 1);
        pv->setIndex(i);
        if (previousSingle)
            previousSingle->setNext(pv);
        singleScene->addItem(pv);

        if (i % 4 == 0) {
            auto *four = new PreviewItem(band, 4);
            four->setIndex(i / 4);
            twoColScene->addItem(four);
            twoColH += four->boundingRect().height() + four->spacing();
            if (sheet)
                sheet->setNext(four);
            sheet = four;
        } else {
            sheet->addPage(band);
        }

        singleH += pv->boundingRect().height() + pv->spacing();
        previewW = pv->boundingRect().width();
        previousSingle = pv;
    }
    singleScene->setSceneRect(0, 0, previewW, singleH);
    twoColScene->setSceneRect(0, 0, previewW, twoColH);
    qDebug() << "rect:" << singleScene->sceneRect();
}
