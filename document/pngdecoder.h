#pragma once

#include <QImage>

#include <atomic>
#include <functional>

class QByteArray;

// Decodes PNGs of every kind (bit depths 1 to 16, grey, palette, RGB, with alpha or a tRNS
// colour, interlaced or not) with libspng, straight into the picture's final format: RGB32 when
// the file has no transparency, premultiplied ARGB32 when it has. Pixels are taken as stored
// (no gamma or colour profile applied), as other viewers show them. Rows of a non-interlaced
// file are reported as they decode, so that work can start on them.
namespace PngDecoder {

// Whether bytes begin with a PNG's signature and a readable header; size is the header's.
bool handles(const QByteArray &bytes, QSize *size = nullptr);

// Told, every few hundred rows and at the end, how many rows of the picture are decoded; it may
// read those rows (const access only) on any thread until it returns from the last call. An
// interlaced file reports its rows once, at the end.
using RowsDecoded = std::function<void(const QImage &picture, int rows)>;

// The picture; a null image when the data is broken. A file that ends after its last row
// (without its end chunk, as some tools write) is accepted, as other viewers do.
// Once cancel is set, decoding stops at the next row with a null image.
QImage decode(const QByteArray &bytes, const RowsDecoded &rowsDecoded = RowsDecoded(),
              const std::atomic_bool *cancel = nullptr);

} // namespace PngDecoder
