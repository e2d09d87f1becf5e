#include "output/pdf/jpegpages.h"

#include "document/document.h"
#include "output/pdf/pagelayout.h"

namespace PdfExport {

namespace {

// The rows of the picture that the bands put on pages, in order: each band is on one sheet of
// the layout, and a band below the picture on none.
QVector<QRect> pageRows(const Document &document)
{
    QVector<QRect> all;
    const QRect picture = document.picture().rect();
    for (const Pagination::Band &band : document.pagination().bands) {
        const QRect rows = bandRows(band.source, picture);
        if (!rows.isEmpty())
            all.append(rows);
    }
    return all;
}

} // namespace

bool JpegPages::prepare(const Document &document)
{
    const PictureReader::Origin &origin = document.origin();
    if (!origin.isJpeg())
        return false;
    info = JpegCrop::inspect(origin.bytes, origin.orientation);
    if (!info.usable)
        return false;
    const QSizeF upright =
            JpegCrop::uprightTransform(info).mapRect(QRectF(QPointF(), info.stored)).size();
    if (upright.toSize() != document.picture().size())
        return false;
    rows = pageRows(document);
    tiles = JpegCrop::tiles(info, rows);
    for (const QVector<int> &ofBand : qAsConst(tiles.ofBand)) {
        if (ofBand.isEmpty())
            return false;
    }
    crops = JpegCrop::crop(origin.bytes, info, tiles.stored);
    return !crops.isEmpty();
}

} // namespace PdfExport
