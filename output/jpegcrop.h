#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <QVector>

// Lossless crops of a JPEG's own DCT data (TurboJPEG's transform), so that a JPEG's pages keep
// its data instead of compressing the decoded pixels again. A crop starts on whole MCU blocks
// (8 or 16 pixels), so it may reach a little above and left of the rows it is for: the page
// places it so that those rows land where they go and clips the rest.
namespace JpegCrop {

// What a JPEG is, as far as cropping needs to know; usable is false for what a PDF cannot take
// as it stands (colour spaces other than grey, YCbCr, CMYK and YCCK) or libjpeg cannot read.
struct Info
{
    bool usable = false;
    QSize stored; // as the data holds it, before its orientation
    int mcuWidth = 8;
    int mcuHeight = 8;
    bool gray = false;
    // Four components (CMYK, or YCCK that a reader turns to CMYK): /DeviceCMYK.
    bool cmyk = false;
    // Adobe's files store CMYK inverted (they carry its APP14 marker), as readers take them.
    bool inverted = false;
    // A sampling TurboJPEG cannot crop (1x4, 3x1, mixed): the JPEG stays whole, one tile.
    bool wholeOnly = false;
    // How the stored pixels are turned and mirrored to stand upright (the picture's own
    // orientation, as Qt's reader applies it).
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
};

Info inspect(const QByteArray &jpeg, QImageIOHandler::Transformations orientation);

// Stored pixels to upright pixels, as continuous coordinates.
QTransform uprightTransform(const Info &info);

// Crops that cover the JPEG once, for pages that show bands of upright rows: each band's
// stored rows (columns, for a turned picture) begin a tile at the next whole block, and the
// rows before that block lie at the end of the tile before. A band's page draws the one or two
// tiles that hold its rows, each clipped to them, so no block is stored twice.
struct Tiles
{
    // In stored pixels, in the order of the bands that begin them.
    QVector<QRect> stored;
    // For each band (in the order given), the tiles that hold its rows.
    QVector<QVector<int>> ofBand;
};
// A picture of at most this many bands is one tile: a viewer decodes it whole for each page,
// which is cheap for so few, and the file holds the JPEG's data once with one set of headers.
constexpr int wholeUpTo = 3;
Tiles tiles(const Info &info, const QVector<QRect> &uprightBands);
// A crop's own pixels to upright picture pixels.
QTransform cropToUpright(const Info &info, const QRect &stored);

// The JPEGs of each rectangle of stored pixels, cut out of jpeg without decoding (its data is
// read once for all); empty when TurboJPEG refuses any of them. A JPEG that cannot be cropped
// gives itself, as it stands, for a rectangle of the whole picture.
QVector<QByteArray> crop(const QByteArray &jpeg, const Info &info, const QVector<QRect> &stored);

} // namespace JpegCrop
