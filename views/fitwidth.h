#pragma once

#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>

// Scales view uniformly so that its scene's width fills ratio of width; the transform is
// replaced, not combined with the previous one.
inline void fitSceneWidth(QGraphicsView *view, double width, double ratio)
{
    const double sceneWidth = view->sceneRect().width();
    if (sceneWidth <= 0)
        return;
    const double s = width * ratio / sceneWidth;
    view->setTransform(QTransform::fromScale(s, s));
}

// A frame in the palette's highlight colour around the view's visible part while it has the
// keyboard; for drawForeground (scene coordinates).
inline void drawFocusFrame(QGraphicsView *view, QPainter *painter)
{
    if (!view->hasFocus())
        return;
    QPen pen(view->palette().color(QPalette::Highlight), 3);
    pen.setCosmetic(true);
    painter->save();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(
            view->mapToScene(view->viewport()->rect().adjusted(1, 1, -2, -2)).boundingRect());
    painter->restore();
}

// Repaints the edges of viewport where a focus frame stands.
inline void updateFocusFrame(QWidget *viewport)
{
    const QRect all = viewport->rect();
    const int edge = 6;
    viewport->update(QRect(all.left(), all.top(), all.width(), edge));
    viewport->update(QRect(all.left(), all.bottom() - edge + 1, all.width(), edge));
    viewport->update(QRect(all.left(), all.top(), edge, all.height()));
    viewport->update(QRect(all.right() - edge + 1, all.top(), edge, all.height()));
}

// Home and End go to the top and the bottom of view's scene; whether key was one of them.
inline bool scrollToEnd(QGraphicsView *view, const QKeyEvent *key)
{
    if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End)
        return false;
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(key->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
    return true;
}
