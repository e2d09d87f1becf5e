#include "output/pdfexport.h"

#include "buildconfig.h"
#include "document/document.h"
#include "document/picturestore.h"
#include "output/pdf/invisibletext.h"
#include "output/pdf/jpegpages.h"
#include "output/pdf/pagelayout.h"
#include "output/pdf/pdffile.h"
#include "output/pdf/vectorpage.h"
#include "output/sheetrenderer.h"

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <map>
#include <memory>

namespace PdfExport {

namespace {

// The workers that read text: one a core. Their engines stay loaded from band to band.
QThreadPool *textPool()
{
    static QThreadPool pool;
    return &pool;
}

// The words of a band's rows, from the document however it holds its picture; failed is set
// when the languages cannot be loaded.
QVector<TextLayer::Word> readWords(const Document &document, const QRect &rows,
                                   const QString &languages, const std::atomic_bool *cancel,
                                   std::shared_ptr<std::atomic_bool> failed)
{
    QVector<TextLayer::Word> words;
    const QImage band = document.picture().store() ? document.picture().store()->readRows(rows)
                                                   : document.picture().rows(rows);
    if (!TextLayer::read(band, rows.topLeft(), languages, &words, cancel))
        failed->store(true);
    return words;
}

// The words of one band on the pages: known already (the prefetch wrote its image out), carried
// by its prefetched image, or being read now.
struct BandText
{
    enum class From { Ready, Image, Read };
    From from = From::Ready;
    QVector<TextLayer::Word> ready;
    QFuture<CompressedImage> image;
    QFuture<QVector<TextLayer::Word>> read;

    QVector<TextLayer::Word> words() const
    {
        switch (from) {
        case From::Read:
            return read.result();
        case From::Image:
            return image.result().words;
        default:
            return ready;
        }
    }
};

// One export of a picture document: its pages recorded, their images compressed on every core
// (or taken from the prefetch), their words read, and the pages written out in order as they
// are done.
class Writer
{
public:
    Writer(const Document &document, const Printing::Progress &progress, Prefetch *prefetch,
           const std::atomic_bool *cancel)
        : document(document)
        , geometry(Pagination::pageSizeOf(document.pagination().paper))
        , progress(progress)
        , prefetch(prefetch)
        , cancel(cancel)
        , languages(document.textLanguages())
    { }

    bool write(QIODevice *device, QString *error);

private:
    void recordPages();
    // Starts the image of every job; false with problem set when one cannot be made.
    bool startImages(QString *problem);
    void startReading();
    // Writes the pages and the objects that name them; false when cancelled.
    bool writePages(PdfFile &file);
    // Writes a page, and the images it shows first; false when cancelled.
    bool writePage(PdfFile &file, const Page &page, QByteArray &kids);
    void writeEnd(PdfFile &file, const QByteArray &kids);
    // Waits for the images and the reading still running: they read the picture.
    void waitForWorkers();

    const Document &document;
    const Geometry geometry;
    const Printing::Progress &progress;
    Prefetch *prefetch;
    const std::atomic_bool *cancel;
    const QString languages;

    JpegPages jpeg;
    bool fromJpeg = false;
    QVector<ImageJob> jobs;
    QVector<Page> pages;
    // Every image compresses on its own; images the prefetch wrote out already are named by
    // their objects instead.
    QVector<QFuture<CompressedImage>> compressed;
    QVector<int> writtenIds;
    // The images the prefetch compressed, with their words, by their rows.
    std::map<RowsKey, QFuture<CompressedImage>> prefetched;
    std::map<RowsKey, BandText> texts;
    const std::shared_ptr<std::atomic_bool> failedRead = std::make_shared<std::atomic_bool>(false);
    QHash<int, int> tileIds; // a JPEG's tiles to their objects
    int textFont = 0;
};

void Writer::recordPages()
{
    const QVector<Pagination::Sheet> &sheets = document.pagination().sheets();
    pages.reserve(sheets.size());
    fromJpeg = jpeg.prepare(document);
    PageRecorder recorder(document.picture().rect(), jobs, fromJpeg ? &jpeg : nullptr);
    for (const Pagination::Sheet &sheet : sheets) {
        Page page;
        const QTransform world = geometry.world(sheet);
        page.content = geometry.blankSheet(sheet);
        for (const SheetRenderer::Placement &placement : SheetRenderer::placements(document, sheet))
            recorder.drawClipped(page, world, placement.target, placement.source);
        if (document.pagination().showPageNumbers) {
            recorder.drawOwn(
                    page, world, SheetRenderer::stampTarget(sheet.boundingRect()),
                    SheetRenderer::numberStamp(sheet.index).convertToFormat(QImage::Format_ARGB32));
        }
        pages.append(page);
    }
}

bool Writer::startImages(QString *problem)
{
    const QImage picture = document.picture().image();
    const std::shared_ptr<PictureStore> store = document.picture().store();
    compressed.reserve(jobs.size());
    writtenIds.reserve(jobs.size());
    for (const ImageJob &job : qAsConst(jobs)) {
        if (job.crop >= 0) {
            CompressedImage crop;
            crop.width = jpeg.tiles.stored.at(job.crop).width();
            crop.height = jpeg.tiles.stored.at(job.crop).height();
            crop.dct = jpeg.crops.at(job.crop);
            crop.gray = jpeg.info.gray;
            crop.cmyk = jpeg.info.cmyk;
            crop.inverted = jpeg.info.inverted;
            writtenIds.append(0);
            compressed.append(QtConcurrent::run([crop] { return crop; }));
            continue;
        }
        writtenIds.append(prefetch && !job.rows.isEmpty() ? prefetch->writtenImage(job.rows) : 0);
        QFuture<CompressedImage> image;
        if (writtenIds.last() > 0) {
            compressed.append(image);
            continue;
        }
        if (prefetch && !job.rows.isEmpty()) {
            image = prefetch->take(job.rows);
            if (!image.isCanceled())
                prefetched[keyOf(job.rows)] = image;
        }
        if (image.isCanceled()) { // not prefetched
            if (!job.rows.isEmpty() && prefetch && job.rows.top() < prefetch->releasedRows()) {
                // Those rows were given back: the pages cannot be written right.
                *problem = QStringLiteral("the picture's rows %1 to %2 are no longer held")
                                   .arg(job.rows.top())
                                   .arg(job.rows.bottom());
                return false;
            }
            if (job.rows.isEmpty())
                image = QtConcurrent::run(compressOwn, job.own);
            else if (store)
                image = QtConcurrent::run(compressionPool(32, job.rows), compressStoredRows, store,
                                          job.rows);
            else
                image = QtConcurrent::run(compressionPool(picture.depth(), job.rows), compressRows,
                                          std::cref(document.picture().image()), job.rows);
        }
        compressed.append(image);
    }
    return true;
}

// The words of each band on the pages: read while its image was prefetched, or read now on
// every core, while the pages before it are written.
void Writer::startReading()
{
    if (languages.isEmpty())
        return;
    textPool()->setMaxThreadCount(QThread::idealThreadCount());
    for (const Page &page : qAsConst(pages)) {
        for (const TextPlacement &placed : page.texts) {
            const RowsKey key = keyOf(placed.rows);
            if (texts.count(key) != 0)
                continue;
            BandText &text = texts[key];
            if (prefetch && prefetch->wordsOf(placed.rows, &text.ready))
                continue;
            const auto taken = prefetched.find(key);
            if (taken != prefetched.end()) {
                text.image = taken->second;
                text.from = BandText::From::Image;
            } else {
                text.read = QtConcurrent::run(textPool(), readWords, std::cref(document),
                                              placed.rows, languages, cancel, failedRead);
                text.from = BandText::From::Read;
            }
        }
    }
}

bool Writer::writePages(PdfFile &file)
{
    QByteArray kids;
    bool cancelled = false;
    for (int i = 0; i < pages.size() && file.ok(); ++i) {
        cancelled = (cancel && cancel->load()) || !writePage(file, pages.at(i), kids);
        if (cancelled)
            break;
        if (progress)
            progress(i + 1, pages.size());
    }
    writeEnd(file, kids);
    return !cancelled;
}

bool Writer::writePage(PdfFile &file, const Page &page, QByteArray &kids)
{
    const int pageId = file.reserve();
    const int contentId = file.reserve();
    kids += QByteArray::number(pageId) + " 0 R ";
    QByteArray xobjects;
    QList<QPair<int, CompressedImage>> images;
    for (int k = 0; k < page.images.size(); ++k) {
        const int job = page.images.at(k);
        // A JPEG's tile that two pages show is written once.
        const int tile = jobs.at(job).crop;
        int imageId = writtenIds.at(job) > 0 ? writtenIds.at(job) : tileIds.value(tile);
        const bool write = imageId == 0;
        if (write)
            imageId = file.reserve();
        if (tile >= 0)
            tileIds.insert(tile, imageId);
        xobjects += "/Im" + QByteArray::number(k + 1) + ' ' + QByteArray::number(imageId) + " 0 R ";
        if (write)
            images.append(qMakePair(imageId, compressed[job].result()));
    }
    QByteArray content = page.content;
    QByteArray fonts;
    if (!languages.isEmpty()) {
        QByteArray words;
        for (const TextPlacement &placed : page.texts)
            words += invisibleText(texts[keyOf(placed.rows)].words(), placed.pictureToPage, "Ft");
        if (cancel && cancel->load())
            return false;
        if (!words.isEmpty()) {
            if (textFont == 0)
                textFont = writeTextFont(file);
            content += words;
            fonts = " /Font << /Ft " + QByteArray::number(textFont) + " 0 R >>";
        }
    }
    file.object(pageId,
                "<< /Type /Page /Parent " + QByteArray::number(file.tree) + " 0 R /MediaBox [0 0 "
                        + QByteArray::number(geometry.full.width()) + ' '
                        + QByteArray::number(geometry.full.height()) + "] /Contents "
                        + QByteArray::number(contentId) + " 0 R /Resources << /XObject << "
                        + xobjects + ">>" + fonts + " >> >>");
    // The page's drawing, compressed: its matrices repeat.
    file.stream(contentId, "/Filter /FlateDecode", deflate(content));
    for (const auto &image : qAsConst(images))
        writeImage(file, image.first, image.second);
    return true;
}

void Writer::writeEnd(PdfFile &file, const QByteArray &kids)
{
    file.object(file.tree,
                "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size())
                        + " >>");
    file.object(file.catalog,
                "<< /Type /Catalog /Pages " + QByteArray::number(file.tree) + " 0 R >>");
    const QByteArray title = document.displayName().isEmpty()
            ? QByteArray()
            : " /Title " + textString(document.displayName());
    file.object(file.info,
                "<< /Producer (Pagimo " PAGIMO_VERSION ") /Creator (Pagimo " PAGIMO_VERSION ")"
                        + title + " /CreationDate (D:"
                        + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1()
                        + "Z) >>");
}

void Writer::waitForWorkers()
{
    for (QFuture<CompressedImage> &image : compressed)
        image.waitForFinished();
    for (auto &text : texts) {
        if (text.second.from == BandText::From::Read)
            text.second.read.waitForFinished();
    }
}

bool Writer::write(QIODevice *device, QString *error)
{
    recordPages();
    QString problem;
    if (!startImages(&problem)) {
        waitForWorkers();
        if (error)
            *error = problem;
        return false;
    }
    startReading();
    // Reading the first page's text takes a while: say at once that it has begun.
    if (!languages.isEmpty() && progress)
        progress(0, pages.size());

    std::unique_ptr<PdfFile> own;
    PdfFile *file = prefetch ? prefetch->output() : nullptr;
    if (file && file->target() != device) {
        waitForWorkers();
        if (error)
            *error = QStringLiteral("the page images went to another file");
        return false;
    }
    if (!file) {
        own = std::make_unique<PdfFile>(device);
        file = own.get();
    }
    if (file->isEmpty())
        file->header();
    const bool cancelled = !writePages(*file);
    const bool written = !cancelled && file->finish(file->catalog, file->info);
    waitForWorkers();
    if (!cancelled && (failedRead->load() || (prefetch && prefetch->textFailed()))) {
        if (error)
            *error = TextLayer::unreadableMessage(languages);
        return false;
    }
    if (cancelled) {
        if (error)
            *error = Printing::cancelledMessage();
        return false;
    }
    if (!written && error)
        *error = file->errorString();
    return written;
}

} // namespace

bool write(const Document &document, QIODevice *device, const Printing::Progress &progress,
           QString *error, Prefetch *prefetch, const std::atomic_bool *cancel)
{
    const bool imagesWritten = prefetch && prefetch->output() && !prefetch->output()->isEmpty();
    if (document.origin().isPdf() && !imagesWritten) {
        const VectorResult vector = writeVector(document, device, progress, error, cancel);
        if (vector != VectorResult::NotPossible)
            return vector == VectorResult::Written;
    }
    return Writer(document, progress, prefetch, cancel).write(device, error);
}

} // namespace PdfExport
