#pragma once

#include <QObject>

// Matches platform names written in the update feed against the running system.
class FvPlatform : public QObject
{
    Q_OBJECT

public:
    // The name this build answers to: "Q_OS_WIN32", "Q_OS_MAC" or "Q_OS_LINUX".
    static QString RunningPlatform();
    static bool MatchesRunningPlatform(QString name);
    // The rule itself: upper-cased and trimmed, name must equal running exactly.
    static bool Matches(const QString &name, const QString &running);

private:
    FvPlatform() = delete;
};
