#pragma once

#include "document/document.h"

#include <QString>
#include <QUndoCommand>
#include <QVector>

#include <functional>

// The user's edits of a document as undoable commands.

// An undoable edit of a document. Each keeps what it changes as it was before and after, so
// that undo and redo restore it exactly.
class DocumentCommand : public QUndoCommand
{
public:
    explicit DocumentCommand(Document *document, const QString &text)
        : document(document)
    {
        setText(text);
    }

protected:
    Document *document;
};

// Cut moves: one by hand, every cut by automatic placement, or the placement of a load. The
// bands and the print scale before and after.
class BandsCommand : public DocumentCommand
{
public:
    using Apply = std::function<void(Document *)>;
    BandsCommand(Document *document, const QString &text, const Apply &apply, int handMoves)
        : DocumentCommand(document, text)
        , apply(apply)
        , handMoves(handMoves)
    { }
    // A change already made: its state before is given.
    BandsCommand(Document *document, const QString &text, const QVector<Pagination::Band> &before,
                 double ratioBefore)
        : DocumentCommand(document, text)
        , before(before)
        , ratioBefore(ratioBefore)
        , after(document->pagination().bands)
        , ratioAfter(document->pagination().pageRatio)
        , done(true)
    { }

    void redo() override;
    void undo() override;

private:
    Apply apply;
    int handMoves = 0;
    QVector<Pagination::Band> before;
    double ratioBefore = 0;
    QVector<Pagination::Band> after;
    double ratioAfter = 0;
    bool done = false;
};

class MarginsCommand : public DocumentCommand
{
public:
    MarginsCommand(Document *document, int percent)
        : DocumentCommand(document, Document::tr("改变边距"))
        , layout(document->pagination().layout)
        , percent(percent)
    { }
    void redo() override;
    void undo() override;

private:
    // Margins belong to a layout: the change goes to the one it was made on.
    Pagination::Layout layout;
    int percent;
    QVector<Pagination::Sheet> before;
    QVector<Pagination::Sheet> after;
};

class LayoutCommand : public DocumentCommand
{
public:
    LayoutCommand(Document *document, Pagination::Layout layout)
        : DocumentCommand(document,
                          layout == Pagination::FourUpLayout ? Document::tr("每张四页")
                                                             : Document::tr("每张一页"))
        , before(document->pagination().layout)
        , after(layout)
    { }
    void redo() override;
    void undo() override;

private:
    Pagination::Layout before;
    Pagination::Layout after;
};

// A paper change, with the cuts and sheets it replaced and those it made.
class PaperCommand : public DocumentCommand
{
public:
    PaperCommand(Document *document, Pagination::Paper paper)
        : DocumentCommand(document, Document::tr("改变纸张"))
        , paper(paper)
    { }
    void redo() override;
    void undo() override;

private:
    Pagination::Paper paper;
    bool done = false;
    Pagination before;
    Pagination after;
};

class PageNumbersCommand : public DocumentCommand
{
public:
    PageNumbersCommand(Document *document, bool on)
        : DocumentCommand(document, Document::tr("页码"))
        , on(on)
    { }
    void redo() override;
    void undo() override;

private:
    bool on;
};
