/*
 * Keeps the window's remembered choices in a per-user QSettings store in the platform's native
 * format, named after the application's organization and name. Each getter reads one key with its
 * own fallback, and each setter writes straight through. Recent files are cut to maxRecentFiles on
 * both read and write. The paper is stored as an integer and checked against the enum's range when
 * it is read back.
 */
#include "mainwindow/usersettings.h"

#include <QCoreApplication>

namespace {

const QString keyLastOpenFolder = QStringLiteral("lastOpenFolder");
const QString keyLastSaveFolder = QStringLiteral("lastSaveFolder");
const QString keyRecentFiles = QStringLiteral("recentFiles");
const QString keyPaper = QStringLiteral("paper");
const QString keyPageBreaks = QStringLiteral("pageBreaks");
const QString keyWindowGeometry = QStringLiteral("windowGeometry");
const QString keyWindowState = QStringLiteral("windowState");

// When no organization or application name has been set, "pagimo" stands in for it, so the store
// still has a name.
QString nameOr(const QString &given)
{
    return given.isEmpty() ? QStringLiteral("pagimo") : given;
}

} // namespace

UserSettings::UserSettings()
    : settings(QSettings::NativeFormat, QSettings::UserScope,
               nameOr(QCoreApplication::organizationName()),
               nameOr(QCoreApplication::applicationName()))
{ }

QString UserSettings::lastOpenFolder() const
{
    return settings.value(keyLastOpenFolder).toString();
}

void UserSettings::setLastOpenFolder(const QString &folder)
{
    settings.setValue(keyLastOpenFolder, folder);
}

QString UserSettings::lastSaveFolder() const
{
    return settings.value(keyLastSaveFolder).toString();
}

void UserSettings::setLastSaveFolder(const QString &folder)
{
    settings.setValue(keyLastSaveFolder, folder);
}

QStringList UserSettings::recentFiles() const
{
    // mid(0, maxRecentFiles) keeps at most the first eight entries, even when a longer list was
    // stored some other way.
    return QStringList(settings.value(keyRecentFiles).toStringList().mid(0, maxRecentFiles));
}

void UserSettings::setRecentFiles(const QStringList &entries)
{
    settings.setValue(keyRecentFiles, QStringList(entries.mid(0, maxRecentFiles)));
}

Pagination::Paper UserSettings::paper() const
{
    // A value from another version, or edited by hand, falls back to A4.
    const int value = settings.value(keyPaper, 0).toInt();
    // Any integer from 0 up to Letter's value is taken as a Paper; a missing key reads as 0, and
    // -1 or anything past Letter gives A4.
    return value >= 0 && value <= int(Pagination::Paper::Letter) ? Pagination::Paper(value)
                                                                 : Pagination::Paper::A4;
}

void UserSettings::setPaper(Pagination::Paper paper)
{
    settings.setValue(keyPaper, int(paper));
}

bool UserSettings::pageBreaks() const
{
    // Off until the user turns it on.
    return settings.value(keyPageBreaks, false).toBool();
}

void UserSettings::setPageBreaks(bool on)
{
    settings.setValue(keyPageBreaks, on);
}

QByteArray UserSettings::windowGeometry() const
{
    // An empty array until setWindow has stored one.
    return settings.value(keyWindowGeometry).toByteArray();
}

QByteArray UserSettings::windowState() const
{
    return settings.value(keyWindowState).toByteArray();
}

void UserSettings::setWindow(const QByteArray &geometry, const QByteArray &state)
{
    settings.setValue(keyWindowGeometry, geometry);
    settings.setValue(keyWindowState, state);
}

void UserSettings::clear()
{
    // Removes every key in this store, including keys not named in this file.
    settings.clear();
}
