#pragma once

#include <QGraphicsView>

// The right-hand view: the paginated long image, its width filling a zoomable share of the view.
class MainView : public QGraphicsView
{
    Q_OBJECT

public:
    explicit MainView(QWidget *parent = nullptr);

    void fitToWidth(double width);
    double widthRatio() const { return m_widthRatio; }
    void setWidthRatio(const double &value) { m_widthRatio = value; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    double m_widthRatio = 0.75;
};
