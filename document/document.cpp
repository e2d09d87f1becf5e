#include "document/document.h"

#include "document/cutplacement.h"

#include <poppler-qt5.h>

#include <QFile>
#include <QImageReader>
#include <QSignalBlocker>
#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcLoad, "pagimo.load", QtInfoMsg)

namespace {

// A PDF by its name (any letter case) or by its signature, so that a picture kept in a folder
// whose name contains ".pdf" is still read as a picture.
bool isPdf(const QString &path)
{
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

QImage readPdfFirstPage(const QString &path)
{
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    if (!document || document->isLocked() || document->numPages() < 1)
        return QImage();
    std::unique_ptr<Poppler::Page> page(document->page(0));
    if (!page)
        return QImage();
    return page->renderToImage(72.0, 72.0);
}

} // namespace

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

Document::Document(QObject *parent)
    : QObject(parent)
{ }

Document::~Document() = default;

QImage Document::readImage(const QString &path)
{
    if (isPdf(path))
        return readPdfFirstPage(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QString Document::loadFailureMessage()
{
    return tr("不支持的图片格式或文件已损坏");
}

bool Document::load(const QString &path)
{
    if (!setImage(readImage(path))) {
        m_errorString = loadFailureMessage();
        return false;
    }
    m_fileName = path;
    return true;
}

bool Document::setImage(QImage image)
{
    const int w = image.width();
    const int h = image.height();
    qCDebug(lcLoad) << "img size:" << QRect(0, 0, w, h);
    const QPixmap pixmap =
            w >= minimumSide && h >= minimumSide ? QPixmap::fromImage(std::move(image)) : QPixmap();
    if (pixmap.isNull()) {
        qCDebug(lcLoad) << "不支持的图片格式或文件已损坏";
        m_errorString = loadFailureMessage();
        return false;
    }
    m_pixmap = pixmap;
    m_fileName.clear();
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

void Document::paginate()
{
    m_pageRatio = fullPageRatio;
    m_maxColumnHeight = 0;
    const int w = m_pixmap.width();
    const int h = m_pixmap.height();
    const int height = bandHeight();
    // The bands tile the picture: band i starts at row i * height, and only the last one may
    // reach below the picture.
    const unsigned int count = (unsigned(h) + unsigned(height) - 1) / unsigned(height);
    qCDebug(lcLoad).nospace() << "width:" << w << ",height:" << w / bandRatio
                              << ",pagenums:" << count;
    m_bands.clear();
    m_bands.reserve(int(count));
    for (unsigned int i = 0; i < count; ++i)
        m_bands.append(Band{QRectF(0, double(i) * height, w, height), 0});
    buildSheets();
    if (m_placement != Placement::None) {
        // Part of the load: presenters hear of the result through loaded(), not of each move.
        const QSignalBlocker quiet(this);
        autoCutAll();
    }
}

void Document::buildSheets()
{
    m_singleSheets.clear();
    m_fourUpSheets.clear();
    for (int i = 0; i < m_bands.size(); ++i) {
        const QRectF band = m_bands.at(i).source;
        // Margins are measured on the band together with its handle gap.
        const double top = defaultMargins * (band.height() + cutGap) / 100;
        const double left = defaultMargins * band.width() / 100;
        Sheet sheet;
        sheet.rect = QRectF(0, 0, band.width(), band.height());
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

QList<int> Document::sheetsOfBand(Layout layout, int band) const
{
    QList<int> list;
    const QVector<Sheet> &all = sheets(layout);
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).bands.contains(band))
            list << i;
    }
    return list;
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

bool Document::increaseMargins()
{
    return stepMargins(marginStep);
}

bool Document::decreaseMargins()
{
    return stepMargins(-marginStep);
}

bool Document::setMargins(int percent)
{
    if (!isValidMargins(percent))
        return false;
    while (margins() < percent && increaseMargins()) { }
    while (margins() > percent && decreaseMargins()) { }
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
