#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class Document;
namespace PdfExport {
class Prefetch;
}
class QIODevice;
class QPainter;
class QPrinter;
class ReplacementFile;

// Printing and PDF export of a document's sheets in its current layout.
namespace Printing {

// Told after each sheet: sheets done, sheets to print.
using Progress = std::function<void(int, int)>;

// Draws the sheets of the printer's page range, one a page, each scaled to the printable area.
// False when cancel was set before the last sheet.
bool printSheets(const Document &document, QPainter *painter, QPrinter *printer,
                 const Progress &progress = Progress(), const std::atomic_bool *cancel = nullptr);

// Prints the sheets of the printer's page range as printSheets() does, from the start of the
// job to its end. Qt's print to a PDF file goes to a file beside the chosen one first, put in
// its place only once whole, as a save does: a cancelled or failed print leaves no partial PDF,
// and the file it would replace as it was. False, with error set unless cancelled, when it
// fails or cancel was set before the last sheet.
bool print(const Document &document, QPrinter *printer, const Progress &progress = Progress(),
           QString *error = nullptr, const std::atomic_bool *cancel = nullptr);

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

// A PDF written to a file beside its target and renamed over it once complete, as exportPdf()
// does, but opened before the picture loads: page images can go out while it decodes (a
// prefetch given device()).
class PdfOutput
{
public:
    PdfOutput();
    ~PdfOutput();
    PdfOutput(const PdfOutput &) = delete;
    PdfOutput &operator=(const PdfOutput &) = delete;

    // False, with error set, when fileName may not or cannot be written.
    bool open(const QString &fileName, QString *error);
    QIODevice *device() const;
    // Writes the sheets and puts the file in place of its target; false with error set when it
    // cannot, the target then left as it was. Unfinished, nothing is left behind.
    bool finish(const Document &document, const Progress &progress, QString *error,
                PdfExport::Prefetch *prefetch = nullptr, const std::atomic_bool *cancel = nullptr);

private:
    std::unique_ptr<ReplacementFile> replacement;
};

// What a cancelled save or print says.
QString cancelledMessage();

} // namespace Printing
