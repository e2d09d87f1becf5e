#include "document/cutplacement.h"

#include <QImage>
#include <QLoggingCategory>

#include <array>
#include <climits>

Q_LOGGING_CATEGORY(lcCut, "pagimo.cut", QtInfoMsg)

namespace CutPlacement {

namespace {

// The row with the most pixels that pass; ties go to the upper row.
template<typename Pass> unsigned int bestRow(const QImage &strip, Pass pass)
{
    int best = 0;
    unsigned int row = 0;
    const int width = strip.width();
    for (int y = 0; y < strip.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += pass(line[x]);
        if (count > best) {
            best = count;
            row = unsigned(y);
        }
    }
    return row;
}

// A lambda rather than a function, so that the scan inlines it.
const auto isDark = [](QRgb pixel) { return qRed(pixel) < 64; };

// Row y of image as 32-bit pixels.
QImage rowOf(const QImage &image, int y)
{
    const QImage row = image.copy(0, y, image.width(), 1);
    return row.format() == QImage::Format_RGB32 || row.format() == QImage::Format_ARGB32
            ? row
            : row.convertToFormat(QImage::Format_ARGB32);
}

int cellOf(QRgb p)
{
    return (qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | qBlue(p) >> 4;
}

} // namespace

bool isLightArea(const QImage &picture, const QRect &area)
{
    const QRect rows = area & picture.rect();
    if (rows.isEmpty())
        return true;
    const QImage strip = picture.copy(rows).convertToFormat(QImage::Format_ARGB32);
    qint64 light = 0;
    for (int y = 0; y < strip.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            light += qRed(line[x]) > 191;
    }
    return light * 2 >= qint64(strip.width()) * strip.height();
}

unsigned int findCutRow(const QImage &image, bool lightPage)
{
    const QImage strip =
            image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    return lightPage ? bestRow(strip, [](QRgb pixel) { return qRed(pixel) > 191; })
                     : bestRow(strip, isDark);
}

unsigned int findCutRow(const QImage &image)
{
    const QImage strip =
            image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    // One pass counts each row's light pixels; it gives the light page's answer and tells
    // whether the page is light at all.
    const int width = strip.width();
    qint64 light = 0;
    int best = 0;
    unsigned int bestLight = 0;
    for (int y = 0; y < strip.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += qRed(line[x]) > 191;
        light += count;
        if (count > best) {
            best = count;
            bestLight = unsigned(y);
        }
    }
    // On a dark page the light rows are its text: the gap between lines is the darkest row.
    const bool lightPage = light * 2 >= qint64(width) * strip.height();
    const unsigned int row = lightPage ? bestLight : bestRow(strip, isDark);
    qCDebug(lcCut) << "cut row:" << row << (lightPage ? "light" : "dark");
    return row;
}

QRect lightRowStrip(const QRectF &band, const QRect &picture)
{
    const double window = 0.3 * band.height();
    return QRectF(band.x(), band.y() + band.height() - window / 2, band.width(), window)
                   .toAlignedRect()
            & picture;
}

double lightRowOffset(const QImage &picture, const QRectF &band)
{
    const QRect scan = lightRowStrip(band, picture.rect());
    const unsigned int row = scan.isEmpty() ? 0 : findCutRow(picture.copy(scan));
    return row - 0.3 * band.height() / 2;
}

int inkPixels(const QImage &picture, int y)
{
    if (y < 0 || y >= picture.height())
        return 0;
    const QImage row = rowOf(picture, y);
    const QRgb *line = reinterpret_cast<const QRgb *>(row.constScanLine(0));
    const int width = row.width();
    // The dominant colour: the fullest cell of a coarse 16 x 16 x 16 histogram, averaged, so
    // that noise around one colour still counts as that colour.
    std::array<int, 4096> cells;
    cells.fill(0);
    int fullest = 0;
    for (int x = 0; x < width; ++x) {
        const int cell = cellOf(line[x]);
        if (++cells[size_t(cell)] > cells[size_t(fullest)])
            fullest = cell;
    }
    qint64 r = 0, g = 0, b = 0;
    int n = 0;
    for (int x = 0; x < width; ++x) {
        const QRgb p = line[x];
        if (cellOf(p) == fullest) {
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    }
    if (n == 0)
        return 0;
    const int dr = int(r / n), dg = int(g / n), db = int(b / n);
    int ink = 0;
    for (int x = 0; x < width; ++x) {
        const QRgb p = line[x];
        ink += qAbs(qRed(p) - dr) > inkTolerance || qAbs(qGreen(p) - dg) > inkTolerance
                || qAbs(qBlue(p) - db) > inkTolerance;
    }
    return ink;
}

int nextPageBreak(const QImage &picture, int start, int bandHeight)
{
    const int window = qMax(1, int(0.15 * bandHeight));
    const int end = start + bandHeight; // a full band is rows start to end - 1
    int best = end;
    int bestInk = INT_MAX;
    for (int row = end - window; row <= end; ++row) {
        const int ink = inkPixels(picture, row);
        if (ink <= bestInk) {
            bestInk = ink;
            best = row;
        }
    }
    qCDebug(lcCut) << "page break:" << best << "ink:" << bestInk;
    return best;
}

QVector<int> pageBreaks(const QImage &picture, int bandHeight)
{
    QVector<int> breaks;
    if (bandHeight < 1)
        return breaks;
    for (int start = 0; picture.height() - start > bandHeight;) {
        start = nextPageBreak(picture, start, bandHeight);
        breaks << start;
    }
    return breaks;
}

} // namespace CutPlacement
