#include "output/jpegcrop.h"

#include <turbojpeg.h>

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

} // namespace

namespace JpegCrop {

Info inspect(const QByteArray &jpeg, QImageIOHandler::Transformations orientation)
{
    Info info;
    Handle tj(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!tj.handle
        || tjDecompressHeader3(tj.handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                               static_cast<unsigned long>(jpeg.size()), &width, &height,
                               &subsampling, &colourspace)
                != 0)
        return info;
    // YCbCr and grey are what a PDF's DCT filter takes without further words.
    if (colourspace != TJCS_YCbCr && colourspace != TJCS_GRAY)
        return info;
    if (subsampling < 0 || subsampling >= TJ_NUMSAMP)
        return info;
    info.usable = width > 0 && height > 0;
    info.stored = QSize(width, height);
    info.mcuWidth = tjMCUWidth[subsampling];
    info.mcuHeight = tjMCUHeight[subsampling];
    info.gray = colourspace == TJCS_GRAY;
    info.orientation = orientation;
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

Region region(const Info &info, const QRect &uprightRows)
{
    const QTransform upright = uprightTransform(info);
    const QRectF needed = upright.inverted().mapRect(QRectF(uprightRows));
    const int left = int(std::floor(needed.left() + 1e-6)) / info.mcuWidth * info.mcuWidth;
    const int top = int(std::floor(needed.top() + 1e-6)) / info.mcuHeight * info.mcuHeight;
    const int right = qMin(info.stored.width(), int(std::ceil(needed.right() - 1e-6)));
    const int bottom = qMin(info.stored.height(), int(std::ceil(needed.bottom() - 1e-6)));
    Region region;
    region.stored = QRect(QPoint(qMax(0, left), qMax(0, top)), QPoint(right - 1, bottom - 1));
    region.toUpright = QTransform::fromTranslate(region.stored.x(), region.stored.y()) * upright;
    return region;
}

QVector<QByteArray> crop(const QByteArray &jpeg, const QVector<QRect> &stored)
{
    QVector<QByteArray> crops;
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
        // Progressive scans come with Huffman tables made for the crop: smaller than the
        // standard tables of a baseline crop, and as small as the whole file's own.
        transforms[size_t(i)].options = TJXOPT_CROP | TJXOPT_COPYNONE | TJXOPT_PROGRESSIVE;
    }
    std::vector<unsigned char *> out(static_cast<size_t>(n), nullptr);
    std::vector<unsigned long> sizes(static_cast<size_t>(n), 0);
    const int failed =
            tjTransform(tj.handle, reinterpret_cast<const unsigned char *>(jpeg.constData()),
                        static_cast<unsigned long>(jpeg.size()), n, out.data(), sizes.data(),
                        transforms.data(), 0);
    for (int i = 0; i < n; ++i) {
        if (!failed && out[size_t(i)])
            crops.append(QByteArray(reinterpret_cast<const char *>(out[size_t(i)]),
                                    int(sizes[size_t(i)])));
        tjFree(out[size_t(i)]);
    }
    if (failed || crops.size() != n)
        crops.clear();
    return crops;
}

} // namespace JpegCrop
