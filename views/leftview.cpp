/*
 * The left-hand view of output sheets. It refits the scene to 80 % of its width on each resize and
 * keeps one sheet chosen by keyboard. setSheets replaces the list while carrying the chosen index
 * over. setFocusedSheet moves the mark between items and scrolls to it. Key, focus and scroll
 * events keep the focus frame and the mark current, and drops are left for the main window.
 */
#include "views/leftview.h"

#include "views/fitwidth.h"
#include "views/previewitem.h"

#include <QFocusEvent>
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

void LeftView::setSheets(const QList<PreviewItem *> &sheets)
{
    // The chosen index is carried over, clamped to the new last sheet; an empty list gives -1 and
    // so no choice. The choice is restored only while the view has the keyboard.
    const int sheet = focused;
    sheetItems = sheets;
    // Cleared first, so setFocusedSheet unmarks nothing in the new list.
    focused = -1;
    if (sheet >= 0 && hasFocus())
        setFocusedSheet(qMin(sheet, int(sheets.size()) - 1));
}

void LeftView::setFocusedSheet(int sheet)
{
    if (focused >= 0 && focused < sheetItems.size())
        sheetItems.at(focused)->setFocusMark(false);
    // An index out of range clears the choice instead of failing.
    focused = sheet >= 0 && sheet < sheetItems.size() ? sheet : -1;
    if (focused < 0)
        return;
    PreviewItem *item = sheetItems.at(focused);
    item->setFocusMark(true);
    // 20 pixels of margin above and below the sheet when it is scrolled into view.
    ensureVisible(item, 0, 20);
}

void LeftView::focusInEvent(QFocusEvent *event)
{
    QGraphicsView::focusInEvent(event);
    // Reached from the keyboard, the list starts at its first sheet; a click chooses its own.
    const bool byKeys =
            event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (focused < 0 && byKeys)
        setFocusedSheet(0);
    // The focus frame appears or goes at once.
    viewport()->update();
}

void LeftView::focusOutEvent(QFocusEvent *event)
{
    QGraphicsView::focusOutEvent(event);
    viewport()->update();
}

void LeftView::drawForeground(QPainter *painter, const QRectF &)
{
    drawFocusFrame(this, painter);
}

void LeftView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Only bare keys work here; with a modifier, Up and Down fall through to the view's own
    // scrolling.
    if (focused >= 0 && isInteractive() && event->modifiers() == Qt::NoModifier) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The choice is clamped at the ends: Up on the first sheet stays on it.
            setFocusedSheet(qBound(0, focused + (key == Qt::Key_Down ? 1 : -1),
                                   int(sheetItems.size()) - 1));
            event->accept();
            return;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            sheetItems.at(focused)->togglePageNumbers();
            event->accept();
            return;
        }
    }
    // Home and End scroll even when no sheet is chosen.
    if (scrollToEnd(this, event))
        return;
    QGraphicsView::keyPressEvent(event);
}

void LeftView::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    // Scrolling moves the focus frame's pixels with the picture: its edges are drawn anew.
    if (hasFocus())
        updateFocusFrame(viewport());
}
