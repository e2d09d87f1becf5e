#pragma once

#include <QCoreApplication>
#include <QSettings>

// The per-user native settings store (the registry on Windows, ~/.config on Linux) that the
// window's choices live in, beside the update checker's skipped version. user.ini stays
// read-only.
class UserSettings : public QSettings
{
public:
    UserSettings()
        : QSettings(QSettings::NativeFormat, QSettings::UserScope, name(organizationName()),
                    name(applicationName()))
    { }

private:
    static QString organizationName() { return QCoreApplication::organizationName(); }
    static QString applicationName() { return QCoreApplication::applicationName(); }
    static QString name(const QString &given)
    {
        return given.isEmpty() ? QStringLiteral("pagimo") : given;
    }
};
