/*
 * Encodes pixels as PNG or JPEG files and reads a JPEG's quality back from its tables. png scans
 * the pixels once to choose grey, a palette of up to 256 colours, RGB or RGBA. It writes
 * unfiltered rows into a per-thread buffer and wraps libdeflate's output in CRC-checked PNG
 * chunks. jpeg goes through Qt's image writer after flattening translucency onto white.
 * jpegQuality walks the markers before the scan data and scales the first luminance table against
 * the standard one, while formatOf and suffixOf map between file suffixes and formats.
 */
#include "output/pictures/pictureencoding.h"

#include "output/pdf/imageencoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <libdeflate.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace PictureEncoding {

namespace {

// Buffers larger than 32 MiB are taken for one call and freed, so a worker does not hold that much
// memory between bands.
constexpr size_t keptBufferBytes = 32 * 1024 * 1024;

// Colours of a band, up to 256, in a small open-addressed table; full when there are more.
class Palette
{
public:
    // The colour's index; -1 once there are more than 256.
    int indexOf(QRgb colour)
    {
        // After the shift, the 32-bit product keeps its top 9 bits, a slot from 0 to 511. With 512
        // slots for at most 256 colours the table is never more than half full, so probing always
        // reaches a free slot.
        unsigned slot = (colour * 2654435761u) >> 23; // 512 slots
        while (used[slot]) {
            if (keys[slot] == colour)
                return values[slot];
            slot = (slot + 1) & 511;
        }
        // A 257th distinct colour is refused and not stored, so the table stays as it was.
        if (colours.size() == 256)
            return -1;
        used[slot] = true;
        keys[slot] = colour;
        // Indices follow insertion order, which is also the order of the PLTE entries.
        values[slot] = colours.size();
        colours.append(colour);
        return values[slot];
    }
    QVector<QRgb> colours;

private:
    std::array<bool, 512> used{};
    std::array<QRgb, 512> keys{};
    std::array<int, 512> values{};
};

void chunk(QByteArray &out, const char *type, const QByteArray &data)
{
    // A chunk holds the big-endian length of the data alone, then the type and the data, then the
    // CRC-32 of the type and the data.
    uchar length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.append(reinterpret_cast<const char *>(length), 4);
    const int start = out.size();
    out.append(type, 4);
    out.append(data);
    uchar crc[4];
    qToBigEndian<quint32>(libdeflate_crc32(0, out.constData() + start, size_t(out.size() - start)),
                          crc);
    out.append(reinterpret_cast<const char *>(crc), 4);
}

} // namespace

bool formatOf(const QString &fileName, Format *format)
{
    // Only the text after the last dot counts, in any case: "scan.JPEG" is Jpeg, while "scan.tif"
    // and a name without a dot are refused and leave format untouched.
    const QString suffix = fileName.section(QLatin1Char('.'), -1).toLower();
    if (!fileName.contains(QLatin1Char('.')))
        return false;
    if (suffix == QLatin1String("png"))
        *format = Format::Png;
    else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        *format = Format::Jpeg;
    else
        return false;
    return true;
}

QString suffixOf(Format format)
{
    return format == Format::Png ? QStringLiteral("png") : QStringLiteral("jpg");
}

QByteArray png(const QImage &pixels)
{
    const int width = pixels.width();
    const int height = pixels.height();
    const bool alpha = pixels.hasAlphaChannel();
    // A picture passed through as it decodes is RGB888: read a row at a time, not converted
    // whole (a band's copy would cost as much memory again).
    const bool rgb888 = !alpha && pixels.format() == QImage::Format_RGB888;
    // Translucent pixels are read as non-premultiplied ARGB32, which is what PNG stores. Other
    // formats without alpha become RGB32, so every line read below is a row of QRgb.
    QImage argb = alpha && pixels.format() != QImage::Format_ARGB32
            ? pixels.convertToFormat(QImage::Format_ARGB32)
            : pixels;
    if (!alpha && !rgb888 && argb.format() != QImage::Format_RGB32
        && argb.format() != QImage::Format_ARGB32)
        argb = pixels.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> row(rgb888 ? size_t(width) : 0);
    auto lineOf = [&argb, &row, rgb888, width](int y) {
        if (!rgb888)
            return reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        const uchar *from = argb.constScanLine(y);
        for (int x = 0; x < width; ++x, from += 3)
            row[size_t(x)] = 0xff000000u | (uint(from[0]) << 16) | (uint(from[1]) << 8) | from[2];
        return const_cast<const QRgb *>(row.data());
    };

    // Grey, a palette, or RGB: the fewest bytes that hold the pixels exactly.
    bool gray = true;
    Palette palette;
    bool indexed = true;
    // Screenshots run in long spans of one colour: a pixel like the one before costs nothing.
    QRgb last = 0;
    bool any = false;
    for (int y = 0; y < height && (gray || indexed); ++y) {
        const QRgb *line = lineOf(y);
        for (int x = 0; x < width; ++x) {
            // Opaque pixels get alpha 255 forced, so stray alpha bits in RGB32 do not count as
            // different colours.
            const QRgb p = alpha ? line[x] : (line[x] | 0xff000000u);
            if (p == last && any)
                continue;
            last = p;
            any = true;
            // Grey applies only to opaque pixels whose red, green and blue are equal; translucent
            // grey goes to the palette or to RGBA.
            gray = gray && !alpha && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            if (indexed && palette.indexOf(p) < 0)
                indexed = false;
            // Once neither grey nor a palette is possible, both loops stop. If indexed survives,
            // every row was scanned and every colour is in the palette.
            if (!gray && !indexed)
                break;
        }
    }
    // Grey and palette take 1 byte a pixel, RGBA 4 and RGB 3. An RGB band 1000 wide thus has a
    // stride of 3001, with the filter byte included.
    const int channels = gray || indexed ? 1 : alpha ? 4 : 3;
    const int colourType = gray ? 0 : indexed ? 3 : alpha ? 6 : 2;
    const int stride = 1 + width * channels;
    // Each worker keeps its buffer from band to band (fresh memory for every band costs page
    // faults and lets the heap grow); a wide picture's large one is taken once.
    thread_local std::vector<uchar> kept;
    std::vector<uchar> once;
    const size_t size = size_t(stride) * size_t(height);
    // With a 3001-byte stride, 20000 rows need about 60 MB, which exceeds the kept limit and goes
    // into once.
    std::vector<uchar> &buffer = size > keptBufferBytes ? once : kept;
    if (buffer.size() < size)
        buffer.resize(size);
    // raw points into the buffer without a copy, and it is deflated below while the buffer is
    // still unchanged.
    const QByteArray raw =
            QByteArray::fromRawData(reinterpret_cast<const char *>(buffer.data()), int(size));
    for (int y = 0; y < height; ++y) {
        uchar *out = buffer.data() + size_t(y) * size_t(stride);
        *out++ = 0; // no filter: as fast as the PDF's images
        if (rgb888 && !gray && !indexed) {
            // RGB888 bytes are already in PNG's RGB order, so such a row is copied as it is.
            std::memcpy(out, argb.constScanLine(y), size_t(width) * 3);
            continue;
        }
        const QRgb *line = lineOf(y);
        if (gray) {
            for (int x = 0; x < width; ++x)
                *out++ = uchar(qBlue(line[x]));
        } else if (indexed) {
            // The index is looked up again only when the colour changes, which makes long runs of
            // one colour cheap. Every colour was stored during the scan, so the lookup cannot
            // return -1 here.
            QRgb previous = alpha ? line[0] : (line[0] | 0xff000000u);
            uchar index = uchar(palette.indexOf(previous));
            for (int x = 0; x < width; ++x) {
                const QRgb p = alpha ? line[x] : (line[x] | 0xff000000u);
                if (p != previous) {
                    previous = p;
                    index = uchar(palette.indexOf(p));
                }
                *out++ = index;
            }
        } else if (alpha) {
            for (int x = 0; x < width; ++x) {
                *out++ = uchar(qRed(line[x]));
                *out++ = uchar(qGreen(line[x]));
                *out++ = uchar(qBlue(line[x]));
                *out++ = uchar(qAlpha(line[x]));
            }
        } else {
            for (int x = 0; x < width; ++x) {
                *out++ = uchar(qRed(line[x]));
                *out++ = uchar(qGreen(line[x]));
                *out++ = uchar(qBlue(line[x]));
            }
        }
    }

    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    // The bit depth is 8; the compression, filter and interlace bytes stay zero.
    header[8] = 8;
    header[9] = char(colourType);
    chunk(file, "IHDR", header);
    // Grey takes precedence over a palette, so a grey band has no PLTE. tRNS, with one alpha per
    // palette entry, is written only when the pixels have alpha.
    if (indexed && !gray) {
        QByteArray plte;
        QByteArray trns;
        for (QRgb c : qAsConst(palette.colours)) {
            plte.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
            trns.append(char(qAlpha(c)));
        }
        chunk(file, "PLTE", plte);
        if (alpha)
            chunk(file, "tRNS", trns);
    }
    chunk(file, "IDAT", PdfExport::deflate(raw));
    chunk(file, "IEND", QByteArray());
    return file;
}

QByteArray jpeg(const QImage &pixels, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // Translucent pixels lie on white, as on the sheet.
    QImage opaque = pixels;
    // Translucent pixels are painted over white because a JPEG has no alpha channel.
    if (pixels.hasAlphaChannel()) {
        opaque = QImage(pixels.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter(&opaque).drawImage(0, 0, pixels);
    }
    // A failed write returns an empty array, which BandStream treats as a picture that cannot be
    // encoded.
    if (!writer.write(opaque))
        return QByteArray();
    return out;
}

int jpegQuality(const QByteArray &data, int fallback)
{
    // libjpeg's luminance table at quality 50; the sum of a table is its scale times this one's.
    static const int standard[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                                     58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                                     22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                                     77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                                     103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
    int standardSum = 0;
    for (int v : standard)
        standardSum += v;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const int size = data.size();
    // Reading starts after the 2-byte start marker. Each segment is 0xff, a marker byte and a
    // length that counts its own two bytes.
    int at = 2;
    while (at + 4 <= size && bytes[at] == 0xff) {
        const int marker = bytes[at + 1];
        const int length = (bytes[at + 2] << 8) | bytes[at + 3];
        // The walk stops at the start of the scan data or at a broken length, and then returns
        // fallback.
        if (marker == 0xda || length < 2)
            break;
        if (marker == 0xdb) {
            int p = at + 4;
            const int end = qMin(size, at + 2 + length);
            while (p < end) {
                const int precision = bytes[p] >> 4;
                const int id = bytes[p] & 15;
                // A 16-bit table holds 64 two-byte entries, so it is 128 bytes long.
                const int entries = precision ? 128 : 64;
                if (p + 1 + entries > end)
                    break;
                // Only table 0 is used, the first one found; any other table is skipped by its
                // size.
                if (id == 0) {
                    long sum = 0;
                    for (int i = 0; i < 64; ++i)
                        sum += precision ? (bytes[p + 1 + 2 * i] << 8) | bytes[p + 2 + 2 * i]
                                         : bytes[p + 1 + i];
                    // A table equal to the standard one gives scale 100 and quality 50. Half of it
                    // gives scale 50 and quality 75, and double gives scale 200 and quality 25.
                    const double scale = 100.0 * double(sum) / standardSum;
                    const int quality = scale <= 100 ? int(std::lround((200 - scale) / 2))
                                                     : int(std::lround(5000 / scale));
                    return qBound(1, quality, 100);
                }
                p += 1 + entries;
            }
        }
        at += 2 + length;
    }
    return fallback;
}

} // namespace PictureEncoding
