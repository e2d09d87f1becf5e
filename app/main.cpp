#include "app/settings.h"

#include "buildconfig.h"

#include "logging/logging.h"
#include "mainwindow/mainwindow.h"
#include "updater/fvupdater.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QDir>
#include <QIcon>
#include <QTextCodec>
#include <QTranslator>

#include <cstdio>

namespace {

// The window's command line, each option declared once: parsing and --help come from these.
struct CommandLine
{
    QCommandLineParser parser;
    QCommandLineOption noStitch{QStringLiteral("no-stitch"),
                                QStringLiteral("Stack several files as they are, repeats and "
                                               "all, instead of joining them as a series.")};

    CommandLine()
    {
        parser.setApplicationDescription(
                QStringLiteral("Cuts long pictures into A4 pages to print or save as one PDF.\n"
                               "Files given are opened as the open dialog opens them: several "
                               "are joined\ninto one long picture (a screenshot series).\n\n"
                               "Settings are read from user.ini beside the program, then from\n"
                               "%1 (where changes are written).\n"
                               "Without a language there, the locale decides: Chinese for zh and\n"
                               "C/POSIX locales, English for others.")
                        .arg(QDir::toNativeSeparators(configSettingsFile())));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(noStitch);
        parser.addPositionalArgument(QStringLiteral("FILE..."),
                                     QStringLiteral("Pictures or a PDF to open."));
    }
};

// Whether the arguments ask only for help or the version: those need no display.
bool asksForText(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            return false;
        if (argument == "-h" || argument == "--help" || argument == "-?" || argument == "-v"
            || argument == "--version" || argument == "--help-all")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForText(argc, argv)) {
        QCoreApplication core(argc, argv);
        setApplicationIdentity();
        CommandLine line;
        line.parser.process(core); // prints and ends the process
        return 0;
    }
    QApplication app(argc, argv);
#ifdef Q_OS_WIN
    // Windows builds speak the Chinese ANSI code page; elsewhere file names are UTF-8 and
    // the system codec must stay.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GB2312"));
#else
    // Windows takes the icon from the executable's resources.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagimo.png")));
    // The desktop entry the window belongs to (Wayland shows its name and icon).
    QGuiApplication::setDesktopFileName(QStringLiteral(PAGIMO_APP_ID));
#endif
    setApplicationIdentity();
    const QStringList settingsPaths = settingsFiles();
    qCDebug(lcStart) << settingsPaths;

    QTranslator translator;
    const QString language = readLanguage(settingsPaths);
    installCatalogue(translator, language);
    QTranslator qtTranslator;
    installQtCatalogue(qtTranslator, language);

    CommandLine line;
    // Qt's own options (-platform, -style) are taken by the application object already.
    if (!line.parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "pagimo: %s\nTry 'pagimo --help'.\n",
                     qPrintable(line.parser.errorText()));
        return 2;
    }
    FvUpdater::instance()->setFeedURL(feedUrlFor(language));
    const bool updateCheck = readUpdateCheck(settingsPaths);
    if (updateCheck)
        FvUpdater::instance()->CheckForUpdatesSilent();

    MainWindow window;
    // The update windows open over the main window and close with it.
    FvUpdater::instance()->setParentWidget(&window);
    window.setLanguage(language);
    window.setAutoPage(readAutoPage(settingsPaths));
    window.setUpdateCheck(updateCheck, [settingsPaths](bool on, QString *error) {
        return writeUpdateCheck(settingsPaths, on, error);
    });
    window.setTextLayer(readTextLayer(settingsPaths), readTextLanguages(settingsPaths),
                        [settingsPaths](bool on, QString *error) {
                            return writeTextLayer(settingsPaths, on, error);
                        });
    window.restoreWindowState();
    window.show();
    const QStringList files = line.parser.positionalArguments();
    if (!files.isEmpty())
        window.loadFiles(files, !line.parser.isSet(line.noStitch));
    return app.exec();
}
