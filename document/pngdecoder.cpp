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

Context open(const QByteArray &bytes, spng_ihdr *header)
{
    Context context(spng_ctx_new(0));
    if (!context)
        return nullptr;
    if (spng_set_png_buffer(context.get(), bytes.constData(), size_t(bytes.size())) != 0
        || spng_get_ihdr(context.get(), header) != 0)
        return nullptr;
    return context;
}

} // namespace

namespace PngDecoder {

bool handles(const QByteArray &bytes, QSize *size)
{
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    spng_ihdr header{};
    if (!open(bytes, &header))
        return false;
    if (size)
        *size = QSize(int(qMin<quint32>(header.width, INT_MAX)),
                      int(qMin<quint32>(header.height, INT_MAX)));
    return header.bit_depth == 8 && header.interlace_method == 0;
}

QImage decode(const QByteArray &bytes, const RowsDecoded &rowsDecoded)
{
    spng_ihdr header{};
    Context context = open(bytes, &header);
    if (!context || header.bit_depth != 8 || header.interlace_method != 0 || header.width > INT_MAX
        || header.height > INT_MAX)
        return QImage();
    spng_trns transparency{};
    const bool alpha = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA
            || header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA
            || spng_get_trns(context.get(), &transparency) == 0;
    // Truecolour rows are taken as the file stores them; other kinds are expanded to RGBA.
    const bool rgb = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR && !alpha;
    const bool rgba = header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    const int format = rgb || rgba ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    const int flags = format == SPNG_FMT_PNG ? SPNG_DECODE_PROGRESSIVE
                                             : SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE;
    if (spng_decode_image(context.get(), nullptr, 0, format, flags) != 0)
        return QImage();
    const size_t pixelBytes = rgb ? 3 : 4;
    QImage image(int(header.width), int(header.height),
                 alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    std::vector<uchar> row(size_t(header.width) * pixelBytes);
    // Written through this pointer only: readers of the decoded rows share the image, and a
    // non-const access would copy it.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y) {
        const int status = spng_decode_row(context.get(), row.data(), row.size());
        if (status != 0 && !(status == SPNG_EOI && y == image.height() - 1)) {
            if (rowsDecoded)
                rowsDecoded(image, -1); // broken: readers let go
            return QImage();
        }
        auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
        const uchar *p = row.data();
        if (alpha) {
            for (int x = 0; x < image.width(); ++x, p += 4)
                line[x] = qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
        } else {
            for (int x = 0; x < image.width(); ++x, p += pixelBytes)
                line[x] = qRgb(p[0], p[1], p[2]);
        }
        if (rowsDecoded && ((y + 1) % 256 == 0 || y + 1 == image.height()))
            rowsDecoded(image, y + 1);
    }
    return image;
}

} // namespace PngDecoder
