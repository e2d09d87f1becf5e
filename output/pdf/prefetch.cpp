#include "output/pdf/prefetch.h"

#include "document/paginator.h"
#include "output/pdf/pagelayout.h"
#include "output/pdf/pdffile.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace PdfExport {

namespace {

// A view of rows of picture, without a copy.
QImage rowsOf(const QImage &picture, const QRect &rows)
{
    return QImage(picture.constScanLine(rows.top()) + rows.left() * (picture.depth() / 8),
                  rows.width(), rows.height(), picture.bytesPerLine(), picture.format());
}

} // namespace

RowsKey keyOf(const QRect &rows)
{
    return {rows.x(), rows.y(), rows.width(), rows.height()};
}

Prefetch::Prefetch(Pagination::Placement placement, Pagination::Paper paper, bool passingRows,
                   QIODevice *device, const QString &textLanguages, const std::atomic_bool *cancel)
    : placement(placement)
    , paper(paper)
    , passingRows(passingRows)
    , textLanguages(textLanguages)
    , cancel(cancel)
{
    // The file's header goes out with its first image: a PDF input is written another way.
    if (device)
        file = std::make_unique<PdfFile>(device);
}

Prefetch::~Prefetch()
{
    waitForAll();
}

void Prefetch::waitForAll()
{
    for (auto &image : images)
        image.second.waitForFinished();
}

void Prefetch::start(const QImage &picture, const QRectF &source)
{
    const QRect rows = bandRows(source, picture.rect());
    if (rows.isEmpty())
        return;
    const RowsKey key = keyOf(rows);
    if (images.count(key) != 0 || written.count(key) != 0)
        return;
    QThreadPool *pool = compressionPool(picture.depth(), rows);
    if (passingRows) {
        // Decoding waits for the workers rather than holding ever more rows: as many bands at
        // once as there are workers, and fewer when bands are large (wide pictures).
        while (int(compressing.size()) >= pool->maxThreadCount()) {
            compressing.front().second.waitForFinished();
            writeDone(false);
        }
    }
    QFuture<CompressedImage> image;
    if (textLanguages.isEmpty()) {
        image = QtConcurrent::run(pool, compressRows, std::cref(picture), rows);
    } else {
        // The words are read on the same worker, before the rows may be given back.
        image = QtConcurrent::run(
                pool,
                [&picture, rows, languages = textLanguages, stop = cancel, failed = failedRead] {
                    CompressedImage compressed = compressRows(picture, rows);
                    if (!TextLayer::read(rowsOf(picture, rows), rows.topLeft(), languages,
                                         &compressed.words, stop))
                        failed->store(true);
                    return compressed;
                });
    }
    images[key] = image;
    ++startedCount;
    compressing.emplace_back(rows, image);
}

void Prefetch::writeDone(bool all)
{
    while (!compressing.empty() && (all || compressing.front().second.isFinished())) {
        const QRect rows = compressing.front().first;
        if (file) {
            const RowsKey key = keyOf(rows);
            const auto found = images.find(key);
            if (found != images.end()) {
                if (file->isEmpty())
                    file->header();
                const int id = file->reserve();
                const CompressedImage &done = found->second.result();
                writeImage(*file, id, done);
                written[key] = id;
                if (!textLanguages.isEmpty())
                    writtenWords[key] = done.words;
                images.erase(found);
            }
        }
        compressing.pop_front();
    }
}

bool Prefetch::wordsOf(const QRect &rows, QVector<TextLayer::Word> *words) const
{
    const auto found = writtenWords.find(keyOf(rows));
    if (found == writtenWords.end())
        return false;
    *words = found->second;
    return true;
}

int Prefetch::writtenImage(const QRect &rows) const
{
    const auto found = written.find(keyOf(rows));
    return found == written.end() ? 0 : found->second;
}

void Prefetch::releaseRows(const QImage &picture, int needed)
{
    if (!compressing.empty())
        needed = qMin(needed, compressing.front().first.top());
    needed = qMin(needed, picture.height());
    if (needed > released) {
        PictureMemory::releaseAbove(picture, needed);
        released = needed;
    }
}

QFuture<CompressedImage> Prefetch::take(const QRect &rows)
{
    const auto found = images.find(keyOf(rows));
    if (found == images.end())
        return QFuture<CompressedImage>();
    QFuture<CompressedImage> image = found->second;
    images.erase(found);
    return image;
}

// The document's own pagination, fed with the rows decoded so far: the bands it hands out are
// those the document will have once loaded.
void Prefetch::rowsDecoded(const QImage &picture, int rows)
{
    if (rows < 0) {
        // A broken file: nothing may read the picture any more.
        waitForAll();
        images.clear();
        compressing.clear();
        return;
    }
    if (!paginator)
        paginator = std::make_unique<Paginator>(placement, picture.size(), paper);
    for (const Pagination::Band &band : paginator->advance(picture, rows)) {
        start(picture, band.source);
        // The next band starts where this one ends; the cut below it may move up, never above
        // its start.
        pendingTop = qMax(pendingTop, int(std::floor(band.source.bottom())) - 1);
    }
    // The picture's rows are read only until the last report returns.
    if (rows >= picture.height()) {
        waitForAll();
        writeDone(true);
        if (passingRows)
            releaseRows(picture, picture.height());
        return;
    }
    writeDone(false);
    if (passingRows)
        releaseRows(picture, pendingTop);
}

} // namespace PdfExport
