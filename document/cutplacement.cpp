#include "document/cutplacement.h"

#include "logging/logging.h"

#include <QImage>
#include <QSysInfo>

#include <array>
#include <climits>

namespace CutPlacement {

namespace {

// The red samples of an image's rows, which the scans judge pixels by: read in place for
// RGB32, ARGB32 and RGB888 pictures (no copy of a wide strip), from an ARGB32 copy otherwise.
class Reds
{
public:
    explicit Reds(const QImage &image)
        : image(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                                || image.format() == QImage::Format_RGB888
                        ? image
                        : image.convertToFormat(QImage::Format_ARGB32))
        , step(this->image.format() == QImage::Format_RGB888 ? 3 : 4)
        // A 32-bit pixel holds its red sample in its third byte on little-endian machines.
        , offset(step == 3                                               ? 0
                         : QSysInfo::ByteOrder == QSysInfo::LittleEndian ? 2
                                                                         : 1)
    { }

    int width() const { return image.width(); }
    int height() const { return image.height(); }

    // How many pixels of row y pass.
    template<typename Pass> int count(int y, Pass pass) const
    {
        const uchar *red = image.constScanLine(y) + offset;
        return step == 3 ? countEvery<3>(red, pass) : countEvery<4>(red, pass);
    }

private:
    template<int Step, typename Pass> int countEvery(const uchar *red, Pass pass) const
    {
        const int w = image.width();
        int n = 0;
        for (int x = 0; x < w; ++x)
            n += pass(red[x * Step]);
        return n;
    }

    const QImage image;
    const int step;
    const int offset;
};

// The row with the most pixels that pass; ties go to the upper row.
template<typename Pass> unsigned int bestRow(const Reds &strip, Pass pass)
{
    int best = 0;
    unsigned int row = 0;
    for (int y = 0; y < strip.height(); ++y) {
        const int count = strip.count(y, pass);
        if (count > best) {
            best = count;
            row = unsigned(y);
        }
    }
    return row;
}

// Lambdas rather than functions, so that the scans inline them.
const auto isDark = [](int red) { return red < 64; };
const auto isLight = [](int red) { return red > 191; };

// Row y of image as 32-bit pixels.
QImage rowOf(const QImage &image, int y)
{
    const QImage row = image.copy(0, y, image.width(), 1);
    return row.format() == QImage::Format_RGB32 || row.format() == QImage::Format_ARGB32
            ? row
            : row.convertToFormat(QImage::Format_ARGB32);
}

// Rows of picture as an image that reads the picture's own memory (no copy), when they span
// its width; a copy otherwise. Valid while picture is.
QImage rowsOf(const QImage &picture, const QRect &rows)
{
    if (rows.left() != 0 || rows.width() != picture.width())
        return picture.copy(rows);
    return QImage(picture.constScanLine(rows.top()), rows.width(), rows.height(),
                  picture.bytesPerLine(), picture.format());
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
    const Reds strip(rowsOf(picture, rows));
    qint64 light = 0;
    for (int y = 0; y < strip.height(); ++y)
        light += strip.count(y, isLight);
    return light * 2 >= qint64(strip.width()) * strip.height();
}

unsigned int findCutRow(const QImage &image, bool lightPage)
{
    const Reds strip(image);
    return lightPage ? bestRow(strip, isLight) : bestRow(strip, isDark);
}

unsigned int findCutRow(const QImage &image)
{
    const Reds strip(image);
    // One pass counts each row's light pixels; it gives the light page's answer and tells
    // whether the page is light at all.
    qint64 light = 0;
    int best = 0;
    unsigned int bestLight = 0;
    for (int y = 0; y < strip.height(); ++y) {
        const int count = strip.count(y, isLight);
        light += count;
        if (count > best) {
            best = count;
            bestLight = unsigned(y);
        }
    }
    // On a dark page the light rows are its text: the gap between lines is the darkest row.
    const bool lightPage = light * 2 >= qint64(strip.width()) * strip.height();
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
    return scan.isEmpty() ? 0 : offsetToRow(scan, findCutRow(rowsOf(picture, scan)), band);
}

double offsetToRow(const QRect &strip, unsigned int row, const QRectF &band)
{
    if (strip.isEmpty())
        return 0;
    return strip.y() + double(row) - band.bottom();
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
