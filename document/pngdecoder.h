#pragma once

#include <QImage>

class QByteArray;

// Decodes 8-bit, non-interlaced PNGs with libspng straight into the picture's final format:
// RGB32 when the file has no transparency, premultiplied ARGB32 when it has. Faster than Qt's
// reader on tall screenshots, and the pixmap then takes the buffer as it is.
namespace PngDecoder {

// Whether bytes are a PNG this decoder takes; others go to Qt's reader.
bool handles(const QByteArray &bytes, QSize *size = nullptr);

// The picture; a null image when the data is broken.
QImage decode(const QByteArray &bytes);

} // namespace PngDecoder
