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
    if (m_zoom > 0)
        setTransform(QTransform::fromScale(m_zoom, m_zoom));
    else
        fitSceneWidth(this, width, m_widthRatio);
    emit zoomChanged(zoom());
}

void MainView::setWidthRatio(const double &value)
{
    m_widthRatio = value;
    m_zoom = 0;
}

void MainView::zoomBy(double factor)
{
    m_zoom = qBound(minZoom, zoom() * factor, maxZoom);
    // The picture under the mouse, or the middle, stays where it is.
    const ViewportAnchor anchor = transformationAnchor();
    setTransformationAnchor(underMouse() ? AnchorUnderMouse : AnchorViewCenter);
    fitToWidth(viewport()->width());
    setTransformationAnchor(anchor);
}

void MainView::keyPressEvent(QKeyEvent *event)
{
    if (scrollToEnd(this, event))
        return;
    QGraphicsView::keyPressEvent(event);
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
