#pragma once

#include <QObject>

// Decides whether an offered version must be passed over, and remembers the one the user skips.
class FVIgnoredVersions : public QObject
{
    Q_OBJECT

public:
    static bool IsIgnored(QString version);
    static void Ignore(QString version);
    // Whether the user chose to skip this version (not merely that it is not newer).
    static bool IsSkipped(QString version);
    // Stops skipping the version skipped before.
    static void Unskip();

private:
    FVIgnoredVersions() = delete;
};
