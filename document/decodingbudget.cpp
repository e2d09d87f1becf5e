#include "document/decodingbudget.h"

#include "document/document.h"

#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace DecodingBudget {

namespace {

// Bytes of memory on this machine; 0 when it cannot be told.
qint64 physicalMemory()
{
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? qint64(status.ullTotalPhys) : 0;
#elif defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
#else
    return 0;
#endif
}

std::atomic<qint64> budgetLimit{maxBytes};

} // namespace

qint64 bytes()
{
    const qint64 memory = physicalMemory();
    const qint64 limit = budgetLimit.load();
    return memory > 0 ? qMin(limit, memory / 2) : limit;
}

void limit(qint64 bytes)
{
    budgetLimit.store(qMin(bytes, maxBytes));
}

int bandsAtOnce(double bandBytes)
{
    return qBound(1, int(qMin(bytesInFlight / qMax(1.0, bandBytes), 1e6)),
                  qMax(1, QThread::idealThreadCount()));
}

qint64 peakBytes(const QSize &size, Decoder decoder, qint64 fileBytes)
{
    const double width = qMax(0, size.width());
    const double height = qMax(0, size.height());
    const double pixels = width * height;
    const double bandRows = qMin(height, std::floor(width / Pagination::bandRatio) + 1);
    // Every band but the last keeps at least 70 % of the band height (a cut moves up at most
    // 15 % of it); a picture no taller than a band is one band.
    const double bands = height <= bandRows ? 1 : std::ceil(height / (0.7 * bandRows));
    // The bands compressed at once (each worker keeps its buffers for the band it last wrote):
    // never more than the picture has, and fewer when they are large.
    const double atOnce = qMin<double>(bandsAtOnce(3 * width * bandRows), bands);
    const double writing = atOnce * bandRows;
    if (decoder == Decoder::PngPassing) {
        // The rows of the bands being written out, of the band decoding and of the cut below it
        // (at most four bytes a pixel), each writer's compressed band, and the file.
        const double held = qMin((atOnce + 2) * bandRows, height);
        return qint64(qMin(4 * width * held + 3 * width * writing, 9.0e18) + double(fileBytes));
    }
    // The picture, and whatever its decoder holds beside it at its peak.
    double bytes = 4 * pixels + double(fileBytes);
    if (decoder != Decoder::Png)
        bytes += 4 * pixels;
    // Exporting: every compression thread holds a band's rows as RGB and their compressed form.
    bytes += 6 * width * writing;
    return bytes >= double(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(bytes);
}

bool withinBudget(const QSize &size, Decoder decoder, qint64 fileBytes)
{
    return peakBytes(size, decoder, fileBytes) <= bytes();
}

QString tooLargeMessage(const QSize &size, Decoder decoder)
{
    switch (decoder) {
    case Decoder::Png:
        return Document::
                tr("图片太大（%1 × %2 像素），窗口无法打开；这么大的PNG图片可以用 pagimo-export "
                   "直接保存为PDF")
                        .arg(size.width())
                        .arg(size.height());
    case Decoder::PngPassing:
        return Document::tr("图片太大（%1 × %2 像素），超出了可以处理的大小")
                .arg(size.width())
                .arg(size.height());
    default:
        return Document::tr("图片太大（%1 × %2 像素），超出了可以处理的大小；只有单张PNG图片可以用 "
                            "pagimo-export 超过这个大小")
                .arg(size.width())
                .arg(size.height());
    }
}

} // namespace DecodingBudget
