#pragma once

#include "document/decodingbudget.h"
#include "document/picturememory.h"

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Reading pictures: a file or standard input, checked from its first bytes, decoded within the
// decoding budget; one picture, or a series joined into one.
namespace PictureReader {

enum class LoadError {
    None,
    CannotRead, // the file could not be opened or read
    Folder,
    TooSmall,    // 10 pixels or less across
    TooLarge,    // over the decoding budget
    Locked,      // a password-protected PDF
    NotAPicture, // neither a picture Qt reads nor a PDF
    NoReader,    // a kind of picture whose reader is not installed
    Cancelled,   // given up on request
    // The data ends before the picture does. A JPEG comes back all the same, the rows it lacks
    // grey, with this error set; a PNG does not.
    Incomplete,
};

// Pictures 10 pixels or less across are refused.
constexpr int minimumSide = 11;

// What the picture was decoded from, where output can use it as it stands: the PDF whose first
// page it was rendered from (output keeps the page vector), or a JPEG (output keeps its DCT
// data, cropped losslessly). Empty (Kind::None) for any other picture.
struct Origin
{
    enum class Kind { None, Pdf, Jpeg };
    Kind kind = Kind::None;
    QByteArray bytes;
    // A PDF page: the resolution it was rendered at.
    double dpi = 0;
    // A JPEG: how its stored pixels were turned to stand upright (its EXIF orientation).
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;

    bool isPdf() const { return kind == Kind::Pdf && !bytes.isEmpty(); }
    bool isJpeg() const { return kind == Kind::Jpeg && !bytes.isEmpty(); }
};

// Told, while a picture decodes, how many of its rows are ready (const access only, on any
// thread, until the call with all rows, or -1 for a broken file, returns).
using RowsDecoded = std::function<void(const QImage &picture, int rows)>;

// Reads a picture, or the first page of a PDF at 72 dpi (less when that page would exceed the
// decoding budget); a null image when it cannot, with the reason in error and errorString when
// given. The first bytes are checked (a known signature, a size within the budget) before the
// rest is read.
//
// Once cancel is set (from any thread), reading stops soon with LoadError::Cancelled. A PDF page
// is rendered for the screen and cut placement at 144 dpi or more (the resolution of its largest
// picture), antialiased, within the budget. origin, when given, tells what the picture came
// from, for output that can use it.
QImage readImage(const QString &path, LoadError *error = nullptr, QString *errorString = nullptr,
                 const RowsDecoded &rowsDecoded = RowsDecoded(),
                 const std::atomic_bool *cancel = nullptr, Origin *origin = nullptr,
                 PictureMemory::Use use = PictureMemory::Use::Screen);
// Decodes a picture or a PDF's first page from its bytes; a PDF by its signature, or by name
// when namedPdf. With rowsDecoded, a PNG's rows are reported as they decode. With fill, bytes is
// a PNG read as it decodes (PngDecoder::Fill): fill makes its bytes readable.
QImage decodeImage(const QByteArray &bytes, bool namedPdf, LoadError *error = nullptr,
                   QString *errorString = nullptr, const RowsDecoded &rowsDecoded = RowsDecoded(),
                   const std::atomic_bool *cancel = nullptr, Origin *origin = nullptr,
                   PictureMemory::Use use = PictureMemory::Use::Screen,
                   const std::function<qint64(qint64)> &fill = {});
// Reads several pictures and joins them top to bottom into one: with stitch, what repeats (bars,
// scrolled overlaps) is kept once; without, they are stacked. paths in the order to join;
// progress is told after each picture.
QImage readSeries(const QStringList &paths, bool stitch, LoadError *error, QString *errorString,
                  const std::function<void(int, int)> &progress,
                  const std::atomic_bool *cancel = nullptr);
// Sorts file names as people count: shot-2 before shot-10.
QStringList naturalOrder(QStringList paths);
// What a failed load tells the user.
QString loadFailureMessage();
// What a picture whose data ends early tells the user: the row it ends at, of height.
QString incompleteMessage(int rows, int height);

// For the readers of each kind: sets what is given of error and errorString.
void report(LoadError *error, QString *errorString, LoadError what, const QString &text);
// The picture's formats as the document keeps them: RGB32, or premultiplied ARGB32 when it has
// transparency.
QImage normalized(QImage image);

} // namespace PictureReader
