#include "document/picturememory.h"

#include <QMutex>
#include <QSet>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef Q_OS_UNIX
// Addresses of memory that may be given back, shared by every thread.
class AddressSet
{
public:
    void insert(const void *address)
    {
        QMutexLocker locker(&lock);
        addresses.insert(address);
    }
    void remove(const void *address)
    {
        QMutexLocker locker(&lock);
        addresses.remove(address);
    }
    bool contains(const void *address)
    {
        QMutexLocker locker(&lock);
        return addresses.contains(address);
    }

private:
    QMutex lock;
    QSet<const void *> addresses;
};

// The pictures allocated for passing through, whose rows releaseAbove() may give back.
AddressSet passing;
// The bytes marked as read once, which releaseRead() may give back.
AddressSet readOnce;

struct Mapping
{
    void *address;
    size_t bytes;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    passing.remove(mapping->address);
    munmap(mapping->address, mapping->bytes);
    delete mapping;
}
#endif

} // namespace

namespace PictureMemory {

QImage allocate(const QSize &size, QImage::Format format, Use use)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (size.width() <= 0 || size.height() <= 0 || depth % 8 != 0)
        return QImage();
    const qsizetype bytesPerLine = qsizetype(size.width()) * (depth / 8);
    const double total = double(bytesPerLine) * size.height();
    if (total > double(std::numeric_limits<qsizetype>::max() / 2))
        return QImage();
#ifdef Q_OS_UNIX
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    // Pages are only backed once written. A picture that passes through reserves address space
    // only: most of it is never held at once.
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (use == Use::Passing ? MAP_NORESERVE : 0);
    void *address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (address == MAP_FAILED)
        return QImage();
#ifdef MADV_HUGEPAGE
    madvise(address, bytes, MADV_HUGEPAGE);
#endif
    auto *mapping = new Mapping{address, bytes};
    QImage image(static_cast<uchar *>(address), size.width(), size.height(), bytesPerLine, format,
                 unmap, mapping);
    if (image.isNull()) {
        unmap(mapping);
        return QImage();
    }
    if (use == Use::Passing)
        passing.insert(address);
    return image;
#else
    Q_UNUSED(use)
    QImage image(size, format);
    if (!image.isNull())
        image.fill(0);
    return image;
#endif
}

void prepare(const QImage &picture, int first, int count)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    static std::atomic_bool supported{true};
    first = qMax(0, first);
    count = qMin(count, picture.height() - first);
    if (picture.isNull() || count <= 0 || !supported.load(std::memory_order_relaxed))
        return;
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(picture.constScanLine(first)) / page * page;
    const uintptr_t to = reinterpret_cast<uintptr_t>(picture.constScanLine(first))
            + uintptr_t(picture.bytesPerLine()) * uintptr_t(count);
    if (madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) != 0
        && errno == EINVAL)
        supported = false; // an older system: pages come as they are written
#else
    Q_UNUSED(picture)
    Q_UNUSED(first)
    Q_UNUSED(count)
#endif
}

void releaseAbove(const QImage &picture, int end)
{
#ifdef Q_OS_UNIX
    if (picture.isNull() || end <= 0)
        return;
    const uchar *base = picture.constBits();
    if (!passing.contains(base))
        return;
    // Only whole large pages: the page shared with a kept row stays, and a large page is not
    // broken up.
    constexpr uintptr_t page = 2 * 1024 * 1024;
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    const uintptr_t to =
            start + uintptr_t(picture.bytesPerLine()) * uintptr_t(qMin(end, picture.height()));
    const uintptr_t stop = to / page * page;
    if (stop > start)
        madvise(const_cast<uchar *>(base), stop - start, MADV_DONTNEED);
#else
    Q_UNUSED(picture)
    Q_UNUSED(end)
#endif
}

void markReadOnce(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    readOnce.insert(bytes.constData());
#else
    Q_UNUSED(bytes)
#endif
}

void unmarkReadOnce(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    readOnce.remove(bytes.constData());
#else
    Q_UNUSED(bytes)
#endif
}

void releaseRead(const QByteArray &bytes, qint64 end)
{
#ifdef Q_OS_UNIX
    if (!readOnce.contains(bytes.constData()))
        return;
    // Only whole pages inside the bytes: the page that holds the array's own header stays.
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(bytes.constData());
    const uintptr_t to = from + uintptr_t(qBound<qint64>(0, end, bytes.size()));
    const uintptr_t start = (from + page - 1) / page * page;
    const uintptr_t stop = to / page * page;
    if (stop > start)
        madvise(reinterpret_cast<void *>(start), stop - start, MADV_DONTNEED);
#else
    Q_UNUSED(bytes)
    Q_UNUSED(end)
#endif
}

} // namespace PictureMemory
