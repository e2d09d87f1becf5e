#include "views/mainview.h"

#include "views/fitwidth.h"

#include <QResizeEvent>

MainView::MainView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHint(QPainter::SmoothPixmapTransform);
}

void MainView::fitToWidth(double width)
{
    fitSceneWidth(this, width, m_widthRatio);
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
