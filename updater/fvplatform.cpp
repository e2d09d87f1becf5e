/*
 * Gives the build's platform name and checks feed names against it.
 */
#include "updater/fvplatform.h"

QString FvPlatform::RunningPlatform()
{
#if defined(Q_OS_WIN32)
    return QStringLiteral("Q_OS_WIN32");
#elif defined(Q_OS_MAC)
    return QStringLiteral("Q_OS_MAC");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Q_OS_LINUX");
#else
    // On another system nothing is returned, so no feed name can match.
    return QString();
#endif
}

bool FvPlatform::MatchesRunningPlatform(QString name)
{
    return Matches(name, RunningPlatform());
}

bool FvPlatform::Matches(const QString &name, const QString &running)
{
    const QString normalised = name.toUpper().trimmed();
    // A blank feed attribute never matches.
    if (normalised.isEmpty())
        return false;
    return normalised == running;
}
