/*
 * The main view of page bands. Each band's cut can be chosen and moved from the keyboard. The
 * scale either fits the scene to m_widthRatio of the viewport or, once a zoom is set, stays fixed
 * across resizes; setWidthRatio returns to fitting. Tab and Backtab go from cut to cut before
 * leaving the view. Each change of the chosen cut is signalled, scrolled into view and announced
 * to accessibility. A hint is drawn while there are no bands.
 */
#include "views/mainview.h"

#include "views/fitwidth.h"
#include "views/pageitem.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QResizeEvent>

#include <cmath>

MainView::MainView(QWidget *parent)
    : QGraphicsView(parent)
{
    setRenderHint(QPainter::SmoothPixmapTransform);
}

void MainView::fitToWidth(double width)
{
    // A set zoom wins over the ratio, so resizing then keeps the scale instead of refitting.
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
    // The new zoom starts from the scale currently shown, so the first step away from fitting is
    // relative to the fitted size.
    m_zoom = qBound(minZoom, zoom() * factor, maxZoom);
    // The picture under the mouse, or the middle, stays where it is.
    const ViewportAnchor anchor = transformationAnchor();
    setTransformationAnchor(underMouse() ? AnchorUnderMouse : AnchorViewCenter);
    fitToWidth(viewport()->width());
    // The anchor is restored so that later resizes and fits keep the old behaviour.
    setTransformationAnchor(anchor);
}

double MainView::shownWidthRatio() const
{
    const int width = viewport()->width();
    if (m_zoom <= 0 || width <= 0)
        return m_widthRatio;
    // The share of the viewport the scene takes at the fixed zoom. For example, zoom 0.5, scene
    // 1000 and viewport 800 give 0.625.
    return zoom() * sceneRect().width() / width;
}

double MainView::nextWidthRatio(int direction) const
{
    // Shares in twentieths: 9 (45 %) to 18 (90 %). A share on the grid steps to its neighbour;
    // one between (or beyond) goes to the nearest that way.
    const double steps = shownWidthRatio() * 20;
    // The 1e-3 absorbs rounding. At 0.625 (12.5 steps), up gives 13 (0.65) and down gives 12
    // (0.6). At 0.6 exactly, down gives 11 (0.55). From 0.9, up gives 19, which is out of range,
    // so the result is 0.
    const int next = direction > 0 ? qMax(9, int(std::floor(steps + 1e-3)) + 1)
                                   : qMin(18, int(std::ceil(steps - 1e-3)) - 1);
    return next >= 9 && next <= 18 ? next / 20.0 : 0;
}

bool MainView::stepWidthRatio(int direction)
{
    const double ratio = nextWidthRatio(direction);
    // Already at the end of the grid: nothing changes, and the caller learns so.
    if (ratio <= 0)
        return false;
    setWidthRatio(ratio);
    fitToWidth(viewport()->width());
    return true;
}

void MainView::setBands(const QList<PageItem *> &bands)
{
    const int cut = focused;
    bandItems = bands;
    // Cleared first, so setFocusedCut sees a change, emits focusedCutChanged for the restored cut
    // and marks it on the new band.
    focused = -1;
    // The cut keeps the keyboard while the same bands are shown anew.
    if (cut >= 0 && cut < cuts() && hasFocus())
        setFocusedCut(cut);
}

void MainView::setFocusedCut(int cut)
{
    if (focused >= 0 && focused < bandItems.size())
        bandItems.at(focused)->setCutFocused(false);
    const int before = focused;
    focused = cut >= 0 && cut < cuts() ? cut : -1;
    if (focused != before)
        emit focusedCutChanged(focused);
    if (focused < 0)
        return;
    PageItem *band = bandItems.at(focused);
    band->setCutFocused(true);
    // A quarter of the viewport's height is kept visible above and below the cut.
    ensureVisible(band->mapRectToScene(band->cutRect()), 0, viewport()->height() / 4);
    // A screen reader follows the keyboard from cut to cut.
    if (hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(focused);
        QAccessible::updateAccessibility(&event);
    }
}

bool MainView::focusNextPrevChild(bool next)
{
    // Tab goes from cut to cut, and on past the last (or before the first) to the next widget.
    const int cut = focused + (next ? 1 : -1);
    if (hasFocus() && focused >= 0 && cut >= 0 && cut < cuts()) {
        setFocusedCut(cut);
        return true;
    }
    // Leaving the cuts clears the choice; focusInEvent then picks the first or the last cut when
    // the view is reached again.
    setFocusedCut(-1);
    return QGraphicsView::focusNextPrevChild(next);
}

void MainView::focusInEvent(QFocusEvent *event)
{
    QGraphicsView::focusInEvent(event);
    viewport()->update();
    // An existing choice is kept. Only Tab and Backtab choose a cut, so a click gives none.
    if (focused >= 0 || cuts() == 0)
        return;
    if (event->reason() == Qt::TabFocusReason)
        setFocusedCut(0);
    else if (event->reason() == Qt::BacktabFocusReason)
        setFocusedCut(cuts() - 1);
}

void MainView::setHint(const QString &text)
{
    hint = text;
    viewport()->update();
}

void MainView::setHintAtTop(bool top)
{
    if (hintAtTop == top)
        return;
    hintAtTop = top;
    viewport()->update();
}

void MainView::drawForeground(QPainter *painter, const QRectF &)
{
    drawFocusFrame(this, painter);
    // The hint is drawn only while no bands are shown.
    if (hint.isEmpty() || !bandItems.isEmpty())
        return;
    // Drawn in the viewport's own pixels, whatever the scene's scale.
    painter->save();
    painter->resetTransform();
    painter->setPen(palette().color(QPalette::WindowText));
    painter->drawText(viewport()->rect().adjusted(24, 24, -24, -24),
                      (hintAtTop ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter)
                              | Qt::TextWordWrap,
                      hint);
    painter->restore();
}

void MainView::focusOutEvent(QFocusEvent *event)
{
    QGraphicsView::focusOutEvent(event);
    viewport()->update();
    // Only leaving by Tab or Backtab clears the cut, so after a click elsewhere the same cut is
    // still chosen on return.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        setFocusedCut(-1);
}

void MainView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Ctrl with Up or Down chooses the neighbouring cut, clamped at the ends. Without Ctrl, Up and
    // Down move the cut itself by one step, and setFocusedCut then scrolls after it and announces
    // it again.
    if (focused >= 0 && isInteractive() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (ctrl) {
            setFocusedCut(qBound(0, focused + (key == Qt::Key_Down ? 1 : -1), cuts() - 1));
        } else {
            const int cut = focused;
            bandItems.at(cut)->moveCut(key == Qt::Key_Down ? 1 : -1, false);
            setFocusedCut(cut);
        }
        event->accept();
        return;
    }
    if (focused >= 0 && isInteractive() && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        const int cut = focused;
        PageItem *band = bandItems.at(cut);
        // Page Up and Page Down move the cut by cutStep of the page's height.
        const double step = cutStep * band->pageRect().height();
        band->moveCut(key == Qt::Key_PageDown ? step : -step, true);
        setFocusedCut(cut);
        event->accept();
        return;
    }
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

void MainView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling moves the focus frame's pixels with the picture: its edges are drawn anew.
    if (hasFocus())
        updateFocusFrame(viewport());
}
