#include "views/leftview.h"

#include "views/fitwidth.h"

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
    fitSceneWidth(this, width, widthRatio);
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

void LeftView::keyPressEvent(QKeyEvent *event)
{
    if (scrollToEnd(this, event))
        return;
    QGraphicsView::keyPressEvent(event);
}
