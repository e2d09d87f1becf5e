#pragma once

#include "output/pdf/imageencoding.h"
#include "output/pdf/prefetch.h"
#include "output/printing.h"

#include <QString>

#include <atomic>

class Document;
class QIODevice;

// Writes a document's sheets as an A4 PDF, page for page as Qt's PDF printer draws them (the
// same page area, scale and image placement), but straight from the picture's rows: no copy of
// a band on its way, one reused buffer a thread, and the page images compressed on every core
// with libdeflate. Lossless: each image holds its band's pixels exactly.
//
// The pieces live in output/pdf: the file's objects (PdfFile), the page images
// (imageencoding), where each band lands on its sheet (pagelayout), a JPEG's own data
// (jpegpages), a PDF input's vector page (vectorpage), the searchable text (invisibletext) and
// the bands compressed while the picture decodes (Prefetch). write() conducts them.
namespace PdfExport {

// Writes the PDF to device, which must be open for writing. False, with error set, when the
// device refuses a write; what was written is then incomplete.
// Once cancel is set, it stops between pages and fails. With the document's textLanguages, the
// picture pages carry their words as invisible text, read on every core (a PDF page keeps its
// own text); false, with error set, when the languages cannot be loaded.
bool write(const Document &document, QIODevice *device, const Printing::Progress &progress,
           QString *error, Prefetch *prefetch = nullptr, const std::atomic_bool *cancel = nullptr);

} // namespace PdfExport
