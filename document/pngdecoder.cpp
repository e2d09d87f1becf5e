#include "document/pngdecoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <spng.h>

#include <QByteArray>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ContextDeleter
{
    void operator()(spng_ctx *context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Ancillary chunks (text, profiles) beyond these sizes are refused rather than held.
constexpr size_t chunkLimit = 16 * 1024 * 1024;
constexpr size_t chunkCacheLimit = 64 * 1024 * 1024;

// Rows are reported in groups of this many.
constexpr int reportRows = 256;

const char signature[] = "\x89PNG\r\n\x1a\n";

Context open(const QByteArray &bytes, spng_ihdr *header)
{
    if (!bytes.startsWith(signature))
        return nullptr;
    Context context(spng_ctx_new(0));
    if (!context)
        return nullptr;
    spng_set_chunk_limits(context.get(), chunkLimit, chunkCacheLimit);
    if (spng_set_png_buffer(context.get(), bytes.constData(), size_t(bytes.size())) != 0
        || spng_get_ihdr(context.get(), header) != 0 || header->width > INT_MAX
        || header->height > INT_MAX)
        return nullptr;
    return context;
}

// Writes one row of 8-bit RGB (channels 3) or RGBA (channels 4) samples as a row of picture.
class RowWriter
{
public:
    explicit RowWriter(QImage &picture)
        : picture(picture)
        , bits(picture.bits())
        , stride(picture.bytesPerLine())
        , width(picture.width())
        , format(picture.format())
        , step(int(qMax<qsizetype>(1, 4 * 1024 * 1024 / stride)))
    { }

    void write(int y, const uchar *p, int channels)
    {
        if (y >= ready) {
            // Memory for the rows about to come, in one step.
            PictureMemory::prepare(picture, y, step);
            ready = y + step;
        }
        uchar *line = bits + qsizetype(y) * stride;
        if (format == QImage::Format_RGB888) {
            if (channels == 3) {
                memcpy(line, p, size_t(width) * 3);
            } else {
                for (int x = 0; x < width; ++x, p += 4, line += 3) {
                    line[0] = p[0];
                    line[1] = p[1];
                    line[2] = p[2];
                }
            }
            return;
        }
        auto *out = reinterpret_cast<QRgb *>(line);
        if (channels == 3) {
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = 0xff000000u | uint(p[0]) << 16 | uint(p[1]) << 8 | p[2];
        } else if (format == QImage::Format_ARGB32_Premultiplied) {
            for (int x = 0; x < width; ++x, p += 4)
                out[x] = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
        } else {
            for (int x = 0; x < width; ++x, p += 4)
                out[x] = 0xff000000u | uint(p[0]) << 16 | uint(p[1]) << 8 | p[2];
        }
    }

private:
    const QImage &picture;
    // Written through this pointer only: readers of the decoded rows share the picture, and a
    // non-const access would copy it.
    uchar *const bits;
    const qsizetype stride;
    const int width;
    const QImage::Format format;
    const int step;
    int ready = 0;
};

QImage allocate(int width, int height, bool alpha, PictureMemory::Use use)
{
    const QImage::Format format = alpha          ? QImage::Format_ARGB32_Premultiplied
            : use == PictureMemory::Use::Passing ? QImage::Format_RGB888
                                                 : QImage::Format_RGB32;
    return PictureMemory::allocate(QSize(width, height), format, use);
}

// The end of a file that turned out broken: whoever reads its rows lets go.
QImage broken(const PngDecoder::RowsDecoded &rowsDecoded)
{
    if (rowsDecoded)
        rowsDecoded(QImage(), -1);
    return QImage();
}

quint32 bigEndian(const uchar *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// The chunks of a PNG in turn, each checked against its bounds (and, when asked, its CRC).
class Chunks
{
public:
    Chunks(const QByteArray &bytes, const PngDecoder::Fill &fill)
        : start(reinterpret_cast<const uchar *>(bytes.constData()))
        , at(start + 8)
        , end(start + (fill ? fill(0) : bytes.size()))
        , fill(fill)
    { }

    // The next chunk; false at the end of the data or at a chunk that does not fit in it.
    bool next()
    {
        if (end - at < 12 && !readable(12))
            return false;
        const quint32 length = bigEndian(at);
        if (length > 0x7fffffffu)
            return false;
        if (quint64(length) + 12 > quint64(end - at) && !readable(qint64(length) + 12))
            return false;
        type = at + 4;
        data = at + 8;
        size = length;
        at = data + length + 4;
        return true;
    }

    bool is(const char *name) const { return memcmp(type, name, 4) == 0; }
    bool crcMatches() const
    {
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        return true; // a fuzzer cannot guess CRCs: it reaches the data behind them
#else
        return crc32_gzip_refl(0, type, size + 4) == bigEndian(data + size);
#endif
    }

    const uchar *type = nullptr;
    const uchar *data = nullptr;
    quint32 size = 0;

private:
    // Whether bytes more bytes from the next chunk on can be read, reading them when they
    // arrive as they are needed.
    bool readable(qint64 bytes)
    {
        if (fill)
            end = start + fill((at - start) + bytes);
        return end - at >= bytes;
    }

    const uchar *start;
    const uchar *at;
    const uchar *end;
    const PngDecoder::Fill &fill;
};

// Undoes the filter of one row of 8-bit samples, bpp bytes a pixel, against the row above.
bool unfilter(int filter, uchar *row, const uchar *above, size_t bytes, int bpp)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = size_t(bpp); i < bytes; ++i)
            row[i] = uchar(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i)
            row[i] = uchar(row[i] + above[i]);
        return true;
    case 3:
        for (int i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + (above[i] >> 1));
        for (size_t i = size_t(bpp); i < bytes; ++i)
            row[i] = uchar(row[i] + ((row[i - bpp] + above[i]) >> 1));
        return true;
    case 4:
        for (int i = 0; i < bpp; ++i)
            row[i] = uchar(row[i] + above[i]);
        for (size_t i = size_t(bpp); i < bytes; ++i) {
            const int a = row[i - bpp];
            const int b = above[i];
            const int c = above[i - bpp];
            const int pa = std::abs(b - c);
            const int pb = std::abs(a - c);
            const int pc = std::abs(a + b - 2 * c);
            const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            row[i] = uchar(row[i] + predicted);
        }
        return true;
    default:
        return false;
    }
}

// The header of a file the fast decoder takes: 8-bit RGB or RGBA, not interlaced, no tRNS
// before the data. Sets channels, and leaves chunks at the first data chunk.
bool fastKind(const QByteArray &bytes, Chunks &chunks, int *width, int *height, int *channels)
{
    if (!bytes.startsWith(signature) || !chunks.next() || !chunks.is("IHDR") || chunks.size != 13
        || !chunks.crcMatches())
        return false;
    const uchar *h = chunks.data;
    const quint32 w = bigEndian(h);
    const quint32 rows = bigEndian(h + 4);
    if (w == 0 || rows == 0 || w > 0x7fffffffu / 4 || rows > 0x7fffffffu || h[8] != 8
        || (h[9] != 2 && h[9] != 6) || h[10] != 0 || h[11] != 0 || h[12] != 0)
        return false;
    *width = int(w);
    *height = int(rows);
    *channels = h[9] == 6 ? 4 : 3;
    while (chunks.next()) {
        if (chunks.is("IDAT"))
            return true;
        if (chunks.is("tRNS") || chunks.is("IEND"))
            return false;
        // A critical chunk the fast decoder does not know (PLTE is allowed for RGB): libspng
        // judges it.
        if (!(chunks.type[0] & 0x20) && !chunks.is("PLTE"))
            return false;
    }
    return false;
}

struct InflateDeleter
{
    void operator()(inflate_state *state) const { delete state; }
};

QImage decodeFast(const QByteArray &bytes, Chunks chunks, int width, int height, int channels,
                  const PngDecoder::RowsDecoded &rowsDecoded, const std::atomic_bool *cancel,
                  PictureMemory::Use use, int *rowsRead)
{
    QImage image = allocate(width, height, channels == 4, use);
    if (image.isNull())
        return QImage();
    RowWriter writer(image);
    const size_t rowBytes = size_t(width) * size_t(channels);
    // Inflated data lands in a piece of many rows, which the rows are unfiltered from into a
    // ring of two: the inflater keeps its history itself.
    const size_t piece = std::max<size_t>(rowBytes + 1, 512 * 1024);
    std::vector<uchar> inflated(piece);
    std::vector<uchar> rings(2 * rowBytes, 0);
    uchar *above = rings.data(); // the row above the first is zeros
    uchar *current = rings.data() + rowBytes;

    std::unique_ptr<inflate_state, InflateDeleter> state(new inflate_state);
    isal_inflate_init(state.get());
    state->crc_flag = ISAL_ZLIB;
    state->next_in = const_cast<uint8_t *>(chunks.data);
    state->avail_in = chunks.size;
    bool crcChecked = chunks.crcMatches();
    bool moreData = true;
    qint64 released = 0; // bytes of the file given back
    size_t filled = 0;   // bytes of inflated not yet made rows
    int y = 0;
    // Broken after the rows read so far.
    auto brokenAt = [&rowsDecoded, rowsRead, &y] {
        *rowsRead = y;
        return broken(rowsDecoded);
    };
    while (y < height) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return broken(rowsDecoded);
        if (!crcChecked)
            return brokenAt();
        if (state->avail_in == 0 && moreData) {
            // The data goes on in the next chunk, when it is one.
            if (chunks.next() && chunks.is("IDAT")) {
                // What was read of a file read once is given back as the data goes on.
                const qint64 read = reinterpret_cast<const char *>(chunks.data) - bytes.constData();
                if (read - released >= 8 * 1024 * 1024) {
                    PictureMemory::releaseRead(bytes, read);
                    released = read;
                }
                crcChecked = chunks.crcMatches();
                state->next_in = const_cast<uint8_t *>(chunks.data);
                state->avail_in = chunks.size;
                continue;
            }
            moreData = false;
        }
        state->next_out = inflated.data() + filled;
        state->avail_out = uint32_t(piece - filled);
        const uint32_t input = state->avail_in;
        if (isal_inflate(state.get()) != ISAL_DECOMP_OK)
            return brokenAt();
        const size_t produced = size_t(state->next_out - inflated.data()) - filled;
        filled += produced;
        const bool ended = state->block_state == ISAL_BLOCK_FINISH;
        if (produced == 0
            && (ended || state->avail_in == input || (!moreData && state->avail_in == 0)))
            return brokenAt(); // the data ends before the last row, or goes nowhere
        size_t used = 0;
        while (y < height && filled - used >= rowBytes + 1) {
            const uchar *row = inflated.data() + used;
            memcpy(current, row + 1, rowBytes);
            if (!unfilter(row[0], current, above, rowBytes, channels))
                return brokenAt();
            writer.write(y, current, channels);
            std::swap(above, current);
            used += rowBytes + 1;
            ++y;
            if (rowsDecoded && (y % reportRows == 0 || y == height))
                rowsDecoded(image, y);
        }
        memmove(inflated.data(), inflated.data() + used, filled - used);
        filled -= used;
    }
    if (!crcChecked)
        return brokenAt();
    // Every row is in: the stream's end and its Adler-32 are read when they are there. A file
    // cut off after its last row is taken, as other viewers do.
    while (state->block_state != ISAL_BLOCK_FINISH) {
        if (state->avail_in == 0) {
            if (!(chunks.next() && chunks.is("IDAT")))
                break;
            if (!chunks.crcMatches())
                return brokenAt();
            state->next_in = const_cast<uint8_t *>(chunks.data);
            state->avail_in = chunks.size;
        }
        state->next_out = inflated.data();
        state->avail_out = uint32_t(piece);
        if (isal_inflate(state.get()) != ISAL_DECOMP_OK)
            return brokenAt();
        // More data than the rows take is left unread, as other decoders do.
        if (state->next_out != inflated.data())
            break;
    }
    return image;
}

QImage decodeWithSpng(const QByteArray &bytes, const PngDecoder::RowsDecoded &rowsDecoded,
                      const std::atomic_bool *cancel, PictureMemory::Use use, int *rowsRead)
{
    spng_ihdr header{};
    Context context = open(bytes, &header);
    if (!context)
        return QImage();
    spng_trns transparency{};
    const bool trns = spng_get_trns(context.get(), &transparency) == 0;
    const bool alpha = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA
            || header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA || trns;
    const bool interlaced = header.interlace_method != 0;
    // 8-bit RGB and RGBA rows are taken as the file stores them; every other kind is expanded
    // to 8-bit RGBA, its tRNS colour made transparent.
    const bool raw = !interlaced && !trns && header.bit_depth == 8
            && (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR
                || header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    const int format = raw ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    const int flags = raw ? SPNG_DECODE_PROGRESSIVE : SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE;
    if (spng_decode_image(context.get(), nullptr, 0, format, flags) != 0)
        return QImage();
    QImage image = allocate(int(header.width), int(header.height), alpha, use);
    if (image.isNull())
        return QImage();
    const int width = image.width();
    const int height = image.height();
    RowWriter writer(image);

    if (interlaced) {
        // The passes fill rows of RGBA bytes in turn; they become the picture's rows once every
        // pass is done. A picture of four bytes a pixel holds them itself; RGB888 rows are too
        // short, and take them from rows of their own.
        const size_t rowBytes = size_t(width) * 4;
        QImage passes;
        uchar *passBits;
        if (image.depth() == 32) {
            PictureMemory::prepare(image, 0, height);
            passBits = image.bits();
        } else {
            passes = PictureMemory::allocate(QSize(width, height), QImage::Format_RGBA8888,
                                             PictureMemory::Use::Passing);
            if (passes.isNull())
                return QImage();
            PictureMemory::prepare(passes, 0, height);
            passBits = passes.bits();
        }
        // Adam7 visits fewer than twice as many rows as the picture has.
        for (qint64 visits = 0; visits <= 2 * qint64(height) + 16; ++visits) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return broken(rowsDecoded);
            spng_row_info info{};
            int status = spng_get_row_info(context.get(), &info);
            if (status == SPNG_EOI)
                break;
            if (status != 0 || info.row_num >= uint32_t(height))
                return broken(rowsDecoded);
            status = spng_decode_row(context.get(), passBits + qsizetype(info.row_num) * rowBytes,
                                     rowBytes);
            if (status == SPNG_EOI)
                break;
            if (status != 0)
                return broken(rowsDecoded);
        }
        spng_row_info info{};
        if (spng_get_row_info(context.get(), &info) != SPNG_EOI)
            return broken(rowsDecoded);
        std::vector<uchar> row(rowBytes);
        for (int y = 0; y < height; ++y) {
            if (y % reportRows == 0)
                PictureMemory::releaseAbove(passes, y);
            memcpy(row.data(), passBits + qsizetype(y) * rowBytes, rowBytes);
            writer.write(y, row.data(), 4);
        }
        if (rowsDecoded)
            rowsDecoded(image, height);
        return image;
    }

    const int channels = raw && header.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 4;
    std::vector<uchar> row(size_t(width) * size_t(channels));
    for (int y = 0; y < height; ++y) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return broken(rowsDecoded);
        const int status = spng_decode_row(context.get(), row.data(), row.size());
        // The last row may end the data: a missing end chunk after it is no loss.
        if (status != 0 && !(status == SPNG_EOI && y == height - 1)) {
            *rowsRead = y;
            return broken(rowsDecoded);
        }
        writer.write(y, row.data(), channels);
        if (rowsDecoded && ((y + 1) % reportRows == 0 || y + 1 == height))
            rowsDecoded(image, y + 1);
    }
    return image;
}

} // namespace

namespace PngDecoder {

bool handles(const QByteArray &bytes, QSize *size, bool *interlaced)
{
    spng_ihdr header{};
    if (!open(bytes, &header))
        return false;
    if (size)
        *size = QSize(int(header.width), int(header.height));
    if (interlaced)
        *interlaced = header.interlace_method != 0;
    return true;
}

QImage decode(const QByteArray &bytes, const RowsDecoded &rowsDecoded,
              const std::atomic_bool *cancel, PictureMemory::Use use, const Fill &fill,
              int *rowsRead)
{
    int unused = -1;
    if (!rowsRead)
        rowsRead = &unused;
    *rowsRead = -1;
    Chunks chunks(bytes, fill);
    int width = 0;
    int height = 0;
    int channels = 0;
    if (fastKind(bytes, chunks, &width, &height, &channels))
        return decodeFast(bytes, chunks, width, height, channels, rowsDecoded, cancel, use,
                          rowsRead);
    if (!fill)
        return decodeWithSpng(bytes, rowsDecoded, cancel, use, rowsRead);
    // libspng reads from a whole file.
    const qint64 readable = fill(bytes.size());
    return decodeWithSpng(QByteArray::fromRawData(bytes.constData(), int(readable)), rowsDecoded,
                          cancel, use, rowsRead);
}

} // namespace PngDecoder
