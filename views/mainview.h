#pragma once

#include <QGraphicsView>
#include <QList>

class PageItem;

// The right-hand view: the paginated long image, its width filling a zoomable share of the view.
class MainView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit MainView(QWidget *parent = nullptr);

    // Fills widthRatio of width with the scene's width, or shows it at the zoom chosen.
    void fitToWidth(double width);
    double widthRatio() const { return m_widthRatio; }
    // Back to fitting the width, at this share of it.
    void setWidthRatio(const double &value);

    // Screen pixels per picture pixel now.
    double zoom() const { return transform().m11(); }
    // A closer or wider look, by factor, up to maxZoom; it holds until the width is fitted again.
    void zoomBy(double factor);
    static constexpr double maxZoom = 4.0;
    static constexpr double minZoom = 0.1;
    // The toolbar's steps, from the zoom shown however it was reached: the picture fills the
    // next share of the width, 45 % to 90 % in steps of 5 %, wider (direction > 0) or narrower.
    // False, and nothing changes, when there is no such share that way.
    bool stepWidthRatio(int direction);
    bool canStepWidthRatio(int direction) const { return nextWidthRatio(direction) > 0; }

    // The bands shown, top to bottom: their cuts are what the keyboard moves.
    void setBands(const QList<PageItem *> &bands);
    // The cut below band focusedCut() has the keyboard: Tab and Shift+Tab (or Ctrl with Up and
    // Down) go from cut to cut, Up and Down move it a row, Page Up and Page Down a step that
    // snaps as a drop does, each one undoable edit. -1: none.
    int focusedCut() const { return focused; }
    const QList<PageItem *> &bands() const { return bandItems; }
    void setFocusedCut(int cut);
    // What an empty view says, in its middle; or at its top while something else (a notice)
    // stands in the middle.
    void setHint(const QString &text);
    void setHintAtTop(bool top);
    // A keyboard step of the cut: this share of a band.
    static constexpr double cutStep = 0.05;

signals:
    void zoomChanged(double zoom);
    // The cut that has the keyboard changed; -1: none.
    void focusedCutChanged(int cut);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The share of the viewport's width that the picture fills now.
    double shownWidthRatio() const;
    // The share a toolbar step goes to; 0 when none.
    double nextWidthRatio(int direction) const;

    double m_widthRatio = 0.75;
    double m_zoom = 0; // 0: the width is fitted
    QList<PageItem *> bandItems;
    int focused = -1;
    QString hint;
    bool hintAtTop = false;
    // How many cuts there are: every band but the last has one below it.
    int cuts() const { return qMax(0, int(bandItems.size()) - 1); }
};
