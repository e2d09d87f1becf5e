// The window's compressed picture, driven by arbitrary bytes: a picture of any size and format
// appended in pieces of any size, then read back in areas of any place and size, across its
// blocks. What is read is what was appended.

#include "document/picturestore.h"
#include "fuzzsupport.h"

namespace {

// Each pixel's colour depends only on its coordinates, so any pixel read back can be checked
// without keeping a copy; the alpha variant is premultiplied to match the premultiplied format.
QRgb pixel(int x, int y, bool alpha)
{
    const QRgb colour = qRgb((x * 31 + y) & 255, (y * 17) & 255, (x ^ y) & 255);
    return alpha
            ? qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), (x + 3 * y) & 255))
            : colour;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static const QImage::Format formats[] = {QImage::Format_RGB888, QImage::Format_RGB32,
                                             QImage::Format_ARGB32_Premultiplied};
    // The low bits choose the format; the top bit adds 700 to the width, giving widths of 1 to 97
    // or 701 to 797.
    const QImage::Format format = formats[data[0] % 3];
    const bool alpha = format == QImage::Format_ARGB32_Premultiplied;
    const int width = 1 + data[1] % 97 + (data[0] & 0x80 ? 700 : 0);
    // Heights run from 1 up to 1 + 765 + 31 = 797.
    const int height = 1 + data[2] * 3 + data[3] % 32;
    QImage picture(width, height, format);
    for (int y = 0; y < height; ++y) {
        uchar *line = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixel(x, y, alpha);
            if (format == QImage::Format_RGB888) {
                line[3 * x] = uchar(qRed(p));
                line[3 * x + 1] = uchar(qGreen(p));
                line[3 * x + 2] = uchar(qBlue(p));
            } else {
                // Opaque formats get alpha forced to 0xff.
                reinterpret_cast<QRgb *>(line)[x] = alpha ? p : (p | 0xff000000);
            }
        }
    }
    PictureStore store(picture.size(), format);
    size_t at = 4;
    int appended = 0;
    // Appends in steps the input gives, reading an area after each.
    while (appended < height) {
        // Each step is 1 + 7 * byte rows, so a byte of 2 appends 15; once the input runs out, one
        // step appends every remaining row.
        const int step = at < size ? 1 + data[at++] * 7 : height;
        appended = qMin(height, appended + step);
        store.append(picture, appended);
        // The store must never hold more rows than have been appended.
        if (store.storedRows() > appended)
            __builtin_trap();
        if (at + 3 < size) {
            // An area may start up to 4 columns left of or 10 rows above the picture and can run
            // past its edges.
            const QRect area(data[at] % (width + 8) - 4, data[at + 1] * 13 % (height + 20) - 10,
                             1 + data[at + 2] % (width + 4), 1 + data[at + 3] * 5);
            at += 4;
            const QRect inside = area & QRect(0, 0, width, store.storedRows());
            // An odd offset reads through rows and an even one through readRows, so both paths are
            // exercised.
            const QImage read = (at & 1) ? store.rows(area) : store.readRows(area);
            // Areas that reach outside the stored rows are still read, but only areas wholly
            // inside are checked.
            if (inside.isEmpty() || inside != area)
                continue;
            if (read.size() != area.size())
                __builtin_trap();
            for (int y = 0; y < read.height(); y += 3) {
                for (int x = 0; x < read.width(); x += 3) {
                    const QRgb got = read.pixel(x, y);
                    const QRgb want = pixel(area.x() + x, area.y() + y, alpha);
                    // For opaque formats alpha is ignored by forcing it to 0xff on both sides.
                    if ((alpha ? got : got | 0xff000000) != (alpha ? want : want | 0xff000000))
                        __builtin_trap();
                }
            }
        }
    }
    // After the last append covers every row, the store must report itself complete.
    if (!store.isComplete())
        __builtin_trap();
    return 0;
}
