/*
 * PreviewItem stands for one output sheet in a graphics scene. It is built from its first PageItem
 * and grows with addPage, and each page is told of its sheet through addPreview. The constructor
 * sets margins to 15 percent of the first band's size, takes the page rect as content and places
 * the sheet by its index. increaseMargins and decreaseMargins move the percentage in steps of 5
 * and fit the content inside an unchanged outer box. A click centres the first view on the first
 * page, and a double-click toggles page numbers for every sheet.
 */
#include "document/previewitem.h"

#include "document/pageitem.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

bool PreviewItem::showPageNumbers = false;
double PreviewItem::maxColumnHeight = 0;

PreviewItem::PreviewItem(PageItem *firstPage, unsigned int pagesPerSheet)
    : pagesPerSheet(pagesPerSheet)
{
    pages.append(firstPage);
    const QRectF band = firstPage->boundingRect();
    // 15 matches marginsScale's starting value, so these margins agree with what applyMargins
    // would compute at that scale.
    const double top = 15 * band.height() / 100;
    const double left = 15 * band.width() / 100;
    m_margins = QMarginsF(left, top, left, top);
    m_rect = firstPage->pageRect();

    // Integer division gives the sheet's index, so every page of one sheet lands on one row: with
    // content 800 high, margins 150 and spacing 32, page 5 at 4 per sheet gives y = 1132 * 1 =
    // 1132.
    const double y = (m_rect.height() + top + top + m_spacing)
            * (firstPage->pageNumber() / int(pagesPerSheet));
    qDebug() << "pagenum:" << firstPage->pageNumber() << ", y:" << y;
    setPos(0, y);
    firstPage->addPreview(this);
    setFlag(ItemIsSelectable);
}

PreviewItem::~PreviewItem() = default;

void PreviewItem::resetMaxColumnHeight()
{
    maxColumnHeight = 0;
}

QRectF PreviewItem::boundingRect() const
{
    // The item's origin is the outer top-left corner, with the content inset by the margins.
    return QRectF(0, 0, m_rect.width() + m_margins.left() + m_margins.right(),
                  m_rect.height() + m_margins.top() + m_margins.bottom());
}

void PreviewItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    render(painter);
    // A selected sheet gets two 2-pixel frames, black on its bounds and light grey just outside
    // them.
    if (option->state & QStyle::State_Selected) {
        const QRectF b = boundingRect();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 2));
        painter->drawRect(b);
        painter->setPen(QPen(Qt::lightGray, 2));
        painter->drawRect(b.adjusted(-2, -2, 2, 2));
    }
}

void PreviewItem::addPage(PageItem *page)
{
    pages.append(page);
    page->addPreview(this);
}

void PreviewItem::refresh()
{
    update();
    if (m_next)
        m_next->update();
}

void PreviewItem::increaseMargins()
{
    // Starting at 15 and stepping by 5, the scale stops at 30; the guard at 0 keeps the unsigned
    // value from wrapping.
    if (marginsScale > 29)
        return;
    marginsScale += 5;
    applyMargins();
}

void PreviewItem::decreaseMargins()
{
    if (marginsScale == 0)
        return;
    marginsScale -= 5;
    applyMargins();
}

// Margins follow the first band's current size; the sheet's outer size stays.
void PreviewItem::applyMargins()
{
    // The outer box is read before the margins change, so the content rect absorbs the change: a
    // band 600 wide and 800 high at scale 20 gives margins of 120 and 160.
    const QRectF outer = boundingRect();
    qDebug() << "margins scale:" << marginsScale;
    const QRectF band = pages.first()->boundingRect();
    const double mh = marginsScale * band.height() / 100;
    const double mw = marginsScale * band.width() / 100;
    m_margins = QMarginsF(mw, mh, mw, mh);
    m_rect =
            QRectF(outer.x() + mw, outer.y() + mh, outer.width() - 2 * mw, outer.height() - 2 * mh);
    update();
}

void PreviewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    PageItem *first = pages.first();
    // A page outside any scene, or a scene with no view, leaves nothing to centre.
    if (!first->scene() || first->scene()->views().isEmpty())
        return;
    first->scene()->views().first()->centerOn(first);
}

void PreviewItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    // The flag is static, yet only this sheet and the next are repainted here.
    showPageNumbers = !showPageNumbers;
    update();
    if (m_next)
        m_next->update();
}
