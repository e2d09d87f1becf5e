// The update feed: its first item read from arbitrary XML, and its version compared with others.

#include "fuzzsupport.h"
#include "updater/fvupdater.h"
#include "updater/fvversioncompare.h"

#include <QXmlStreamReader>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    QXmlStreamReader reader(bytes);
    const FvUpdater::FeedItem item = FvUpdater::readFeedItem(reader);
    const QByteArray version = item.enclosureVersion.toUtf8();
    // The order of versions is an order: antisymmetric, and each version equal to itself.
    const int half = bytes.size() / 2;
    const QByteArray a = bytes.left(half), b = bytes.mid(half);
    for (const QByteArray &other : {a, b, QByteArray("2.1"), QByteArray("2.2b1")}) {
        const int forward = FvVersionCompare::Compare(version, other);
        const int backward = FvVersionCompare::Compare(other, version);
        if ((forward < 0) != (backward > 0) || FvVersionCompare::Compare(other, other) != 0)
            __builtin_trap();
    }
    return 0;
}
