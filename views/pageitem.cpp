#include "views/pageitem.h"

#include "logging/logging.h"

#include "document/cutplacement.h"
#include "document/document.h"
#include "output/sheetrenderer.h"
#include "views/previewitem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleOptionGraphicsItem>

namespace {

// Whether a drag places the cut exactly where it is dropped: with Shift, or Alt, held. Window
// managers take Alt with a drag for moving windows (openbox, GNOME, KDE), so Shift is the key
// that always reaches the window.
bool exactPlacement(Qt::KeyboardModifiers modifiers)
{
    return modifiers & (Qt::ShiftModifier | Qt::AltModifier);
}

} // namespace

PageItem::PageItem(Document *document, int band)
    : document(document)
    , m_pageNumber(band)
{
    const QRectF source = sourceRect();
    setPos(source.x(), source.y());
    m_pageRect = QRectF(0, 0, source.width(), source.height());
    m_cutRect = QRectF(0, source.height(), source.width(), m_cutHeight);
    setAcceptHoverEvents(true);
    // Painting needs the exposed rectangle to draw only the visible part of a tall band.
    setFlag(ItemUsesExtendedStyleOption);
}

PageItem::~PageItem() = default;

QRectF PageItem::sourceRect() const
{
    return document->pagination().bands.at(m_pageNumber).source;
}

double PageItem::getAutoCutOffset() const
{
    return document->pagination().bands.at(m_pageNumber).autoCutOffset;
}

QRectF PageItem::boundingRect() const
{
    return m_pageRect | m_cutRect;
}

void PageItem::setNext(PageItem *next)
{
    m_next = next;
    next->setPrev(this);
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

void PageItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    // Only the exposed rows are drawn, widened to whole pixels so that neighbouring exposures
    // meet without seams.
    QRectF exposed = option->exposedRect.isEmpty() ? boundingRect() : option->exposedRect;
    exposed = QRectF(exposed.adjusted(-1, -1, 1, 1).toAlignedRect());

    const QRectF band = m_pageRect & exposed;
    if (!band.isEmpty()) {
        const QRectF rows = sourceRect();
        const QRectF source(rows.x() + band.x(), rows.y() + band.y(), band.width(), band.height());
        SheetRenderer::drawClipped(painter, *document, band, source);
    }
    const QRectF cut = m_cutRect & exposed;
    if (!cut.isEmpty()) {
        // The cut the keyboard moves stands out in the highlight colour.
        painter->fillRect(cut,
                          cutFocused ? QGuiApplication::palette().color(QPalette::Highlight)
                                     : QColor(150, 150, 150));
    }
    if (dragging)
        painter->fillRect(m_dragRect, Qt::black);
}

void PageItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    if (m_cutRect.contains(event->pos())) {
        m_dragRect = m_cutRect;
        setCursor(Qt::SplitVCursor);
        setToolTip(QCoreApplication::translate(
                "PageItem",
                "拖动以移动分割线（按住 Shift 或 Alt 精确放置）；Tab 选中后用上下键移动"));
    } else {
        unsetCursor();
        setToolTip(QString());
    }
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
    pressOffset = event->pos().y() - m_cutRect.y();
    update();
}

void PageItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!dragging || !m_next)
        return;
    double y = event->pos().y();
    const double total = m_pageRect.height() + m_next->pageRect().height();
    if (y / total < 0.4 || y / total > 0.6)
        return;
    // The line shows where the cut will land: where a drop here snaps to (not when exact).
    if (!exactPlacement(event->modifiers()))
        y = m_cutRect.y() + pressOffset
                + snapped(y - m_cutRect.y() - pressOffset,
                          0.4 * total - m_cutRect.y() - pressOffset,
                          0.6 * total - m_cutRect.y() - pressOffset);

    m_dragRect = QRectF(0, y - pressOffset, m_cutRect.width(), m_cutRect.height());
    const double cutBottom = m_cutRect.y() + m_cutRect.height();
    if (y > m_cutRect.y()) {
        qCDebug(lcCut) << y << cutBottom;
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
    const double y = qBound(0.4 * total, event->pos().y(), 0.6 * total);
    double delta = y - m_cutRect.y() - pressOffset;
    // A cut dropped by hand snaps to the row that best matches the page's background; placed
    // exactly, it stays where it was dropped.
    if (!exactPlacement(event->modifiers()))
        delta = snapped(delta, 0.4 * total - m_cutRect.y() - pressOffset,
                        0.6 * total - m_cutRect.y() - pressOffset);
    qCDebug(lcCut) << "delta:" << delta;
    document->editCut(m_pageNumber, delta);
    update();
}

double PageItem::snapped(double delta, double lowest, double highest) const
{
    // Within about 2 % of a band, as automatic placement measures it, so that the cut never
    // slices a line.
    const QRectF source = sourceRect();
    const double cut = source.bottom() + delta;
    const double reach = 0.02 * document->pagination().bandHeight();
    const QRect strip = QRectF(source.x(), cut - reach, source.width(), 2 * reach).toAlignedRect()
            & document->picture().rect();
    if (strip.height() <= 1)
        return delta;
    // Rows nearest the drop come first, so that of equally blank rows the nearest wins.
    const QImage rows = document->picture().rows(strip);
    if (rows.isNull())
        return delta;
    QImage nearestFirst(rows.size(), rows.format());
    QVector<int> order;
    const int middle = qBound(0, int(cut) - strip.y(), rows.height() - 1);
    for (int step = 0; order.size() < rows.height(); ++step) {
        for (int row : {middle - step, middle + step}) {
            if (row >= 0 && row < rows.height() && !(step == 0 && !order.isEmpty()))
                order << row;
        }
    }
    for (int i = 0; i < order.size(); ++i)
        memcpy(nearestFirst.scanLine(i), rows.constScanLine(order.at(i)),
               size_t(rows.bytesPerLine()));
    // Whether the page is light is judged around the cut, as automatic placement does.
    const QRectF band(source.x(), source.y(), source.width(), source.height() + delta);
    const QImage around =
            document->picture().rows(CutPlacement::lightRowStrip(band, document->picture().rect()));
    const bool light = CutPlacement::isLightArea(around, around.rect());
    const int row = strip.y() + order.at(int(CutPlacement::findCutRow(nearestFirst, light)));
    // Still within the window a drag may move the cut in.
    return qBound(lowest, row - source.bottom(), highest);
}

bool PageItem::moveCut(double delta, bool snap)
{
    if (!m_next)
        return false;
    const double total = m_pageRect.height() + m_next->pageRect().height();
    double lowest = 0.4 * total - m_cutRect.y();
    double highest = 0.6 * total - m_cutRect.y();
    // The step starts where the cut is and goes the way delta says, ending within the window
    // or, for a cut outside it (placed before the bands changed), no farther out than it is:
    // such a cut may come toward the window, but never jumps.
    double moved = 0;
    if (delta > 0) {
        highest = qMax(highest, 0.0);
        moved = qMin(delta, highest);
        lowest = qMin(moved, qMax(lowest, 1.0));
    } else {
        lowest = qMin(lowest, 0.0);
        moved = qMax(delta, lowest);
        highest = qMax(moved, qMin(highest, -1.0));
    }
    if (snap)
        moved = snapped(moved, lowest, highest);
    if (qAbs(moved) < 0.5)
        return false;
    document->editCut(m_pageNumber, moved);
    return true;
}

void PageItem::setCutFocused(bool on)
{
    if (cutFocused == on)
        return;
    cutFocused = on;
    update(m_cutRect);
}

void PageItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *) { }

void PageItem::syncGeometry()
{
    const QRectF source = sourceRect();
    prepareGeometryChange();
    m_pageRect = QRectF(0, 0, source.width(), source.height());
    m_cutRect = QRectF(0, source.height(), m_cutRect.width(), m_cutRect.height());
    m_dragRect = m_cutRect;
    dragging = false;
    if (m_prev)
        setPos(x(), m_prev->y() + m_prev->boundingRect().height());
    update();
}
