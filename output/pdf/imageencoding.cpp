#include "output/pdf/imageencoding.h"

#include "document/document.h"
#include "document/picturestore.h"
#include "output/pdf/pdffile.h"

#include <libdeflate.h>

#include <QThreadPool>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <vector>

namespace PdfExport {

namespace {

// Compression level of the page images. Measured on a 1242 x 60 000 screenshot: 5 writes a
// PDF smaller than Qt's engine at zlib's default level, for a tenth less time than 6; 4 and
// below write larger files.
constexpr int compressionLevel = 5;

// Buffers up to this size stay with their worker from band to band; larger ones (wide
// pictures) are taken for one band and given back, so that memory does not grow with width.
// Such a large allocation is mapped lazily: only as much of it as is written costs memory.
constexpr size_t keptBufferBytes = 32 * 1024 * 1024;

// size bytes to work in: the worker's own buffer (kept), grown as needed, or for a larger size
// memory for this one use, held by once.
uchar *scratch(std::vector<uchar> &kept, std::unique_ptr<uchar[]> &once, size_t size)
{
    if (size > keptBufferBytes) {
        once.reset(new uchar[size]);
        return once.get();
    }
    if (kept.size() < size)
        kept.resize(size);
    return kept.data();
}

struct Compressor
{
    libdeflate_compressor *handle = libdeflate_alloc_compressor(compressionLevel);
    std::vector<uchar> plain;
    std::vector<uchar> packed;
    std::vector<uchar> indexes;
    ~Compressor() { libdeflate_free_compressor(handle); }

    QByteArray compress(const uchar *data, size_t size)
    {
        const size_t bound = libdeflate_zlib_compress_bound(handle, size);
        std::unique_ptr<uchar[]> once;
        uchar *out = scratch(packed, once, bound);
        const size_t written = libdeflate_zlib_compress(handle, data, size, out, bound);
        return QByteArray(reinterpret_cast<const char *>(out), int(written));
    }
};

// Each worker keeps its buffers and compressor from page to page.
Compressor &threadCompressor()
{
    thread_local Compressor compressor;
#ifdef Q_OS_LINUX
    // While the picture still decodes, that is the work everything waits for: the workers
    // yield to it, without being starved when the machine is busy.
    thread_local const bool niced = setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10) == 0;
    Q_UNUSED(niced)
#endif
    return compressor;
}

// The colours of pixels RGB triples, when there are at most 256: a palette in the order they
// first come, and each pixel's index into it, packed at the fewest bits that hold the palette
// (rows start on whole bytes). A picture of greys only gets grey levels instead, at 1 bit when
// they are black and white. False when there are more colours: the caller keeps the RGB.
bool fewColours(const uchar *rgb, int width, int height, CompressedImage &image,
                std::vector<uchar> &packed)
{
    // A small open-addressed table: key 0 marks a free slot, so colours are stored plus one.
    constexpr int tableSize = 1024;
    quint32 keys[tableSize] = {};
    uchar values[tableSize];
    QVector<quint32> colours;
    const size_t pixels = size_t(width) * size_t(height);
    quint32 last = 0xffffffff;
    for (size_t i = 0; i < pixels; ++i) {
        const quint32 c = quint32(rgb[3 * i]) << 16 | quint32(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        if (c == last)
            continue;
        last = c;
        quint32 h = (c * 2654435761u) >> 22;
        while (keys[h] != 0 && keys[h] != c + 1)
            h = (h + 1) & (tableSize - 1);
        if (keys[h] == 0) {
            if (colours.size() == 256)
                return false;
            keys[h] = c + 1;
            values[h] = uchar(colours.size());
            colours.append(c);
        }
    }
    bool gray = true;
    for (quint32 c : qAsConst(colours))
        gray = gray && (c >> 16) == ((c >> 8) & 0xff) && (c >> 16) == (c & 0xff);
    // Black and white take 1-bit grey; other greys 8-bit grey unless a small palette is smaller.
    const bool blackAndWhite = gray && std::all_of(colours.cbegin(), colours.cend(), [](quint32 c) {
                                   return c == 0 || c == 0xffffff;
                               });
    int bits = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    const bool levels = blackAndWhite || (gray && bits == 8);
    if (blackAndWhite)
        bits = 1;
    const size_t rowBytes = (size_t(width) * size_t(bits) + 7) / 8;
    packed.assign(rowBytes * size_t(height), 0);
    last = 0xffffffff;
    uchar index = 0;
    for (int y = 0; y < height; ++y) {
        uchar *row = packed.data() + rowBytes * size_t(y);
        const uchar *in = rgb + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, in += 3) {
            const quint32 c = quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2];
            if (c != last) {
                last = c;
                if (levels) {
                    index = uchar(in[0]);
                } else {
                    quint32 h = (c * 2654435761u) >> 22;
                    while (keys[h] != c + 1)
                        h = (h + 1) & (tableSize - 1);
                    index = values[h];
                }
            }
            const uchar value = bits == 1 && levels ? uchar(index >> 7) : index;
            if (bits == 8)
                row[x] = value;
            else
                row[size_t(x) * size_t(bits) / 8] |= uchar(value << (8 - bits - (x * bits) % 8));
        }
    }
    image.bits = bits;
    image.gray = levels;
    image.palette.clear();
    if (!levels) {
        for (quint32 c : qAsConst(colours))
            image.palette.append(char(c >> 16)).append(char(c >> 8)).append(char(c));
    }
    return true;
}

} // namespace

QThreadPool *compressionPool(int depth, const QRect &rows)
{
    static QThreadPool pool;
    const double bandBytes = double(rows.width()) * rows.height() * depth / 8;
    pool.setMaxThreadCount(DecodingBudget::bandsAtOnce(bandBytes));
    return &pool;
}

CompressedImage compressRows(const QImage &picture, const QRect &rows)
{
    Compressor &c = threadCompressor();
    const int width = rows.width();
    const size_t size = size_t(width) * 3 * size_t(rows.height());
    CompressedImage image;
    image.width = width;
    image.height = rows.height();
    // Whole rows of RGB bytes without padding are the image's data as they stand.
    // Few colours are packed as indexes or grey levels, and compressed so.
    auto finish = [&c, &image, width, &rows, size](const uchar *rgb) {
        if (fewColours(rgb, width, rows.height(), image, c.indexes))
            image.rgb = c.compress(c.indexes.data(), c.indexes.size());
        else
            image.rgb = c.compress(rgb, size);
        return image;
    };
    if (picture.format() == QImage::Format_RGB888 && width == picture.width()
        && picture.bytesPerLine() == qsizetype(width) * 3)
        return finish(picture.constScanLine(rows.top()));
    std::unique_ptr<uchar[]> once;
    uchar *plain = scratch(c.plain, once, size);
    if (picture.format() == QImage::Format_RGB888) {
        const size_t bytes = size_t(width) * 3;
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            memcpy(plain + size_t(y - rows.top()) * bytes,
                   picture.constScanLine(y) + size_t(rows.left()) * 3, bytes);
        return finish(plain);
    }
    const bool premultiplied = picture.format() == QImage::Format_ARGB32_Premultiplied;
    const bool straight = picture.format() == QImage::Format_ARGB32;
    uchar *out = plain;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y)) + rows.left();
        for (int x = 0; x < width; ++x) {
            QRgb p = line[x];
            if (premultiplied || straight) {
                const int a = qAlpha(p);
                if (a != 255) {
                    if (straight)
                        p = qPremultiply(p);
                    const int w = 255 - a;
                    p = qRgb(qRed(p) + w, qGreen(p) + w, qBlue(p) + w);
                }
            }
            *out++ = uchar(qRed(p));
            *out++ = uchar(qGreen(p));
            *out++ = uchar(qBlue(p));
        }
    }
    return finish(plain);
}

CompressedImage compressOwn(const QImage &own)
{
    Compressor &c = threadCompressor();
    const size_t pixels = size_t(own.width()) * size_t(own.height());
    std::vector<uchar> rgb(pixels * 3);
    std::vector<uchar> alpha(pixels);
    size_t i = 0;
    for (int y = 0; y < own.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        for (int x = 0; x < own.width(); ++x, ++i) {
            rgb[3 * i] = uchar(qRed(line[x]));
            rgb[3 * i + 1] = uchar(qGreen(line[x]));
            rgb[3 * i + 2] = uchar(qBlue(line[x]));
            alpha[i] = uchar(qAlpha(line[x]));
        }
    }
    CompressedImage image;
    image.width = own.width();
    image.height = own.height();
    image.rgb = c.compress(rgb.data(), rgb.size());
    image.alpha = c.compress(alpha.data(), alpha.size());
    return image;
}

CompressedImage compressStoredRows(const std::shared_ptr<PictureStore> &store, const QRect &rows)
{
    const QImage band = store->readRows(rows);
    return band.isNull() ? CompressedImage() : compressRows(band, band.rect());
}

QByteArray deflate(const QByteArray &data)
{
    return threadCompressor().compress(reinterpret_cast<const uchar *>(data.constData()),
                                       size_t(data.size()));
}

void writeImage(PdfFile &file, int imageId, const CompressedImage &c)
{
    if (!c.dct.isEmpty()) {
        file.stream(imageId,
                    QByteArray("/Type /XObject /Subtype /Image /ColorSpace ")
                            + (c.cmyk           ? "/DeviceCMYK"
                                       : c.gray ? "/DeviceGray"
                                                : "/DeviceRGB")
                            + " /Width " + QByteArray::number(c.width) + " /Height "
                            + QByteArray::number(c.height)
                            + " /BitsPerComponent 8 /Filter /DCTDecode"
                            + (c.inverted ? " /Decode [1 0 1 0 1 0 1 0]" : ""),
                    c.dct);
        return;
    }
    const QByteArray size = " /Width " + QByteArray::number(c.width) + " /Height "
            + QByteArray::number(c.height) + " /BitsPerComponent ";
    QByteArray mask;
    if (!c.alpha.isEmpty()) {
        const int maskId = file.reserve();
        file.stream(maskId,
                    "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size
                            + "8 /Filter /FlateDecode",
                    c.alpha);
        mask = " /SMask " + QByteArray::number(maskId) + " 0 R";
    }
    QByteArray space = "/DeviceRGB";
    if (!c.palette.isEmpty())
        space = "[/Indexed /DeviceRGB " + QByteArray::number(c.palette.size() / 3 - 1) + " <"
                + c.palette.toHex() + ">]";
    else if (c.gray)
        space = "/DeviceGray";
    file.stream(imageId,
                "/Type /XObject /Subtype /Image /ColorSpace " + space + size
                        + QByteArray::number(c.bits) + " /Filter /FlateDecode" + mask,
                c.rgb);
}

} // namespace PdfExport
