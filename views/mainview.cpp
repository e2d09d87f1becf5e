#include "views/mainview.h"

#include <QResizeEvent>

MainView::MainView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHint(QPainter::SmoothPixmapTransform);
}

void MainView::fitToWidth(double width)
{
    const double sceneWidth = sceneRect().width();
    if (sceneWidth <= 0)
        return;
    const double s = width * m_widthRatio / sceneWidth;
    setTransform(QTransform::fromScale(s, s));
}

void MainView::resizeEvent(QResizeEvent *event)
{
    if (scene())
        fitToWidth(event->size().width());
    QGraphicsView::resizeEvent(event);
}

// Drops are left unaccepted so that they reach the main window.
void MainView::dragEnterEvent(QDragEnterEvent *) { }

void MainView::dropEvent(QDropEvent *) { }
