#pragma once

#include "output/printing.h"

#include <QString>

class Document;
class QIODevice;

// Writes a document's sheets as an A4 PDF, page for page as Qt's PDF printer draws them (the
// same page area, scale and image placement), but straight from the picture's rows: no copy of
// a band on its way, one reused buffer a thread, and the page images compressed on every core
// with libdeflate. Lossless: each image holds its band's pixels exactly.
namespace PdfExport {

// Writes the PDF to device, which must be open for writing. False, with error set, when the
// device refuses a write; what was written is then incomplete.
bool write(const Document &document, QIODevice *device, const Printing::Progress &progress,
           QString *error);

} // namespace PdfExport
