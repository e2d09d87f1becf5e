#pragma once

#include <QGraphicsItem>
#include <QList>

class Document;
class PreviewItem;

// One page band of a document in the main scene, with the 12-pixel cut-line handle below it.
// Dragging the handle moves the cut between this band and the next on release.
class PageItem : public QGraphicsItem
{
public:
    PageItem(Document *document, int band);
    ~PageItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    PageItem *next() const { return m_next; }
    void setNext(PageItem *next);
    PageItem *prev() const { return m_prev; }
    void setPrev(PageItem *prev) { m_prev = prev; }

    // The band of the document this item shows, counted from 0.
    int pageNumber() const { return m_pageNumber; }
    int cutHeight() const { return m_cutHeight; }

    QRectF pageRect() const { return m_pageRect; }
    QRectF sourceRect() const;
    QRectF cutRect() const { return m_cutRect; }
    QRectF dragRect() const { return m_dragRect; }
    void setDragRect(const QRectF &rect) { m_dragRect = rect; }
    bool isDragging() const { return dragging; }
    void setDragging(bool on) { dragging = on; }
    double getAutoCutOffset() const;
    const QList<PreviewItem *> &getPreviews() const { return previews; }

    void addPreview(PreviewItem *preview);
    PreviewItem *firstPreview() const;

    // Takes the band's rows from the document again, after its cut moved.
    void syncGeometry();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Document *document;
    QRectF m_pageRect;
    QRectF m_cutRect;
    QRectF m_dragRect;
    int m_pageNumber = 0;
    int m_cutHeight = 12;
    PageItem *m_prev = nullptr;
    PageItem *m_next = nullptr;
    bool dragging = false;
    double pressOffset = 0;
    QList<PreviewItem *> previews;
};
