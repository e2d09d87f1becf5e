#pragma once

#include <QGraphicsView>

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

signals:
    void zoomChanged(double zoom);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    double m_widthRatio = 0.75;
    double m_zoom = 0; // 0: the width is fitted
};
