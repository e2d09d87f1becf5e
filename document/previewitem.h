/*
 * Declares PreviewItem, a selectable graphics item for one output sheet, along with its margins,
 * spacing, content rect and the pages it shows. The sheets form a chain through next, and refresh
 * and double-click repaint the neighbour too. Static members carry state shared by every sheet.
 */
#pragma once

#include <QGraphicsItem>
#include <QList>
#include <QMarginsF>

class PageItem;

// One output sheet in a left scene: one band, or up to four consecutive bands in two columns
// of two, surrounded by margins measured in percent of its first band.
class PreviewItem : public QGraphicsItem
{
public:
    PreviewItem(PageItem *firstPage, unsigned int pagesPerSheet);
    ~PreviewItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void render(QPainter *painter);
    void addPage(PageItem *page);
    void refresh();
    void increaseMargins();
    void decreaseMargins();

    QMarginsF margins() const { return m_margins; }
    void setMargins(const QMarginsF &margins) { m_margins = margins; }
    double spacing() const { return m_spacing; }
    void setSpacing(const double &spacing) { m_spacing = spacing; }
    PreviewItem *next() const { return m_next; }
    void setNext(PreviewItem *next) { m_next = next; }
    QRectF rect() const { return m_rect; }
    void setRect(const QRectF &rect) { m_rect = rect; }
    int index() const { return m_index; }
    void setIndex(const int &index) { m_index = index; }
    unsigned int getMarginsScale() const { return marginsScale; }
    unsigned int getPagesPerSheet() const { return pagesPerSheet; }
    const QList<PageItem *> &getPages() const { return pages; }

    static bool showPageNumbers;
    static double maxColumnHeight;
    static void resetMaxColumnHeight();

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void applyMargins();
    void renderFourPages(QPainter *painter, const QRectF &content);
    void stampPageNumber(QPainter *painter, const QRectF &sheet);

    // The content area in item coordinates, with the margins around it.
    QRectF m_rect;
    QMarginsF m_margins;
    // The first page sets the margins and is the target of click centring.
    QList<PageItem *> pages;
    // The vertical gap between sheets used when the constructor places a sheet.
    double m_spacing = 32;
    PreviewItem *m_next = nullptr;
    // Margins as a percentage of the first band, kept between 0 and 30 in steps of 5.
    unsigned int marginsScale = 15;
    int m_index = 0;
    unsigned int pagesPerSheet = 1;
};
