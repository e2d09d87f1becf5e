#pragma once

#include <QGraphicsView>
#include <QKeyEvent>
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

// Home and End go to the top and the bottom of view's scene; whether key was one of them.
inline bool scrollToEnd(QGraphicsView *view, const QKeyEvent *key)
{
    if (key->key() != Qt::Key_Home && key->key() != Qt::Key_End)
        return false;
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(key->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
    return true;
}
