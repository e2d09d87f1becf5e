#pragma once

#include <QString>
#include <QStringList>

class QTranslator;

// Start-up settings live in user.ini files, read in order: the one beside the executable
// (portable use), then the one in the user's config folder (~/.config/pagimo/user.ini), which
// is where a change is written. A key is taken from the first file that gives it a value.

// The user.ini beside the executable and the one in the config folder, in reading order.
QStringList settingsFiles();
// The config folder's user.ini.
QString configSettingsFile();

// Reads "config/<key>" from the first of paths that gives it a non-empty value. Returns
// whether one did; value is empty when none did. Missing files are not an error.
bool readSetting(const QStringList &paths, const QString &key, QString &value);

// Writes "config/<key>=value" into the first of paths that already gives the key a value (it
// would win over any other), else into the last of paths, creating it and its folder. Other
// lines, comments included, stay as they are. On failure returns false with error set.
bool writeSetting(const QStringList &paths, const QString &key, const QString &value,
                  QString *error = nullptr);

// The language a locale name ("zh_CN.UTF-8", "en_GB", "C") asks for: "zh" for Chinese
// locales and for C/POSIX (or none), else "en".
QString languageForLocale(const QString &localeName);
// The name of the locale the system's messages are in: LC_ALL, LC_MESSAGES, then LANG.
QString systemLocaleName();

// The language code start-up settles on: a "language" set in the files decides ("en" only for
// an exact "en", else "zh"); without one, the locale does (languageForLocale).
QString readLanguage(const QStringList &paths, const QString &localeName = systemLocaleName());

// Whether automatic cut placement stays on: only "false" and "0" (any case) turn it off.
bool readAutoPage(const QStringList &paths);

// Whether the update feed is asked at start: not in a build without the update check
// (PAGIMO_UPDATE_CHECK=OFF, as distributions build it), nor when "updatecheck" is "false" or
// "0".
bool readUpdateCheck(const QStringList &paths);
// Whether saved PDFs carry searchable text: only "true" and "1" (any case) turn it on.
bool readTextLayer(const QStringList &paths);
bool writeTextLayer(const QStringList &paths, bool on, QString *error = nullptr);
// The languages text is read in ("ocrlanguages"), or the default when unset or malformed.
QString readTextLanguages(const QStringList &paths);

// Turns the update check at start on or off for later starts (writeSetting).
bool writeUpdateCheck(const QStringList &paths, bool on, QString *error = nullptr);

// Loads the catalogue of language into translator and installs it: the English one for "en",
// else the Chinese one for the texts whose source is English. The translator is installed even
// if the catalogue could not be loaded; the interface then stays in its source texts.
bool installCatalogue(QTranslator &translator, const QString &language,
                      const QString &directory = QStringLiteral(":/i18n"));

// With the Chinese interface, installs Qt's own Chinese catalogue into translator, so that the
// standard dialogs and buttons speak Chinese too. Returns whether it was found (Debian's
// qttranslations5-l10n, or the translations shipped beside Qt).
bool installQtCatalogue(QTranslator &translator, const QString &language);

// Application name, version, organisation name and domain.
void setApplicationIdentity();

// The update feed for a language; PAGIMO_FEED_URL in the environment overrides it.
QString feedUrlFor(const QString &language);
