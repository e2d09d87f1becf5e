#pragma once

#include "document/picturememory.h"

#include <QImage>

#include <atomic>
#include <functional>

class QByteArray;

// Decodes PNGs of every kind (bit depths 1 to 16, grey, palette, RGB, with alpha or a tRNS
// colour, interlaced or not) straight into the picture's final format: RGB32 when the file has
// no transparency, premultiplied ARGB32 when it has. Pixels are taken as stored (no gamma or
// colour profile applied), as other viewers show them. Rows of a non-interlaced file are
// reported as they decode, so that work can start on them.
//
// 8-bit RGB and RGBA files, which screenshots are, take a decoder of our own: the data is
// inflated with ISA-L in large pieces and the rows unfiltered in a ring of two, with every
// chunk's CRC and the data's Adler-32 checked. Every other kind goes through libspng.
namespace PngDecoder {

// Whether bytes begin with a PNG's signature and a readable header; size is the header's.
// interlaced tells whether the rows can only be had all at once.
bool handles(const QByteArray &bytes, QSize *size = nullptr, bool *interlaced = nullptr);

// Told, every few hundred rows and at the end, how many rows of the picture are decoded; it may
// read those rows (const access only) on any thread until it returns from the last call. An
// interlaced file reports its rows once, at the end. A call with -1 rows tells that the file
// turned out broken: the picture may not be read any more.
using RowsDecoded = std::function<void(const QImage &picture, int rows)>;

// For bytes that arrive while the picture decodes (a file read as it is needed): makes at least
// the first n bytes readable (fewer at the end of the file) and returns how many are. The bytes
// must not move meanwhile.
using Fill = std::function<qint64(qint64 n)>;

// The picture; a null image when the data is broken. A file that ends after its last row
// (without its end chunk, as some tools write) is accepted, as other viewers do.
// Once cancel is set, decoding stops at the next row with a null image.
// A picture only passed through (PictureMemory::Use::Passing) can give its rows back once
// used; an opaque one is then kept as RGB888, three bytes a pixel in rows without padding.
// With fill, bytes holds only what fill made readable so far. When the rows' data breaks off or
// turns bad before the last row, rowsRead tells how many rows were read whole (of a file not
// interlaced).
QImage decode(const QByteArray &bytes, const RowsDecoded &rowsDecoded = RowsDecoded(),
              const std::atomic_bool *cancel = nullptr,
              PictureMemory::Use use = PictureMemory::Use::Screen, const Fill &fill = Fill(),
              int *rowsRead = nullptr);

} // namespace PngDecoder
