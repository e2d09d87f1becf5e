#pragma once

#include "document/document.h"
#include "output/pictures/pictureencoding.h"
#include "output/printing.h"

#include <QFuture>
#include <QImage>
#include <QRect>
#include <QVector>

#include <atomic>
#include <deque>
#include <memory>

class Paginator;
class PictureFiles;

// Writes a document's bands as pictures, each a file of its own, in order. Fed with the rows
// decoded so far (Document::setRowsDecoded, with passing rows), it encodes each band on the
// compression workers as soon as its rows and cut are final, writes it out and gives its rows
// back (PictureMemory::releaseAbove): memory holds a few bands, however tall the picture.
// finish() writes whatever was not written yet, from the loaded document.
//
// A JPEG picture written as JPEG keeps its own DCT data: a band that starts on a block row is a
// lossless crop of it; any other band is encoded again from its pixels at the quality the
// source was written at.
class BandStream
{
public:
    BandStream(PictureEncoding::Format format, PictureFiles *files,
               Pagination::Placement placement = Pagination::Placement::LightRows,
               Pagination::Paper paper = Pagination::Paper::A4, bool passingRows = false,
               const std::atomic_bool *cancel = nullptr);
    ~BandStream();
    BandStream(const BandStream &) = delete;
    BandStream &operator=(const BandStream &) = delete;

    void rowsDecoded(const QImage &picture, int rows);
    // Writes the document's bands not written yet; false, with error set, when a picture
    // cannot be written or cancel was set.
    bool finish(const Document &document, const Printing::Progress &progress, QString *error);
    // Bands written while the picture decoded.
    int streamed() const { return int(done.size()); }

private:
    void start(const QImage &picture, const QRect &rows);
    // Writes the bands encoded so far (all of them, waiting, with all), in order.
    void writeDone(bool all);
    void waitForAll();

    PictureEncoding::Format format;
    PictureFiles *files;
    Pagination::Placement placement;
    Pagination::Paper paper;
    bool passingRows;
    const std::atomic_bool *cancel;
    std::unique_ptr<Paginator> paginator;
    std::deque<std::pair<QRect, QFuture<QByteArray>>> encoding;
    QVector<QRect> done; // the rows of the bands written
    int released = 0;
    int pendingTop = 0;
    QString failure;
};
