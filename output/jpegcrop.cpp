#include "output/jpegcrop.h"

#include <turbojpeg.h>

// libjpeg's own interface, for Huffman tables made for each crop.
#include <cstdio>
#include <jpeglib.h>

#include <csetjmp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Handle
{
    explicit Handle(tjhandle handle)
        : handle(handle)
    { }
    ~Handle()
    {
        if (handle)
            tjDestroy(handle);
    }
    tjhandle handle;
};

// libjpeg reports errors by calling error_exit, which must not return: it jumps back here.
struct Failure
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Failure *>(info->err)->back, 1);
}

void quiet(j_common_ptr, int) { }

// crop's DCT data written again with Huffman tables made for it, as a baseline and as a
// progressive JPEG: the smaller of the two and crop itself. Lossless: the coefficients stay.
QByteArray smallest(const QByteArray &crop)
{
    QByteArray best = crop;
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    Failure failure{};
    source.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = fail;
    failure.manager.emit_message = quiet;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    if (setjmp(failure.back)) {
        jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
        free(out);
        return best;
    }
    jpeg_create_decompress(&source);
    jpeg_mem_src(&source, reinterpret_cast<const unsigned char *>(crop.constData()),
                 static_cast<unsigned long>(crop.size()));
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&source);
    target.err = source.err;
    jpeg_create_compress(&target);
    for (const bool progressive : {false, true}) {
        jpeg_mem_dest(&target, &out, &size);
        jpeg_copy_critical_parameters(&source, &target);
        target.optimize_coding = TRUE;
        if (progressive)
            jpeg_simple_progression(&target);
        jpeg_write_coefficients(&target, coefficients);
        jpeg_finish_compress(&target);
        if (out && size > 0 && size < static_cast<unsigned long>(best.size()))
            best = QByteArray(reinterpret_cast<const char *>(out), int(size));
        free(out);
        out = nullptr;
        size = 0;
    }
    jpeg_destroy_compress(&target);
    jpeg_finish_decompress(&source);
    jpeg_destroy_decompress(&source);
    return best;
}

} // namespace

namespace JpegCrop {

Info inspect(const QByteArray &jpeg, QImageIOHandler::Transformations orientation)
{
    Info info;
    // libjpeg tells what the JPEG is; TurboJPEG whether it can crop it.
    jpeg_decompress_struct header{};
    Failure failure{};
    header.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = fail;
    failure.manager.emit_message = quiet;
    if (setjmp(failure.back)) {
        jpeg_destroy_decompress(&header);
        return Info();
    }
    jpeg_create_decompress(&header);
    jpeg_save_markers(&header, JPEG_APP0 + 14, 0xffff);
    jpeg_mem_src(&header, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    const bool read = jpeg_read_header(&header, TRUE) == JPEG_HEADER_OK;
    const J_COLOR_SPACE space = header.jpeg_color_space;
    const int components = header.num_components;
    const bool adobe = header.saw_Adobe_marker;
    const QSize size(int(header.image_width), int(header.image_height));
    jpeg_destroy_decompress(&header);
    if (!read || size.isEmpty())
        return info;
    // What a PDF's DCT filter takes: grey, YCbCr, and CMYK or YCCK (with Adobe's marker).
    const bool gray = space == JCS_GRAYSCALE && components == 1;
    const bool colour = space == JCS_YCbCr && components == 3;
    const bool cmyk = (space == JCS_CMYK || space == JCS_YCCK) && components == 4;
    if (!gray && !colour && !cmyk)
        return info;
    info.usable = true;
    info.stored = size;
    info.gray = gray;
    info.cmyk = cmyk;
    info.inverted = cmyk && adobe;
    info.orientation = orientation;
    Handle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling = -1, colourspace = 0;
    if (!tj.handle
        || tjDecompressHeader3(tj.handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), &width, &height,
                               &subsampling, &colourspace)
                != 0
        || subsampling < 0 || subsampling >= TJ_NUMSAMP || QSize(width, height) != size) {
        info.wholeOnly = true;
        return info;
    }
    info.mcuWidth = tjMCUWidth[subsampling];
    info.mcuHeight = tjMCUHeight[subsampling];
    return info;
}

QTransform uprightTransform(const Info &info)
{
    const double w = info.stored.width();
    const double h = info.stored.height();
    const QTransform mirror(-1, 0, 0, 1, w, 0);
    const QTransform flip(1, 0, 0, -1, 0, h);
    // A quarter turn clockwise of an image h high: (x, y) to (h - y, x).
    const QTransform rotate90(0, 1, -1, 0, h, 0);
    // Mirrored or flipped first, then turned, as Qt's reader does.
    switch (int(info.orientation)) {
    case QImageIOHandler::TransformationMirror:
        return mirror;
    case QImageIOHandler::TransformationFlip:
        return flip;
    case QImageIOHandler::TransformationRotate180:
        return mirror * flip;
    case QImageIOHandler::TransformationRotate90:
        return rotate90;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return mirror * rotate90;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return flip * rotate90;
    case QImageIOHandler::TransformationRotate270:
        // (x, y) to (y, w - x).
        return QTransform(0, -1, 1, 0, 0, w);
    default:
        return QTransform();
    }
}

QTransform cropToUpright(const Info &info, const QRect &stored)
{
    return QTransform::fromTranslate(stored.x(), stored.y()) * uprightTransform(info);
}

Tiles tiles(const Info &info, const QVector<QRect> &uprightBands)
{
    const QTransform toStored = uprightTransform(info).inverted();
    // Turned pictures are cut across their stored columns.
    const bool across = info.orientation & QImageIOHandler::TransformationRotate90;
    const int block = across ? info.mcuWidth : info.mcuHeight;
    const int length = across ? info.stored.width() : info.stored.height();
    auto alignedUp = [block, length](double at) {
        const int start = int(std::ceil(at - 1e-6));
        return qMin(length, (start + block - 1) / block * block);
    };
    // Each band's span along the cut axis, and the tile it begins.
    QVector<QPair<int, int>> spans;
    Tiles result;
    if (uprightBands.size() <= wholeUpTo || info.wholeOnly) {
        // A picture of few bands (a photo, a receipt) is one tile that every page shows
        // clipped: its blocks once, its headers once.
        result.stored.append(QRect(QPoint(0, 0), info.stored));
        result.ofBand.fill(QVector<int>{0}, uprightBands.size());
        return result;
    }
    for (const QRect &band : uprightBands) {
        const QRectF needed = toStored.mapRect(QRectF(band));
        const double from = across ? needed.left() : needed.top();
        const double to = across ? needed.right() : needed.bottom();
        spans.append(qMakePair(int(std::floor(from + 1e-6)), int(std::ceil(to - 1e-6))));
        const int begin = alignedUp(from);
        const int end = alignedUp(to);
        if (end > begin)
            result.stored.append(across ? QRect(begin, 0, end - begin, info.stored.height())
                                        : QRect(0, begin, info.stored.width(), end - begin));
    }
    // A span's first rows may lie before the first tile (a picture whose first band does not
    // begin on a block): that tile starts at the top then.
    if (!result.stored.isEmpty()) {
        int first = length;
        for (const auto &span : qAsConst(spans))
            first = qMin(first, span.first);
        QRect &top = *std::min_element(result.stored.begin(), result.stored.end(),
                                       [across](const QRect &a, const QRect &b) {
                                           return across ? a.x() < b.x() : a.y() < b.y();
                                       });
        const int aligned = first / block * block;
        if (across && aligned < top.x())
            top.setLeft(aligned);
        else if (!across && aligned < top.y())
            top.setTop(aligned);
    }
    for (const auto &span : qAsConst(spans)) {
        QVector<int> holding;
        for (int i = 0; i < result.stored.size(); ++i) {
            const QRect &tile = result.stored.at(i);
            const int begin = across ? tile.left() : tile.top();
            const int end = begin + (across ? tile.width() : tile.height());
            if (begin < span.second && span.first < end)
                holding.append(i);
        }
        result.ofBand.append(holding);
    }
    return result;
}

QVector<QByteArray> crop(const QByteArray &jpeg, const Info &info, const QVector<QRect> &stored)
{
    QVector<QByteArray> crops;
    if (info.wholeOnly) {
        if (stored.size() == 1 && stored.first() == QRect(QPoint(), info.stored))
            crops.append(jpeg);
        return crops;
    }
    Handle tj(tjInitTransform());
    if (!tj.handle || stored.isEmpty())
        return crops;
    const int n = stored.size();
    std::vector<tjtransform> transforms(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QRect &r = stored.at(i);
        transforms[size_t(i)].r = tjregion{r.x(), r.y(), r.width(), r.height()};
        transforms[size_t(i)].op = TJXOP_NONE;
        // The orientation is the page's to apply; other markers are of no use in a PDF.
        transforms[size_t(i)].options = TJXOPT_CROP | TJXOPT_COPYNONE;
    }
    std::vector<unsigned char *> out(static_cast<size_t>(n), nullptr);
    std::vector<unsigned long> sizes(static_cast<size_t>(n), 0);
    const int failed =
            tjTransform(tj.handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                        static_cast<unsigned long>(jpeg.size()), n, out.data(), sizes.data(),
                        transforms.data(), 0);
    for (int i = 0; i < n; ++i) {
        // TurboJPEG writes a crop with the standard Huffman tables: tables of its own make it
        // as small as the whole file's data for those blocks.
        if (!failed && out[size_t(i)])
            crops.append(smallest(QByteArray(reinterpret_cast<const char *>(out[size_t(i)]),
                                             int(sizes[size_t(i)]))));
        tjFree(out[size_t(i)]);
    }
    if (failed || crops.size() != n)
        crops.clear();
    return crops;
}

} // namespace JpegCrop
