/*
 * Draws one band of a shared pixmap as a scene item, with a grey cut strip under it that the user
 * drags to move the boundary with the next band. Bands form a chain through setNext. moveCut grows
 * or shrinks this band's page. It moves the next band's top edge and position by the same amount,
 * lowers the static pageRatio when a band gets relatively taller, and refreshes the previews.
 */
#include "document/pageitem.h"

#include "document/previewitem.h"

#include <QCursor>
#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

// Shared by every band. moveCut only ever lowers it, and resetPageRatio restores this starting
// value.
double PageItem::pageRatio = 0.70707071;

PageItem::PageItem(const QPixmap &pixmap, const QRectF &sourceRect)
    : pixmap(pixmap)
    , m_sourceRect(sourceRect)
{
    // The item sits where the band lies in the picture, while m_pageRect starts at local zero.
    // paint adds m_sourceRect's offset back to reach pixmap pixels.
    setPos(sourceRect.x(), sourceRect.y());
    m_pageRect = QRectF(0, 0, sourceRect.width(), sourceRect.height());
    // The strip lies directly under the page. It is built with the cut height current at
    // construction, so a later setCutHeight does not resize it.
    m_cutRect = QRectF(0, sourceRect.height(), sourceRect.width(), m_cutHeight);
    setAcceptHoverEvents(true);
    // Painting needs the exposed rectangle to draw only the visible part of a tall band.
    setFlag(ItemUsesExtendedStyleOption);
}

PageItem::~PageItem() = default;

void PageItem::resetPageRatio()
{
    pageRatio = 0.70707071;
}

QRectF PageItem::boundingRect() const
{
    return m_pageRect | m_cutRect;
}

void PageItem::setNext(PageItem *next)
{
    m_next = next;
    next->setPrev(this);
    // The next band starts just below this page and its strip. For example, at y 0 with a
    // 1000-high page and a 12-high strip, next goes to y 1012. next must not be null.
    next->setPos(x(), y() + boundingRect().height());
}

void PageItem::addPreview(PreviewItem *preview)
{
    previews.append(preview);
}

PreviewItem *PageItem::firstPreview() const
{
    return previews.isEmpty() ? nullptr : previews.first();
}

// Draws source (in picture pixels) into target; the part of source below or beside the
// picture is left out, so it stays blank.
void PageItem::drawClipped(QPainter *painter, const QRectF &target, const QRectF &source) const
{
    // For example, source rows 900 to 1100 of a 1000-high pixmap drawn into a 100-high target give
    // sy 0.5. Only rows 900 to 1000 are drawn, into the target's top 50 pixels.
    const QRectF visible = source & QRectF(pixmap.rect());
    if (visible.isEmpty() || source.isEmpty())
        return;
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    const QRectF to(target.x() + (visible.x() - source.x()) * sx,
                    target.y() + (visible.y() - source.y()) * sy, visible.width() * sx,
                    visible.height() * sy);
    painter->drawPixmap(to, pixmap, visible);
}

void PageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // Only the exposed rows are drawn, widened to whole pixels so that neighbouring exposures
    // meet without seams.
    QRectF exposed = option->exposedRect.isEmpty() ? boundingRect() : option->exposedRect;
    exposed = QRectF(exposed.adjusted(-1, -1, 1, 1).toAlignedRect());

    const QRectF band = m_pageRect & exposed;
    if (!band.isEmpty()) {
        const QRectF source(m_sourceRect.x() + band.x(), m_sourceRect.y() + band.y(), band.width(),
                            band.height());
        drawClipped(painter, band, source);
    }
    const QRectF cut = m_cutRect & exposed;
    if (!cut.isEmpty())
        painter->fillRect(cut, QColor(150, 150, 150));
    if (dragging)
        painter->fillRect(m_dragRect, Qt::black);
}

void PageItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    // The split cursor is set only over the strip, and mousePressEvent uses hasCursor to tell
    // whether the press landed there.
    if (m_cutRect.contains(event->pos())) {
        m_dragRect = m_cutRect;
        setCursor(Qt::SplitVCursor);
    } else {
        unsetCursor();
    }
    // Clears the previous band's split cursor, so it does not stay on once the pointer has left
    // that band's strip.
    if (m_prev)
        m_prev->unsetCursor();
}

void PageItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Taken in every case, so that the move and release events come here.
    event->accept();
    if (!hasCursor())
        return;
    dragging = true;
    // The distance from the strip's top to the grab point keeps the strip from jumping under the
    // pointer.
    pressOffset = event->pos().y() - m_cutRect.y();
    update();
}

void PageItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!dragging || !m_next)
        return;
    const double y = event->pos().y();
    const double total = m_pageRect.height() + m_next->pageRect().height();
    // The pointer must stay between 40% and 60% of both pages' combined height. For two 1000-high
    // pages that is 800 to 1200; outside it the black bar is not moved.
    if (y / total < 0.4 || y / total > 0.6)
        return;

    m_dragRect = QRectF(0, y - pressOffset, m_cutRect.width(), m_cutRect.height());
    const double cutBottom = m_cutRect.y() + m_cutRect.height();
    // Once below the strip's top the bar also reaches into the next band, so that band draws it in
    // its own coordinates, shifted up by this strip's bottom.
    if (y > m_cutRect.y()) {
        qDebug() << y << cutBottom;
        m_next->setDragging(true);
        m_next->setDragRect(
                QRectF(0, y - cutBottom - pressOffset, m_cutRect.width(), m_cutRect.height()));
    } else {
        m_next->setDragging(true);
        m_next->setDragRect(m_next->cutRect());
    }
    m_next->update();
    update();
}

void PageItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    if (!dragging)
        return;
    unsetCursor();
    dragging = false;
    if (!m_next) {
        update();
        return;
    }
    m_next->setDragging(false);

    const double total = m_pageRect.height() + m_next->pageRect().height();
    // The release point is clamped into the same 40 to 60% window. For example, a strip at 1000
    // grabbed 4 below its top and released at 1104 gives delta 100.
    const double y = qBound(0.4 * total, event->pos().y(), 0.6 * total);
    const double delta = y - m_cutRect.y() - pressOffset;
    qDebug() << "delta:" << delta;
    moveCut(delta);
    update();
}

void PageItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *) { }

void PageItem::moveCut(double delta)
{
    // Must precede the change to the bounding rectangle, or the scene keeps stale geometry.
    prepareGeometryChange();
    const double ratioBefore = pageRatio;
    const double height = m_pageRect.height() + delta;
    m_pageRect.setHeight(height);
    // The source height follows the page height, so band pixels stay drawn one to one.
    m_sourceRect.setHeight(height);
    m_cutRect = QRectF(0, m_pageRect.y() + height, m_cutRect.width(), m_cutRect.height());
    m_dragRect = m_cutRect;
    // For example, a band 707 wide grown to 1100 high lowers the ratio to about 0.643.
    if (m_sourceRect.width() / height < pageRatio)
        pageRatio = m_sourceRect.width() / height;

    if (m_next) {
        m_next->prepareGeometryChange();
        QRectF source = m_next->m_sourceRect;
        // setY moves only the top edge, so the next band loses delta rows at its top and keeps its
        // bottom.
        source.setY(source.y() + delta);
        m_next->m_sourceRect = source;
        if (source.width() / source.height() < pageRatio)
            pageRatio = source.width() / source.height();
        m_next->m_pageRect = QRectF(0, 0, source.width(), source.height());
        m_next->m_cutRect =
                QRectF(0, source.height(), m_next->m_cutRect.width(), m_next->m_cutRect.height());
        m_next->m_dragRect = m_next->m_cutRect;
        m_next->dragging = false;
        // Moving the next band by delta keeps it starting just under this band's strip.
        m_next->setPos(m_next->x(), m_next->y() + delta);
        m_next->update();
    }

    for (PreviewItem *preview : qAsConst(previews)) {
        preview->refresh();
        // A lower common scale changes every single sheet, not just the two shown here.
        if (pageRatio != ratioBefore && preview->scene())
            preview->scene()->update();
    }
}
