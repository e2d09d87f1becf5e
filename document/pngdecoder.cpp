#include "document/pngdecoder.h"

#include <spng.h>

#include <QByteArray>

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

Context open(const QByteArray &bytes, spng_ihdr *header)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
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

// One row of RGBA bytes as the picture's pixels.
void convertRgba(const uchar *p, QRgb *line, int width, bool alpha)
{
    if (alpha) {
        for (int x = 0; x < width; ++x, p += 4)
            line[x] = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
    } else {
        for (int x = 0; x < width; ++x, p += 4)
            line[x] = qRgb(p[0], p[1], p[2]);
    }
}

} // namespace

namespace PngDecoder {

bool handles(const QByteArray &bytes, QSize *size)
{
    spng_ihdr header{};
    if (!open(bytes, &header))
        return false;
    if (size)
        *size = QSize(int(header.width), int(header.height));
    return true;
}

QImage decode(const QByteArray &bytes, const RowsDecoded &rowsDecoded,
              const std::atomic_bool *cancel)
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
    QImage image(int(header.width), int(header.height),
                 alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const int width = image.width();
    const int height = image.height();
    // Written through this pointer only: readers of the decoded rows share the image, and a
    // non-const access would copy it.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto broken = [&rowsDecoded] {
        if (rowsDecoded)
            rowsDecoded(QImage(), -1); // readers let go
        return QImage();
    };

    if (interlaced) {
        // The passes fill each row in turn: RGBA bytes go straight into the picture's rows and
        // become its pixels once every pass is done. The row is as wide as a picture row.
        const size_t rowBytes = size_t(width) * 4;
        // Adam7 visits fewer than twice as many rows as the picture has.
        for (qint64 visits = 0; visits <= 2 * qint64(height) + 16; ++visits) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return broken();
            spng_row_info info{};
            int status = spng_get_row_info(context.get(), &info);
            if (status == SPNG_EOI)
                break;
            if (status != 0 || info.row_num >= uint32_t(height))
                return broken();
            status = spng_decode_row(context.get(), bits + qsizetype(info.row_num) * stride,
                                     rowBytes);
            if (status == SPNG_EOI)
                break;
            if (status != 0)
                return broken();
        }
        spng_row_info info{};
        if (spng_get_row_info(context.get(), &info) != SPNG_EOI)
            return broken();
        std::vector<uchar> row(rowBytes);
        for (int y = 0; y < height; ++y) {
            uchar *line = bits + y * stride;
            memcpy(row.data(), line, rowBytes);
            convertRgba(row.data(), reinterpret_cast<QRgb *>(line), width, alpha);
        }
        if (rowsDecoded)
            rowsDecoded(image, height);
        return image;
    }

    const size_t pixelBytes = raw && header.color_type == SPNG_COLOR_TYPE_TRUECOLOR ? 3 : 4;
    std::vector<uchar> row(size_t(width) * pixelBytes);
    for (int y = 0; y < height; ++y) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return broken();
        const int status = spng_decode_row(context.get(), row.data(), row.size());
        // The last row may end the data: a missing end chunk after it is no loss.
        if (status != 0 && !(status == SPNG_EOI && y == height - 1))
            return broken();
        auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
        if (pixelBytes == 4) {
            convertRgba(row.data(), line, width, alpha);
        } else {
            const uchar *p = row.data();
            for (int x = 0; x < width; ++x, p += 3)
                line[x] = qRgb(p[0], p[1], p[2]);
        }
        if (rowsDecoded && ((y + 1) % 256 == 0 || y + 1 == height))
            rowsDecoded(image, y + 1);
    }
    return image;
}

} // namespace PngDecoder
