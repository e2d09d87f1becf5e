#include "document/document.h"

#include "logging/logging.h"

#include "document/cutplacement.h"
#include "document/paginator.h"
#include "document/picturestore.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>

QRectF Document::Sheet::boundingRect() const
{
    return QRectF(0, 0, rect.width() + margins.left() + margins.right(),
                  rect.height() + margins.top() + margins.bottom());
}

QRectF Document::Sheet::contentRect() const
{
    const QRectF sheet = boundingRect();
    return QRectF(margins.left(), margins.top(), sheet.width() - margins.left() - margins.right(),
                  sheet.height() - margins.top() - margins.bottom());
}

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

namespace {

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
    BandsCommand(Document *document, const QString &text, const QVector<Document::Band> &before,
                 double ratioBefore)
        : DocumentCommand(document, text)
        , before(before)
        , ratioBefore(ratioBefore)
        , after(document->bands())
        , ratioAfter(document->pageRatio())
        , done(true)
    { }

    void redo() override;
    void undo() override;

private:
    Apply apply;
    int handMoves = 0;
    QVector<Document::Band> before;
    double ratioBefore = 0;
    QVector<Document::Band> after;
    double ratioAfter = 0;
    bool done = false;
};

class MarginsCommand : public DocumentCommand
{
public:
    MarginsCommand(Document *document, int percent)
        : DocumentCommand(document, Document::tr("改变边距"))
        , layout(document->layout())
        , percent(percent)
    { }
    void redo() override;
    void undo() override;

private:
    // Margins belong to a layout: the change goes to the one it was made on.
    Document::Layout layout;
    int percent;
    QVector<Document::Sheet> before;
    QVector<Document::Sheet> after;
};

class LayoutCommand : public DocumentCommand
{
public:
    LayoutCommand(Document *document, Document::Layout layout)
        : DocumentCommand(document,
                          layout == Document::FourUpLayout ? Document::tr("每张四页")
                                                           : Document::tr("每张一页"))
        , before(document->layout())
        , after(layout)
    { }
    void redo() override;
    void undo() override;

private:
    Document::Layout before;
    Document::Layout after;
};

// A paper change, with the cuts and sheets it replaced and those it made.
class PaperCommand : public DocumentCommand
{
public:
    PaperCommand(Document *document, Document::Paper paper)
        : DocumentCommand(document, Document::tr("改变纸张"))
        , paper(paper)
    { }
    void redo() override;
    void undo() override;

private:
    Document::Paper paper;
    bool done = false;
    Document::Cutting before;
    Document::Cutting after;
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

} // namespace

// The commands reach the document's raw mutators through these.
class DocumentAccess
{
public:
    static void setBands(Document *d, const QVector<Document::Band> &b, double r)
    {
        d->setBands(b, r);
    }
    static void setMargins(Document *d, Document::Layout l, int p) { d->setMargins(l, p); }
    static void setSheets(Document *d, Document::Layout l, const QVector<Document::Sheet> &s)
    {
        d->setSheets(l, s);
    }
    static void setLayout(Document *d, Document::Layout l) { d->setLayout(l); }
    static void setShowPageNumbers(Document *d, bool on) { d->setShowPageNumbers(on); }
    static int &handMoved(Document *d) { return d->m_handMovedCuts; }
    static Document::Cutting cutting(const Document *d) { return d->cutting(); }
    static void setCutting(Document *d, const Document::Cutting &c) { d->setCutting(c); }
    static void recut(Document *d, Document::Paper paper) { d->recut(paper); }
};

void BandsCommand::redo()
{
    if (!done) {
        before = document->bands();
        ratioBefore = document->pageRatio();
        apply(document);
        after = document->bands();
        ratioAfter = document->pageRatio();
        done = true;
    } else {
        DocumentAccess::setBands(document, after, ratioAfter);
    }
    DocumentAccess::handMoved(document) += handMoves;
}

void BandsCommand::undo()
{
    DocumentAccess::setBands(document, before, ratioBefore);
    DocumentAccess::handMoved(document) -= handMoves;
}

void MarginsCommand::redo()
{
    if (after.isEmpty()) {
        before = document->sheets(layout);
        DocumentAccess::setMargins(document, layout, percent);
        after = document->sheets(layout);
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
        before = DocumentAccess::cutting(document);
        DocumentAccess::recut(document, paper);
        after = DocumentAccess::cutting(document);
        done = true;
    } else {
        DocumentAccess::setCutting(document, after);
    }
}

void PaperCommand::undo()
{
    DocumentAccess::setCutting(document, before);
}

void PageNumbersCommand::redo()
{
    DocumentAccess::setShowPageNumbers(document, on);
}

void PageNumbersCommand::undo()
{
    DocumentAccess::setShowPageNumbers(document, !on);
}

Document::Document(QObject *parent)
    : QObject(parent)
    , m_undoStack(new QUndoStack(this))
{ }

Document::~Document() = default;

void Document::editCut(int band, double delta)
{
    if (band < 0 || band >= m_bands.size() || isLoading())
        return;
    m_undoStack->push(new BandsCommand(
            this, tr("移动分割线"),
            [band, delta](Document *d) {
                d->moveCut(band, delta);
                if (band + 1 < d->m_bands.size())
                    d->m_bands[band].byHand = true;
            },
            1));
}

void Document::editAutoPlacement()
{
    if (isEmpty() || isLoading())
        return;
    m_undoStack->push(new BandsCommand(
            this, tr("自动分页"),
            [](Document *d) {
                for (int i = 0; i + 1 < d->m_bands.size(); ++i)
                    d->autoCut(i);
            },
            0));
}

bool Document::editMargins(int step)
{
    return editMarginsTo(margins() + step);
}

bool Document::editMarginsTo(int percent)
{
    if (!isValidMargins(percent) || isEmpty())
        return false;
    if (percent != margins())
        m_undoStack->push(new MarginsCommand(this, percent));
    return true;
}

void Document::editLayout(Layout layout)
{
    if (layout != m_layout)
        m_undoStack->push(new LayoutCommand(this, layout));
}

void Document::editPageNumbers(bool on)
{
    if (on != m_showPageNumbers)
        m_undoStack->push(new PageNumbersCommand(this, on));
}

void Document::editPaper(Paper paper)
{
    if (paper == m_paper)
        return;
    if (isEmpty() || isLoading()) {
        m_paper = paper;
        emit paperChanged(paper);
        return;
    }
    m_undoStack->push(new PaperCommand(this, paper));
}

std::unique_ptr<Document> Document::snapshot() const
{
    auto copy = std::make_unique<Document>();
    copy->m_image = m_image;
    copy->m_store = m_store;
    copy->m_fileName = m_fileName;
    copy->m_fileNames = m_fileNames;
    copy->m_title = m_title;
    copy->m_origin = m_origin;
    copy->m_placement = m_placement;
    copy->m_paper = m_paper;
    copy->m_bands = m_bands;
    copy->m_singleSheets = m_singleSheets;
    copy->m_fourUpSheets = m_fourUpSheets;
    copy->m_layout = m_layout;
    copy->m_showPageNumbers = m_showPageNumbers;
    copy->m_textLanguages = m_textLanguages;
    copy->m_handMovedCuts = m_handMovedCuts;
    copy->m_pageRatio = m_pageRatio;
    copy->m_maxColumnHeight = m_maxColumnHeight;
    return copy;
}

Document::Cutting Document::cutting() const
{
    return Cutting{m_paper, m_bands, m_singleSheets, m_fourUpSheets, m_pageRatio, m_handMovedCuts};
}

void Document::setCutting(const Cutting &cutting)
{
    m_paper = cutting.paper;
    m_bands = cutting.bands;
    m_singleSheets = cutting.single;
    m_fourUpSheets = cutting.fourUp;
    m_pageRatio = cutting.pageRatio;
    m_handMovedCuts = cutting.handMoved;
    updateColumnHeight();
    emit loaded();
    emit paperChanged(m_paper);
}

void Document::recut(Paper paper)
{
    const int oldHeight = bandHeight();
    m_paper = paper;
    if (bandHeight() == oldHeight) {
        // A3 and A5 bands have A4's proportion: every cut stays, only the page is another.
        emit paperChanged(paper);
        return;
    }
    const QVector<Band> old = m_bands;
    const int singleMargins = margins(m_singleSheets);
    const int fourUpMargins = margins(m_fourUpSheets);
    double ratio = 0;
    QVector<Band> bands = paginate(&ratio);
    // A cut moved by hand takes the nearest new cut below those already taken, where the two
    // bands it parts could have been dragged to it.
    int kept = 0;
    int from = 0;
    for (int i = 0; i + 1 < old.size(); ++i) {
        if (!old.at(i).byHand)
            continue;
        const double y = old.at(i).source.bottom();
        int nearest = -1;
        for (int j = from; j + 1 < bands.size(); ++j) {
            if (nearest < 0
                || qAbs(bands.at(j).source.bottom() - y)
                        < qAbs(bands.at(nearest).source.bottom() - y))
                nearest = j;
        }
        if (nearest < 0)
            break;
        const QRectF upper = bands.at(nearest).source;
        const double total = upper.height() + bands.at(nearest + 1).source.height();
        const double share = (y - upper.top()) / total;
        if (share < 0.4 || share > 0.6)
            continue;
        Paginator::moveCut(bands, nearest, y - upper.bottom(), &ratio);
        bands[nearest].byHand = true;
        bands[nearest].autoCutOffset = 0;
        from = nearest + 1;
        ++kept;
    }
    m_bands.clear();
    m_singleSheets.clear();
    m_fourUpSheets.clear();
    appendBands(bands);
    m_pageRatio = ratio;
    m_handMovedCuts = kept;
    QSignalBlocker quiet(this);
    setMargins(SingleLayout, singleMargins);
    setMargins(FourUpLayout, fourUpMargins);
    quiet.unblock();
    emit loaded();
    emit paperChanged(paper);
}

namespace {

// Compares names as people count: runs of digits by their value, the rest without case.
int naturalCompare(const QString &a, const QString &b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros aside, the longer run is the larger number.
            const QStringRef digitsA = a.midRef(i, endA - i), digitsB = b.midRef(j, endB - j);
            int skipA = 0, skipB = 0;
            while (skipA + 1 < digitsA.size() && digitsA.at(skipA) == QLatin1Char('0'))
                ++skipA;
            while (skipB + 1 < digitsB.size() && digitsB.at(skipB) == QLatin1Char('0'))
                ++skipB;
            const QStringRef valueA = digitsA.mid(skipA), valueB = digitsB.mid(skipB);
            if (valueA.size() != valueB.size())
                return valueA.size() < valueB.size() ? -1 : 1;
            if (const int c = valueA.compare(valueB))
                return c;
            i = endA;
            j = endB;
            continue;
        }
        const int c = QString::compare(a.at(i), b.at(j), Qt::CaseInsensitive);
        if (c)
            return c;
        ++i;
        ++j;
    }
    return (a.size() - i) - (b.size() - j);
}

} // namespace

QStringList Document::naturalOrder(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return naturalCompare(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });
    return paths;
}

bool Document::setPicture(std::shared_ptr<PictureStore> store, const QString &title)
{
    if (!store) {
        m_error = LoadError::NotAPicture;
        m_errorString = loadFailureMessage();
        return false;
    }
    if (!adopt(QImage(), std::move(store), QStringList()))
        return false;
    m_title = title;
    return true;
}

QSize Document::pictureSize() const
{
    return m_store ? m_store->size() : m_image.size();
}

QImage Document::rows(const QRect &area) const
{
    if (m_store)
        return m_store->rows(area);
    const QRect inside = area & m_image.rect();
    if (inside.isEmpty())
        return QImage();
    // A view of the picture's own rows: the picture does not change once loaded.
    return QImage(m_image.constScanLine(inside.top()) + inside.left() * (m_image.depth() / 8),
                  inside.width(), inside.height(), m_image.bytesPerLine(), m_image.format());
}

double Document::lightRowOffset(const QRectF &band) const
{
    if (!m_store)
        return CutPlacement::lightRowOffset(m_image, band);
    // The same scan, on the strip's rows alone.
    const QRect strip = CutPlacement::lightRowStrip(band, pictureRect());
    return strip.isEmpty()
            ? 0
            : CutPlacement::offsetToRow(strip, CutPlacement::findCutRow(rows(strip)), band);
}

QVector<Document::Band> Document::paginate(double *ratio) const
{
    if (m_store)
        return Paginator::run(*m_store, m_placement, m_paper, ratio);
    Paginator paginator(m_placement, m_image.size(), m_paper);
    const QVector<Band> bands = paginator.advance(m_image, m_image.height());
    if (ratio)
        *ratio = paginator.pageRatio();
    return bands;
}

bool Document::setImage(QImage image, const QString &title)
{
    if (!adopt(std::move(image), QStringList()))
        return false;
    m_title = title;
    return true;
}

double Document::bandRatioOf(Paper paper)
{
    // A3 and A5 have A4's proportion; Letter is wider by its own.
    return paper == Paper::Letter ? bandRatio * pageRatioOf(Paper::Letter) / pageRatioOf(Paper::A4)
                                  : bandRatio;
}

double Document::pageRatioOf(Paper paper)
{
    return paper == Paper::Letter ? 8.5 / 11 : fullPageRatio;
}

QPageSize Document::pageSizeOf(Paper paper)
{
    switch (paper) {
    case Paper::A3:
        return QPageSize(QPageSize::A3);
    case Paper::A5:
        return QPageSize(QPageSize::A5);
    case Paper::Letter:
        return QPageSize(QPageSize::Letter);
    case Paper::A4:
        break;
    }
    return QPageSize(QPageSize::A4);
}

QString Document::displayName() const
{
    if (!m_fileName.isEmpty() && m_fileName != QLatin1String("-"))
        return QFileInfo(m_fileName).completeBaseName();
    return m_title;
}

bool Document::refused(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    if (w >= minimumSide && h >= minimumSide)
        return false;
    if (w <= 0 || h <= 0) {
        m_error = LoadError::NotAPicture;
        m_errorString = loadFailureMessage();
    } else {
        m_error = LoadError::TooSmall;
        m_errorString = tr("图片太小：宽和高都必须大于10像素");
    }
    qCDebug(lcLoad) << m_errorString;
    return true;
}

void Document::clear(const QImage &picture, const QStringList &files)
{
    m_image = picture;
    m_store.reset();
    m_arriving = false;
    m_undoStack->clear();
    m_handMovedCuts = 0;
    m_fileName = files.value(0);
    m_fileNames = files;
    m_title.clear();
    m_origin = Origin();
    m_error = LoadError::None;
    m_errorString.clear();
    m_bands.clear();
    m_singleSheets.clear();
    m_fourUpSheets.clear();
    m_pageRatio = pageRatioOf(m_paper);
    m_maxColumnHeight = 0;
}

bool Document::adopt(QImage image, std::shared_ptr<PictureStore> store, const QStringList &files)
{
    const QSize size = store ? store->size() : image.size();
    qCDebug(lcLoad) << "img size:" << size;
    if (refused(size))
        return false;
    clear(image, files);
    m_store = std::move(store);
    double ratio = 0;
    appendBands(paginate(&ratio));
    m_pageRatio = ratio;
    recordPlacement();
    emit loaded();
    return true;
}

void Document::beginStored(std::shared_ptr<PictureStore> store, const QStringList &files)
{
    clear(QImage(), files);
    if (refused(store->size()))
        return;
    m_store = std::move(store);
    m_arriving = true;
}

void Document::addBands(const QVector<Band> &bands, double pageRatio)
{
    if (!m_arriving || bands.isEmpty())
        return;
    const int first = m_bands.size();
    appendBands(bands);
    emit bandsAdded(first, bands.size());
    if (pageRatio != m_pageRatio) {
        m_pageRatio = pageRatio;
        emit pageRatioChanged(pageRatio);
    }
}

bool Document::finishStored(const Origin &origin)
{
    if (!m_arriving)
        return false;
    m_arriving = false;
    m_origin = origin;
    recordPlacement();
    emit loaded();
    return true;
}

void Document::beginPicture(const QImage &picture, const QStringList &files)
{
    clear(picture, files);
    if (refused(picture.size()))
        return;
    m_paginator = std::make_unique<Paginator>(m_placement, picture.size(), m_paper);
}

void Document::addRows(const QImage &picture, int rows)
{
    if (!m_paginator)
        return;
    m_image = picture;
    const int first = m_bands.size();
    const QVector<Band> ready = m_paginator->advance(picture, rows);
    if (ready.isEmpty())
        return;
    appendBands(ready);
    const double ratio = m_paginator->pageRatio();
    emit bandsAdded(first, ready.size());
    if (ratio != m_pageRatio) {
        m_pageRatio = ratio;
        emit pageRatioChanged(ratio);
    }
}

bool Document::finishPicture(const QImage &picture, const Origin &pdf)
{
    if (!m_paginator)
        return false;
    m_origin = pdf;
    addRows(picture, picture.height());
    m_paginator.reset();
    recordPlacement();
    emit loaded();
    return true;
}

void Document::carryOver(const Document &previous)
{
    m_placement = previous.m_placement;
    m_paper = previous.m_paper;
    m_layout = previous.m_layout;
    m_showPageNumbers = previous.m_showPageNumbers;
}

void Document::fail(LoadError error, const QString &errorString)
{
    m_paginator.reset();
    m_arriving = false;
    m_error = error;
    m_errorString = errorString;
}

void Document::recordPlacement()
{
    // The cuts as placed while loading are the document as it opened: the bottom of the
    // history, not a step that undo takes back.
    m_undoStack->setClean();
}

int Document::bandHeight() const
{
    return int(pictureSize().width() / bandRatioOf(m_paper));
}

void Document::repaginate()
{
    if (isEmpty() || isLoading())
        return;
    const QImage picture = m_image;
    const std::shared_ptr<PictureStore> store = m_store;
    const QStringList files = m_fileNames;
    const Layout layout = m_layout;
    const bool numbers = m_showPageNumbers;
    const QString title = m_title;
    const Origin pdf = m_origin;
    adopt(picture, store, files);
    m_title = title;
    m_origin = pdf;
    m_layout = layout;
    m_showPageNumbers = numbers;
}

// Every sheet has the shape of a full band, whatever its band's rows: all sheets print at one
// scale.
void Document::appendBands(const QVector<Band> &bands)
{
    const int height = bandHeight();
    const double width = pictureSize().width();
    // Margins are measured on the band together with its handle gap.
    const double top = defaultMargins * (double(height) + cutGap) / 100;
    const double left = defaultMargins * width / 100;
    for (const Band &band : bands) {
        const int i = m_bands.size();
        m_bands.append(band);
        Sheet sheet;
        sheet.rect = QRectF(0, 0, width, height);
        sheet.margins = QMarginsF(left, top, left, top);
        sheet.bands = {i};
        sheet.index = i;
        sheet.top = (sheet.rect.height() + top + top + sheetSpacing) * i;
        m_singleSheets.append(sheet);

        if (i % 4 == 0) {
            sheet.index = i / 4;
            sheet.pagesPerSheet = 4;
            sheet.top = (sheet.rect.height() + top + top + sheetSpacing) * (i / 4);
            m_fourUpSheets.append(sheet);
        } else {
            m_fourUpSheets.last().bands.append(i);
        }
    }
    updateColumnHeight();
}

void Document::updateColumnHeight()
{
    double tallest = 0;
    for (const Sheet &sheet : qAsConst(m_fourUpSheets)) {
        int column = 0;
        for (int k = 0; k < sheet.bands.size(); ++k) {
            // Whole rows, as the sheets have always measured them.
            column = int(column + m_bands.at(sheet.bands.at(k)).source.height());
            tallest = qMax(tallest, double(column));
            if (k == 1)
                column = 0;
        }
    }
    if (tallest != m_maxColumnHeight) {
        m_maxColumnHeight = tallest;
        emit columnHeightChanged(tallest);
    }
}

void Document::moveCut(int band, double delta)
{
    if (band < 0 || band >= m_bands.size())
        return;
    const double ratioBefore = m_pageRatio;
    Paginator::moveCut(m_bands, band, delta, &m_pageRatio);
    updateColumnHeight();
    emit cutMoved(band);
    if (m_pageRatio != ratioBefore)
        emit pageRatioChanged(m_pageRatio);
}

void Document::setBands(const QVector<Band> &bands, double ratio)
{
    Q_ASSERT(bands.size() == m_bands.size());
    const QVector<Band> before = m_bands;
    m_bands = bands;
    updateColumnHeight();
    for (int i = 0; i < m_bands.size(); ++i) {
        if (before.at(i).source.bottom() != m_bands.at(i).source.bottom())
            emit cutMoved(i);
    }
    if (ratio != m_pageRatio) {
        m_pageRatio = ratio;
        emit pageRatioChanged(ratio);
    }
}

void Document::autoCut(int band)
{
    Band &b = m_bands[band];
    // An applied offset is undone instead of placing again, so runs alternate.
    if (b.autoCutOffset > 0.01 || b.autoCutOffset < -0.01)
        b.autoCutOffset = -b.autoCutOffset;
    else
        b.autoCutOffset = lightRowOffset(b.source);
    moveCut(band, b.autoCutOffset);
}

void Document::setLayout(Layout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    emit layoutChanged(layout);
}

const QVector<Document::Sheet> &Document::sheets(Layout layout) const
{
    return layout == FourUpLayout ? m_fourUpSheets : m_singleSheets;
}

int Document::margins() const
{
    return margins(sheets());
}

int Document::margins(const QVector<Sheet> &sheets)
{
    return sheets.isEmpty() ? defaultMargins : sheets.first().marginsScale;
}

bool Document::isValidMargins(int percent)
{
    return percent >= 0 && percent <= maxMargins && percent % marginStep == 0;
}

bool Document::setMargins(Layout layout, int percent)
{
    if (!isValidMargins(percent))
        return false;
    QVector<Sheet> &all = layout == FourUpLayout ? m_fourUpSheets : m_singleSheets;
    auto current = [&all] { return all.isEmpty() ? int(defaultMargins) : all.first().marginsScale; };
    while (current() < percent && stepMargins(all, marginStep)) { }
    while (current() > percent && stepMargins(all, -marginStep)) { }
    qCDebug(lcLoad) << "margins scale:" << current();
    emit marginsChanged(layout);
    return true;
}

// Margins follow the first band's current size; the sheet's outer size stays.
bool Document::stepMargins(QVector<Sheet> &all, int step)
{
    bool changed = false;
    for (Sheet &sheet : all) {
        const int scale = sheet.marginsScale + step;
        if (scale < 0 || scale > maxMargins)
            continue;
        sheet.marginsScale = scale;
        const QRectF outer = sheet.boundingRect();
        const QRectF band = m_bands.at(sheet.bands.first()).source;
        const double mh = scale * (band.height() + cutGap) / 100;
        const double mw = scale * band.width() / 100;
        sheet.margins = QMarginsF(mw, mh, mw, mh);
        sheet.rect = QRectF(outer.x() + mw, outer.y() + mh, outer.width() - 2 * mw,
                            outer.height() - 2 * mh);
        changed = true;
    }
    return changed;
}

void Document::setSheets(Layout layout, const QVector<Sheet> &sheets)
{
    (layout == FourUpLayout ? m_fourUpSheets : m_singleSheets) = sheets;
    emit marginsChanged(layout);
}

void Document::setShowPageNumbers(bool on)
{
    if (on == m_showPageNumbers)
        return;
    m_showPageNumbers = on;
    emit pageNumbersChanged(on);
}
