/*
 * Keeps a single skipped version in the user's native settings and judges offered versions against
 * it and the running build. A version is passed over when it equals the running one, equals the
 * stored skip, or is not newer than the running one. Skipping a new version replaces the old one,
 * and Unskip removes the stored entry.
 */
#include "updater/fvignoredversions.h"

#include "updater/fvupdater.h"
#include "updater/fvversioncompare.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

// One settings key, so only the last skipped version is remembered.
const char skippedKey[] = "FVLatestSkippedVersion";

} // namespace

bool FVIgnoredVersions::IsIgnored(QString version)
{
    const QByteArray current = QByteArray(FvUpdater::currentVersion);
    // The exact running version is dropped before the settings are read.
    if (current == version.toUtf8())
        return true;
    // The per-user native store of the organisation and application (the registry on Windows).
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QCoreApplication::organizationName(),
                             QCoreApplication::applicationName());
    if (settings.contains(QLatin1String(skippedKey))
        && settings.value(QLatin1String(skippedKey)).toString() == version)
        return true;
    // Anything but a newer feed version is ignored, e.g. running 2.0 with feed 1.9 or 2.0.
    return FvVersionCompare::Compare(current, version.toUtf8()) != FvVersionCompare::FirstOlder;
}

void FVIgnoredVersions::Ignore(QString version)
{
    // Neither the running version nor an empty one is ever stored as skipped.
    if (version == QLatin1String(FvUpdater::currentVersion) || version.isEmpty())
        return;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.setValue(QLatin1String(skippedKey), version);
}

bool FVIgnoredVersions::IsSkipped(QString version)
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QCoreApplication::organizationName(),
                             QCoreApplication::applicationName());
    // An empty version never counts as skipped, even when the stored value is empty too.
    return !version.isEmpty() && settings.value(QLatin1String(skippedKey)).toString() == version;
}

void FVIgnoredVersions::Unskip()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.remove(QLatin1String(skippedKey));
}
