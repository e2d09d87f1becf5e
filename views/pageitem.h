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
    // Moves the cut below this band by delta rows as one undoable edit, within 40-60 % of the
    // two bands it parts (a cut outside that window only toward it); with snap, to the nearby
    // row most like the page's background, as a drop does. False when it does not move (the
    // last band, or the edge of that window).
    bool moveCut(double delta, bool snap);
    // Whether the keyboard works on this band's cut: it is drawn in the highlight colour.
    void setCutFocused(bool on);
    bool isCutFocused() const { return cutFocused; }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // delta, moved to the row near the cut it makes that best matches the page's background,
    // kept within [lowest, highest].
    double snapped(double delta, double lowest, double highest) const;

    Document *document;
    QRectF m_pageRect;
    QRectF m_cutRect;
    QRectF m_dragRect;
    int m_pageNumber = 0;
    int m_cutHeight = 12;
    PageItem *m_prev = nullptr;
    PageItem *m_next = nullptr;
    bool dragging = false;
    bool cutFocused = false;
    double pressOffset = 0;
    QList<PreviewItem *> previews;
};
