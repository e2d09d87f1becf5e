#include "document/documentloader.h"

#include "document/paginator.h"
#include "document/picturememory.h"
#include "document/picturestore.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Compresses a decoding picture's rows into its store, and makes its reduced copy, on a thread
// of its own: the decoder goes on meanwhile, on another core. It waits when the rows not yet
// compressed would hold more than a few blocks' worth of memory.
class RowFeeder
{
public:
    RowFeeder(std::shared_ptr<PictureStore> store, const QImage &picture)
        : store(std::move(store))
        , picture(picture)
        , maxLead(qMax(4 * this->store->blockRows(),
                       int(32 * 1024 * 1024 / qMax<qsizetype>(1, picture.bytesPerLine()))))
        , thread([this] { run(); })
    { }
    ~RowFeeder() { finish(); }

    // Rows up to rows are decoded.
    void feed(int rows)
    {
        std::unique_lock<std::mutex> lock(mutex);
        target = std::max(target, rows);
        wake.notify_all();
        caughtUp.wait(lock, [this] { return target - appended <= maxLead; });
    }
    // The first row the store still reads.
    int firstRowNeeded() const { return needed.load(std::memory_order_acquire); }
    // Compresses what was fed and ends the thread.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
            wake.notify_all();
        }
        if (thread.joinable())
            thread.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return target > appended || closing; });
            if (target <= appended)
                return;
            const int rows = target;
            lock.unlock();
            store->append(picture, rows);
            needed.store(store->firstRowNeeded(), std::memory_order_release);
            lock.lock();
            appended = rows;
            caughtUp.notify_all();
        }
    }

    const std::shared_ptr<PictureStore> store;
    const QImage picture;
    const int maxLead;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable caughtUp;
    int target = 0;
    int appended = 0;
    bool closing = false;
    std::atomic_int needed{0};
    std::thread thread; // last: it starts once the rest is ready
};

} // namespace

DocumentLoader::DocumentLoader(const QStringList &paths, bool stitch, const Document *previous,
                               QObject *parent)
    : QObject(parent)
    , m_paths(paths.size() > 1 ? PictureReader::naturalOrder(paths) : paths)
    , m_stitch(stitch)
    , m_document(new Document(this))
    , m_cancel(std::make_shared<std::atomic_bool>(false))
{
    m_document->carryOver(*previous);
    connect(&m_watcher, &QFutureWatcher<Result>::finished, this, &DocumentLoader::workerDone);
}

DocumentLoader::~DocumentLoader()
{
    // The worker posts its rows to this object: it must be done before the object goes. A
    // cancelled read stops within a few rows.
    m_cancel->store(true);
    m_watcher.disconnect(this);
    m_watcher.waitForFinished();
}

Document *DocumentLoader::takeDocument()
{
    Document *document = m_document;
    if (document)
        document->setParent(nullptr);
    m_document = nullptr;
    return document;
}

void DocumentLoader::start()
{
    m_running = true;
    const QStringList paths = m_paths;
    const bool stitch = m_stitch;
    const std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    const Pagination::Placement placement = m_document->pagination().placement;
    const Pagination::Paper paper = m_document->pagination().paper;
    // The worker's reports reach this object on its own thread; it outlives the worker (its
    // destructor waits), and self says whether it is being destroyed.
    QPointer<DocumentLoader> self(this);
    DocumentLoader *receiver = this;
    m_watcher.setFuture(QtConcurrent::run([=]() -> Result {
        Result result;
        const auto post = [receiver, self](std::shared_ptr<PictureStore> store,
                                           QVector<Pagination::Band> bands, double ratio,
                                           int rows) {
            QMetaObject::invokeMethod(
                    receiver,
                    [self, store, bands, ratio, rows] {
                        if (self)
                            self->bandsArrived(store, bands, ratio, rows);
                    },
                    Qt::QueuedConnection);
        };
        QImage picture;
        if (paths.size() == 1) {
            // Rows are compressed and cut into bands as they decode, then given back: the
            // picture is never held whole.
            std::shared_ptr<PictureStore> store;
            std::unique_ptr<Paginator> paginator;
            std::unique_ptr<RowFeeder> feeder;
            QVector<Pagination::Band> pending; // cut, waiting for their rows to be stored
            bool tooLarge = false;
            const qint64 budget = DecodingBudget::bytes();
            const PictureReader::RowsDecoded rows = [&](const QImage &rowsSoFar, int count) {
                if (count < 0 || cancel->load())
                    return;
                if (!store) {
                    store = std::make_shared<PictureStore>(rowsSoFar.size(), rowsSoFar.format());
                    paginator = std::make_unique<Paginator>(placement, rowsSoFar.size(), paper);
                    feeder = std::make_unique<RowFeeder>(store, rowsSoFar);
                }
                feeder->feed(count);
                pending += paginator->advance(rowsSoFar, count);
                PictureMemory::releaseAbove(
                        rowsSoFar, qMin(feeder->firstRowNeeded(), paginator->firstRowNeeded()));
                if (store->compressedBytes() + store->thumbnailBytes() + store->cacheLimit()
                    > budget) {
                    tooLarge = true;
                    cancel->store(true);
                    return;
                }
                // A band goes out once its rows can be read.
                const int stored = store->storedRows();
                int ready = 0;
                while (ready < pending.size() && pending.at(ready).source.bottom() <= stored)
                    ++ready;
                if (ready > 0 || !result.store) {
                    post(result.store ? nullptr : store, pending.mid(0, ready),
                         paginator->pageRatio(), count);
                    pending.remove(0, ready);
                    result.store = store;
                }
            };
            // A PDF's page goes along, so that output keeps it vector.
            picture = PictureReader::readImage(paths.first(), &result.error, &result.errorString,
                                               rows, cancel.get(), &result.pdf,
                                               PictureMemory::Use::Passing);
            if (feeder) {
                if (!picture.isNull() && !tooLarge)
                    feeder->feed(picture.height());
                feeder->finish();
            }
            if (tooLarge) {
                result = Result();
                result.error = PictureReader::LoadError::TooLarge;
                result.errorString = DecodingBudget::tooLargeMessage(
                        store->size(), DecodingBudget::Decoder::PngPassing);
                return result;
            }
            if (store && !picture.isNull()) {
                result.store = store;
                result.bands = pending + paginator->advance(picture, picture.height());
                result.pageRatio = paginator->pageRatio();
                return result;
            }
            result.store.reset();
        } else {
            const auto progress = [receiver, self](int done, int total) {
                QMetaObject::invokeMethod(
                        receiver,
                        [self, done, total] {
                            if (self)
                                emit self->progress(done, total);
                        },
                        Qt::QueuedConnection);
            };
            picture = PictureReader::readSeries(paths, stitch, &result.error, &result.errorString,
                                                progress, cancel.get());
        }
        if (picture.isNull() || cancel->load())
            return result;
        // A picture that came whole: compressed and cut here, then let go.
        result.store = PictureStore::fromImage(picture);
        Paginator paginator(placement, picture.size(), paper);
        result.bands = paginator.advance(picture, picture.height());
        result.pageRatio = paginator.pageRatio();
        return result;
    }));
}

void DocumentLoader::cancel()
{
    if (!m_running)
        return;
    m_cancel->store(true);
}

void DocumentLoader::begin(const std::shared_ptr<PictureStore> &store)
{
    m_begun = true;
    m_document->beginStored(store, m_paths);
    if (m_document->isLoading())
        emit started();
}

void DocumentLoader::bandsArrived(const std::shared_ptr<PictureStore> &store,
                                  const QVector<Pagination::Band> &bands, double pageRatio,
                                  int rows)
{
    if (!m_running || m_cancel->load() || !m_document)
        return;
    if (!m_begun) {
        if (!store)
            return;
        begin(store);
    }
    m_document->addBands(bands, pageRatio);
    emit progress(rows, m_document->picture().size().height());
}

void DocumentLoader::workerDone()
{
    m_running = false;
    Result result = m_watcher.result();
    if (m_cancel->load() && result.error == PictureReader::LoadError::None)
        result = Result{nullptr, {}, 0, PictureReader::LoadError::Cancelled, Document::tr("已取消"),
                        {}};
    bool loaded = false;
    // A picture read only in part (a JPEG cut short) is taken as far as it goes, and says so.
    const bool incomplete = result.error == PictureReader::LoadError::Incomplete;
    if (m_document && result.store
        && (result.error == PictureReader::LoadError::None || incomplete)) {
        if (!m_begun)
            begin(result.store);
        m_document->addBands(result.bands, result.pageRatio);
        loaded = m_document->finishStored(result.pdf);
        if (loaded && incomplete)
            m_document->setLoadProblem(result.error, result.errorString);
    } else if (m_document) {
        m_document->fail(result.error, result.errorString);
    }
    emit finished(loaded);
}
