#pragma once

#include "document/document.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>

// Loads a picture, or a series joined into one, into a new document without holding up the
// thread that asked: the files are read and decoded on a worker, which keeps the rows
// compressed (PictureStore) and cuts the bands as they arrive; the document is fed on the asking
// thread with each band that is ready, so that it shows at once. A picture whose compressed rows
// would not fit the decoding budget is refused as it decodes. The document
// being filled is the loader's until taken; a cancelled or failed load leaves the caller's own
// document untouched, since it never was that one.
class DocumentLoader : public QObject
{
    Q_OBJECT

public:
    // The new document is placed and laid out as previous is (Document::carryOver).
    DocumentLoader(const QStringList &paths, bool stitch, const Document *previous,
                   QObject *parent = nullptr);
    // Cancels a running load and waits for its worker to stop.
    ~DocumentLoader() override;

    // The document being filled, and afterwards the loaded one (or why it failed).
    Document *document() const { return m_document; }
    // Hands the document over: the loader forgets it.
    Document *takeDocument();
    // The files being read, in the order they are joined.
    QStringList files() const { return m_paths; }

    void start();
    // Stops the load: finished(false) follows, with LoadError::Cancelled.
    void cancel();

signals:
    // The first rows of the picture are in: the document shows its first bands.
    void started();
    // done of total rows (or pictures of a series); total is 0 while it cannot be told.
    void progress(int done, int total);
    void finished(bool loaded);

private:
    // Bands cut on the worker: the first time, the store they come from.
    void bandsArrived(const std::shared_ptr<PictureStore> &store,
                      const QVector<Pagination::Band> &bands, double pageRatio, int rows);
    void workerDone();
    void begin(const std::shared_ptr<PictureStore> &store);

    struct Result
    {
        // The picture, compressed, and the bands cut on the worker that were not reported yet.
        std::shared_ptr<PictureStore> store;
        QVector<Pagination::Band> bands;
        double pageRatio = 0;
        PictureReader::LoadError error = PictureReader::LoadError::None;
        QString errorString;
        PictureReader::Origin pdf;
    };

    QStringList m_paths;
    bool m_stitch;
    QPointer<Document> m_document;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QFutureWatcher<Result> m_watcher;
    bool m_running = false;
    bool m_begun = false;
};
