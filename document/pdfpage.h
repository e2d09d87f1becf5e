#pragma once

#include "document/picturereader.h"

// The first page of a PDF as a picture, rendered with poppler.
namespace PdfPage {

// Renders the first page at 144 dpi or more (the resolution of its largest picture),
// antialiased, within the decoding budget; a null image when it cannot, with the reason.
// source, when given, keeps the PDF and the resolution, for output that keeps the page vector.
QImage render(const QByteArray &bytes, PictureReader::LoadError *error, QString *errorString,
              PictureReader::Origin *source);

} // namespace PdfPage
