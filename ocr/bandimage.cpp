#include "ocr/bandimage.h"

#include <leptonica/allheaders.h>

#include <QPainter>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// A pixel this much darker than the ground is ink.
constexpr int inkContrast = 64;
// A rule or a border is this much darker than the ground, at least: a light grey one counts.
constexpr int lineContrast = 24;
// A rule or a border is this many pixels thick at most; a heading's strokes are thicker.
constexpr int maxLineWidth = 2;
// A shape is an icon when it fills this much of its box, at least: letters leave more room.
constexpr float iconFill = 0.75f;

// The grey level most pixels have: the page's ground.
int groundLevel(const QImage &grey)
{
    std::array<qint64, 256> count{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++count[line[x]];
    }
    return int(std::max_element(count.begin(), count.end()) - count.begin());
}

// The typical height of the text lines from the ink of each row: runs of rows that hold ink,
// rules (rows mostly ink) left out, the median of those at least a few rows tall.
int typicalLineHeight(const std::vector<int> &inkByRow, int width)
{
    std::vector<int> heights;
    int run = 0;
    for (size_t y = 0; y <= inkByRow.size(); ++y) {
        const int ink = y < inkByRow.size() ? inkByRow[y] : 0;
        // A row of a rule, a box's edge or a filled bar parts lines as a blank one does.
        if (ink > 0 && ink < width / 2) {
            ++run;
            continue;
        }
        if (run >= 4)
            heights.push_back(run);
        run = 0;
    }
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

int typicalLineHeight(const QImage &grey, int threshold)
{
    std::vector<int> inkByRow(size_t(grey.height()));
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            inkByRow[size_t(y)] += line[x] < threshold;
    }
    return typicalLineHeight(inkByRow, grey.width());
}

// The same of ink (1-bit) once its lines are gone: the sides of boxes around the text no longer
// make its lines look as tall as the boxes.
int typicalLineHeight(Pix *ink)
{
    Numa *counts = pixCountPixelsByRow(ink, nullptr);
    std::vector<int> inkByRow;
    const int n = counts ? numaGetCount(counts) : 0;
    for (int y = 0; y < n; ++y) {
        l_int32 value = 0;
        numaGetIValue(counts, y, &value);
        inkByRow.push_back(value);
    }
    numaDestroy(&counts);
    return typicalLineHeight(inkByRow, pixGetWidth(ink));
}

// The band's grey rows as a Leptonica picture.
Pix *toPix(const QImage &grey)
{
    Pix *pix = pixCreateNoInit(grey.width(), grey.height(), 8);
    if (!pix)
        return nullptr;
    l_uint32 *data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(data + size_t(y) * size_t(wpl), grey.constScanLine(y), size_t(grey.width()));
    // Leptonica keeps bytes in the order of 32-bit words.
    pixEndianByteSwap(pix);
    return pix;
}

// Whitens what mask covers in pix, and a pixel around it: a shape's softened edges go with it.
void whiten(Pix *pix, Pix *mask)
{
    Pix *wide = pixDilateBrick(nullptr, mask, 3, 3);
    if (wide) {
        pixSetMasked(pix, wide, 255);
        pixDestroy(&wide);
    }
}

// Adds to sides the sides of boxes, shorter than a long line, as a table drawn with a box to
// each cell has them: thin strokes at least a line tall that meet one of rules at an end. A
// letter's stroke that tall does not touch a rule.
void addBoxSides(Pix *ink, Pix *rules, Pix *sides, int lineHeight)
{
    Pix *strokes = pixOpenBrick(nullptr, ink, 1, lineHeight);
    Pix *thick = pixOpenBrick(nullptr, ink, maxLineWidth + 1, lineHeight);
    Pix *touching = pixDilateBrick(nullptr, rules, 3, 3);
    if (strokes && thick && touching) {
        pixSubtract(strokes, strokes, thick);
        pixAnd(touching, touching, strokes);
        Pix *met = pixSeedfillBinary(nullptr, touching, strokes, 8);
        if (met) {
            pixOr(sides, sides, met);
            pixDestroy(&met);
        }
    }
    pixDestroy(&touching);
    pixDestroy(&thick);
    pixDestroy(&strokes);
}

// Whitens the long straight lines of pix (8-bit, dark ink on light): rules, underlines and table
// borders, which the engine reads as l, I or |, and the sides of the boxes they draw. A line
// counts when it runs on longer than any letter of text lineHeight tall could, and is thin: the
// strokes of a large heading, a shaded box or a filled bar stay. Light grey borders count too
// (threshold is the level below which a pixel is part of one).
void removeLines(Pix *pix, int lineHeight, int threshold)
{
    Pix *ink = pixThresholdToBinary(pix, threshold);
    if (!ink)
        return;
    const int across = std::max(4 * lineHeight, 48);
    const int down = std::max(lineHeight + lineHeight / 2 + 2, 24);
    Pix *lines = pixOpenBrick(nullptr, ink, across, 1);
    Pix *vertical = pixOpenBrick(nullptr, ink, 1, down);
    Pix *wideAreas = pixOpenBrick(nullptr, ink, across, maxLineWidth + 1);
    Pix *tallAreas = pixOpenBrick(nullptr, ink, maxLineWidth + 1, down);
    if (lines && vertical && wideAreas && tallAreas) {
        pixSubtract(lines, lines, wideAreas);
        pixSubtract(vertical, vertical, tallAreas);
        addBoxSides(ink, lines, vertical, lineHeight);
        pixOr(lines, lines, vertical);
        whiten(pix, lines);
    }
    pixDestroy(&tallAreas);
    pixDestroy(&wideAreas);
    pixDestroy(&vertical);
    pixDestroy(&lines);
    pixDestroy(&ink);
}

// Whitens pictures among the text in pix (8-bit, dark ink on light; ink its dark pixels): the icon
// beside a note's title, a bullet drawn as an image. The engine takes such a shape for a picture
// and drops the words beside it. An icon is solid and larger than a letter, but smaller than a
// heading's letters, which are thinner besides.
void removeIcons(Pix *pix, Pix *ink, int lineHeight)
{
    const int least = lineHeight + lineHeight / 4;
    const int most = 2 * lineHeight;
    Pix *larger = pixSelectBySize(ink, least, least, 8, L_SELECT_IF_BOTH, L_SELECT_IF_GTE, nullptr);
    Pix *sized = larger
            ? pixSelectBySize(larger, most, most, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, nullptr)
            : nullptr;
    Pix *icons =
            sized ? pixSelectByAreaFraction(sized, iconFill, 8, L_SELECT_IF_GTE, nullptr) : nullptr;
    if (icons)
        whiten(pix, icons);
    pixDestroy(&icons);
    pixDestroy(&sized);
    pixDestroy(&larger);
}

} // namespace

BandImage::BandImage(const QImage &rows)
{
    if (rows.isNull())
        return;
    // Read as shown on the white page: what is transparent is white, not black.
    QImage shown = rows;
    if (rows.hasAlphaChannel()) {
        shown = QImage(rows.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        QPainter(&shown).drawImage(0, 0, rows);
    }
    QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
    // Light text on a dark ground is turned, so that every page reads as print does.
    int ground = groundLevel(grey);
    if (ground < 128) {
        grey.invertPixels();
        ground = 255 - ground;
        m_dark = true;
    }
    const int threshold = std::max(ground - inkContrast, 1);
    m_lineHeight = typicalLineHeight(grey, threshold);
    m_pix = toPix(grey);
    if (!m_pix)
        return;
    if (m_lineHeight > 0) {
        removeLines(m_pix, m_lineHeight, std::max(ground - lineContrast, 1));
        // The ink left, for the lines' height and the icons.
        Pix *ink = pixThresholdToBinary(m_pix, threshold);
        if (ink) {
            if (const int measured = typicalLineHeight(ink))
                m_lineHeight = measured;
            removeIcons(m_pix, ink, m_lineHeight);
            pixDestroy(&ink);
        }
    }
    if (m_lineHeight > 0 && m_lineHeight < readableLineHeight) {
        m_scale = std::min(double(readableLineHeight) / m_lineHeight, maxScale);
        if (m_scale > 1.05) {
            Pix *larger = pixScaleGrayLI(m_pix, float(m_scale), float(m_scale));
            if (larger) {
                pixDestroy(&m_pix);
                m_pix = larger;
                // What the scaling made of the size, exactly.
                m_scale = double(pixGetWidth(m_pix)) / rows.width();
            } else {
                m_scale = 1;
            }
        } else {
            m_scale = 1;
        }
    }
}

BandImage::~BandImage()
{
    pixDestroy(&m_pix);
}
