#pragma once

#include <QImage>
#include <QMutex>

#include <atomic>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

// A picture the window keeps compressed: its rows in blocks, each compressed on its own (LZ4,
// several times faster to decompress than to draw), and a reduced copy for the views that show
// it small. Rows are decompressed on demand; the blocks last asked for are kept decoded, in a
// cache bounded in bytes, so that the bands on screen draw without decompressing again.
//
// One thread appends rows while the picture decodes; any thread may read the rows stored so far.
class PictureStore
{
public:
    // A picture of size whose rows come in format: RGB888, RGB32, ARGB32 or
    // ARGB32_Premultiplied.
    PictureStore(const QSize &size, QImage::Format format);
    ~PictureStore();
    PictureStore(const PictureStore &) = delete;
    PictureStore &operator=(const PictureStore &) = delete;

    // A store of a whole picture; null for a null picture.
    static std::shared_ptr<PictureStore> fromImage(const QImage &picture);

    QSize size() const { return m_size; }
    QRect rect() const { return QRect(QPoint(), m_size); }
    bool hasAlpha() const;

    // Takes the rows from storedRows() up to rows of picture (the whole picture, of the store's
    // size and format; rows below are not read): complete blocks are compressed, and with the
    // last row the rest. The writer's thread only.
    void append(const QImage &picture, int rows);
    // Rows that can be read: whole blocks, and all of them once the last row is in.
    int storedRows() const { return m_stored.load(std::memory_order_acquire); }
    bool isComplete() const { return storedRows() >= m_size.height(); }
    // The first row of the picture given to append() that the store will still read: the rows
    // above it may be given back.
    int firstRowNeeded() const;

    // The pixels of area within the picture, as RGB32 (or premultiplied ARGB32 for a picture
    // with alpha); a null image where area misses the stored rows. rows() keeps the blocks it
    // decoded in the cache (the screen); readRows() leaves the cache alone (output, which reads
    // each row once).
    QImage rows(const QRect &area) const;
    QImage readRows(const QRect &area) const;

    // The picture reduced thumbnailStep() times each way (each pixel the mean of a step x step
    // square), for drawing at that scale or smaller. Rows are in as far as storedRows().
    const QImage &thumbnail() const { return m_thumbnail; }
    int thumbnailStep() const { return m_step; }

    // What the store holds: its compressed blocks, the thumbnail, and the decoded blocks in the
    // cache.
    qint64 compressedBytes() const { return m_compressedBytes.load(std::memory_order_relaxed); }
    qint64 thumbnailBytes() const { return m_thumbnail.sizeInBytes(); }
    qint64 cachedBytes() const;
    qint64 cacheLimit() const;
    // Lets the least recently used blocks go until the cache is within bytes.
    void setCacheLimit(qint64 bytes);
    static constexpr qint64 defaultCacheBytes = 48 * 1024 * 1024;
    // The thumbnail stays within this, and is at most half as wide as the picture.
    static constexpr qint64 thumbnailBudget = 24 * 1024 * 1024;

    // Rows per block for a picture width wide in format: about 256 KiB of rows.
    static int blockRowsFor(int width, QImage::Format format);
    int blockRows() const { return m_blockRows; }

private:
    using Decoded = std::shared_ptr<const QImage>;

    // Block index's rows, decoded to the output format; through the cache when keep.
    Decoded block(int index, bool keep) const;
    Decoded decode(int index) const;
    QImage assemble(const QRect &area, bool keep) const;
    void compressBlock(const QImage &picture, int index);
    void reduceRows(const QImage &picture, int to);

    const QSize m_size;
    const QImage::Format m_format; // RGB888, or premultiplied ARGB32 for a picture with alpha
    const int m_blockRows;
    const int m_bytesPerRow;
    int m_step = 1;
    QImage m_thumbnail;
    uchar *m_thumbnailBits = nullptr; // written through, so that readers' copies stay shared
    // Each block compressed; written once, before storedRows() reaches it.
    std::vector<QByteArray> m_blocks;
    int m_compressed = 0; // blocks compressed (the writer's)
    std::atomic_int m_stored{0};
    int m_reduced = 0; // picture rows the thumbnail has taken (the writer's)
    std::atomic<qint64> m_compressedBytes{0};

    // The cache of decoded blocks, least recently used first.
    mutable QMutex m_mutex;
    mutable std::list<int> m_order;
    mutable std::unordered_map<int, std::pair<Decoded, std::list<int>::iterator>> m_cache;
    mutable qint64 m_cachedBytes = 0;
    qint64 m_cacheLimit = defaultCacheBytes;
};
