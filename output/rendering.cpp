// Painting an output sheet, on screen and on printer or PDF devices alike.

#include "document/pageitem.h"
#include "document/previewitem.h"

#include <QDebug>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>

// Rendering runs for every repaint of a sheet; its trace can be silenced on its own.
Q_LOGGING_CATEGORY(lcRender, "pagimo.render")

void PageItem::drawSource(QPainter *painter, const QRectF &target)
{
    drawClipped(painter, target, m_sourceRect);
}

void PageItem::drawFitted(QPainter *painter, const QRectF &target)
{
    // The width is the target height times pageRatio, the height follows the source's aspect, and
    // the result is centred. Example: pageRatio 0.7 and a target 200 high give width 140; a 1000 x
    // 1400 source gives height 196 and a top offset of 2.
    const double realW = pageRatio * target.height();
    const double realH = realW * m_sourceRect.height() / m_sourceRect.width();
    const QRectF drawn(target.x() + (target.width() - realW) / 2,
                       target.y() + (target.height() - realH) / 2, realW, realH);
    qCDebug(lcRender).nospace() << "No." << m_pageNumber << ", source:w=" << m_sourceRect.width()
                                << ",h=" << m_sourceRect.height() << ", ratio:" << pageRatio
                                << ", target:w=" << target.width() << ",h=" << target.height()
                                << ", real:w=" << realW << ",h=" << realH;
    drawClipped(painter, drawn, m_sourceRect);
}

void PreviewItem::render(QPainter *painter)
{
    const QRectF sheet = boundingRect();
    painter->fillRect(sheet, Qt::white);
    qCDebug(lcRender) << "target:" << sheet;
    const QRectF content(m_margins.left(), m_margins.top(),
                         sheet.width() - m_margins.left() - m_margins.right(),
                         sheet.height() - m_margins.top() - m_margins.bottom());
    // Only one or four pages per sheet are drawn; any other value leaves the sheet white apart
    // from the page number.
    if (pagesPerSheet == 1)
        pages.first()->drawFitted(painter, content);
    else if (pagesPerSheet == 4)
        renderFourPages(painter, content);
    if (showPageNumbers)
        stampPageNumber(painter, sheet);
}

// Bands 1 + 2 form the left column and bands 3 + 4 the right one. All four-page sheets share
// the scale of the tallest column met since the last load.
void PreviewItem::renderFourPages(QPainter *painter, const QRectF &content)
{
    // Pages 1-2 and then 3-4 are summed, since acc resets after the second page; maxColumnHeight
    // only grows here.
    int acc = 0;
    int counter = 0;
    for (PageItem *page : qAsConst(pages)) {
        acc = int(acc + page->pageRect().height());
        if (acc > maxColumnHeight)
            maxColumnHeight = acc;
        if (++counter == 2)
            acc = 0;
    }
    double s = content.height() / maxColumnHeight;
    qCDebug(lcRender) << "ratio:" << s;
    // A scale of 1 or more becomes 0.5, so pages that would fit at full size are drawn at half
    // size.
    if (s >= 1.0)
        s = 0.5;

    const double colW = s * pages.first()->pageRect().width();
    // Every column uses the first page's width, and pad centres it in its half. Example: content
    // 600 wide and colW 200 give pad (300 - 200) / 2 = 50, so the columns start 50 and 350 from
    // content.x().
    const double pad = (content.width() / 2 - colW) / 2;
    for (int column = 0; column < 2; ++column) {
        const double x = content.x() + column * content.width() / 2 + pad;
        double y = content.y();
        for (int row = 0; row < 2; ++row) {
            const int k = column * 2 + row;
            // A sheet with fewer than four pages stops at the first missing one.
            if (k >= pages.size())
                return;
            const double h = s * pages.at(k)->pageRect().height();
            pages.at(k)->drawSource(painter, QRectF(x, y, colW, h));
            y += h;
        }
    }
}

void PreviewItem::stampPageNumber(QPainter *painter, const QRectF &sheet)
{
    // The number is drawn into a fixed 180 x 60 transparent image and then scaled, so its size
    // follows the sheet's width on any device.
    QImage stamp(180, 60, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    {
        QPainter p(&stamp);
        QFont font(QStringLiteral("Times New Roman"), 16, 0, false);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
        p.setFont(font);
        p.setPen(Qt::gray);
        p.drawText(QRect(0, 0, 180, 60), Qt::AlignCenter, QString::number(m_index + 1));
    }
    // The stamp box is a fifth of the sheet wide and a fifteenth high, in the bottom-right corner:
    // 120 by 40 on a sheet 600 wide.
    const int a = int(sheet.width() / 15);
    const int b = int(sheet.width() / 5);
    const QRectF target(int(sheet.x() + sheet.width() - b), int(sheet.y() + sheet.height() - a), b,
                        a);
    painter->drawImage(target, stamp, QRectF(0, 0, 180, 60));
}
