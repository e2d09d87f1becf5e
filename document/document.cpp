#include "document/document.h"

#include "document/cutplacement.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QUndoStack>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLoad, "pagimo.load", QtInfoMsg)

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

// An undoable edit of a document: knows the document, and restores its print scale on undo,
// which edits only ever lower.
class DocumentCommand : public QUndoCommand
{
public:
    explicit DocumentCommand(Document *document)
        : document(document)
        , ratioBefore(document->m_pageRatio)
    { }

protected:
    int &handMoved() { return document->m_handMovedCuts; }
    void restoreRatio()
    {
        if (document->m_pageRatio != ratioBefore) {
            document->m_pageRatio = ratioBefore;
            emit document->pageRatioChanged(ratioBefore);
        }
    }

    Document *document;
    double ratioBefore;
};

namespace {

class CutCommand : public DocumentCommand
{
public:
    CutCommand(Document *document, int band, double delta)
        : DocumentCommand(document)
        , band(band)
        , delta(delta)
    {
        setText(Document::tr("移动分割线"));
    }
    void redo() override
    {
        document->moveCut(band, delta);
        ++handMoved();
    }
    void undo() override
    {
        document->moveCut(band, -delta);
        restoreRatio();
        --handMoved();
    }

private:
    int band;
    double delta;
};

// Automatic placement, applied while loading: its first redo finds the work done. Placing again
// undoes the moves, and once more places them again.
class AutoCutCommand : public DocumentCommand
{
public:
    explicit AutoCutCommand(Document *document)
        : DocumentCommand(document)
    {
        setText(Document::tr("自动分页"));
    }
    void redo() override
    {
        if (!applied)
            document->autoCutAll();
        applied = false;
    }
    void undo() override
    {
        document->autoCutAll();
        restoreRatio();
    }

private:
    bool applied = true;
};

class MarginsCommand : public DocumentCommand
{
public:
    MarginsCommand(Document *document, int step)
        : DocumentCommand(document)
        , layout(document->layout())
        , step(step)
    {
        setText(Document::tr("改变边距"));
    }
    void redo() override { apply(step); }
    void undo() override { apply(-step); }

private:
    // Margins belong to a layout: the step goes to the one it was made on.
    void apply(int by)
    {
        const Document::Layout current = document->layout();
        if (current == layout) {
            document->setMargins(document->margins() + by);
            return;
        }
        {
            const QSignalBlocker quiet(document);
            document->setLayout(layout);
            document->setMargins(document->margins() + by);
            document->setLayout(current);
        }
        emit document->marginsChanged(layout);
    }
    Document::Layout layout;
    int step;
};

class LayoutCommand : public DocumentCommand
{
public:
    LayoutCommand(Document *document, Document::Layout layout)
        : DocumentCommand(document)
        , before(document->layout())
        , after(layout)
    {
        setText(Document::tr("切换单/双排"));
    }
    void redo() override { document->setLayout(after); }
    void undo() override { document->setLayout(before); }

private:
    Document::Layout before;
    Document::Layout after;
};

} // namespace

Document::Document(QObject *parent)
    : QObject(parent)
    , m_undoStack(new QUndoStack(this))
{ }

void Document::editCut(int band, double delta)
{
    if (band >= 0 && band < m_bands.size())
        m_undoStack->push(new CutCommand(this, band, delta));
}

bool Document::editMargins(int step)
{
    if (!isValidMargins(margins() + step))
        return false;
    m_undoStack->push(new MarginsCommand(this, step));
    return true;
}

void Document::editLayout(Layout layout)
{
    if (layout != m_layout)
        m_undoStack->push(new LayoutCommand(this, layout));
}

Document::~Document() = default;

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

bool Document::setImage(QImage image)
{
    return adopt(std::move(image), QStringList());
}

bool Document::adopt(QImage image, const QStringList &files)
{
    const int w = image.width();
    const int h = image.height();
    qCDebug(lcLoad) << "img size:" << QRect(0, 0, w, h);
    const QPixmap pixmap =
            w >= minimumSide && h >= minimumSide ? QPixmap::fromImage(std::move(image)) : QPixmap();
    if (pixmap.isNull()) {
        if (w <= 0 || h <= 0) {
            m_error = LoadError::NotAPicture;
            m_errorString = loadFailureMessage();
        } else if (w < minimumSide || h < minimumSide) {
            m_error = LoadError::TooSmall;
            m_errorString = tr("图片太小：宽和高都必须大于10像素");
        } else {
            // The picture decoded, but the platform could not hold it for drawing.
            m_error = LoadError::TooLarge;
            m_errorString = tooLargeMessage(QSize(w, h));
        }
        qCDebug(lcLoad) << m_errorString;
        return false;
    }
    m_pixmap = pixmap;
    m_undoStack->clear();
    m_handMovedCuts = 0;
    m_fileName = files.value(0);
    m_fileNames = files;
    m_error = LoadError::None;
    m_errorString.clear();
    paginate();
    emit loaded();
    return true;
}

QImage Document::image() const
{
    return m_pixmap.toImage();
}

int Document::bandHeight() const
{
    return int(m_pixmap.width() / bandRatio);
}

void Document::repaginate()
{
    if (isEmpty())
        return;
    m_undoStack->clear();
    m_handMovedCuts = 0;
    paginate();
    emit loaded();
}

void Document::paginate()
{
    m_pageRatio = fullPageRatio;
    m_maxColumnHeight = 0;
    const int w = m_pixmap.width();
    const int h = m_pixmap.height();
    const int height = bandHeight();
    QVector<double> tops{0};
    if (m_placement == Placement::PageBreaks) {
        for (int row : CutPlacement::pageBreaks(image(), height))
            tops << row;
    } else {
        // The bands tile the picture: band i starts at row i * height.
        const unsigned int count = (unsigned(h) + unsigned(height) - 1) / unsigned(height);
        for (unsigned int i = 1; i < count; ++i)
            tops << double(i) * height;
    }
    qCDebug(lcLoad).nospace() << "width:" << w << ",height:" << w / bandRatio
                              << ",pagenums:" << tops.size();
    m_bands.clear();
    m_bands.reserve(tops.size());
    for (int i = 0; i < tops.size(); ++i) {
        // Only the last band may reach below the picture.
        const double bottom = i + 1 < tops.size() ? tops.at(i + 1) : tops.at(i) + height;
        m_bands.append(Band{QRectF(0, tops.at(i), w, bottom - tops.at(i)), 0});
    }
    buildSheets(height);
    if (m_placement == Placement::LightRows) {
        // Placed already, as part of the load: the history records it so that it can be undone,
        // and presenters hear of the result through loaded(), not of each move.
        auto *placed = new AutoCutCommand(this);
        {
            const QSignalBlocker quiet(this);
            autoCutAll();
        }
        m_undoStack->push(placed);
        m_undoStack->setClean();
    }
}

// Every sheet has the shape of a full band, whatever its band's rows: all sheets print at one
// scale.
void Document::buildSheets(int height)
{
    m_singleSheets.clear();
    m_fourUpSheets.clear();
    const double width = m_pixmap.width();
    for (int i = 0; i < m_bands.size(); ++i) {
        // Margins are measured on the band together with its handle gap.
        const double top = defaultMargins * (double(height) + cutGap) / 100;
        const double left = defaultMargins * width / 100;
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
}

void Document::moveCut(int band, double delta)
{
    if (band < 0 || band >= m_bands.size())
        return;
    const double ratioBefore = m_pageRatio;
    QRectF &source = m_bands[band].source;
    const double height = source.height() + delta;
    source.setHeight(height);
    if (source.width() / height < m_pageRatio)
        m_pageRatio = source.width() / height;
    if (band + 1 < m_bands.size()) {
        QRectF &next = m_bands[band + 1].source;
        next.setY(next.y() + delta);
        if (next.width() / next.height() < m_pageRatio)
            m_pageRatio = next.width() / next.height();
    }
    emit cutMoved(band);
    if (m_pageRatio != ratioBefore)
        emit pageRatioChanged(m_pageRatio);
}

void Document::autoCutAll()
{
    for (int i = 0; i < m_bands.size(); ++i)
        autoCut(i);
}

void Document::autoCut(int band)
{
    if (band < 0 || band + 1 >= m_bands.size())
        return;
    Band &b = m_bands[band];
    // An applied offset is undone instead of placing again, so runs alternate.
    if (b.autoCutOffset > 0.01 || b.autoCutOffset < -0.01)
        b.autoCutOffset = -b.autoCutOffset;
    else
        b.autoCutOffset = CutPlacement::lightRowOffset(image(), b.source);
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
    const QVector<Sheet> &all = sheets();
    return all.isEmpty() ? defaultMargins : all.first().marginsScale;
}

bool Document::isValidMargins(int percent)
{
    return percent >= 0 && percent <= maxMargins && percent % marginStep == 0;
}

bool Document::setMargins(int percent)
{
    if (!isValidMargins(percent))
        return false;
    while (margins() < percent && stepMargins(marginStep)) { }
    while (margins() > percent && stepMargins(-marginStep)) { }
    return true;
}

// Margins follow the first band's current size; the sheet's outer size stays.
bool Document::stepMargins(int step)
{
    QVector<Sheet> &all = m_layout == FourUpLayout ? m_fourUpSheets : m_singleSheets;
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
    qCDebug(lcLoad) << "margins scale:" << margins();
    if (changed)
        emit marginsChanged(m_layout);
    return changed;
}

void Document::setShowPageNumbers(bool on)
{
    if (on == m_showPageNumbers)
        return;
    m_showPageNumbers = on;
    emit pageNumbersChanged(on);
}

void Document::noteColumnHeight(double height) const
{
    if (height > m_maxColumnHeight)
        m_maxColumnHeight = height;
}

