/*
 * Reads and writes the program's settings in the [config] group of INI files. They are looked up
 * in order: user.ini beside the program, then user.ini in the per-user config folder. readSetting
 * takes the first non-empty value. writeSetting rewrites the file that already holds the key, else
 * the last path, editing it line by line. The read helpers turn raw values into switches, a
 * language code and text-layer languages. configSettingsFile builds its path from the application
 * name, which setApplicationIdentity sets.
 */
#include "app/settings.h"

#include "buildconfig.h"
#include "output/textlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>

// Order matters: readSetting lets the first file win, and writeSetting falls back to the last.
QStringList settingsFiles()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/user.ini"),
            configSettingsFile()};
}

QString configSettingsFile()
{
    // The folder Qt's own settings for the program use too (~/.config/pagimo on Linux).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("/user.ini");
}

// The value is cleared first, so it is empty on a false return. Missing files are skipped, and an
// empty value counts as absent. For example, if user.ini has "language=" and the config file has
// "language=en", the result is "en".
bool readSetting(const QStringList &paths, const QString &key, QString &value)
{
    value = QString();
    if (key.isEmpty())
        return false;
    for (const QString &path : paths) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        const QSettings settings(path, QSettings::IniFormat);
        value = settings.value(QStringLiteral("config/") + key).toString();
        if (!value.isEmpty())
            return true;
    }
    return false;
}

namespace {

// The line's key when it is "key = value" (spaces allowed), else an empty string.
QString keyOfLine(const QString &line)
{
    // equals > 0 gives a line starting with '=' no key. " ocr = true" gives "ocr".
    const int equals = line.indexOf(QLatin1Char('='));
    return equals > 0 ? line.left(equals).trimmed() : QString();
}

bool isSectionLine(const QString &line)
{
    return line.trimmed().startsWith(QLatin1Char('['));
}

} // namespace

// The target is the first file whose value for the key is non-empty, else the last path. If only
// the config file has updatecheck, it is written there. If the key is absent everywhere, or set
// but empty in user.ini, the config file is written.
bool writeSetting(const QStringList &paths, const QString &key, const QString &value, QString *error)
{
    if (paths.isEmpty() || key.isEmpty())
        return false;
    QString target = paths.last();
    for (const QString &path : paths) {
        QString found;
        if (readSetting({path}, key, found)) {
            target = path;
            break;
        }
    }
    // The file is edited line by line, so that a hand-written one keeps its comments and order.
    QStringList lines;
    QFile in(target);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
            if (error)
                *error = QCoreApplication::translate("Settings", "无法读取 %1：%2")
                                 .arg(QDir::toNativeSeparators(target), in.errorString());
            return false;
        }
        // A final newline would split into a trailing empty line. Dropping it keeps each rewrite,
        // which adds one newline, from growing the file.
        lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
        in.close();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    const QString entry = key + QLatin1Char('=') + value;
    bool inConfig = false;
    int replaced = -1;
    int afterGroup = -1; // the line after the [config] header
    // Only keys under a [config] header (any case) match, and the first match stops the scan. With
    // no match, afterGroup marks the line after the last [config] header seen.
    for (int i = 0; i < lines.size() && replaced < 0; ++i) {
        if (isSectionLine(lines[i])) {
            inConfig =
                    lines[i].trimmed().compare(QLatin1String("[config]"), Qt::CaseInsensitive) == 0;
            if (inConfig)
                afterGroup = i + 1;
        } else if (inConfig && keyOfLine(lines[i]) == key) {
            replaced = i;
        }
    }
    // An existing line is replaced in place, a new key goes right under the header, and a file
    // without the group gets one appended.
    if (replaced >= 0)
        lines[replaced] = entry;
    else if (afterGroup >= 0)
        lines.insert(afterGroup, entry);
    else
        lines << QStringLiteral("[config]") << entry;
    // Creates the config folder on first write.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QSaveFile replaces the file only on commit, so a failed write leaves the old file as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)
        || out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0
        || !out.commit()) {
        if (error)
            *error = QCoreApplication::translate("Settings", "无法写入 %1：%2")
                             .arg(QDir::toNativeSeparators(target), out.errorString());
        return false;
    }
    return true;
}

// Empty, C, POSIX, "C.UTF-8" and any zh name such as "zh_CN.UTF-8" give "zh"; "de_DE.UTF-8" gives
// "en".
QString languageForLocale(const QString &localeName)
{
    const QString name = localeName.trimmed();
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
        || name.startsWith(QLatin1String("C.")) || name.startsWith(QLatin1String("zh")))
        return QStringLiteral("zh");
    return QStringLiteral("en");
}

QString systemLocaleName()
{
#ifdef Q_OS_WIN
    return QLocale::system().name();
#else
    // The first non-empty variable wins, in the usual POSIX precedence. With none set, the empty
    // result makes languageForLocale choose "zh".
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QString();
#endif
}

QString readLanguage(const QStringList &paths, const QString &localeName)
{
    QString code;
    if (!readSetting(paths, QStringLiteral("language"), code))
        return languageForLocale(localeName);
    // A stored value other than "en", such as "fr", becomes "zh"; only a missing or empty value
    // defers to the locale.
    return code == QLatin1String("en") ? code : QStringLiteral("zh");
}

namespace {

// A switch that is on unless it reads "false" or "0" (any case).
bool readSwitch(const QStringList &paths, const QString &key)
{
    // A missing or empty setting counts as on. "False" and "0" turn it off, while any other text,
    // such as "no", leaves it on.
    QString value;
    if (!readSetting(paths, key, value))
        return true;
    value = value.toLower();
    return value != QLatin1String("false") && value != QLatin1String("0");
}

} // namespace

bool readAutoPage(const QStringList &paths)
{
    return readSwitch(paths, QStringLiteral("autopage"));
}

bool readUpdateCheck(const QStringList &paths)
{
    // When the build sets PAGIMO_UPDATE_CHECK to false, the result is false whatever the files
    // say.
    return PAGIMO_UPDATE_CHECK && readSwitch(paths, QStringLiteral("updatecheck"));
}

bool readTextLayer(const QStringList &paths)
{
    QString value;
    // Unlike readSwitch, this is off by default: only "true" or "1", in any case, turns it on.
    readSetting(paths, QStringLiteral("ocr"), value);
    value = value.toLower();
    return value == QLatin1String("true") || value == QLatin1String("1");
}

bool writeTextLayer(const QStringList &paths, bool on, QString *error)
{
    return writeSetting(paths, QStringLiteral("ocr"),
                        on ? QStringLiteral("true") : QStringLiteral("false"), error);
}

QString readTextLanguages(const QStringList &paths)
{
    QString value;
    readSetting(paths, QStringLiteral("ocrlanguages"), value);
    // A value that validLanguages rejects falls back to the default set.
    return TextLayer::validLanguages(value) ? value : TextLayer::defaultLanguages();
}

bool writeUpdateCheck(const QStringList &paths, bool on, QString *error)
{
    return writeSetting(paths, QStringLiteral("updatecheck"),
                        on ? QStringLiteral("true") : QStringLiteral("false"), error);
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
    // Loads Qt's qtbase catalogue for zh_CN from Qt's translations folder; it is installed only
    // when found.
    if (!translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"),
                         QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&translator);
    return true;
}

void setApplicationIdentity()
{
    // The name also places configSettingsFile, so it should be set before the settings paths are
    // built.
    QCoreApplication::setApplicationName(QStringLiteral("pagimo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PAGIMO_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("pagimo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral(PAGIMO_ORGANIZATION_DOMAIN));
}

QString feedUrlFor(const QString &language)
{
    // PAGIMO_FEED_URL, when non-empty, replaces the whole URL; otherwise the host is chosen by
    // language and given the fixed path "/updates/Appcast.xml".
    const QString override = qEnvironmentVariable("PAGIMO_FEED_URL");
    if (!override.isEmpty())
        return override;
    const QString host = language == QLatin1String("zh") ? QStringLiteral(PAGIMO_FEED_HOST_ZH)
                                                         : QStringLiteral(PAGIMO_FEED_HOST_EN);
    return QStringLiteral("https://") + host + QStringLiteral("/updates/Appcast.xml");
}
