#pragma once

#include <QString>

class QTranslator;

// Start-up settings: user.ini beside the executable, read once, never written.

// Reads "config/<key>" from the INI file at path into value (empty when absent).
// Returns false, with value empty, when path or key is empty; a missing file is not an error.
bool readSetting(const QString &path, const QString &key, QString &value);

// The language code start-up settles on: "en" only for an exact "en", else "zh".
QString readLanguage(const QString &settingsPath);

// Whether automatic cut placement stays on: only "false" and "0" (any case) turn it off.
bool readAutoPage(const QString &settingsPath);

// Whether the update feed is asked at start: not in a build without the update check
// (PAGIMO_UPDATE_CHECK=OFF, as distributions build it), nor when "updatecheck" is "false" or
// "0".
bool readUpdateCheck(const QString &settingsPath);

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
