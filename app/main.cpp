#include "app/settings.h"
#include "mainwindow/mainwindow.h"
#include "updater/fvupdater.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QIcon>
#include <QTextCodec>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcStart, "pagimo.start", QtInfoMsg)

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifdef Q_OS_WIN
    // Windows builds speak the Chinese ANSI code page; elsewhere file names are UTF-8 and
    // the system codec must stay.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GB2312"));
#else
    // Windows takes the icon from the executable's resources.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/pagimo.png")));
#endif
    const QString settingsPath =
            QCoreApplication::applicationDirPath() + QStringLiteral("/user.ini");
    qCDebug(lcStart) << settingsPath;

    QTranslator translator;
    const QString language = readLanguage(settingsPath);
    installCatalogue(translator, language);
    QTranslator qtTranslator;
    installQtCatalogue(qtTranslator, language);

    setApplicationIdentity();
    FvUpdater::instance()->setFeedURL(feedUrlFor(language));
    FvUpdater::instance()->CheckForUpdatesSilent();

    MainWindow window;
    // The update windows open over the main window and close with it.
    FvUpdater::instance()->setParentWidget(&window);
    window.setLanguage(language);
    window.setAutoPage(readAutoPage(settingsPath));
    window.restoreWindowState();
    window.show();
    return app.exec();
}
