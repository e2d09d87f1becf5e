#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture files a band or a sheet is written as.
namespace PictureEncoding {

enum class Format { Png, Jpeg };

// The format a file name's suffix names; false for another suffix or none.
bool formatOf(const QString &fileName, Format *format);
QString suffixOf(Format format);

// A PNG holding exactly these pixels (RGB32, ARGB32 or premultiplied ARGB32): as grey levels
// when every pixel is grey, as indexes into a palette when there are 256 colours or fewer, as
// RGB otherwise, and with alpha when any pixel is translucent.
QByteArray png(const QImage &pixels);
// A baseline JPEG of the pixels at quality (1-100).
QByteArray jpeg(const QImage &pixels, int quality);
// The quality a JPEG was most likely written at, from its luminance quantization table, as
// libjpeg scales it; fallback when it has none that can be read.
int jpegQuality(const QByteArray &jpeg, int fallback = 92);

} // namespace PictureEncoding
