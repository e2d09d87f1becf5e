// How soon a save with searchable text stops when it is cancelled while the text is read, as the
// window's close or Esc cancels it: for each delay, a save of the picture starts, is cancelled
// that many seconds in, and the time from the cancel to the job's end is printed, with whether
// the PDF or a temporary was left behind.
// Usage: pagimo_cancelbench PICTURE LANGUAGES OUTPUT_FOLDER [SECONDS...]   (default 2 5 10)

#include "document/document.h"
#include "output/outputjob.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The reader's module is built beside the programs, a folder above the benchmarks.
    const QString module = QCoreApplication::applicationDirPath() + "/../pagimo_ocr.so";
    if (qEnvironmentVariableIsEmpty("PAGIMO_OCR_MODULE") && QFileInfo::exists(module))
        qputenv("PAGIMO_OCR_MODULE", QFile::encodeName(module));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr,
                     "usage: pagimo_cancelbench PICTURE LANGUAGES OUTPUT_FOLDER [SECONDS...]\n");
        return 2;
    }
    QList<double> delays;
    for (int i = 4; i < args.size(); ++i)
        delays << args.at(i).toDouble();
    if (delays.isEmpty())
        delays = {2, 5, 10};
    Document document;
    if (!document.load(args.at(1))) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(args.at(1)));
        return 1;
    }
    document.setTextLanguages(args.at(2));
    const QDir folder(args.at(3));
    std::printf("picture: %s, %d sheets, languages %s\n",
                qPrintable(QFileInfo(args.at(1)).fileName()),
                int(document.pagination().sheets().size()), qPrintable(args.at(2)));
    std::printf(
            "| cancelled after (s) | sheets done | stopped within (ms) | outcome | files left |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const double delay : delays) {
        const QString path = folder.filePath(QStringLiteral("cancelled.pdf"));
        std::unique_ptr<OutputJob> job(OutputJob::save(document, path));
        int sheets = 0;
        QObject::connect(job.get(), &OutputJob::progress,
                         [&sheets](int done, int) { sheets = done; });
        QEventLoop loop;
        QElapsedTimer sinceCancel;
        QObject::connect(job.get(), &OutputJob::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(int(delay * 1000), job.get(), [&] {
            sinceCancel.start();
            job->cancel();
        });
        job->start();
        loop.exec();
        // A job that ended before its cancel has nothing to measure.
        const double stopped = sinceCancel.isValid() ? sinceCancel.nsecsElapsed() / 1e6 : -1;
        const QStringList left = folder.entryList({"cancelled.pdf*"}, QDir::Files);
        const char *outcome = job->outcome() == OutputJob::Outcome::Cancelled ? "cancelled"
                : job->outcome() == OutputJob::Outcome::Done                  ? "done first"
                                                                              : "failed";
        std::printf("| %.0f | %d | %.0f | %s | %s |\n", delay, sheets, stopped, outcome,
                    left.isEmpty() ? "none" : qPrintable(left.join(QLatin1Char(' '))));
        if (job->outcome() == OutputJob::Outcome::Failed)
            std::printf("failed: %s\n", qPrintable(job->errorString()));
        std::fflush(stdout);
        for (const QString &file : left)
            QFile::remove(folder.filePath(file));
    }
    return 0;
}
