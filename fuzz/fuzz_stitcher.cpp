// Joining a series: pictures made from the input's bytes, few colours so that rows repeat and
// overlaps are found, joined and stacked.

#include "document/stitcher.h"
#include "fuzzsupport.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const int width = 8 + data[0] % 64;
    const int count = 1 + data[1] % 4;
    const bool sameWidth = data[2] % 8 != 0;
    static const QRgb palette[] = {0xffffffff, 0xff202020, 0xffededed, 0xff3a7bd5,
                                   0xffd53a3a, 0xff000000, 0xfff0f0f0, 0xff808080};
    QList<QImage> pictures;
    size_t at = 3;
    for (int p = 0; p < count && at < size; ++p) {
        const int height = 1 + data[at++] % 200;
        QImage picture(sameWidth ? width : width + p, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            // A row is one colour, or the colour with a mark in one block (text, a clock).
            const uint8_t code = at < size ? data[at++] : 0;
            auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = palette[code % 8];
            if (code & 0x80)
                line[(code >> 3) % picture.width()] = palette[(code + 1) % 8];
        }
        pictures << picture;
    }
    QString error;
    const Stitcher::Join join = Stitcher::join(pictures, &error);
    const QImage stacked = Stitcher::stack(pictures, &error);
    if (!stacked.isNull() && !join.image.isNull() && join.image.height() > stacked.height())
        __builtin_trap();
    return 0;
}
