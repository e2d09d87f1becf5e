/*
 * Declares the scene item for one page band. It holds the band's place in the picture, its page
 * and cut strip in local coordinates, and links to its neighbours. It also keeps the previews it
 * refreshes after a cut moves. pageRatio is static and shared by every band.
 */
#pragma once

#include <QGraphicsItem>
#include <QList>
#include <QPixmap>

class PreviewItem;

// One page band of the long image in the main scene, with the 12-pixel cut-line handle below it.
// Dragging the handle moves the cut between this band and the next on release.
class PageItem : public QGraphicsItem
{
public:
    PageItem(const QPixmap &pixmap, const QRectF &sourceRect);
    ~PageItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    PageItem *next() const { return m_next; }
    void setNext(PageItem *next);
    PageItem *prev() const { return m_prev; }
    void setPrev(PageItem *prev) { m_prev = prev; }

    int pageNumber() const { return m_pageNumber; }
    void setPageNumber(const int &number) { m_pageNumber = number; }
    int cutHeight() const { return m_cutHeight; }
    void setCutHeight(const int &height) { m_cutHeight = height; }

    QRectF pageRect() const { return m_pageRect; }
    void setPageRect(const QRectF &rect) { m_pageRect = rect; }
    QRectF sourceRect() const { return m_sourceRect; }
    void setSourceRect(const QRectF &rect) { m_sourceRect = rect; }
    QRectF cutRect() const { return m_cutRect; }
    void setCutRect(const QRectF &rect) { m_cutRect = rect; }
    QRectF dragRect() const { return m_dragRect; }
    void setDragRect(const QRectF &rect) { m_dragRect = rect; }
    bool isDragging() const { return dragging; }
    void setDragging(bool on) { dragging = on; }
    double getAutoCutOffset() const { return autoCutOffset; }
    const QPixmap &getPixmap() const { return pixmap; }
    const QList<PreviewItem *> &getPreviews() const { return previews; }

    void addPreview(PreviewItem *preview);
    PreviewItem *firstPreview() const;

    void moveCut(double delta);

    void drawSource(QPainter *painter, const QRectF &target);
    void drawFitted(QPainter *painter, const QRectF &target);

    void autoCut();
    static unsigned int findCutRow(const QImage &image);

    // The lowest width to height ratio reached by any band whose cut was moved, starting from the
    // reset value.
    static double pageRatio;
    static void resetPageRatio();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void drawClipped(QPainter *painter, const QRectF &target, const QRectF &source) const;

    QPixmap pixmap;
    // The band's rows in pixmap pixels; its top left is also the item's scene position.
    QRectF m_sourceRect;
    // Local rectangle of the drawn band, always starting at zero and as high as the source.
    QRectF m_pageRect;
    QRectF m_cutRect;
    // The black bar drawn while dragging, in this item's coordinates; it may lie in the next band
    // during a drag.
    QRectF m_dragRect;
    int m_pageNumber = 0;
    // Height of the strip below the page.
    int m_cutHeight = 12;
    PageItem *m_prev = nullptr;
    PageItem *m_next = nullptr;
    bool dragging = false;
    double autoCutOffset = 0;
    // How far below the strip's top the press was, subtracted from pointer positions during the
    // drag.
    double pressOffset = 0;
    QList<PreviewItem *> previews;
};
