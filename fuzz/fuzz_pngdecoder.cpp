// The PNG decoder on arbitrary bytes: every answer is a picture or a refusal, never a read past
// a buffer.

#include "document/pngdecoder.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    QSize header;
    // Large pictures only cost time: the header alone is judged for them.
    if (!PngDecoder::handles(bytes, &header) || qint64(header.width()) * header.height() > 4'000'000)
        return 0;
    int last = 0;
    // Both kinds of picture memory: the window's, and the exporter's RGB rows.
    const PictureMemory::Use use =
            size % 2 ? PictureMemory::Use::Passing : PictureMemory::Use::Screen;
    const QImage picture = PngDecoder::decode(
            bytes,
            [&last](const QImage &image, int rows) {
                if (rows > 0 && rows <= image.height()) {
                    // The reported rows are readable.
                    volatile uchar sink = image.constScanLine(rows - 1)[0];
                    Q_UNUSED(sink)
                }
                last = rows;
            },
            nullptr, use);
    if (!picture.isNull() && (picture.size() != header || last != picture.height()))
        __builtin_trap();
    return 0;
}
