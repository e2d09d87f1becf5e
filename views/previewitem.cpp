/*
 * Shows one output sheet in a left scene, drawn by SheetRenderer from the sheet that the
 * document's pagination holds for this layout and index. Every call to sheet() looks that sheet up
 * again, so position, size and drawing follow the pagination as it is now. A selected sheet gets a
 * black frame with a light grey one around it, and the keyboard's sheet a highlight frame. A click
 * scrolls the band view to the sheet's first band; a double click switches sheet numbers as a
 * document edit.
 */
#include "views/previewitem.h"

#include "output/sheetrenderer.h"
#include "views/pageitem.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

PreviewItem::PreviewItem(Document *document, Pagination::Layout layout, int sheet)
    : document(document)
    , layout(layout)
    , m_index(sheet)
{
    setPos(0, this->sheet().top);
    setFlag(ItemIsSelectable);
}

PreviewItem::~PreviewItem() = default;

const Pagination::Sheet &PreviewItem::sheet() const
{
    return document->pagination().sheets(layout).at(m_index);
}

QRectF PreviewItem::boundingRect() const
{
    return sheet().boundingRect();
}

void PreviewItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    render(painter);
    if (option->state & QStyle::State_Selected) {
        const QRectF b = boundingRect();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 2));
        painter->drawRect(b);
        painter->setPen(QPen(Qt::lightGray, 2));
        painter->drawRect(b.adjusted(-2, -2, 2, 2));
    }
    if (focusMark) {
        QPen pen(QGuiApplication::palette().color(QPalette::Highlight), 4);
        // Cosmetic, so the frame stays 4 screen pixels wide at any scale of the view.
        pen.setCosmetic(true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(pen);
        painter->drawRect(boundingRect());
    }
}

void PreviewItem::setFocusMark(bool on)
{
    if (focusMark != on) {
        focusMark = on;
        update();
    }
}

void PreviewItem::togglePageNumbers()
{
    document->editPageNumbers(!document->pagination().showPageNumbers);
}

void PreviewItem::render(QPainter *painter)
{
    SheetRenderer::render(painter, *document, sheet(), SheetRenderer::DrawBand(),
                          SheetRenderer::Detail::Preview);
}

void PreviewItem::addPage(PageItem *page)
{
    pages.append(page);
    page->addPreview(this);
}

void PreviewItem::refresh()
{
    update();
    // The next sheet is repainted too.
    if (m_next)
        m_next->update();
}

void PreviewItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    if (pages.isEmpty())
        return;
    PageItem *first = pages.first();
    if (!first->scene() || first->scene()->views().isEmpty())
        return;
    // The first view of the first band's scene scrolls so that this band is in its middle.
    first->scene()->views().first()->centerOn(first);
}

void PreviewItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    togglePageNumbers();
}

QRectF PreviewItem::rows() const
{
    QRectF all;
    // The union spans every band's source rows, e.g. bands over rows 0–100 and 100–200 give rows 0
    // to 200.
    for (int band : sheet().bands)
        all |= document->pagination().bands.at(band).source;
    // The last band may reach below the picture: those rows print blank.
    return all & QRectF(document->picture().rect());
}
