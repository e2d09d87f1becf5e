#pragma once

#include "output/pictureexport.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class Document;
class QPrinter;

// One save or print of a document, off the thread that starts it. The job works on a snapshot
// taken when it starts (Document::snapshot): the picture shared, the cuts, sheets, paper and
// names copied, so edits made meanwhile, or the document's end, change nothing it writes. Its
// owner may destroy it at any moment: the job is then cancelled and waited for, which leaves no
// partial file and an existing one as it was.
class OutputJob : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Save, Print };
    enum class Outcome { Running, Done, Cancelled, Failed };

    // Writes the document's sheets as one PDF to fileName (Printing::exportPdf).
    static OutputJob *save(const Document &document, const QString &fileName,
                           QObject *parent = nullptr);
    // Writes the document's bands or sheets as numbered pictures named after pattern
    // (PictureExport::save); a save whose fileName() is the pattern.
    static OutputJob *savePictures(const Document &document, const QString &pattern,
                                   const PictureExport::Options &options,
                                   QObject *parent = nullptr);
    // Draws the sheets of the printer's page range on it.
    static OutputJob *print(const Document &document, const std::shared_ptr<QPrinter> &printer,
                            QObject *parent = nullptr);
    // Cancels a job still running and waits for it.
    ~OutputJob() override;

    Kind kind() const { return m_kind; }
    // The PDF a save writes; empty for a print.
    QString fileName() const { return m_fileName; }
    // What the job writes: the document as it was when the job began.
    const Document &document() const { return *m_document; }
    // The sheets it puts out.
    int sheets() const;
    // Whether a save writes pictures rather than a PDF.
    bool writesPictures() const { return m_pictures; }

    void start();
    // Asks the job to stop: it ends within a sheet, with Outcome::Cancelled.
    void cancel();
    bool isRunning() const { return m_outcome == Outcome::Running && m_started; }
    // Blocks until the job has ended (finished() still comes through the event loop).
    void wait();

    Outcome outcome() const { return m_outcome; }
    // Why a failed job failed, for people.
    QString errorString() const { return m_errorString; }

signals:
    // Sheets done of sheets to put out, told from the job's own thread through the event loop.
    void progress(int done, int total);
    void finished(OutputJob::Outcome outcome);

private:
    OutputJob(Kind kind, const Document &document, QObject *parent);
    void workerDone();

    Kind m_kind;
    std::unique_ptr<const Document> m_document;
    QString m_fileName;
    std::shared_ptr<QPrinter> m_printer;
    bool m_pictures = false;
    PictureExport::Options m_pictureOptions;
    std::atomic_bool m_cancel{false};
    QFutureWatcher<bool> m_watcher;
    bool m_started = false;
    Outcome m_outcome = Outcome::Running;
    QString m_errorString;
};
