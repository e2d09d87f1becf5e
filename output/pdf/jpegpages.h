#pragma once

#include "output/jpegcrop.h"

#include <QByteArray>
#include <QRect>
#include <QVector>

class Document;

namespace PdfExport {

// A JPEG picture's pages, made of its own data: for each band's rows, the lossless crop that
// holds them and where its pixels stand in the picture.
struct JpegPages
{
    JpegCrop::Info info;
    QVector<QRect> rows;
    JpegCrop::Tiles tiles;
    QVector<QByteArray> crops; // one a tile

    // The tiles that show these rows of the picture; none when they are not a band's.
    QVector<int> tilesOf(const QRect &band) const
    {
        const int i = rows.indexOf(band);
        return i < 0 ? QVector<int>() : tiles.ofBand.at(i);
    }

    // The crops of the document's JPEG data for every band; false when the picture is not a
    // JPEG's, or its data cannot be cropped as it stands (the pages are then compressed from
    // the pixels).
    bool prepare(const Document &document);
};

} // namespace PdfExport
