#pragma once

#include "document/picturememory.h"

#include <QImage>
#include <QImageIOHandler>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPageSize>
#include <QRectF>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

// One long picture cut into page bands, and the output sheets of both layouts: the data and the
// rules (loading, cut placement, margins, layout, print scale). Windows and the exporter present
// and output it; it needs no window.
class Paginator;
class PictureStore;
class QUndoStack;

class Document : public QObject
{
    Q_OBJECT
    friend class DocumentAccess;

public:
    enum Layout { SingleLayout, FourUpLayout };
    enum class LoadError {
        None,
        CannotRead, // the file could not be opened or read
        Folder,
        TooSmall,    // 10 pixels or less across
        TooLarge,    // over the decoding budget
        Locked,      // a password-protected PDF
        NotAPicture, // neither a picture Qt reads nor a PDF
        NoReader,    // a kind of picture whose reader is not installed
        Cancelled,   // given up on request
    };
    enum class Placement {
        None,       // cuts stay at every band height
        LightRows,  // each cut moves to the nearby row that best matches the page background
        PageBreaks, // bands end at the blankest row near the foot of a full band
    };

    // The paper the sheets print on.
    enum class Paper { A4, A3, A5, Letter };
    Q_ENUM(Paper)
    // Width to height of a band of the picture on A-series paper; Letter bands are as much
    // wider as its page is.
    static constexpr double bandRatio = 0.7;
    static double bandRatioOf(Paper paper);
    // Width to height of the page: the print scale of an unedited band.
    static double pageRatioOf(Paper paper);
    static QPageSize pageSizeOf(Paper paper);
    // The print scale of an unedited band: its width over its height on the sheet.
    static constexpr double fullPageRatio = 0.70707071;
    // The gap between two bands in the main scene, where the cut-line handle sits. Sheet margins
    // are measured on a band together with its gap.
    static constexpr int cutGap = 12;
    // The vertical space between two sheets in a left scene.
    static constexpr double sheetSpacing = 32;
    static constexpr int defaultMargins = 15;
    static constexpr int marginStep = 5;
    static constexpr int maxMargins = 30;
    // Pictures 10 pixels or less across are refused.
    static constexpr int minimumSide = 11;

    // One band of the picture. Its rows may reach below the picture (the last band); those rows
    // print blank.
    struct Band
    {
        QRectF source;
        // What automatic placement moved the cut below this band by; 0 when it did not.
        double autoCutOffset = 0;
        // Whether the cut below this band was moved by hand and stays where it was put.
        bool byHand = false;
    };

    // One output sheet: one band, or up to four consecutive bands in two columns of two.
    struct Sheet
    {
        int index = 0;
        int pagesPerSheet = 1;
        QList<int> bands;
        // The area inside the margins; the sheet's outer size is this plus the margins.
        QRectF rect;
        QMarginsF margins;
        int marginsScale = defaultMargins;
        // Top of the sheet in its layout's column of sheets.
        double top = 0;

        QRectF boundingRect() const;
        QRectF contentRect() const;
    };

    // How the picture is cut for a paper: what a paper change replaces and its undo restores.
    struct Cutting
    {
        Paper paper = Paper::A4;
        QVector<Band> bands;
        QVector<Sheet> single;
        QVector<Sheet> fourUp;
        double pageRatio = fullPageRatio;
        int handMoved = 0;
    };

    // Told, while a picture decodes, how many of its rows are ready (const access only, on any
    // thread, until the call with all rows, or -1 for a broken file, returns).
    using RowsDecoded = std::function<void(const QImage &picture, int rows)>;

    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    // Reads and paginates a picture or the first page of a PDF; "-" reads standard input. The
    // file is read once, so pipes work. On failure the document stays as it was, and error()
    // and errorString() say why.
    bool load(const QString &path);
    // Reads several pictures and joins them top to bottom into one, then paginates it: with
    // stitch, what repeats (bars, scrolled overlaps) is kept once; without, they are stacked.
    // The pictures go in the natural order of their names. On failure the document stays as it
    // was.
    bool loadSeries(const QStringList &paths, bool stitch = true);
    // The files the picture came from: one, or the series that was joined.
    QStringList fileNames() const { return m_fileNames; }
    // Sorts file names as people count: shot-2 before shot-10.
    static QStringList naturalOrder(QStringList paths);

    // Paginates a picture already in memory, named title (it has no file); false when it is 10
    // pixels or less across.
    bool setImage(QImage image, const QString &title = QString());
    // What the picture is called when it has no file (a pasted picture); empty otherwise.
    QString title() const { return m_title; }
    // The picture's name for people: its first file's name without folder and type, or its
    // title; empty for neither (standard input).
    QString displayName() const;
    bool isEmpty() const { return m_image.isNull() && !m_store; }
    QString fileName() const { return m_fileName; }
    LoadError error() const { return m_error; }
    QString errorString() const { return m_errorString; }

    // The decoders a picture may take, each with its own cost in memory.
    enum class Decoder {
        Png, // row by row into the picture: the picture alone
        // Row by row, each row given back once its band is written out (the exporter): a few
        // bands at a time, however tall the picture.
        PngPassing,
        Reader, // Qt's image readers: the picture and a converted copy
        Pdf,    // poppler's renderer: its bitmap and the picture
    };

    // What the picture was decoded from, where output can use it as it stands: the PDF whose
    // first page it was rendered from (output keeps the page vector), or a JPEG (output keeps its
    // DCT data, cropped losslessly). Empty (Kind::None) for any other picture.
    struct Origin
    {
        enum class Kind { None, Pdf, Jpeg };
        Kind kind = Kind::None;
        QByteArray bytes;
        // A PDF page: the resolution it was rendered at.
        double dpi = 0;
        // A JPEG: how its stored pixels were turned to stand upright (its EXIF orientation).
        QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;

        bool isPdf() const { return kind == Kind::Pdf && !bytes.isEmpty(); }
        bool isJpeg() const { return kind == Kind::Jpeg && !bytes.isEmpty(); }
    };
    const Origin &origin() const { return m_origin; }

    // Reads a picture, or the first page of a PDF at 72 dpi (less when that page would exceed
    // the decoding budget); a null image when it cannot, with the reason in error and
    // errorString when given. The first bytes are checked (a known signature, a size within the
    // budget) before the rest is read.

    // Once cancel is set (from any thread), reading stops soon with LoadError::Cancelled. A PDF
    // page is rendered for the screen and cut placement at 144 dpi or more (the resolution of
    // its largest picture), antialiased, within the budget. origin, when given, tells what the
    // picture came from, for output that can use it.
    static QImage readImage(const QString &path, LoadError *error = nullptr,
                            QString *errorString = nullptr,
                            const RowsDecoded &rowsDecoded = RowsDecoded(),
                            const std::atomic_bool *cancel = nullptr, Origin *pdf = nullptr,
                            PictureMemory::Use use = PictureMemory::Use::Screen);
    // Decodes a picture or a PDF's first page from its bytes; a PDF by its signature, or by
    // name when namedPdf. With rowsDecoded, a PNG's rows are reported as they decode. With fill,
    // bytes is a PNG read as it decodes (PngDecoder::Fill): fill makes its bytes readable.
    static QImage decodeImage(const QByteArray &bytes, bool namedPdf, LoadError *error = nullptr,
                              QString *errorString = nullptr,
                              const RowsDecoded &rowsDecoded = RowsDecoded(),
                              const std::atomic_bool *cancel = nullptr, Origin *pdf = nullptr,
                              PictureMemory::Use use = PictureMemory::Use::Screen,
                              const std::function<qint64(qint64)> &fill = {});
    // Reads several pictures and joins them into one, as loadSeries() does; paths in the order
    // to join. progress is told after each picture.
    static QImage readSeries(const QStringList &paths, bool stitch, LoadError *error,
                             QString *errorString, const std::function<void(int, int)> &progress,
                             const std::atomic_bool *cancel = nullptr);
    // Lets load() report the rows of the picture as they decode, for work that can start early.
    void setRowsDecoded(const RowsDecoded &observer) { m_rowsDecoded = observer; }
    // For output that writes each band out as soon as it is final (the exporter): load() then
    // cuts a PNG into bands as its rows decode, and the observer may give rows back
    // (PictureMemory::releaseAbove) once every band that holds them is written out, so that a PNG
    // taller than the window could hold loads in a few bands' memory. A failed load then
    // leaves the document empty.
    void setPassingRows(bool on) { m_passingRows = on; }

    // What loading and exporting may hold at their peak: at most maxBudgetBytes, and at most
    // half of the machine's memory.
    static qint64 decodingBudget();
    static constexpr qint64 maxBudgetBytes = 1'400'000'000;
    // Lowers the budget for the rest of the process: for tools that decode many untrusted
    // pictures and must stay small and quick.
    static void limitDecodingBudget(qint64 bytes);
    // How many bands of bandBytes export compresses at once: one a core, and fewer when bands
    // are large, so that at most bytesInFlight of band rows are held.
    static int bandsAtOnce(double bandBytes);
    static constexpr double bytesInFlight = 160.0 * 1024 * 1024;
    // What loading a picture of this size by decoder, from a file of fileBytes, and then
    // exporting it hold at their peak, in bytes.
    static qint64 peakBytes(const QSize &size, Decoder decoder = Decoder::Png, qint64 fileBytes = 0);
    static bool withinBudget(const QSize &size, Decoder decoder = Decoder::Png,
                             qint64 fileBytes = 0);
    // What a failed load tells the user.
    static QString loadFailureMessage();
    // Too large for decoder; the message tells where a larger picture can still go.
    static QString tooLargeMessage(const QSize &size, Decoder decoder = Decoder::Reader);

    // The picture, when it is held whole (loads by load(), setImage()), which any thread may
    // read. While a picture arrives row by row, only the rows of the bands handed out so far are
    // filled. A null image for a picture kept compressed (store()).
    const QImage &image() const { return m_image; }
    // The window's picture, kept compressed: only the rows on screen are held decoded. Null
    // for a picture held whole.
    const std::shared_ptr<PictureStore> &store() const { return m_store; }
    // The picture's size, however it is held.
    QSize pictureSize() const;
    QRect pictureRect() const { return QRect(QPoint(), pictureSize()); }
    // The pixels of area within the picture, however it is held (for a compressed picture, in
    // RGB32 or premultiplied ARGB32); a null image where area misses it. Any thread.
    QImage rows(const QRect &area) const;

    // Makes store (a whole picture) the document's, named title, and cuts it into bands.
    bool setPicture(std::shared_ptr<PictureStore> store, const QString &title = QString());
    // A compressed picture whose bands are cut while it decodes (the window's loader, off the
    // GUI thread): beginStored() takes it, addBands() the bands that are final so far with the
    // print scale they give, finishStored() ends it once every band is in.
    void beginStored(std::shared_ptr<PictureStore> store, const QStringList &files);
    void addBands(const QVector<Band> &bands, double pageRatio);
    bool finishStored(const Origin &origin);

    // A picture whose rows arrive while it decodes (a load off the GUI thread): the document
    // takes it as it stands, and as rows come, addRows() cuts the bands that are final by then
    // (bandsAdded). finishPicture() ends it with every row: the document is then loaded
    // (loaded()). Failing or given up, the document is simply dropped.
    void beginPicture(const QImage &picture, const QStringList &files);
    void addRows(const QImage &picture, int rows);
    bool finishPicture(const QImage &picture, const Origin &pdf);
    // Whether a picture is still arriving.
    bool isLoading() const { return m_paginator != nullptr || m_arriving; }
    // Ends an arriving picture that could not be read: error() and errorString() say why.
    void fail(LoadError error, const QString &errorString);

    // Takes over what outlives a picture from previous: its placement, layout and sheet
    // numbers. For a document about to load.
    void carryOver(const Document &previous);

    // A copy of everything output reads, which later edits of this document leave alone: the
    // picture (shared, not copied), its names and PDF source, the cuts, sheets, paper, layout,
    // margins and numbering. It has no history. Made on the document's thread; any thread may
    // then read it.
    std::unique_ptr<Document> snapshot() const;

    Paper paper() const { return m_paper; }
    // Takes effect at the next load, or at repaginate(); editPaper() is the user's edit.
    void setPaper(Paper paper) { m_paper = paper; }

    Placement placement() const { return m_placement; }
    // Takes effect at the next load, or at repaginate().
    void setPlacement(Placement placement) { m_placement = placement; }
    // Cuts the picture into bands anew by the current placement; moved cuts and the history are
    // forgotten.
    void repaginate();

    const QVector<Band> &bands() const { return m_bands; }
    // The nominal band height: width ÷ 0.7, in whole rows.
    int bandHeight() const;

    Layout layout() const { return m_layout; }
    const QVector<Sheet> &sheets() const { return sheets(m_layout); }
    const QVector<Sheet> &sheets(Layout layout) const;

    // Margins of the current layout's sheets, in percent of a band: 0 to 30 in steps of 5.
    int margins() const;
    static bool isValidMargins(int percent);

    // The user's edits, each an undoable command in undoStack(); a load starts it afresh and
    // empty, the cuts as placed being the state it marks clean.
    QUndoStack *undoStack() const { return m_undoStack; }
    // Moves a cut by hand (a drag): the band below gives up or takes the difference.
    void editCut(int band, double delta);
    // Moves every cut to the row placement picks; once more, back to where it was.
    void editAutoPlacement();
    // One margin step on the current layout: +5 or -5 percent; false at the limit.
    bool editMargins(int step);
    // The current layout's margins to percent; false when it is not a valid value.
    bool editMarginsTo(int percent);
    void editLayout(Layout layout);
    void editPageNumbers(bool on);
    // Another paper, as one undoable edit: the bands take its proportion. Cuts moved by hand
    // stay where they still fit (within 40-60 % of their two new bands); the rest are placed
    // anew. Margins, layout and numbering stay. An empty document only takes the paper.
    void editPaper(Paper paper);
    // Cut moves by hand that are applied now (undone ones do not count).
    int handMovedCuts() const { return m_handMovedCuts; }

    bool showPageNumbers() const { return m_showPageNumbers; }

    // The languages a saved PDF's picture pages are read in, to carry their words as searchable
    // text (TextLayer); empty for no text. An output choice: not an edit.
    QString textLanguages() const { return m_textLanguages; }
    void setTextLanguages(const QString &languages) { m_textLanguages = languages; }

    // The common print scale: band width over height on the sheet, never above its value for an
    // unedited band; it only falls as cuts make bands taller.
    double pageRatio() const { return m_pageRatio; }
    // The tallest column of two bands of all four-band sheets; every four-band sheet takes its
    // scale from it. Kept as bands change, so that every output agrees.
    double maxColumnHeight() const { return m_maxColumnHeight; }

signals:
    void loaded();
    // Bands first to first + count - 1 arrived while the picture decodes, with their sheets.
    void bandsAdded(int first, int count);
    // Bands first and first + 1 changed their rows.
    void cutMoved(int first);
    void pageRatioChanged(double ratio);
    // The four-band sheets' common scale changed.
    void columnHeightChanged(double height);
    void layoutChanged(Document::Layout layout);
    void marginsChanged(Document::Layout layout);
    void pageNumbersChanged(bool on);
    void paperChanged(Document::Paper paper);

private:
    // Takes the picture as the document's, from files, and paginates it.
    bool adopt(QImage image, const QStringList &files) { return adopt(image, nullptr, files); }
    // The same for a picture kept compressed, when store is given (image is then null).
    bool adopt(QImage image, std::shared_ptr<PictureStore> store, const QStringList &files);
    // How far automatic placement moves the cut below band (CutPlacement::lightRowOffset).
    double lightRowOffset(const QRectF &band) const;
    // The bands of the whole picture by the current placement and paper, with their print scale.
    QVector<Band> paginate(double *ratio) const;
    // Whether a picture of this size cannot be a document: the error says why.
    bool refused(const QSize &size);
    void clear(const QImage &picture, const QStringList &files);
    void appendBands(const QVector<Band> &bands);
    // Makes the document as loaded, its cuts placed, the clean bottom of the history.
    void recordPlacement();
    void updateColumnHeight();
    static int margins(const QVector<Sheet> &sheets);
    // Raw mutators, used by the commands only.
    void moveCut(int band, double delta);
    void setBands(const QVector<Band> &bands, double ratio);
    void autoCut(int band);
    void setLayout(Layout layout);
    bool setMargins(Layout layout, int percent);
    bool stepMargins(QVector<Sheet> &sheets, int step);
    void setSheets(Layout layout, const QVector<Sheet> &sheets);
    void setShowPageNumbers(bool on);
    Cutting cutting() const;
    void setCutting(const Cutting &cutting);
    // Cuts the picture for paper, keeping the cuts moved by hand that still fit.
    void recut(Paper paper);

    QImage m_image;
    std::shared_ptr<PictureStore> m_store;
    bool m_arriving = false; // a compressed picture's bands are still coming
    QString m_fileName;
    QStringList m_fileNames;
    QString m_title;
    Origin m_origin;
    QString m_errorString;
    LoadError m_error = LoadError::None;
    RowsDecoded m_rowsDecoded;
    bool m_passingRows = false;
    Placement m_placement = Placement::LightRows;
    Paper m_paper = Paper::A4;
    std::unique_ptr<Paginator> m_paginator; // while a picture arrives
    QVector<Band> m_bands;
    QVector<Sheet> m_singleSheets;
    QVector<Sheet> m_fourUpSheets;
    Layout m_layout = SingleLayout;
    bool m_showPageNumbers = false;
    QString m_textLanguages;
    QUndoStack *m_undoStack;
    int m_handMovedCuts = 0;
    double m_pageRatio = fullPageRatio;
    double m_maxColumnHeight = 0;
};
