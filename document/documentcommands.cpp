/*
 * Commands change a document only through DocumentAccess, a friend of Document that forwards to
 * its private mutators. The bands, margins and paper commands do their work on the first redo(),
 * which QUndoStack::push runs, and record the state before and after. Later redo and undo calls
 * put those recorded states back rather than computing again.
 */
#include "document/documentcommands.h"

// The commands reach the document's raw mutators through these.
class DocumentAccess
{
public:
    static void setBands(Document *d, const QVector<Pagination::Band> &b, double r)
    {
        d->setBands(b, r);
    }
    static void setMargins(Document *d, Pagination::Layout l, int p) { d->setMargins(l, p); }
    static void setSheets(Document *d, Pagination::Layout l, const QVector<Pagination::Sheet> &s)
    {
        d->setSheets(l, s);
    }
    static void setLayout(Document *d, Pagination::Layout l) { d->setLayout(l); }
    static void setShowPageNumbers(Document *d, bool on) { d->setShowPageNumbers(on); }
    static int &handMoved(Document *d) { return d->m_pagination.handMovedCuts; }
    static void setPagination(Document *d, const Pagination &p) { d->setPagination(p); }
    static void recut(Document *d, Pagination::Paper paper) { d->recut(paper); }
};

void BandsCommand::redo()
{
    if (!done) {
        before = document->pagination().bands;
        ratioBefore = document->pagination().pageRatio;
        apply(document);
        after = document->pagination().bands;
        ratioAfter = document->pagination().pageRatio;
        done = true;
    } else {
        // Also the first redo of a command built as already done, which only sets the same bands
        // again.
        DocumentAccess::setBands(document, after, ratioAfter);
    }
    // Added on every redo and taken back on every undo, so handMovedCuts follows the position in
    // the history.
    DocumentAccess::handMoved(document) += handMoves;
}

void BandsCommand::undo()
{
    DocumentAccess::setBands(document, before, ratioBefore);
    DocumentAccess::handMoved(document) -= handMoves;
}

void MarginsCommand::redo()
{
    // An empty after list marks the first run.
    if (after.isEmpty()) {
        before = document->pagination().sheets(layout);
        DocumentAccess::setMargins(document, layout, percent);
        after = document->pagination().sheets(layout);
    } else {
        DocumentAccess::setSheets(document, layout, after);
    }
}

void MarginsCommand::undo()
{
    DocumentAccess::setSheets(document, layout, before);
}

void LayoutCommand::redo()
{
    DocumentAccess::setLayout(document, after);
}

void LayoutCommand::undo()
{
    DocumentAccess::setLayout(document, before);
}

void PaperCommand::redo()
{
    if (!done) {
        before = document->pagination();
        // The paper is recut only once; replays restore the whole Pagination, and setPagination
        // keeps the current placement.
        DocumentAccess::recut(document, paper);
        after = document->pagination();
        done = true;
    } else {
        DocumentAccess::setPagination(document, after);
    }
}

void PaperCommand::undo()
{
    DocumentAccess::setPagination(document, before);
}

void PageNumbersCommand::redo()
{
    DocumentAccess::setShowPageNumbers(document, on);
}

void PageNumbersCommand::undo()
{
    // editPageNumbers() pushes only when on differs from the current state, so undo sets the
    // opposite.
    DocumentAccess::setShowPageNumbers(document, !on);
}
