#pragma once

#include <QObject>

// Decides whether an offered version must be passed over, and remembers the one the user skips.
class FVIgnoredVersions : public QObject
{
    Q_OBJECT

public:
    static bool IsIgnored(QString version);
    static void Ignore(QString version);

private:
    FVIgnoredVersions() = delete;
};
