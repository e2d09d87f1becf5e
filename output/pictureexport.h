#pragma once

#include "output/pictures/pictureencoding.h"
#include "output/printing.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>

class BandStream;
class Document;
class PictureFiles;

// A document written as numbered pictures instead of a PDF: each band as cut, the picture's
// own pixels (BandStream), or each sheet as the PDF shows it, rendered at a resolution. The
// pictures take their names only once all are whole (PictureFiles).
namespace PictureExport {

enum class Kind { Bands, Sheets };

struct Options
{
    Kind kind = Kind::Bands;
    PictureEncoding::Format format = PictureEncoding::Format::Png;
    int dpi = 300; // sheets
    // Files the pictures must never replace.
    QStringList inputs;
};

constexpr int minimumDpi = 30;
constexpr int maximumDpi = 1200;

// A sheet as its PDF page shows it (the same page area, margins, scale and number), rendered
// at dpi on white.
QImage renderSheet(const Document &document, int sheet, int dpi);

// Writes the pictures into files (opened already) and gives them their names. Bands written
// while the picture decoded come from stream, which then writes the rest as well. False, with
// error set, when they cannot be written or cancel was set: no new file is left and the
// existing ones stay as they were.
bool write(const Document &document, PictureFiles &files, const Options &options,
           const Printing::Progress &progress = Printing::Progress(), QString *error = nullptr,
           BandStream *stream = nullptr, const std::atomic_bool *cancel = nullptr);
// Opens the pictures for pattern and writes them.
bool save(const Document &document, const QString &pattern, const Options &options,
          const Printing::Progress &progress = Printing::Progress(), QString *error = nullptr,
          const std::atomic_bool *cancel = nullptr);

} // namespace PictureExport
