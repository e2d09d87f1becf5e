#pragma once

#include <QString>

#include <atomic>
#include <functional>

class Document;
namespace PdfExport {
class Prefetch;
}
class QPainter;
class QPrinter;

// Printing and PDF export of a document's sheets in its current layout.
namespace Printing {

// Told after each sheet: sheets done, sheets to print.
using Progress = std::function<void(int, int)>;

// Draws the sheets of the printer's page range, one a page, each scaled to the printable area.
// False when cancel was set before the last sheet.
bool printSheets(const Document &document, QPainter *painter, QPrinter *printer,
                 const Progress &progress = Progress(), const std::atomic_bool *cancel = nullptr);

// Why fileName may not be replaced by a PDF: it is a file with other content (a picture, a
// document), which a slip of the output name must not destroy. Empty when it may: a new name,
// an empty file or a PDF.
QString refusedTarget(const QString &fileName);

// Writes the sheets as an A4 PDF. False when the file could not be written, in which case an
// existing file of that name is left untouched and error says why. Page images compressed
// while the picture loaded come from prefetch.
// Once cancel is set, it stops, leaving nothing behind and the existing file as it was.
bool exportPdf(const Document &document, const QString &fileName,
               const Progress &progress = Progress(), QString *error = nullptr,
               PdfExport::Prefetch *prefetch = nullptr, const std::atomic_bool *cancel = nullptr);

// What a cancelled save or print says.
QString cancelledMessage();

} // namespace Printing
