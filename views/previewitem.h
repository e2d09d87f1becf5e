#pragma once

#include "document/document.h"

#include <QGraphicsItem>
#include <QList>

class PageItem;

// One output sheet of a document in a left scene: one band, or up to four consecutive bands in
// two columns of two, surrounded by margins measured in percent of its first band.
class PreviewItem : public QGraphicsItem
{
public:
    PreviewItem(Document *document, Pagination::Layout layout, int sheet);
    ~PreviewItem() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void render(QPainter *painter);
    // Whether the keyboard is on this sheet: it is framed in the highlight colour.
    void setFocusMark(bool on);
    // Switches the sheet numbers of the document on or off, as a double click does.
    void togglePageNumbers();
    void addPage(PageItem *page);
    void refresh();

    const Pagination::Sheet &sheet() const;
    QMarginsF margins() const { return sheet().margins; }
    double spacing() const { return Pagination::sheetSpacing; }
    PreviewItem *next() const { return m_next; }
    void setNext(PreviewItem *next) { m_next = next; }
    QRectF rect() const { return sheet().rect; }
    int index() const { return m_index; }
    // The picture's rows its bands show, from the first band's top to the last one's bottom.
    QRectF rows() const;
    unsigned int getMarginsScale() const { return unsigned(sheet().marginsScale); }
    unsigned int getPagesPerSheet() const { return unsigned(sheet().pagesPerSheet); }
    const QList<PageItem *> &getPages() const { return pages; }

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Document *document;
    Pagination::Layout layout;
    QList<PageItem *> pages;
    PreviewItem *m_next = nullptr;
    int m_index = 0;
    bool focusMark = false;
};
