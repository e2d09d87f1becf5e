// Picture decoding as a whole: the signature check, Qt's readers, the PNG decoder and a PDF's
// first page, all under a small decoding budget.

#include "document/document.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startApplication();
    DecodingBudget::limit(64 * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    PictureReader::LoadError error = PictureReader::LoadError::None;
    QString reason;
    const QImage picture = PictureReader::decodeImage(bytes, false, &error, &reason);
    // A picture or a reason, never neither; both only for a picture whose data ends early,
    // which comes back as far as it goes.
    if (error == PictureReader::LoadError::Incomplete) {
        if (reason.isEmpty())
            __builtin_trap();
    } else if (picture.isNull() == (error == PictureReader::LoadError::None)
               || picture.isNull() == reason.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
