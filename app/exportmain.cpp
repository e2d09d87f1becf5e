#include "app/settings.h"
#include "app/batchexporter.h"
#include "output/replacementfile.h"

#include <QApplication>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

// The exporter speaks for itself on stderr; the toolkit's chatter (debug lines, notes about the
// session environment) is kept out of it unless it is critical.
static void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char *argv[])
{
    // No display is needed: the pages are drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    // An interrupted export leaves no temporary file behind.
    ReplacementFile::removeOnSignals();
    QTranslator translator;
    installCatalogue(translator, QStringLiteral("en"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    return BatchExporter::run(QCoreApplication::arguments().mid(1), out, err,
                              isatty(fileno(stderr)));
}
