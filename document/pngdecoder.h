#pragma once

#include <QImage>

#include <functional>

class QByteArray;

// Decodes 8-bit, non-interlaced PNGs with libspng row by row, straight into the picture's final
// format: RGB32 when the file has no transparency, premultiplied ARGB32 when it has. Used where
// work can start on the rows already decoded; otherwise Qt's reader is as fast.
namespace PngDecoder {

// Whether bytes are a PNG this decoder takes; others go to Qt's reader.
bool handles(const QByteArray &bytes, QSize *size = nullptr);

// Told, every few hundred rows and at the end, how many rows of the picture are decoded; it may
// read those rows (const access only) on any thread until it returns from the last call.
using RowsDecoded = std::function<void(const QImage &picture, int rows)>;

// The picture; a null image when the data is broken.
QImage decode(const QByteArray &bytes, const RowsDecoded &rowsDecoded = RowsDecoded());

} // namespace PngDecoder
