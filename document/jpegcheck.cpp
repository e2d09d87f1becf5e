#include "document/jpegcheck.h"

#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Whether the markers, read from the start, reach the end marker. Entropy-coded data is passed
// over byte by byte: a 0xFF in it is followed by 0 or a restart marker.
bool reachesEnd(const QByteArray &jpeg)
{
    const auto *b = reinterpret_cast<const uchar *>(jpeg.constData());
    const qsizetype size = jpeg.size();
    qsizetype i = 2;
    while (i + 1 < size) {
        if (b[i] != 0xff) {
            ++i; // not a marker where one belongs: let libjpeg judge
            continue;
        }
        const uchar marker = b[i + 1];
        if (marker == 0xff) {
            ++i; // fill byte
            continue;
        }
        if (marker == 0xd9)
            return true;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x00) {
            i += 2;
            continue;
        }
        if (i + 4 > size)
            return false;
        const int length = b[i + 2] << 8 | b[i + 3];
        i += 2 + length;
        if (marker != 0xda)
            continue;
        // The scan's data runs to the next marker that is not a restart.
        while (i + 1 < size) {
            if (b[i] == 0xff && b[i + 1] != 0x00 && !(b[i + 1] >= 0xd0 && b[i + 1] <= 0xd7)
                && b[i + 1] != 0xff)
                break;
            ++i;
        }
    }
    return false;
}

struct Errors
{
    jpeg_error_mgr manager;
    std::jmp_buf failed;
    // Whether the file's bytes ran out, and then whether a scan still wanted data, at which
    // iMCU row of it. Reading ahead at the end of the last scan runs out without wanting any.
    bool ranOut = false;
    bool wanting = false;
    JDIMENSION row = 0;
};

void failed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors *>(info->err)->failed, 1);
}

void message(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<Errors *>(info->err);
    if (level >= 0)
        return;
    if (info->err->msg_code == JWRN_JPEG_EOF) {
        errors->ranOut = true;
    } else if (info->err->msg_code == JWRN_HIT_MARKER && errors->ranOut && !errors->wanting) {
        errors->wanting = true;
        errors->row = reinterpret_cast<j_decompress_ptr>(info)->input_iMCU_row;
    }
}

} // namespace

namespace JpegCheck {

bool endsEarly(const QByteArray &jpeg, int *rows, int *height)
{
    if (jpeg.size() < 4 || reachesEnd(jpeg))
        return false;
    jpeg_decompress_struct info;
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = failed;
    errors.manager.emit_message = message;
    jpeg_create_decompress(&info);
    bool early = false;
    if (setjmp(errors.failed) == 0) {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            // The coefficients are read, not turned into pixels: quick, and how far each scan
            // gets is what counts.
            info.buffered_image = TRUE;
            jpeg_start_decompress(&info);
            int status = JPEG_SUSPENDED;
            while (status != JPEG_REACHED_EOI && !errors.wanting)
                status = jpeg_consume_input(&info);
            early = errors.wanting;
            if (early) {
                const int rowsPerMcu = info.max_v_samp_factor * DCTSIZE;
                *height = int(info.image_height);
                *rows = int(qMin<qint64>(qint64(errors.row) * rowsPerMcu, info.image_height));
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return early;
}

} // namespace JpegCheck
