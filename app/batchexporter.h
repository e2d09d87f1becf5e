#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The headless exporter behind pagimo-export: loads a picture through the main window's own
// pipeline (bands, automatic cut placement, sheets, margins, layout) and writes its A4 PDF.
class BatchExporter
{
public:
    enum ExitCode {
        Success = 0,
        BadInput = 1,
        BadUsage = 2,
        CannotWrite = 3,
        TextUnreadable = 4, // --ocr's language data is missing or cannot be loaded
    };

    // Runs one export for the given command-line arguments (without the program name) and
    // returns the exit code. Messages go to err; --help and --version print to out.
    static int run(const QStringList &arguments, QTextStream &out, QTextStream &err,
                   bool showProgress);

    static QString usage();
};
