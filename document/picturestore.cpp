/*
 * Keeps a picture as LZ4-compressed blocks of rows, plus a reduced copy made by averaging
 * step-by-step squares, both filled as the picture decodes. Each append() call first averages
 * whatever whole squares have arrived, then compresses every block whose rows are all in, and only
 * then raises the count of stored rows that readers may take. Readers call rows() or readRows();
 * these fetch each block through block(), which decompresses it and, for rows(), keeps it in a
 * cache of recently used blocks bounded by a byte limit. The cache and its order are shared
 * between readers under m_mutex.
 */
#include "document/picturestore.h"

#include <QMutexLocker>

#include <lz4.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Only these two formats keep an alpha channel in the store; fromImage() turns other formats that
// have alpha into premultiplied ARGB32 first.
bool withAlpha(QImage::Format format)
{
    return format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Rows first to first + count - 1 of picture in the store's format, without padding: in place
// when picture already is so.
QByteArray packedRows(const QImage &picture, int first, int count, QImage::Format stored,
                      int bytesPerRow)
{
    // The raw view borrows the picture's memory without copying, so it is only valid while picture
    // lives; compressBlock() uses it at once. A padded picture (an RGB888 row of 1001 pixels takes
    // 3004 bytes, not 3003) takes the copying path.
    if (picture.format() == stored && picture.bytesPerLine() == bytesPerRow)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(picture.constScanLine(first)),
                                       bytesPerRow * count);
    // A view of the rows, converted.
    const QImage view(picture.constScanLine(first), picture.width(), count, picture.bytesPerLine(),
                      picture.format());
    const QImage converted = view.convertToFormat(stored);
    QByteArray bytes(bytesPerRow * count, Qt::Uninitialized);
    // Copied row by row because the converted image may pad its rows, while the store's rows have
    // none.
    for (int y = 0; y < count; ++y)
        memcpy(bytes.data() + qsizetype(y) * bytesPerRow, converted.constScanLine(y),
               size_t(bytesPerRow));
    return bytes;
}

} // namespace

// The store keeps RGB888 (3 bytes a pixel) unless the picture has alpha, so an opaque picture
// costs three quarters as much before compression.
PictureStore::PictureStore(const QSize &size, QImage::Format format)
    : m_size(size)
    , m_format(withAlpha(format) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB888)
    , m_blockRows(blockRowsFor(size.width(), m_format))
    , m_bytesPerRow(size.width() * (m_format == QImage::Format_RGB888 ? 3 : 4))
{
    if (size.isEmpty())
        return;
    // Rounds up: 1000 rows in blocks of 87 give 12 blocks, the last holding 43 rows.
    m_blocks.resize(size_t((size.height() + m_blockRows - 1) / m_blockRows));
    // The thumbnail fits its budget, at half the picture's size or less.
    const double pixels = double(size.width()) * size.height();
    // A step with step squared at least 4 * pixels / thumbnailBudget keeps the 4-byte reduced
    // copy, of about pixels / step² pixels, within the budget; the floor of 2 keeps it at half
    // size or less.
    m_step = qMax(2, int(std::ceil(std::sqrt(pixels * 4 / double(thumbnailBudget)))));
    // The step never exceeds the shorter side, so a picture 3 rows tall gives a reduced copy at
    // least one row tall.
    m_step = qMin(m_step, qMax(1, qMin(size.width(), size.height())));
    // The width rounds down, so leftover columns on the right never enter an average; the height
    // rounds up, and the last, shorter square row is averaged over the rows it has.
    m_thumbnail = QImage(qMax(1, size.width() / m_step), (size.height() + m_step - 1) / m_step,
                         m_format == QImage::Format_RGB888 ? QImage::Format_RGB32
                                                           : QImage::Format_ARGB32_Premultiplied);
    if (!m_thumbnail.isNull()) {
        // The reduced copy starts white; a null image (no memory) leaves m_thumbnailBits null,
        // which reduceRows() treats as having nothing to reduce.
        m_thumbnail.fill(Qt::white);
        m_thumbnailBits = m_thumbnail.bits();
    }
}

PictureStore::~PictureStore() = default;

std::shared_ptr<PictureStore> PictureStore::fromImage(const QImage &picture)
{
    if (picture.isNull())
        return nullptr;
    QImage source = picture;
    switch (picture.format()) {
    case QImage::Format_RGB888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        // Every other format becomes RGB32 or premultiplied ARGB32, which the constructor and
        // reduceRows() read directly.
        source = picture.convertToFormat(picture.hasAlphaChannel()
                                                 ? QImage::Format_ARGB32_Premultiplied
                                                 : QImage::Format_RGB32);
    }
    auto store = std::make_shared<PictureStore>(source.size(), source.format());
    store->append(source, source.height());
    return store;
}

bool PictureStore::hasAlpha() const
{
    return m_format != QImage::Format_RGB888;
}

int PictureStore::blockRowsFor(int width, QImage::Format format)
{
    const int bytes = qMax(1, width) * (format == QImage::Format_RGB888 ? 3 : 4);
    // Blocks of about 256 KiB: width 1000 in RGB888 gives 3000-byte rows and 87 rows a block,
    // width 20 would give 4369 and is held to 1024, and very wide rows are held to at least 4.
    return qBound(4, 256 * 1024 / bytes, 1024);
}

int PictureStore::firstRowNeeded() const
{
    // Rows at or past this are not yet both averaged into the reduced copy and compressed, so the
    // caller still needs them in its picture.
    return qMin(m_reduced, m_compressed * m_blockRows);
}

void PictureStore::append(const QImage &picture, int rows)
{
    rows = qMin(rows, m_size.height());
    // A picture of another size, or a call that brings no rows past those already stored, is
    // ignored.
    if (m_blocks.empty() || picture.size() != m_size || rows <= storedRows())
        return;
    reduceRows(picture, rows);
    const bool last = rows >= m_size.height();
    while (m_compressed < int(m_blocks.size())) {
        // The last block ends at the picture's foot, so it is compressed only once every row is
        // in.
        const int end = qMin((m_compressed + 1) * m_blockRows, m_size.height());
        if (end > rows)
            break;
        compressBlock(picture, m_compressed);
        ++m_compressed;
        // Readers may take the block's rows once its thumbnail rows are in too.
        m_stored.store(last && m_compressed == int(m_blocks.size()) ? m_size.height()
                                                                    : qMin(end, m_reduced),
                       std::memory_order_release);
    }
}

void PictureStore::compressBlock(const QImage &picture, int index)
{
    const int first = index * m_blockRows;
    const int count = qMin(m_blockRows, m_size.height() - first);
    const QByteArray raw = packedRows(picture, first, count, m_format, m_bytesPerRow);
    QByteArray packed(LZ4_compressBound(raw.size()), Qt::Uninitialized);
    const int bytes =
            LZ4_compress_default(raw.constData(), packed.data(), raw.size(), packed.size());
    // On failure LZ4 returns 0 and the block stays empty; decode() then finds it short and returns
    // null.
    packed.resize(qMax(0, bytes));
    // Gives back the slack left by the worst-case size from LZ4_compressBound().
    packed.squeeze();
    m_compressedBytes.fetch_add(packed.size(), std::memory_order_relaxed);
    m_blocks[size_t(index)] = packed;
}

void PictureStore::reduceRows(const QImage &picture, int to)
{
    if (!m_thumbnailBits) { // no reduced copy could be had: the rows are readable all the same
        m_reduced = qMax(m_reduced, to);
        return;
    }
    const int step = m_step;
    const int width = m_thumbnail.width();
    const bool rgb = m_format == QImage::Format_RGB888 && picture.format() == QImage::Format_RGB888;
    const QImage::Format stored = m_format;
    // Whole squares only, but for the last row of squares at the picture's foot.
    const int end = to >= m_size.height() ? m_size.height() : to / step * step;
    std::vector<quint32> sums(size_t(width) * 4);
    for (int top = m_reduced; top < end; top += step) {
        const int rows = qMin(step, m_size.height() - top);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = top; y < top + rows; ++y) {
            if (rgb) {
                const uchar *line = picture.constScanLine(y);
                for (int x = 0; x < width; ++x) {
                    const uchar *p = line + size_t(x) * step * 3;
                    quint32 *sum = &sums[size_t(x) * 4];
                    for (int k = 0; k < step; ++k, p += 3) {
                        sum[0] += p[0];
                        sum[1] += p[1];
                        sum[2] += p[2];
                    }
                }
            } else {
                // 32-bit rows are read as they are; any other format one row converted at a
                // time.
                const bool direct = picture.format() == QImage::Format_RGB32
                        || (picture.format() == QImage::Format_ARGB32_Premultiplied
                            && stored == picture.format());
                const QImage row = direct ? QImage()
                                          : QImage(picture.constScanLine(y), picture.width(), 1,
                                                   picture.bytesPerLine(), picture.format())
                                                    .convertToFormat(stored == QImage::Format_RGB888
                                                                             ? QImage::Format_RGB32
                                                                             : stored);
                const QRgb *line = reinterpret_cast<const QRgb *>(direct ? picture.constScanLine(y)
                                                                         : row.constScanLine(0));
                for (int x = 0; x < width; ++x) {
                    quint32 *sum = &sums[size_t(x) * 4];
                    for (int k = 0; k < step; ++k) {
                        const QRgb p = line[x * step + k];
                        sum[0] += quint32(qRed(p));
                        sum[1] += quint32(qGreen(p));
                        sum[2] += quint32(qBlue(p));
                        sum[3] += quint32(qAlpha(p));
                    }
                }
            }
        }
        // Rounded averages: adding n / 2 before dividing makes a sum of 10 over n = 4 give 3, not
        // 2.
        const quint32 n = quint32(rows * step);
        QRgb *out = reinterpret_cast<QRgb *>(m_thumbnailBits
                                             + qsizetype(top / step) * m_thumbnail.bytesPerLine());
        for (int x = 0; x < width; ++x) {
            const quint32 *sum = &sums[size_t(x) * 4];
            out[x] = qRgba(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n),
                           int((sum[2] + n / 2) / n), rgb ? 255 : int((sum[3] + n / 2) / n));
        }
        // A converted row's alpha sum is not used for an opaque store: the pixel is made fully
        // opaque instead.
        if (stored == QImage::Format_RGB888 && !rgb) {
            for (int x = 0; x < width; ++x)
                out[x] |= 0xff000000u;
        }
    }
    m_reduced = qMax(m_reduced, end);
}

PictureStore::Decoded PictureStore::decode(int index) const
{
    const int first = index * m_blockRows;
    const int count = qMin(m_blockRows, m_size.height() - first);
    const QByteArray &packed = m_blocks[size_t(index)];
    const int rawBytes = m_bytesPerRow * count;
    if (m_format == QImage::Format_ARGB32_Premultiplied) {
        auto image = std::make_shared<QImage>(m_size.width(), count,
                                              QImage::Format_ARGB32_Premultiplied);
        // Decompresses straight into the image when its rows have no padding; a block that does
        // not decompress to exactly rawBytes gives null.
        if (image->bytesPerLine() == m_bytesPerRow
            && LZ4_decompress_safe(packed.constData(), reinterpret_cast<char *>(image->bits()),
                                   packed.size(), rawBytes)
                    == rawBytes)
            return image;
        return nullptr;
    }
    QByteArray raw(rawBytes, Qt::Uninitialized);
    if (LZ4_decompress_safe(packed.constData(), raw.data(), packed.size(), rawBytes) != rawBytes)
        return nullptr;
    auto image = std::make_shared<QImage>(m_size.width(), count, QImage::Format_RGB32);
    const int width = m_size.width();
    for (int y = 0; y < count; ++y) {
        const uchar *in =
                reinterpret_cast<const uchar *>(raw.constData()) + qsizetype(y) * m_bytesPerRow;
        QRgb *out = reinterpret_cast<QRgb *>(image->scanLine(y));
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = 0xff000000u | (quint32(in[0]) << 16) | (quint32(in[1]) << 8) | in[2];
    }
    return image;
}

PictureStore::Decoded PictureStore::block(int index, bool keep) const
{
    {
        QMutexLocker lock(&m_mutex);
        const auto found = m_cache.find(index);
        if (found != m_cache.end()) {
            // Moves the block to the back of the order list, making it the most recently used.
            m_order.splice(m_order.end(), m_order, found->second.second);
            return found->second.first;
        }
    }
    // Decompressed outside the lock so that readers of different blocks do not wait on one
    // another; two readers may decode the same block, and the second then takes the one already
    // cached.
    Decoded decoded = decode(index);
    // With keep false (readRows()), the block is handed out and never cached.
    if (!decoded || !keep)
        return decoded;
    QMutexLocker lock(&m_mutex);
    const auto found = m_cache.find(index);
    if (found != m_cache.end()) // decoded meanwhile by another reader
        return found->second.first;
    m_order.push_back(index);
    m_cache.emplace(index, std::make_pair(decoded, std::prev(m_order.end())));
    m_cachedBytes += decoded->sizeInBytes();
    // The least recently used go first; the one just asked for stays.
    while (m_cachedBytes > m_cacheLimit && m_order.size() > 1) {
        const int oldest = m_order.front();
        const auto entry = m_cache.find(oldest);
        m_cachedBytes -= entry->second.first->sizeInBytes();
        m_cache.erase(entry);
        m_order.pop_front();
    }
    return decoded;
}

QImage PictureStore::assemble(const QRect &wanted, bool keep) const
{
    const QRect area = wanted & rect();
    // Returns null while any wanted row is not yet stored; the rectangle is first clipped to the
    // picture.
    if (area.isEmpty() || area.bottom() >= storedRows())
        return QImage();
    QImage out(area.size(), hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return QImage();
    const size_t bytes = size_t(area.width()) * 4;
    for (int index = area.top() / m_blockRows; index <= area.bottom() / m_blockRows; ++index) {
        const Decoded rows = block(index, keep);
        // One block that fails to decode makes the whole result null rather than partly filled.
        if (!rows)
            return QImage();
        const int first = index * m_blockRows;
        const int from = qMax(area.top(), first);
        const int to = qMin(area.bottom() + 1, first + rows->height());
        for (int y = from; y < to; ++y)
            memcpy(out.scanLine(y - area.top()), rows->constScanLine(y - first) + area.left() * 4,
                   bytes);
    }
    return out;
}

QImage PictureStore::rows(const QRect &area) const
{
    return assemble(area, true);
}

QImage PictureStore::readRows(const QRect &area) const
{
    return assemble(area, false);
}

qint64 PictureStore::cachedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_cachedBytes;
}

qint64 PictureStore::cacheLimit() const
{
    QMutexLocker lock(&m_mutex);
    return m_cacheLimit;
}

void PictureStore::setCacheLimit(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    // A negative limit counts as zero, and lowering the limit evicts at once, down to an empty
    // cache if need be, unlike block(), which always keeps its latest block.
    m_cacheLimit = qMax<qint64>(0, bytes);
    while (m_cachedBytes > m_cacheLimit && !m_order.empty()) {
        const auto entry = m_cache.find(m_order.front());
        m_cachedBytes -= entry->second.first->sizeInBytes();
        m_cache.erase(entry);
        m_order.pop_front();
    }
}
