/*
 * Encodes bands into picture files, either while the picture is still decoding or all at the end.
 * rowsDecoded paginates the rows decoded so far and starts an encoding job for each band whose cut
 * is final. It also writes finished jobs in order and, with passing rows, gives back the rows no
 * job or later band still needs. finish drains those jobs and checks that what was streamed
 * matches the document's first bands. It then writes the rest, taking lossless crops of a JPEG
 * source where a band starts on a block row. The job queue, the list of written bands and the
 * first failure are shared across these calls.
 */
#include "output/pictures/bandstream.h"

#include "document/paginator.h"
#include "output/jpegcrop.h"
#include "output/pdf/imageencoding.h"
#include "output/pdf/pagelayout.h"
#include "output/pictures/picturefiles.h"
#include "output/printing.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

namespace {

// Pictures encoded from pixels other than a JPEG's take this quality.
constexpr int defaultJpegQuality = 92;

QByteArray encode(PictureEncoding::Format format, const QImage &pixels, int quality)
{
    return format == PictureEncoding::Format::Png ? PictureEncoding::png(pixels)
                                                  : PictureEncoding::jpeg(pixels, quality);
}

// A view of rows of picture, without a copy.
QImage rowsOf(const QImage &picture, const QRect &rows)
{
    // The view shares the picture's memory, so those rows must stay loaded until the job ends.
    // This is why releasing rows stops at the top of the oldest band still encoding.
    return QImage(picture.constScanLine(rows.top()), picture.width(), rows.height(),
                  picture.bytesPerLine(), picture.format());
}

} // namespace

BandStream::BandStream(PictureEncoding::Format format, PictureFiles *files,
                       Pagination::Placement placement, Pagination::Paper paper, bool passingRows,
                       const std::atomic_bool *cancel)
    : format(format)
    , files(files)
    , placement(placement)
    , paper(paper)
    , passingRows(passingRows)
    , cancel(cancel)
{ }

BandStream::~BandStream()
{
    // Jobs hold a reference to the picture, so none may outlive the stream.
    waitForAll();
}

void BandStream::waitForAll()
{
    for (auto &band : encoding)
        band.second.waitForFinished();
}

void BandStream::start(const QImage &picture, const QRect &rows)
{
    QThreadPool *pool = PdfExport::compressionPool(picture.depth(), rows);
    // Decoding waits for the workers rather than holding ever more rows.
    while (int(encoding.size()) >= pool->maxThreadCount()) {
        encoding.front().second.waitForFinished();
        writeDone(false);
    }
    const PictureEncoding::Format as = format;
    // picture is captured by reference and must outlive the job.
    encoding.emplace_back(rows, QtConcurrent::run(pool, [&picture, rows, as] {
                              return encode(as, rowsOf(picture, rows), defaultJpegQuality);
                          }));
}

void BandStream::writeDone(bool all)
{
    // Jobs are taken strictly from the front, so a later band that finishes early waits for the
    // ones before it, and files are added in band order.
    while (!encoding.empty() && (all || encoding.front().second.isFinished())) {
        const QByteArray data = encoding.front().second.result();
        // After the first failure, later results are dropped, but their rows still go into done.
        if (failure.isEmpty()) {
            if (data.isEmpty())
                failure = cannotEncode();
            else
                files->add(data, &failure);
        }
        done.append(encoding.front().first);
        encoding.pop_front();
    }
}

void BandStream::rowsDecoded(const QImage &picture, int rows)
{
    if (rows < 0) { // a broken file: nothing may read the picture any more
        // Jobs are awaited but their results are dropped, and nothing is written.
        waitForAll();
        encoding.clear();
        return;
    }
    // The paginator is made on the first call, from the picture's full size, and keeps its state
    // across calls.
    if (!paginator)
        paginator = std::make_unique<Paginator>(placement, picture.size(), paper);
    for (const Pagination::Band &band : paginator->advance(picture, rows)) {
        const QRect bandRows = PdfExport::bandRows(band.source, picture.rect());
        if (!bandRows.isEmpty() && failure.isEmpty() && !(cancel && cancel->load()))
            start(picture, bandRows);
        // A band whose source ends at 1000.5, for example, raises pendingTop to 999.
        pendingTop = qMax(pendingTop, int(std::floor(band.source.bottom())) - 1);
    }
    const bool last = rows >= picture.height();
    writeDone(last);
    if (!passingRows)
        return;
    // Rows above needed are released: up to pendingTop while decoding, and everything once the
    // last row is in. It never goes past the top of the oldest band still encoding. released only
    // grows, so each row is released once.
    int needed = last ? picture.height() : pendingTop;
    if (!encoding.empty())
        needed = qMin(needed, encoding.front().first.top());
    needed = qMin(needed, picture.height());
    if (needed > released) {
        PictureMemory::releaseAbove(picture, needed);
        released = needed;
    }
}

bool BandStream::finish(const Document &document, const Printing::Progress &progress, QString *error)
{
    // Every streamed job is written before the checks below. fail writes error without a null
    // check, so error must be given.
    waitForAll();
    writeDone(true);
    auto fail = [error](const QString &reason) {
        *error = reason;
        return false;
    };
    if (!failure.isEmpty())
        return fail(failure);
    const Picture &picture = document.picture();
    QVector<QRect> bands;
    for (const Pagination::Band &band : document.pagination().bands) {
        const QRect rows = PdfExport::bandRows(band.source, picture.rect());
        if (!rows.isEmpty())
            bands.append(rows);
    }
    // What was written while the picture decoded is the document's first bands.
    if (bands.mid(0, done.size()) != done)
        return fail(cannotEncode());
    const int total = bands.size();
    // Bands already written are reported first, one call each, so the later counts carry on from
    // them.
    if (progress) {
        for (int i = 1; i <= done.size(); ++i)
            progress(i, total);
    }

    // A JPEG's own data, for the bands that start on a block row.
    const PictureReader::Origin &origin = document.origin();
    JpegCrop::Info info;
    int quality = defaultJpegQuality;
    QVector<QByteArray> crops(total);
    if (format == PictureEncoding::Format::Jpeg && origin.isJpeg()) {
        // Bands re-encoded from pixels take the quality implied by the source's own tables rather
        // than 92.
        quality = PictureEncoding::jpegQuality(origin.bytes);
        info = JpegCrop::inspect(origin.bytes, origin.orientation);
        // Crops of grey or YCbCr data that TurboJPEG can cut; the rest from the pixels.
        if (info.usable && !info.wholeOnly && !info.cmyk
            && info.orientation == QImageIOHandler::TransformationNone) {
            QVector<int> which;
            QVector<QRect> stored;
            for (int i = done.size(); i < total; ++i) {
                // A crop must start on a block row: with 16-row blocks, a band from row 320 is
                // cropped, and one from row 330 is encoded from its pixels.
                if (bands.at(i).top() % info.mcuHeight == 0) {
                    which.append(i);
                    stored.append(bands.at(i));
                }
            }
            const QVector<QByteArray> cropped = JpegCrop::crop(origin.bytes, info, stored);
            // cropped[k] belongs to band which[k]. Any band left without crop data is encoded from
            // pixels by make.
            for (int k = 0; k < cropped.size(); ++k)
                crops[which.at(k)] = cropped.at(k);
        }
    }

    // The rest from the pixels, on the workers, written in order.
    const auto make = [&](int index) {
        if (!crops.at(index).isEmpty()) {
            QFutureInterface<QByteArray> ready;
            ready.reportStarted();
            // The crop is moved out, so its bytes go with the future. The future is already
            // finished, so waiting on it returns at once.
            ready.reportResult(std::exchange(crops[index], QByteArray()));
            ready.reportFinished();
            return ready.future();
        }
        const QRect rows = bands.at(index);
        const PictureEncoding::Format as = format;
        // Pixel bands are encoded on the pool chosen for 32-bit rows of that band's size.
        return QtConcurrent::run(
                PdfExport::compressionPool(32, rows),
                [&picture, rows, as, quality] { return encode(as, picture.rows(rows), quality); });
    };
    // The number of jobs in flight follows the thread count of the pool that band's rows would
    // use.
    const auto inFlight = [&bands](int index) {
        return PdfExport::compressionPool(32, bands.at(index))->maxThreadCount();
    };
    QString reason;
    if (!addInOrder(*files, done.size(), total, make, inFlight, progress, cancel, &reason))
        return fail(reason);
    return true;
}
