#include "document/stitcher.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

constexpr int blocks = 32;
// Two rows match when their blocks' colours differ by no more than this on average: JPEG noise
// stays below it, another line of text does not.
constexpr int tolerance = 6;
// Rows of a fixed bar may differ in a few blocks (a clock, a signal icon).
constexpr int barBlocksAllowed = 2;
// Shorter runs, or runs of rows that barely change (a plain background, the inside of a bubble),
// could match by chance.
constexpr int minimumOverlap = 4;
constexpr int minimumChanges = 3;
// A JPEG blurs rows in blocks of 8: so many rows next to a bar may differ between pictures.
constexpr int blurRows = 8;

// A row in brief: the mean colour of each of 32 column blocks, and whether it differs from the
// row above it (a row of text does; a row of a plain background or inside a bubble does not).
struct Row
{
    std::array<int, blocks * 3> means;
    bool changes = false;
};

using Rows = std::vector<Row>;

// How far apart two rows are: the mean difference of their blocks' colours. Lossless copies
// are 0 apart; JPEG copies of one row, a few levels.
int distance(const Row &a, const Row &b)
{
    int sum = 0;
    for (size_t i = 0; i < a.means.size(); ++i)
        sum += qAbs(a.means[i] - b.means[i]);
    return sum / int(a.means.size());
}

Rows describe(const QImage &picture)
{
    const int width = picture.width();
    Rows rows(size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        Row &row = rows[size_t(y)];
        for (int b = 0; b < blocks; ++b) {
            const int from = b * width / blocks;
            const int to = qMax(from + 1, (b + 1) * width / blocks);
            int r = 0, g = 0, bl = 0;
            for (int x = from; x < to && x < width; ++x) {
                r += qRed(line[x]);
                g += qGreen(line[x]);
                bl += qBlue(line[x]);
            }
            const int n = qMax(1, qMin(to, width) - from);
            row.means[size_t(b * 3)] = r / n;
            row.means[size_t(b * 3 + 1)] = g / n;
            row.means[size_t(b * 3 + 2)] = bl / n;
        }
    }
    for (size_t y = 1; y < rows.size(); ++y)
        rows[y].changes = distance(rows[y], rows[y - 1]) > tolerance;
    return rows;
}

// A bar's rows next to the content blur into it in a JPEG: they are compared more loosely.
bool barRowsMatch(const Row &a, const Row &b)
{
    int off = 0;
    for (size_t i = 0; i < a.means.size(); i += 3) {
        const int d = qMax(
                qAbs(a.means[i] - b.means[i]),
                qMax(qAbs(a.means[i + 1] - b.means[i + 1]), qAbs(a.means[i + 2] - b.means[i + 2])));
        off += d > 2 * tolerance;
    }
    return off <= barBlocksAllowed;
}

// The longest run of rows shared by every picture: from the top, or from the bottom.
int sharedRows(const std::vector<Rows> &rows, bool fromTop, int limit)
{
    int count = 0;
    for (; count < limit; ++count) {
        for (size_t p = 1; p < rows.size(); ++p) {
            const Rows &first = rows.front();
            const Rows &other = rows[p];
            const Row &a = fromTop ? first[size_t(count)] : first[first.size() - 1 - size_t(count)];
            const Row &b = fromTop ? other[size_t(count)] : other[other.size() - 1 - size_t(count)];
            if (!barRowsMatch(a, b))
                return count;
        }
    }
    return count;
}

// Where two pictures overlap: next's content, less its first skip rows, begins with length
// rows that repeat the end of previous's content less its last trim rows. Skipped and trimmed
// rows are those a JPEG blurs into a bar next to them.
struct Overlap
{
    int skip = 0;
    int trim = 0;
    int length = 0;
};

// Among every run of at least minimumOverlap rows that matches row for row and holds at least
// minimumChanges rows that differ from the row above, the one with the smallest mean
// difference; on a tie the one that skips and trims least, then the one with the least trim,
// then the least skip, then the longer. No overlap: 0.
//
// A run pairs previous's row p with next's row p - delta. Runs of every skip and trim that share
// a delta share their row pairs, so each delta is walked once, upwards from next's first rows,
// and only as far as a row pair that does not match: the search takes time in proportion to the
// rows that really repeat, not to every run that could.
Overlap overlap(const Rows &previous, int previousFrom, int previousTo, const Rows &next,
                int nextFrom, int nextTo)
{
    constexpr int edge = blurRows - 1;
    // Changing rows of previous, counted and listed, to judge a run without walking it.
    std::vector<int> changesBefore(previous.size() + 1, 0);
    std::vector<int> changing;
    for (size_t i = 0; i < previous.size(); ++i) {
        changesBefore[i + 1] = changesBefore[i] + previous[i].changes;
        if (previous[i].changes)
            changing.push_back(int(i));
    }
    auto changesIn = [&changesBefore](int from, int to) {
        return changesBefore[size_t(to)] - changesBefore[size_t(from)];
    };

    Overlap best;
    double bestError = std::numeric_limits<double>::max();
    int bestEdge = std::numeric_limits<int>::max();
    // Along the walked delta: sums of the distances, and counts of the pairs that do not match.
    std::vector<qint64> errorBefore;
    std::vector<int> badBefore;
    for (int delta = previousFrom - nextFrom - edge;
         delta <= previousTo - nextFrom - minimumOverlap; ++delta) {
        // Next's rows paired on this delta: from nextFrom, or where previous's rows begin, to
        // where previous's rows end (for no trim) or next's do.
        const int low = qMax(nextFrom, previousFrom - delta);
        const int high = qMin(previousTo - delta, nextTo);
        if (high - low < minimumOverlap || changesIn(low + delta, high + delta) < minimumChanges)
            continue;
        // Every run of this delta holds the rows from nextFrom + edge to the end with the most
        // trim: a changing row there that does not match rules them all out.
        const int coreFrom = qMax(low, nextFrom + edge);
        const int coreTo = qMin(high, previousTo - edge - delta);
        bool possible = true;
        auto first = std::lower_bound(changing.cbegin(), changing.cend(), coreFrom + delta);
        for (int probes = 0; probes < 4 && first != changing.cend() && *first < coreTo + delta;
             ++probes, ++first) {
            if (distance(previous[size_t(*first)], next[size_t(*first - delta)]) > tolerance) {
                possible = false;
                break;
            }
        }
        if (!possible)
            continue;
        // Walk up from low, counting the distances and the row pairs that do not match; past
        // the skipped rows, the first that does not match ends every run that would reach it.
        errorBefore.assign(1, 0);
        badBefore.assign(1, 0);
        for (int row = low; row < high; ++row) {
            const int d = distance(previous[size_t(row + delta)], next[size_t(row)]);
            errorBefore.push_back(errorBefore.back() + d);
            badBefore.push_back(badBefore.back() + (d > tolerance));
            if (d > tolerance && row >= nextFrom + edge)
                break;
        }
        const int walked = low + int(errorBefore.size()) - 1; // rows [low, walked) are known
        for (int trim = 0; trim < blurRows; ++trim) {
            const int end = previousTo - trim; // in previous
            for (int skip = 0; skip < blurRows; ++skip) {
                const int begin = nextFrom + skip;
                const int start = begin + delta;
                const int length = end - start;
                if (length < minimumOverlap || start < previousFrom || begin + length > nextTo
                    || begin + length > walked)
                    continue;
                const size_t from = size_t(begin - low), to = size_t(begin + length - low);
                if (badBefore[to] != badBefore[from])
                    continue;
                if (changesIn(start, end) < minimumChanges)
                    continue;
                const qint64 error = errorBefore[to] - errorBefore[from];
                const double mean = double(error) / length;
                const int edges = skip + trim;
                const bool better = mean < bestError
                        || (mean == bestError
                            && (edges < bestEdge
                                || (edges == bestEdge
                                    && (trim < best.trim
                                        || (trim == best.trim
                                            && (skip < best.skip
                                                || (skip == best.skip && length > best.length)))))));
                if (better) {
                    bestError = mean;
                    bestEdge = edges;
                    best = Overlap{skip, trim, length};
                }
            }
        }
    }
    return best;
}

bool sameWidths(const QList<QImage> &pictures, QString *error)
{
    for (int i = 1; i < pictures.size(); ++i) {
        if (pictures.at(i).width() != pictures.first().width()) {
            if (error) {
                *error =
                        QCoreApplication::translate(
                                "Stitcher", "图片宽度不同，不能拼接：第%1张宽%2像素，第1张宽%3像素")
                                .arg(i + 1)
                                .arg(pictures.at(i).width())
                                .arg(pictures.first().width());
            }
            return false;
        }
    }
    return true;
}

QImage joinRows(const QList<QImage> &pictures, const QList<QPair<int, int>> &ranges)
{
    int height = 0;
    for (const auto &range : ranges)
        height += range.second - range.first;
    const bool alpha = std::any_of(pictures.cbegin(), pictures.cend(),
                                   [](const QImage &p) { return p.hasAlphaChannel(); });
    QImage joined(pictures.first().width(), height,
                  alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (joined.isNull())
        return joined;
    const qsizetype bytes = qsizetype(joined.width()) * 4;
    int y = 0;
    for (int i = 0; i < ranges.size(); ++i) {
        const QImage picture = pictures.at(i).format() == joined.format()
                ? pictures.at(i)
                : pictures.at(i).convertToFormat(joined.format());
        for (int row = ranges.at(i).first; row < ranges.at(i).second; ++row, ++y)
            memcpy(joined.scanLine(y), picture.constScanLine(row), size_t(bytes));
    }
    return joined;
}

} // namespace

namespace Stitcher {

QImage stack(const QList<QImage> &pictures, QString *error)
{
    if (pictures.isEmpty() || !sameWidths(pictures, error))
        return QImage();
    QList<QPair<int, int>> ranges;
    for (const QImage &picture : pictures)
        ranges << qMakePair(0, picture.height());
    return joinRows(pictures, ranges);
}

Join join(const QList<QImage> &pictures, QString *error)
{
    Join result;
    if (pictures.isEmpty() || !sameWidths(pictures, error))
        return result;
    if (pictures.size() == 1) {
        result.image = pictures.first();
        return result;
    }
    std::vector<Rows> rows;
    int shortest = std::numeric_limits<int>::max();
    for (const QImage &picture : pictures) {
        rows.push_back(describe(picture.convertToFormat(QImage::Format_RGB32)));
        shortest = qMin(shortest, picture.height());
    }
    // The bars leave at least a row of content in every picture.
    result.header = sharedRows(rows, true, shortest - 1);
    result.footer = sharedRows(rows, false, shortest - 1 - result.header);

    // Picture i gives its rows [first, second): the header comes with the first picture, the
    // footer with the last.
    QList<QPair<int, int>> ranges;
    for (int i = 0; i < pictures.size(); ++i) {
        const int height = pictures.at(i).height();
        int from = i == 0 ? 0 : result.header;
        const int to = i + 1 == pictures.size() ? height : height - result.footer;
        if (i > 0) {
            const int previousTo = pictures.at(i - 1).height() - result.footer;
            const Overlap shared = overlap(rows[size_t(i - 1)], result.header, previousTo,
                                           rows[size_t(i)], from, height - result.footer);
            if (shared.length > 0) {
                // The previous picture's blurred last rows give way to this one's.
                ranges.last().second = qMax(ranges.last().first, previousTo - shared.trim);
                from += shared.skip + shared.length;
            }
            result.overlaps << (shared.length > 0 ? shared.skip + shared.length : 0);
        }
        ranges << qMakePair(from, to);
    }
    result.image = joinRows(pictures, ranges);
    return result;
}

} // namespace Stitcher
