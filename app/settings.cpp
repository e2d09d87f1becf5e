#include "app/settings.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

bool readSetting(const QString &path, const QString &key, QString &value)
{
    value = QString();
    if (path.isEmpty() || key.isEmpty())
        return false;
    const QSettings settings(path, QSettings::IniFormat);
    value = settings.value(QStringLiteral("config/") + key).toString();
    return true;
}

QString readLanguage(const QString &settingsPath)
{
    QString code = QStringLiteral("zh");
    if (readSetting(settingsPath, QStringLiteral("language"), code) && code == QLatin1String("en"))
        return code;
    return QStringLiteral("zh");
}

namespace {

// A switch that is on unless it reads "false" or "0" (any case).
bool readSwitch(const QString &settingsPath, const QString &key)
{
    QString value;
    if (!readSetting(settingsPath, key, value))
        return true;
    value = value.toLower();
    return value != QLatin1String("false") && value != QLatin1String("0");
}

} // namespace

bool readAutoPage(const QString &settingsPath)
{
    return readSwitch(settingsPath, QStringLiteral("autopage"));
}

bool readUpdateCheck(const QString &settingsPath)
{
    return PAGIMO_UPDATE_CHECK && readSwitch(settingsPath, QStringLiteral("updatecheck"));
}

bool installCatalogue(QTranslator &translator, const QString &language, const QString &directory)
{
    // The English catalogue maps the Chinese source texts; the Chinese one, the few whose source
    // is English (the update checker's messages, the open dialog).
    translator.load(language == QLatin1String("en") ? QStringLiteral("pagimo_en.qm")
                                                    : QStringLiteral("pagimo_zh.qm"),
                    directory);
    QCoreApplication::installTranslator(&translator);
    return true;
}

bool installQtCatalogue(QTranslator &translator, const QString &language)
{
    if (language != QLatin1String("zh"))
        return false;
    if (!translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"),
                         QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

void setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QStringLiteral("pagimo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAGIMO_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("pagimo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(PAGIMO_ORGANIZATION_DOMAIN));
}

QString feedUrlFor(const QString &language)
{
    const QString override = qEnvironmentVariable("PAGIMO_FEED_URL");
    if (!override.isEmpty())
        return override;
    const QString host = language == QLatin1String("zh") ? QStringLiteral(PAGIMO_FEED_HOST_ZH)
                                                         : QStringLiteral(PAGIMO_FEED_HOST_EN);
    return QStringLiteral("https://") + host + QStringLiteral("/updates/Appcast.xml");
}
