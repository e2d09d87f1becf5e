#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QImageReader;

// What Qt's image readers need around them: quiet libraries, the upright size of a photo, and
// which package brings a reader that is not installed.
namespace ImageFormats {

// Sends the remarks of the libraries behind Qt's readers to the load log (once a process).
void quietLibraries();
// The size a reader's picture has once turned upright by its orientation (EXIF).
QSize uprightSize(QImageReader &reader);
// For a picture of a kind whose reader is not installed, which package brings it; empty for
// anything else, a damaged file of a kind that can be read included. Told by the file's
// signature.
QString missingReader(const QByteArray &bytes);

} // namespace ImageFormats
