#include "document/documentloader.h"

#include <QtConcurrent/QtConcurrentRun>

DocumentLoader::DocumentLoader(const QStringList &paths, bool stitch, const Document *previous,
                               QObject *parent)
    : QObject(parent)
    , m_paths(paths.size() > 1 ? Document::naturalOrder(paths) : paths)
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
    // The worker's reports reach this object on its own thread; it outlives the worker (its
    // destructor waits), and self says whether it is being destroyed.
    QPointer<DocumentLoader> self(this);
    DocumentLoader *receiver = this;
    m_watcher.setFuture(QtConcurrent::run([paths, stitch, cancel, receiver, self]() -> Result {
        Result result;
        if (paths.size() == 1) {
            // Rows are handed over as they decode; the picture's rows below them are still
            // being written, and nobody reads them until they are reported.
            const Document::RowsDecoded rows = [receiver, self, cancel](const QImage &picture,
                                                                        int count) {
                if (count < 0 || cancel->load())
                    return;
                QMetaObject::invokeMethod(
                        receiver,
                        [self, picture, count] {
                            if (self)
                                self->rowsArrived(picture, count);
                        },
                        Qt::QueuedConnection);
            };
            // A PDF's page goes along, so that output keeps it vector.
            result.picture = Document::readImage(paths.first(), &result.error, &result.errorString,
                                                 rows, cancel.get(), &result.pdf);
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
            result.picture = Document::readSeries(paths, stitch, &result.error, &result.errorString,
                                                  progress, cancel.get());
        }
        return result;
    }));
}

void DocumentLoader::cancel()
{
    if (!m_running)
        return;
    m_cancel->store(true);
}

void DocumentLoader::rowsArrived(const QImage &picture, int rows)
{
    if (!m_running || m_cancel->load() || !m_document)
        return;
    if (!m_begun) {
        m_begun = true;
        m_document->beginPicture(picture, m_paths);
        if (m_document->isLoading())
            emit started();
    }
    m_document->addRows(picture, rows);
    emit progress(rows, picture.height());
}

void DocumentLoader::workerDone()
{
    m_running = false;
    Result result = m_watcher.result();
    if (m_cancel->load() && result.error == Document::LoadError::None)
        result = Result{QImage(), Document::LoadError::Cancelled, Document::tr("已取消"), {}};
    bool loaded = false;
    if (m_document && !result.picture.isNull()) {
        if (!m_begun) {
            m_begun = true;
            m_document->beginPicture(result.picture, m_paths);
            if (m_document->isLoading())
                emit started();
        }
        loaded = m_document->finishPicture(result.picture, result.pdf);
    } else if (m_document) {
        m_document->fail(result.error, result.errorString);
    }
    emit finished(loaded);
}
