#pragma once

#include <QByteArray>

// Whether a JPEG's data ends before its picture does: a file cut short, which a reader still
// decodes whole, the rest filled in grey, and says so only in a warning.
namespace JpegCheck {

// True when the data breaks off inside the picture's rows; rows then tells how many rows (of
// the picture as stored, height of them) the data reaches. A file that lacks only its end
// marker, or carries bytes after it, is whole. A JPEG libjpeg cannot read at all is not judged
// here (false).
bool endsEarly(const QByteArray &jpeg, int *rows, int *height);

} // namespace JpegCheck
