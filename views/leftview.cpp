#include "views/leftview.h"

#include <QResizeEvent>

namespace {
const double widthRatio = 0.8;
}

LeftView::LeftView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHint(QPainter::SmoothPixmapTransform);
}

void LeftView::fitToWidth(double width)
{
    const double sceneWidth = sceneRect().width();
    if (sceneWidth <= 0)
        return;
    const double s = width * widthRatio / sceneWidth;
    setTransform(QTransform::fromScale(s, s));
}

void LeftView::resizeEvent(QResizeEvent *event)
{
    if (scene())
        fitToWidth(event->size().width());
    QGraphicsView::resizeEvent(event);
}

// Drops are left unaccepted so that they reach the main window.
void LeftView::dragEnterEvent(QDragEnterEvent *) { }

void LeftView::dropEvent(QDropEvent *) { }
