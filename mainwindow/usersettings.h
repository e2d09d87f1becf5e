#pragma once

#include "document/document.h"

#include <QByteArray>
#include <QSettings>
#include <QStringList>

// The per-user native settings store (the registry on Windows, ~/.config on Linux) that the
// window's choices live in, beside the update checker's skipped version. Each choice has its
// key here, once, and a typed accessor; user.ini stays read-only.
class UserSettings
{
public:
    UserSettings();

    // Where the open dialog starts, and where Save proposes to write.
    QString lastOpenFolder() const;
    void setLastOpenFolder(const QString &folder);
    QString lastSaveFolder() const;
    void setLastSaveFolder(const QString &folder);

    // The last pictures or series opened, newest first; a series is its files joined by '\n'.
    QStringList recentFiles() const;
    void setRecentFiles(const QStringList &entries);
    static constexpr int maxRecentFiles = 8;

    Pagination::Paper paper() const;
    void setPaper(Pagination::Paper paper);
    // Whether pages break at blank rows.
    bool pageBreaks() const;
    void setPageBreaks(bool on);

    QByteArray windowGeometry() const;
    QByteArray windowState() const;
    void setWindow(const QByteArray &geometry, const QByteArray &state);

    // For tests: forgets every choice.
    void clear();

private:
    QSettings settings;
};
