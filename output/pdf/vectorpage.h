#pragma once

#include "output/printing.h"

#include <QString>

#include <atomic>

class Document;
class QIODevice;

namespace PdfExport {

enum class VectorResult { Written, Failed, NotPossible };

// A PDF input stays vector: its page goes into the output once, as a form XObject, and each
// band draws it clipped to the band's place at the band's scale. Text stays text (it can be
// found and copied), fonts are embedded once, and the file stays about the size of the input.
// The picture rendered from the page only places the cuts. A page turned by /Rotate goes the
// way of pictures (NotPossible).
VectorResult writeVector(const Document &document, QIODevice *device,
                         const Printing::Progress &progress, QString *error,
                         const std::atomic_bool *cancel);

} // namespace PdfExport
