// A JPEG's lossless crops on arbitrary bytes: inspecting it, tiling it for bands of any height,
// cropping and writing the crops again with tables of their own, and judging whether its data
// ends early. Every answer is crops or a refusal, never a read past a buffer.

#include "document/jpegcheck.h"
#include "fuzzsupport.h"
#include "output/jpegcrop.h"

#include <QBuffer>
#include <QImageReader>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte chooses the orientation and the band height; the rest is the JPEG.
    const QImageIOHandler::Transformations orientation(data[0] & 7);
    const int band = 16 + (data[0] >> 3) * 24;
    const QByteArray jpeg = FuzzSupport::bytes(data + 1, size - 1);
    // Whether the data ends early is asked of a picture the decoding budget let through, as
    // loading asks it: its size first, from the header.
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    const QSize declared = QImageReader(&buffer, "jpeg").size();
    int rows = 0, height = 0;
    if (declared.isValid() && qint64(declared.width()) * declared.height() <= 16'000'000
        && JpegCheck::endsEarly(jpeg, &rows, &height) && (rows < 0 || rows > height))
        __builtin_trap();
    const JpegCrop::Info info = JpegCrop::inspect(jpeg, orientation);
    if (!info.usable || qint64(info.stored.width()) * info.stored.height() > 4'000'000)
        return 0;
    const QSize upright =
            JpegCrop::uprightTransform(info).mapRect(QRectF(QPointF(), info.stored)).size().toSize();
    QVector<QRect> bands;
    for (int y = 0; y < upright.height() && bands.size() < 64; y += band)
        bands << QRect(0, y, upright.width(), qMin(band, upright.height() - y));
    const JpegCrop::Tiles tiles = JpegCrop::tiles(info, bands);
    if (tiles.ofBand.size() != bands.size())
        __builtin_trap();
    for (const QRect &tile : tiles.stored) {
        if (!QRect(QPoint(), info.stored).contains(tile))
            __builtin_trap();
    }
    const QVector<QByteArray> crops = JpegCrop::crop(jpeg, info, tiles.stored);
    if (!crops.isEmpty() && crops.size() != tiles.stored.size())
        __builtin_trap();
    return 0;
}
