#pragma once

#include <QGraphicsView>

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
