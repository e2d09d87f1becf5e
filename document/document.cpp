/*
 * Keeps a picture, its cutting into bands and the history of the user's edits, and announces every
 * change with signals. A picture comes in one of three ways. adopt() takes a whole picture and
 * cuts it at once. beginPicture(), addRows() and finishPicture() cut bands with a Paginator as
 * rows decode. beginStored(), addBands() and finishStored() take bands cut elsewhere. Each way
 * starts with clear(), which empties the history, and ends with recordPlacement(), which marks the
 * placed cuts clean. The edit methods push commands, and the commands reach back through the
 * private mutators; these change m_pagination and emit what changed.
 */
#include "document/document.h"

#include "logging/logging.h"

#include "document/documentcommands.h"
#include "document/paginator.h"
#include "document/picturestore.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QUndoStack>

// The undo stack is a child of the document, so it goes when the document goes.
Document::Document(QObject *parent)
    : QObject(parent)
    , m_undoStack(new QUndoStack(this))
{ }

Document::~Document() = default;

// Out-of-range bands are ignored, and so is any edit while a picture is still arriving, since its
// bands are not final. The command adds one to the count of hand-moved cuts.
void Document::editCut(int band, double delta)
{
    if (band < 0 || band >= m_pagination.bands.size() || isLoading())
        return;
    m_undoStack->push(new BandsCommand(
            this, tr("移动分割线"),
            [band, delta](Document *d) {
                d->moveCut(band, delta);
                // Only a band with another below it has a cut of its own to mark as placed by
                // hand; the last band stays unmarked.
                if (band + 1 < d->m_pagination.bands.size())
                    d->m_pagination.bands[band].byHand = true;
            },
            1));
}

// autoCut() runs on every band but the last, that is, on each cut between two bands. No hand moves
// are counted. Because autoCut() flips an offset it has applied, a second push sends the cuts
// back.
void Document::editAutoPlacement()
{
    if (isEmpty() || isLoading())
        return;
    m_undoStack->push(new BandsCommand(
            this, tr("自动分页"),
            [](Document *d) {
                for (int i = 0; i + 1 < d->m_pagination.bands.size(); ++i)
                    d->autoCut(i);
            },
            0));
}

bool Document::editMarginsTo(int percent)
{
    // An invalid percent, or a document with no picture, gives false. A valid percent equal to the
    // current one gives true but pushes nothing, so the history gets no empty step.
    if (!Pagination::isValidMargins(percent) || isEmpty())
        return false;
    if (percent != m_pagination.margins())
        m_undoStack->push(new MarginsCommand(this, percent));
    return true;
}

void Document::editLayout(Pagination::Layout layout)
{
    if (layout != m_pagination.layout)
        m_undoStack->push(new LayoutCommand(this, layout));
}

void Document::editPageNumbers(bool on)
{
    if (on != m_pagination.showPageNumbers)
        m_undoStack->push(new PageNumbersCommand(this, on));
}

void Document::editPaper(Pagination::Paper paper)
{
    if (paper == m_pagination.paper)
        return;
    // With no picture, or with bands still arriving, there are no final bands to recut, so the
    // paper is only stored and announced, outside the history.
    if (isEmpty() || isLoading()) {
        m_pagination.paper = paper;
        emit paperChanged(paper);
        return;
    }
    m_undoStack->push(new PaperCommand(this, paper));
}

// The copy has no history, paginator or error, and m_arriving is false, so isLoading() is false
// for it even when this document is still loading. It has no parent.
std::unique_ptr<Document> Document::snapshot() const
{
    auto copy = std::make_unique<Document>();
    copy->m_picture = m_picture;
    copy->m_fileNames = m_fileNames;
    copy->m_title = m_title;
    copy->m_origin = m_origin;
    copy->m_pagination = m_pagination;
    copy->m_textLanguages = m_textLanguages;
    return copy;
}

// Emits loaded() so that views rebuild from the restored bands and sheets rather than from single
// cut moves.
void Document::setPagination(const Pagination &pagination)
{
    // The placement is a setting, not part of the edit; the column height is measured again.
    const Pagination::Placement placement = m_pagination.placement;
    const double column = m_pagination.maxColumnHeight;
    m_pagination = pagination;
    m_pagination.placement = placement;
    m_pagination.maxColumnHeight = column;
    updateColumnHeight();
    emit loaded();
    emit paperChanged(m_pagination.paper);
}

void Document::recut(Pagination::Paper paper)
{
    const int oldHeight = m_pagination.bandHeight();
    m_pagination.paper = paper;
    if (m_pagination.bandHeight() == oldHeight) {
        // A3 and A5 bands have A4's proportion: every cut stays, only the page is another.
        emit paperChanged(paper);
        return;
    }
    // Both layouts' margins are read before the sheets are cleared, and then set again on the new
    // bands.
    const QVector<Pagination::Band> old = m_pagination.bands;
    const int singleMargins = Pagination::margins(m_pagination.single);
    const int fourUpMargins = Pagination::margins(m_pagination.fourUp);
    double ratio = 0;
    // A fresh cutting for the new paper. keepHandCuts() puts back the cuts moved by hand that
    // still fit, returns how many, and may change the ratio.
    QVector<Pagination::Band> bands = m_picture.paginate(m_pagination.placement, paper, &ratio);
    const int kept = Pagination::keepHandCuts(old, bands, &ratio);
    m_pagination.bands.clear();
    m_pagination.single.clear();
    m_pagination.fourUp.clear();
    appendBands(bands);
    m_pagination.pageRatio = ratio;
    m_pagination.handMovedCuts = kept;
    // Blocked so that setting both margins sends no marginsChanged mid-way; loaded() afterwards
    // announces the whole new cutting.
    QSignalBlocker quiet(this);
    setMargins(Pagination::SingleLayout, singleMargins);
    setMargins(Pagination::FourUpLayout, fourUpMargins);
    quiet.unblock();
    emit loaded();
    emit paperChanged(paper);
}

bool Document::setPicture(Picture picture, const QString &title)
{
    // refused() runs before clear(), so a refused picture leaves the old picture and cuts in
    // place; only error() and errorString() change.
    if (!adopt(picture, QStringList()))
        return false;
    m_title = title;
    return true;
}

QString Document::displayName() const
{
    const QString file = fileName();
    // "-" is standard input, which has no name, so it falls through to the title.
    if (!file.isEmpty() && file != QLatin1String("-"))
        return QFileInfo(file).completeBaseName();
    return m_title;
}

bool Document::refused(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    if (w >= PictureReader::minimumSide && h >= PictureReader::minimumSide)
        return false;
    // A side of zero or less means no picture at all. A positive side below
    // PictureReader::minimumSide means too small. For example, 0 by 500 reports not a picture, and
    // a small positive width with a tall height reports too small.
    if (w <= 0 || h <= 0) {
        m_error = PictureReader::LoadError::NotAPicture;
        m_errorString = PictureReader::loadFailureMessage();
    } else {
        m_error = PictureReader::LoadError::TooSmall;
        m_errorString = tr("图片太小：宽和高都必须大于10像素");
    }
    qCDebug(lcLoad) << m_errorString;
    return true;
}

// Resets everything tied to the old picture, including the history, so that no command still holds
// the old bands.
void Document::clear(const Picture &picture, const QStringList &files)
{
    m_picture = picture;
    m_arriving = false;
    m_undoStack->clear();
    m_fileNames = files;
    m_title.clear();
    m_origin = PictureReader::Origin();
    m_error = PictureReader::LoadError::None;
    m_errorString.clear();
    m_pagination.reset(picture.size().width());
}

bool Document::adopt(const Picture &picture, const QStringList &files)
{
    const QSize size = picture.size();
    qCDebug(lcLoad) << "img size:" << size;
    if (refused(size))
        return false;
    clear(picture, files);
    double ratio = 0;
    // Cuts with the placement and paper as currently set; paginate() writes the print scale into
    // ratio.
    appendBands(m_picture.paginate(m_pagination.placement, m_pagination.paper, &ratio));
    m_pagination.pageRatio = ratio;
    recordPlacement();
    emit loaded();
    return true;
}

void Document::beginStored(std::shared_ptr<PictureStore> store, const QStringList &files)
{
    // Cleared with a null picture first, so a refused store leaves the document empty rather than
    // as it was, and not loading.
    clear(Picture(), files);
    if (refused(store->size()))
        return;
    m_picture = Picture(std::move(store));
    // Set by hand because clear() reset the pagination to the null picture's width.
    m_pagination.pictureWidth = m_picture.size().width();
    m_arriving = true;
}

void Document::addBands(const QVector<Pagination::Band> &bands, double pageRatio)
{
    if (!m_arriving || bands.isEmpty())
        return;
    // The index before appending goes into bandsAdded. For example, with 3 bands present and 2
    // arriving, the signal is bandsAdded(3, 2).
    const int first = m_pagination.bands.size();
    appendBands(bands);
    emit bandsAdded(first, bands.size());
    if (pageRatio != m_pagination.pageRatio) {
        m_pagination.pageRatio = pageRatio;
        emit pageRatioChanged(pageRatio);
    }
}

bool Document::finishStored(const PictureReader::Origin &origin)
{
    // False when no stored load was begun, or when it was already finished or failed.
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
    // A paginator is made only for an accepted picture, so after a refusal addRows() and
    // finishPicture() do nothing.
    m_paginator =
            std::make_unique<Paginator>(m_pagination.placement, picture.size(), m_pagination.paper);
}

void Document::addRows(const QImage &picture, int rows)
{
    if (!m_paginator)
        return;
    // Replaced on each call, so readers see the rows decoded so far even when no band is ready
    // yet.
    m_picture = picture;
    const int first = m_pagination.bands.size();
    const QVector<Pagination::Band> ready = m_paginator->advance(picture, rows);
    if (ready.isEmpty())
        return;
    appendBands(ready);
    const double ratio = m_paginator->pageRatio();
    emit bandsAdded(first, ready.size());
    if (ratio != m_pagination.pageRatio) {
        m_pagination.pageRatio = ratio;
        emit pageRatioChanged(ratio);
    }
}

bool Document::finishPicture(const QImage &picture, const PictureReader::Origin &origin)
{
    if (!m_paginator)
        return false;
    // The origin is set before the last rows. The paginator is dropped before recordPlacement(),
    // so the document no longer counts as loading when loaded() is emitted.
    m_origin = origin;
    addRows(picture, picture.height());
    m_paginator.reset();
    recordPlacement();
    emit loaded();
    return true;
}

void Document::carryOver(const Document &previous)
{
    // Only the settings come over; margins and bands belong to the picture and do not.
    m_pagination.placement = previous.m_pagination.placement;
    m_pagination.paper = previous.m_pagination.paper;
    m_pagination.layout = previous.m_pagination.layout;
    m_pagination.showPageNumbers = previous.m_pagination.showPageNumbers;
}

void Document::fail(PictureReader::LoadError error, const QString &errorString)
{
    // Ends the load but keeps whatever bands had arrived by then.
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

void Document::repaginate()
{
    if (isEmpty() || isLoading())
        return;
    // Saves what adopt()'s clear() wipes but should survive, then puts it back. The history and
    // moved cuts are not kept.
    const Picture picture = m_picture;
    const QStringList files = m_fileNames;
    const Pagination::Layout layout = m_pagination.layout;
    const bool numbers = m_pagination.showPageNumbers;
    const QString title = m_title;
    const PictureReader::Origin origin = m_origin;
    adopt(picture, files);
    m_title = title;
    m_origin = origin;
    m_pagination.layout = layout;
    m_pagination.showPageNumbers = numbers;
}

void Document::appendBands(const QVector<Pagination::Band> &bands)
{
    // Emits only when Pagination reports that the tallest column changed.
    if (m_pagination.appendBands(bands))
        emit columnHeightChanged(m_pagination.maxColumnHeight);
}

void Document::updateColumnHeight()
{
    if (m_pagination.updateColumnHeight())
        emit columnHeightChanged(m_pagination.maxColumnHeight);
}

void Document::moveCut(int band, double delta)
{
    if (band < 0 || band >= m_pagination.bands.size())
        return;
    // Paginator::moveCut may change the print scale, so it is compared before and after.
    const double ratioBefore = m_pagination.pageRatio;
    Paginator::moveCut(m_pagination.bands, band, delta, &m_pagination.pageRatio);
    updateColumnHeight();
    emit cutMoved(band);
    if (m_pagination.pageRatio != ratioBefore)
        emit pageRatioChanged(m_pagination.pageRatio);
}

void Document::setBands(const QVector<Pagination::Band> &bands, double ratio)
{
    // A restore keeps the band count; only cut positions differ, and cutMoved is sent for each
    // band whose bottom row changed.
    Q_ASSERT(bands.size() == m_pagination.bands.size());
    const QVector<Pagination::Band> before = m_pagination.bands;
    m_pagination.bands = bands;
    updateColumnHeight();
    for (int i = 0; i < bands.size(); ++i) {
        if (before.at(i).source.bottom() != bands.at(i).source.bottom())
            emit cutMoved(i);
    }
    if (ratio != m_pagination.pageRatio) {
        m_pagination.pageRatio = ratio;
        emit pageRatioChanged(ratio);
    }
}

void Document::autoCut(int band)
{
    Pagination::Band &b = m_pagination.bands[band];
    // An applied offset is undone instead of placing again, so runs alternate.
    if (b.autoCutOffset > 0.01 || b.autoCutOffset < -0.01)
        b.autoCutOffset = -b.autoCutOffset;
    else
        b.autoCutOffset = m_picture.lightRowOffset(b.source);
    moveCut(band, b.autoCutOffset);
}

void Document::setLayout(Pagination::Layout layout)
{
    if (layout == m_pagination.layout)
        return;
    m_pagination.layout = layout;
    emit layoutChanged(layout);
}

bool Document::setMargins(Pagination::Layout layout, int percent)
{
    if (!Pagination::isValidMargins(percent))
        return false;
    m_pagination.setMargins(layout, percent);
    emit marginsChanged(layout);
    return true;
}

void Document::setSheets(Pagination::Layout layout, const QVector<Pagination::Sheet> &sheets)
{
    // Puts back a whole sheet list that was recorded before, without checking it.
    m_pagination.sheets(layout) = sheets;
    emit marginsChanged(layout);
}

void Document::setShowPageNumbers(bool on)
{
    if (on == m_pagination.showPageNumbers)
        return;
    m_pagination.showPageNumbers = on;
    emit pageNumbersChanged(on);
}
