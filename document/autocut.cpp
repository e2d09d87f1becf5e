// Automatic cut placement: each cut moves to the lightest row of a strip around it.

#include "document/pageitem.h"
#include "mainwindow/mainwindow.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QImage>

void MainWindow::autoCutAll()
{
    auto *page = dynamic_cast<PageItem *>(mainScene->itemAt(QPointF(10, 10), QTransform()));
    for (; page; page = page->next())
        page->autoCut();
}

void PageItem::autoCut()
{
    if (!m_next)
        return;
    // An applied offset is undone instead of placing again, so runs alternate.
    if (autoCutOffset > 0.01 || autoCutOffset < -0.01) {
        autoCutOffset = -autoCutOffset;
    } else {
        const QRectF s = m_sourceRect;
        const double window = 0.3 * s.height();
        // The strip is centred on the cut line; rows below the picture do not exist and are
        // not scanned.
        const QRect scan =
                QRectF(s.x(), s.y() + s.height() - window / 2, s.width(), window).toAlignedRect()
                & pixmap.rect();
        const unsigned int row = scan.isEmpty() ? 0 : findCutRow(pixmap.copy(scan).toImage());
        autoCutOffset = row - window / 2;
    }
    moveCut(autoCutOffset);
    update();
}

// The row with the most pixels whose red exceeds 191; ties go to the upper row.
unsigned int PageItem::findCutRow(const QImage &image)
{
    const QImage strip =
            image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    int best = 0;
    unsigned int bestRow = 0;
    const int width = strip.width();
    for (int y = 0; y < strip.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += qRed(line[x]) > 191;
        if (count > best) {
            best = count;
            bestRow = unsigned(y);
        }
    }
    qDebug() << "cut row:" << bestRow;
    return bestRow;
}
