#pragma once

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: an application object for Qt's image readers (their plugins),
// and the input as bytes without a copy.
namespace FuzzSupport {

inline void startApplication()
{
    static int argc = 1;
    static char name[] = "pagimo-fuzz";
    static char *argv[] = {name, nullptr};
    // Decoding warnings of broken pictures would drown the fuzzer's own output.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false;pagimo.*=false");
    static QCoreApplication application(argc, argv);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
}

} // namespace FuzzSupport
