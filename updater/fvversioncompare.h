#pragma once

#include <QByteArray>
#include <QList>

// Orders version strings: runs of digits, runs of other characters and single separators,
// compared pairwise; a trailing text run (b, rc) makes a version older, a trailing number or
// separator newer.
class FvVersionCompare
{
public:
    enum PartKind { NumberPart = 0, TextPart = 1, SeparatorPart = 2 };
    enum Result { FirstOlder = -1, Equal = 0, FirstNewer = 1 };

    static int Compare(QByteArray first, QByteArray second);
    static QList<QByteArray> Split(QByteArray version);
    static PartKind KindOf(QByteArray part);
};
