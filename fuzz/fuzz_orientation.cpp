// A picture's orientation (EXIF), as Qt's readers and the JPEG crops read it, on arbitrary
// bytes: the upright size and the crops' transform agree with the picture that is read.

#include "document/imageformats.h"
#include "fuzzsupport.h"
#include "output/jpegcrop.h"

#include <QBuffer>
#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::startApplication();
    QByteArray bytes = FuzzSupport::bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || qint64(stored.width()) * stored.height() > 300'000)
        return 0;
    const QSize upright = ImageFormats::uprightSize(reader);
    const QImageIOHandler::Transformations orientation = reader.transformation();
    const QImage picture = reader.read();
    if (!picture.isNull() && picture.size() != upright)
        __builtin_trap();
    const JpegCrop::Info info = JpegCrop::inspect(bytes, orientation);
    if (info.usable && !picture.isNull()) {
        const QSize turned = JpegCrop::uprightTransform(info)
                                     .mapRect(QRectF(QPointF(), info.stored))
                                     .size()
                                     .toSize();
        if (turned != picture.size())
            __builtin_trap();
    }
    return 0;
}
