#pragma once

#include "document/pagination.h"
#include "document/picture.h"
#include "document/picturereader.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Paginator;
class QUndoStack;

// One long picture cut into page bands, with the output sheets of both layouts: the picture
// (Picture), how it is cut and laid out (Pagination), where it came from, and the history of the
// user's edits, announced with signals. Windows and the exporter present and output it; it
// needs no window. Reading pictures is PictureReader's, the edits are commands
// (documentcommands), and DocumentLoader fills a document off the GUI thread.
class Document : public QObject
{
    Q_OBJECT
    friend class DocumentAccess;
    friend class DocumentLoader;

public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    // Reads and paginates a picture or the first page of a PDF; "-" reads standard input. The
    // file is read once, so pipes work. On failure the document stays as it was, and error()
    // and errorString() say why. A JPEG whose data ends early loads as far as it goes, with
    // error() LoadError::Incomplete.
    bool load(const QString &path);
    // Reads several pictures and joins them top to bottom into one, then paginates it: with
    // stitch, what repeats (bars, scrolled overlaps) is kept once; without, they are stacked.
    // The pictures go in the natural order of their names. On failure the document stays as it
    // was.
    bool loadSeries(const QStringList &paths, bool stitch = true);
    // Paginates a picture already in memory (whole or compressed), named title (it has no
    // file); false when it is 10 pixels or less across, or null.
    bool setPicture(Picture picture, const QString &title = QString());
    // Lets load() report the rows of the picture as they decode, for work that can start early.
    void setRowsDecoded(const PictureReader::RowsDecoded &observer) { m_rowsDecoded = observer; }
    // For output that writes each band out as soon as it is final (the exporter): load() then
    // cuts a PNG into bands as its rows decode, and the observer may give rows back
    // (PictureMemory::releaseAbove) once every band that holds them is written out, so that a PNG
    // taller than the window could hold loads in a few bands' memory. A failed load then
    // leaves the document empty.
    void setPassingRows(bool on) { m_passingRows = on; }
    // Takes over what outlives a picture from previous: its placement, paper, layout and sheet
    // numbers. For a document about to load.
    void carryOver(const Document &previous);
    PictureReader::LoadError error() const { return m_error; }
    QString errorString() const { return m_errorString; }

    // The picture, which any thread may read. While a picture arrives row by row, only the rows
    // of the bands handed out so far are filled.
    const Picture &picture() const { return m_picture; }
    bool isEmpty() const { return m_picture.isNull(); }
    // The file the picture came from, and the files of a series that was joined.
    QString fileName() const { return m_fileNames.value(0); }
    QStringList fileNames() const { return m_fileNames; }
    // What the picture is called when it has no file (a pasted picture); empty otherwise.
    QString title() const { return m_title; }
    // The picture's name for people: its first file's name without folder and type, or its
    // title; empty for neither (standard input).
    QString displayName() const;
    const PictureReader::Origin &origin() const { return m_origin; }

    // The bands, sheets, paper, layout, margins and print scale.
    const Pagination &pagination() const { return m_pagination; }
    // Takes effect at the next load, or at repaginate(); editPaper() is the user's edit.
    void setPaper(Pagination::Paper paper) { m_pagination.paper = paper; }
    // Takes effect at the next load, or at repaginate().
    void setPlacement(Pagination::Placement placement) { m_pagination.placement = placement; }
    // Cuts the picture into bands anew by the current placement; moved cuts and the history are
    // forgotten.
    void repaginate();

    // The languages a saved PDF's picture pages are read in, to carry their words as searchable
    // text (TextLayer); empty for no text. An output choice: not an edit.
    QString textLanguages() const { return m_textLanguages; }
    void setTextLanguages(const QString &languages) { m_textLanguages = languages; }

    // The user's edits, each an undoable command in undoStack(); a load starts it afresh and
    // empty, the cuts as placed being the state it marks clean.
    QUndoStack *undoStack() const { return m_undoStack; }
    // Moves a cut by hand (a drag): the band below gives up or takes the difference.
    void editCut(int band, double delta);
    // Moves every cut to the row placement picks; once more, back to where it was.
    void editAutoPlacement();
    // The current layout's margins to percent; false when it is not a valid value.
    bool editMarginsTo(int percent);
    void editLayout(Pagination::Layout layout);
    void editPageNumbers(bool on);
    // Another paper, as one undoable edit: the bands take its proportion. Cuts moved by hand
    // stay where they still fit (within 40-60 % of their two new bands); the rest are placed
    // anew. Margins, layout and numbering stay. An empty document only takes the paper.
    void editPaper(Pagination::Paper paper);

    // A copy of everything output reads, which later edits of this document leave alone: the
    // picture (shared, not copied), its names and origin, the pagination and the text
    // languages. It has no history. Made on the document's thread; any thread may then read it.
    std::unique_ptr<Document> snapshot() const;

signals:
    void loaded();
    // Bands first to first + count - 1 arrived while the picture decodes, with their sheets.
    void bandsAdded(int first, int count);
    // Bands first and first + 1 changed their rows.
    void cutMoved(int first);
    void pageRatioChanged(double ratio);
    // The four-band sheets' common scale changed.
    void columnHeightChanged(double height);
    void layoutChanged(Pagination::Layout layout);
    void marginsChanged(Pagination::Layout layout);
    void pageNumbersChanged(bool on);
    void paperChanged(Pagination::Paper paper);

private:
    // Takes the picture as the document's, from files, and paginates it.
    bool adopt(const Picture &picture, const QStringList &files);
    // Whether a picture of this size cannot be a document: the error says why.
    bool refused(const QSize &size);
    void clear(const Picture &picture, const QStringList &files);
    // Makes the document as loaded, its cuts placed, the clean bottom of the history.
    void recordPlacement();

    // A picture whose rows arrive while it decodes (load() for output that passes rows on): the
    // document takes it as it stands, and as rows come, addRows() cuts the bands that are final
    // by then (bandsAdded). finishPicture() ends it with every row.
    void beginPicture(const QImage &picture, const QStringList &files);
    void addRows(const QImage &picture, int rows);
    bool finishPicture(const QImage &picture, const PictureReader::Origin &origin);

    // A compressed picture whose bands are cut while it decodes (DocumentLoader, off the GUI
    // thread): beginStored() takes it, addBands() the bands that are final so far with the
    // print scale they give, finishStored() ends it once every band is in, and fail() ends one
    // that could not be read.
    void beginStored(std::shared_ptr<PictureStore> store, const QStringList &files);
    void addBands(const QVector<Pagination::Band> &bands, double pageRatio);
    bool finishStored(const PictureReader::Origin &origin);
    void fail(PictureReader::LoadError error, const QString &errorString);
    // What a finished load could not do (a picture read only in part).
    void setLoadProblem(PictureReader::LoadError error, const QString &errorString)
    {
        m_error = error;
        m_errorString = errorString;
    }
    // Whether a picture is still arriving.
    bool isLoading() const { return m_paginator != nullptr || m_arriving; }

    // Raw mutators, used by the commands only; each announces what changed.
    void appendBands(const QVector<Pagination::Band> &bands);
    void updateColumnHeight();
    void moveCut(int band, double delta);
    void setBands(const QVector<Pagination::Band> &bands, double ratio);
    void autoCut(int band);
    void setLayout(Pagination::Layout layout);
    bool setMargins(Pagination::Layout layout, int percent);
    void setSheets(Pagination::Layout layout, const QVector<Pagination::Sheet> &sheets);
    void setShowPageNumbers(bool on);
    // Puts an earlier cutting back (a paper change undone or redone).
    void setPagination(const Pagination &pagination);
    // Cuts the picture for paper, keeping the cuts moved by hand that still fit.
    void recut(Pagination::Paper paper);

    Picture m_picture;
    bool m_arriving = false; // a compressed picture's bands are still coming
    QStringList m_fileNames;
    QString m_title;
    PictureReader::Origin m_origin;
    QString m_errorString;
    PictureReader::LoadError m_error = PictureReader::LoadError::None;
    PictureReader::RowsDecoded m_rowsDecoded;
    bool m_passingRows = false;
    std::unique_ptr<Paginator> m_paginator; // while a picture arrives
    Pagination m_pagination;
    QString m_textLanguages;
    QUndoStack *m_undoStack;
};
