/*
 * Runs one save or print on a pool thread against the document snapshot, and reports progress and
 * outcome back through this object's event loop. The static makers fix the kind and its target,
 * and start() hands the worker raw pointers to the snapshot, the cancel flag and the error string,
 * all members of this object. That is why the destructor cancels and waits before those members
 * go. When the future ends, workerDone turns its bool into an outcome and emits it.
 */
#include "output/outputjob.h"

#include "document/document.h"
#include "logging/logging.h"
#include "output/printing.h"

#include <QPrinter>
#include <QtConcurrent/QtConcurrentRun>

OutputJob::OutputJob(Kind kind, const Document &document, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_document(document.snapshot())
{
    connect(&m_watcher, &QFutureWatcher<bool>::finished, this, &OutputJob::workerDone);
}

OutputJob::~OutputJob()
{
    // The worker reads the snapshot and posts its progress here: it ends before either goes.
    if (m_started && !m_watcher.isFinished()) {
        qCDebug(lcJob) << "cancelled on destruction";
        cancel();
        wait();
    }
}

OutputJob *OutputJob::save(const Document &document, const QString &fileName, QObject *parent)
{
    auto *job = new OutputJob(Kind::Save, document, parent);
    job->m_fileName = fileName;
    return job;
}

OutputJob *OutputJob::savePictures(const Document &document, const QString &pattern,
                                   const PictureExport::Options &options, QObject *parent)
{
    auto *job = new OutputJob(Kind::Save, document, parent);
    job->m_fileName = pattern;
    job->m_pictures = true;
    job->m_pictureOptions = options;
    return job;
}

OutputJob *OutputJob::print(const Document &document, const std::shared_ptr<QPrinter> &printer,
                            QObject *parent)
{
    auto *job = new OutputJob(Kind::Print, document, parent);
    job->m_printer = printer;
    return job;
}

int OutputJob::sheets() const
{
    return m_document->pagination().sheets().size();
}

void OutputJob::start()
{
    // start may run only once: a second call would give the watcher a new future while the first
    // worker still uses the same members.
    Q_ASSERT(!m_started);
    m_started = true;
    // Reports are posted to this object, which outlives the worker (its destructor waits).
    const Printing::Progress progress = [this](int done, int total) {
        QMetaObject::invokeMethod(
                this, [this, done, total] { emit this->progress(done, total); },
                Qt::QueuedConnection);
    };
    const Document *document = m_document.get();
    const std::atomic_bool *cancel = &m_cancel;
    QString *error = &m_errorString;
    if (m_kind == Kind::Save && m_pictures) {
        // Copied into the lambda by value, so the worker reads no member strings or options of
        // this object.
        const QString pattern = m_fileName;
        const PictureExport::Options options = m_pictureOptions;
        m_watcher.setFuture(QtConcurrent::run([=] {
            return PictureExport::save(*document, pattern, options, progress, error, cancel);
        }));
        return;
    }
    if (m_kind == Kind::Save) {
        const QString fileName = m_fileName;
        m_watcher.setFuture(QtConcurrent::run([=] {
            return Printing::exportPdf(*document, fileName, progress, error, nullptr, cancel);
        }));
        return;
    }
    // m_printer keeps the printer alive until the job ends, which the destructor's wait ensures.
    QPrinter *printer = m_printer.get();
    m_watcher.setFuture(QtConcurrent::run(
            [=] { return Printing::print(*document, printer, progress, error, cancel); }));
}

void OutputJob::cancel()
{
    m_cancel.store(true);
}

void OutputJob::wait()
{
    m_watcher.waitForFinished();
}

void OutputJob::workerDone()
{
    const bool ok = m_watcher.result();
    // A false result with the cancel flag set counts as Cancelled, and a false result without it
    // as Failed. A worker that returns true after cancel() is still Done.
    m_outcome = ok ? Outcome::Done : m_cancel.load() ? Outcome::Cancelled : Outcome::Failed;
    qCDebug(lcJob) << (m_kind == Kind::Save ? "save" : "print") << "ended:" << int(m_outcome)
                   << m_errorString;
    emit finished(m_outcome);
}
