#pragma once

#include "document/document.h"
#include "output/pdf/imageencoding.h"

#include <QFuture>
#include <QString>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>

class Paginator;
class QIODevice;

namespace PdfExport {

class PdfFile;

// Rows of the picture as a key: images and words are found by the rows they show.
using RowsKey = std::array<int, 4>;
RowsKey keyOf(const QRect &rows);

// Compresses bands while their picture is still decoding. Fed with the rows decoded so far
// (Document::setRowsDecoded), it runs the document's pagination on them and starts compressing
// each band as soon as its rows and its cut are final. write() takes the images
// whose rows the document's bands name; any other band is compressed then.
//
// With passingRows, the picture's rows are given back (PictureMemory::releaseAbove) as soon as
// every band that holds them is compressed and no cut can move into them, and decoding waits
// while as many bands as the workers can take, within a bound in bytes, are compressing: the
// memory holds a few bands, however tall the picture.
//
// With an output device, the PDF's file starts there at once and every compressed image is
// written to it as soon as it is done, so that the pages' images are not held either; write()
// must then be given the same device.
class Prefetch
{
public:
    // With textLanguages, each band's words are read as it is compressed (TextLayer::read),
    // before its rows may be given back; cancel stops that reading.
    explicit Prefetch(Pagination::Placement placement,
                      Pagination::Paper paper = Pagination::Paper::A4, bool passingRows = false,
                      QIODevice *output = nullptr, const QString &textLanguages = QString(),
                      const std::atomic_bool *cancel = nullptr);
    ~Prefetch();
    Prefetch(const Prefetch &) = delete;
    Prefetch &operator=(const Prefetch &) = delete;

    void rowsDecoded(const QImage &picture, int rows);
    // The image of these rows, when it was compressed here; a canceled future otherwise.
    QFuture<CompressedImage> take(const QRect &rows);
    // Images started here, and those not taken yet.
    int started() const { return startedCount; }
    int untaken() const { return int(images.size()); }
    // The rows at the top of the picture that were given back: they read as zeros now.
    int releasedRows() const { return released; }
    // The object of the image of these rows in the output; 0 when it was not written there.
    int writtenImage(const QRect &rows) const;
    // The PDF file on the output device; null without one.
    PdfFile *output() const { return file.get(); }
    // The words read from these rows when their image was written out already; false when it
    // was not (take() then gives them with the image).
    bool wordsOf(const QRect &rows, QVector<TextLayer::Word> *words) const;
    // Whether a band's languages could not be loaded.
    bool textFailed() const { return failedRead->load(); }

private:
    void start(const QImage &picture, const QRectF &source);
    void waitForAll();
    // Gives back the rows above those still needed: rows of bands not compressed yet, and
    // rows from the first band not final yet on.
    void releaseRows(const QImage &picture, int needed);
    // Writes the images done so far (all of them, waiting, with all) to the output, in order.
    void writeDone(bool all);

    Pagination::Placement placement;
    Pagination::Paper paper;
    std::unique_ptr<Paginator> paginator;
    std::map<RowsKey, QFuture<CompressedImage>> images;
    int startedCount = 0;
    bool passingRows;
    // Bands being compressed, in order: their rows and their image.
    std::deque<std::pair<QRect, QFuture<CompressedImage>>> compressing;
    int released = 0;
    int pendingTop = 0; // the first row of the first band not final yet
    std::unique_ptr<PdfFile> file;
    std::map<RowsKey, int> written; // rows to the image's object
    QString textLanguages;
    const std::atomic_bool *cancel;
    std::map<RowsKey, QVector<TextLayer::Word>> writtenWords;
    std::shared_ptr<std::atomic_bool> failedRead = std::make_shared<std::atomic_bool>(false);
};

} // namespace PdfExport
