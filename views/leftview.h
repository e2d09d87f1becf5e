#pragma once

#include <QGraphicsView>
#include <QList>

class PreviewItem;

// The left-hand view: the output sheets, their width filling a fixed share of the view.
class LeftView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit LeftView(QWidget *parent = nullptr);

    void fitToWidth(double width);
    // The sheets shown, in order: what a screen reader lists.
    void setSheets(const QList<PreviewItem *> &sheets);
    // The sheet the keyboard is on: Up and Down choose one, Enter or Space switch the sheet
    // numbers. -1: none.
    int focusedSheet() const { return focused; }
    void setFocusedSheet(int sheet);
    const QList<PreviewItem *> &sheets() const { return sheetItems; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QList<PreviewItem *> sheetItems;
    int focused = -1;
};
