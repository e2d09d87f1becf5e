// Reading pictures: a file or standard input, checked from its first bytes, decoded within the
// decoding budget; one picture, or a series joined into one.

#include "document/document.h"

#include "logging/logging.h"

#include "document/filereasons.h"
#include "document/paginator.h"
#include "document/pngdecoder.h"
#include "document/stitcher.h"

#include <poppler-qt5.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <tiffio.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QThread>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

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

// Read before anything else: enough for the header of every format we know.
constexpr qint64 headBytes = 64 * 1024;
// PDF pages render at least this sharp: small text stays legible on paper.
constexpr double minimumPdfDpi = 144.0;
// What the stitcher keeps of each row of a series.
constexpr qint64 rowSummaryBytes = 400;

} // namespace

QString Document::tooLargeMessage(const QSize &size, Decoder decoder)
{
    switch (decoder) {
    case Decoder::Png:
        return tr("图片太大（%1 × %2 像素），窗口无法打开；这么大的PNG图片可以用 pagimo-export "
                  "直接保存为PDF")
                .arg(size.width())
                .arg(size.height());
    case Decoder::PngPassing:
        return tr("图片太大（%1 × %2 像素），超出了可以处理的大小")
                .arg(size.width())
                .arg(size.height());
    default:
        return tr("图片太大（%1 × %2 像素），超出了可以处理的大小；只有单张PNG图片可以用 "
                  "pagimo-export 超过这个大小")
                .arg(size.width())
                .arg(size.height());
    }
}

namespace {

QString tooLargeFileMessage(qint64 bytes)
{
    return Document::tr("文件太大（%1 MB），超出了可以处理的大小").arg(bytes / (1024 * 1024));
}

void report(Document::LoadError *error, QString *errorString, Document::LoadError what,
            const QString &text)
{
    if (error)
        *error = what;
    if (errorString)
        *errorString = text;
}

bool cancelled(const std::atomic_bool *cancel, Document::LoadError *error, QString *errorString)
{
    if (!cancel || !cancel->load())
        return false;
    report(error, errorString, Document::LoadError::Cancelled, Document::tr("已取消"));
    return true;
}

// libtiff, which Qt's TIFF reader uses, writes its remarks straight to the terminal: an
// unknown private tag, or the reader's probe of the first bytes, on files that read fine. They
// go to the load log instead; a picture that cannot be read is reported by the reader itself.
void tiffRemark(const char *module, const char *format, va_list arguments)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    qCDebug(lcLoad) << "libtiff:" << (module ? module : "") << text;
}

// Poppler's remarks on damaged or unusual PDFs go to the load log as well.
void popplerRemark(const QString &message, const QVariant &)
{
    qCDebug(lcLoad) << "poppler:" << message;
}

void quietImageLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetWarningHandler(tiffRemark);
        TIFFSetErrorHandler(tiffRemark);
        Poppler::setDebugErrorFunction(popplerRemark, QVariant());
    });
}

// The size a reader's picture has once turned upright by its orientation (EXIF).
QSize uprightSize(QImageReader &reader)
{
    const QSize stored = reader.size();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed()
                                                                             : stored;
}

// For a picture of a kind whose reader is not installed, which package brings it; empty for
// anything else, a damaged file of a kind that can be read included. Told by the file's
// signature.
QString missingReader(const QByteArray &bytes)
{
    struct Kind
    {
        const char *name;
        const char *package;
        const char *format; // Qt's name of the format, as its reader registers it
    };
    Kind kind{nullptr, nullptr, nullptr};
    const QByteArray brand = bytes.mid(8, 4);
    if (bytes.mid(4, 4) == "ftyp") {
        if (brand == "avif" || brand == "avis")
            kind = {"AVIF", "kimageformat-plugins", "avif"};
        else if (brand.startsWith("hei") || brand.startsWith("hev") || brand == "mif1"
                 || brand == "msf1")
            kind = {"HEIC", "kimageformat-plugins", "heif"};
    } else if (bytes.startsWith("\xff\x0a")
               || bytes.startsWith(QByteArray("\0\0\0\x0cJXL \r\n\x87\n", 12))) {
        kind = {"JPEG XL", "kimageformat-plugins", "jxl"};
    } else if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        kind = {"WebP", "qt5-image-formats-plugins", "webp"};
    } else if (bytes.startsWith("II*") || bytes.startsWith(QByteArray("MM\0*", 4))) {
        kind = {"TIFF", "qt5-image-formats-plugins", "tiff"};
    }
    if (!kind.name || QImageReader::supportedImageFormats().contains(kind.format))
        return QString();
    return Document::tr("%1图片需要安装软件包 %2")
            .arg(QLatin1String(kind.name), QLatin1String(kind.package));
}

// How a PNG decodes for use: row by row, its rows given back, for the exporter; whole for the
// window, and for an interlaced PNG, whose rows come all at once.
Document::Decoder pngDecoder(PictureMemory::Use use, bool interlaced)
{
    return use == PictureMemory::Use::Passing && !interlaced ? Document::Decoder::PngPassing
                                                             : Document::Decoder::Png;
}

// The refusal of a PNG too large for use: the window's names the exporter, which takes more.
Document::Decoder pngRefusal(PictureMemory::Use use)
{
    return pngDecoder(use, false);
}

QString cannotRead(const QFile &file)
{
    return Document::tr("无法读取文件：%1").arg(FileReasons::cannotRead(file));
}

// A picture's file, or standard input, read in two steps: the first bytes, which tell the kind
// of picture and mostly its size, and then the rest, only when those pass.
class Source
{
public:
    bool open(const QString &path, Document::LoadError *error, QString *errorString,
              PictureMemory::Use use = PictureMemory::Use::Screen)
    {
        const bool standardInput = path == QLatin1String("-");
        if (standardInput) {
            if (!file.open(stdin, QIODevice::ReadOnly)) {
                report(error, errorString, Document::LoadError::CannotRead, cannotRead(file));
                return false;
            }
        } else {
            if (QFileInfo(path).isDir()) {
                report(error, errorString, Document::LoadError::Folder,
                       Document::tr("这是一个文件夹，不是图片"));
                return false;
            }
            file.setFileName(path);
            if (!file.open(QIODevice::ReadOnly)) {
                report(error, errorString, Document::LoadError::CannotRead, cannotRead(file));
                return false;
            }
        }
        if (!file.isSequential()) {
            fileBytes = file.size();
            if (fileBytes == 0) {
                report(error, errorString, Document::LoadError::NotAPicture,
                       Document::tr("文件是空的（0 字节），不是图片"));
                return false;
            }
            if (fileBytes > Document::decodingBudget()) {
                report(error, errorString, Document::LoadError::TooLarge,
                       tooLargeFileMessage(fileBytes));
                return false;
            }
        }
        // A pipe hands out what it has: read until the head is full or the input ends.
        while (bytes.size() < headBytes) {
            const QByteArray chunk = file.read(headBytes - bytes.size());
            if (chunk.isEmpty())
                break;
            bytes += chunk;
        }
        if (file.error() != QFileDevice::NoError) {
            report(error, errorString, Document::LoadError::CannotRead, cannotRead(file));
            return false;
        }
        pdf = bytes.startsWith("%PDF-")
                || (!standardInput && path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive));
        if (pdf) {
            decoder = Document::Decoder::Pdf; // its page size needs the whole file
            return true;
        }
        bool interlaced = false;
        Document::Decoder message;
        if (PngDecoder::handles(bytes, &size, &interlaced)) {
            decoder = pngDecoder(use, interlaced);
            message = pngRefusal(use);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            quietImageLibraries();
            const QByteArray format = QImageReader::imageFormat(&buffer);
            if (format.isEmpty()) {
                const QString missing = missingReader(bytes);
                report(error, errorString,
                       missing.isEmpty() ? Document::LoadError::NotAPicture
                                         : Document::LoadError::NoReader,
                       missing.isEmpty() ? Document::loadFailureMessage() : missing);
                return false;
            }
            buffer.seek(0);
            QImageReader reader(&buffer, format);
            size = uprightSize(reader);
            decoder = Document::Decoder::Reader;
            message = decoder;
        }
        if (size.isValid() && !Document::withinBudget(size, decoder, qMax<qint64>(fileBytes, 0))) {
            report(error, errorString, Document::LoadError::TooLarge,
                   Document::tooLargeMessage(size, message));
            return false;
        }
        return true;
    }

    ~Source() { PictureMemory::unmarkReadOnce(bytes); }

    bool readRest(Document::LoadError *error, QString *errorString,
                  const std::atomic_bool *cancel = nullptr)
    {
        // A PNG that passes through is read as the decoder needs it, and what it has read goes
        // back as it reads: the file is never held whole. The array takes the file's size at
        // once (its pages cost memory only once read into) and does not move.
        if (decoder == Document::Decoder::PngPassing && fileBytes > bytes.size()
            && fileBytes <= std::numeric_limits<int>::max()) {
            filled = bytes.size();
            bytes.resize(int(fileBytes));
            base = bytes.data();
            PictureMemory::markReadOnce(bytes);
            return true;
        }
        const qint64 budget = Document::decodingBudget();
        if (fileBytes >= 0)
            bytes.reserve(int(fileBytes));
        for (;;) {
            const QByteArray chunk = file.read(1024 * 1024);
            if (chunk.isEmpty())
                break;
            bytes += chunk;
            if (cancelled(cancel, error, errorString))
                return false;
            if (bytes.size() > budget) {
                report(error, errorString, Document::LoadError::TooLarge,
                       tooLargeFileMessage(bytes.size()));
                return false;
            }
        }
        if (file.error() != QFileDevice::NoError) {
            report(error, errorString, Document::LoadError::CannotRead, cannotRead(file));
            return false;
        }
        file.close();
        // A PNG that passes through is read once: what the decoder has read goes back as it
        // reads.
        if (decoder == Document::Decoder::PngPassing)
            PictureMemory::markReadOnce(bytes);
        return true;
    }

    // For a file read as it is needed (fill), bytes read so far; -1 otherwise.
    qint64 readSoFar() const { return base ? filled : -1; }

    // Reads on until the first n bytes are in, or the file ends; how many are in.
    qint64 fill(qint64 n)
    {
        n = qMin(n, qint64(bytes.size()));
        while (filled < n) {
            // In steps of at least a few MB: the decoder asks for a chunk at a time.
            const qint64 step =
                    qMin(qMax(n - filled, qint64(4 * 1024 * 1024)), qint64(bytes.size()) - filled);
            const qint64 got = file.read(base + filled, step);
            if (got <= 0)
                break; // the file ended early or cannot be read: the decoder finds it short
            filled += got;
        }
        return filled;
    }

    QByteArray bytes;
    bool pdf = false;
    Document::Decoder decoder = Document::Decoder::Png;
    QSize size;            // from the header; invalid when the first bytes do not tell
    qint64 fileBytes = -1; // unknown for a pipe

private:
    QFile file;
    char *base = nullptr; // where a file read as it is needed goes
    qint64 filled = 0;
};

// The picture's formats as the document keeps them: RGB32, or premultiplied ARGB32 when it has
// transparency.
QImage normalized(QImage image)
{
    if (image.format() == QImage::Format_RGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// The resolution of the largest picture on the page, taken as filling the page: a scan keeps
// its pixels. 0 when the page has none.
double pictureResolution(const QByteArray &bytes, const QSizeF &points)
{
    if (points.isEmpty())
        return 0;
    // qpdf reports a broken file by throwing: such a page simply has no pictures to honour.
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("picture", bytes.constData(), size_t(bytes.size()));
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty())
            return 0;
        double best = 0;
        pages.front().forEachImage(
                true,
                [&best, &points](QPDFObjectHandle &image, QPDFObjectHandle &, const std::string &) {
                    QPDFObjectHandle dictionary = image.getDict();
                    QPDFObjectHandle width = dictionary.getKey("/Width");
                    QPDFObjectHandle height = dictionary.getKey("/Height");
                    if (!width.isInteger() || !height.isInteger())
                        return;
                    best = qMax(best, 72.0 * double(width.getIntValue()) / points.width());
                    best = qMax(best, 72.0 * double(height.getIntValue()) / points.height());
                });
        return best;
    } catch (const std::exception &) {
        return 0;
    }
}

QImage decodePdf(const QByteArray &bytes, Document::LoadError *error, QString *errorString,
                 Document::Origin *source)
{
    quietImageLibraries();
    std::unique_ptr<Poppler::Document> document(Poppler::Document::loadFromData(bytes));
    if (document && document->isLocked()) {
        report(error, errorString, Document::LoadError::Locked,
               Document::tr("这个PDF文件有密码保护"));
        return QImage();
    }
    std::unique_ptr<Poppler::Page> page(document && document->numPages() > 0 ? document->page(0)
                                                                             : nullptr);
    if (!page) {
        report(error, errorString, Document::LoadError::NotAPicture,
               Document::tr("PDF文件已损坏或不完整，无法读取"));
        return QImage();
    }
    // At 72 dpi a point is a pixel. A page too large for the budget at that resolution is
    // rendered at the highest one that fits.
    const QSizeF points = page->pageSizeF();
    // Sharp enough for print, and no coarser than the page's largest picture.
    double dpi = qMax(minimumPdfDpi, pictureResolution(bytes, points));
    auto pixels = [&points](double at) { return (points * at / 72.0).toSize(); };
    const qint64 fileBytes = bytes.size();
    if (!Document::withinBudget(pixels(dpi), Document::Decoder::Pdf, fileBytes)) {
        const double full =
                double(Document::peakBytes(pixels(dpi), Document::Decoder::Pdf, fileBytes));
        dpi *= qMin(1.0, std::sqrt(double(Document::decodingBudget() - fileBytes) / full));
        while (dpi > 0.01 && !Document::withinBudget(pixels(dpi), Document::Decoder::Pdf, fileBytes))
            dpi *= 0.98;
        const QSize size = pixels(dpi);
        if (size.width() < Document::minimumSide || size.height() < Document::minimumSide) {
            report(error, errorString, Document::LoadError::TooLarge,
                   Document::tooLargeMessage(pixels(72.0), Document::Decoder::Pdf));
            return QImage();
        }
        qCInfo(lcLoad).nospace() << "PDF page of " << points.width() << " x " << points.height()
                                 << " pt rendered at " << dpi << " dpi (" << size.width() << " x "
                                 << size.height() << " px) to stay within the decoding budget";
    }
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const QImage image = normalized(page->renderToImage(dpi, dpi));
    if (image.isNull()) {
        report(error, errorString, Document::LoadError::NotAPicture, Document::loadFailureMessage());
        return image;
    }
    qCDebug(lcLoad) << "PDF page rendered at" << dpi << "dpi:" << image.size();
    if (source)
        *source = Document::Origin{Document::Origin::Kind::Pdf, bytes, dpi};
    return image;
}

} // namespace

namespace {
std::atomic<qint64> budgetLimit{Document::maxBudgetBytes};
}

qint64 Document::decodingBudget()
{
    const qint64 memory = physicalMemory();
    const qint64 limit = budgetLimit.load();
    return memory > 0 ? qMin(limit, memory / 2) : limit;
}

void Document::limitDecodingBudget(qint64 bytes)
{
    budgetLimit.store(qMin(bytes, maxBudgetBytes));
}

int Document::bandsAtOnce(double bandBytes)
{
    return qBound(1, int(qMin(bytesInFlight / qMax(1.0, bandBytes), 1e6)),
                  qMax(1, QThread::idealThreadCount()));
}

qint64 Document::peakBytes(const QSize &size, Decoder decoder, qint64 fileBytes)
{
    const double width = qMax(0, size.width());
    const double height = qMax(0, size.height());
    const double pixels = width * height;
    const double bandRows = qMin(height, std::floor(width / bandRatio) + 1);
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

bool Document::withinBudget(const QSize &size, Decoder decoder, qint64 fileBytes)
{
    return peakBytes(size, decoder, fileBytes) <= decodingBudget();
}

QString Document::loadFailureMessage()
{
    return tr("不支持的图片格式或文件已损坏");
}

QImage Document::readImage(const QString &path, LoadError *error, QString *errorString,
                           const RowsDecoded &rowsDecoded, const std::atomic_bool *cancel,
                           Origin *pdf, PictureMemory::Use use)
{
    report(error, errorString, LoadError::None, QString());
    Source source;
    if (!source.open(path, error, errorString, use) || !source.readRest(error, errorString, cancel))
        return QImage();
    std::function<qint64(qint64)> fill;
    if (source.readSoFar() >= 0)
        fill = [&source](qint64 n) { return source.fill(n); };
    return decodeImage(source.bytes, source.pdf, error, errorString, rowsDecoded, cancel, pdf, use,
                       fill);
}

QImage Document::decodeImage(const QByteArray &bytes, bool namedPdf, LoadError *error,
                             QString *errorString, const RowsDecoded &rowsDecoded,
                             const std::atomic_bool *cancel, Origin *pdf, PictureMemory::Use use,
                             const std::function<qint64(qint64)> &fill)
{
    report(error, errorString, LoadError::None, QString());
    if (!fill && (namedPdf || bytes.startsWith("%PDF-")))
        return decodePdf(bytes, error, errorString, pdf);
    QSize size;
    bool interlaced = false;
    // Of a file read as it is needed, only the first bytes are in yet.
    const QByteArray head = fill ? QByteArray::fromRawData(bytes.constData(), int(fill(0))) : bytes;
    if (PngDecoder::handles(head, &size, &interlaced)) {
        const Decoder decoder = pngDecoder(use, interlaced);
        if (!withinBudget(size, decoder, bytes.size())) {
            report(error, errorString, LoadError::TooLarge, tooLargeMessage(size, pngRefusal(use)));
            return QImage();
        }
        const QImage image = PngDecoder::decode(
                bytes, rowsDecoded, cancel,
                decoder == Decoder::PngPassing ? use : PictureMemory::Use::Screen, fill);
        if (cancelled(cancel, error, errorString))
            return QImage();
        if (image.isNull())
            report(error, errorString, LoadError::NotAPicture, loadFailureMessage());
        return image;
    }
    if (fill)
        fill(bytes.size());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    quietImageLibraries();
    QImageReader reader(&buffer);
    // A photo stored sideways comes out upright.
    reader.setAutoTransform(true);
    size = uprightSize(reader);
    if (size.isValid() && !withinBudget(size, Decoder::Reader, bytes.size())) {
        report(error, errorString, LoadError::TooLarge, tooLargeMessage(size, Decoder::Reader));
        return QImage();
    }
    QImage image = reader.read();
    if (cancelled(cancel, error, errorString))
        return QImage();
    if (pdf && !image.isNull() && bytes.startsWith(QByteArray("\xff\xd8\xff", 3))) {
        // A JPEG's own data can make its pages as it stands.
        *pdf = Origin{Origin::Kind::Jpeg, bytes, 0, reader.transformation()};
    }
    if (image.isNull()) {
        const QString missing = reader.canRead() ? QString() : missingReader(bytes);
        report(error, errorString, missing.isEmpty() ? LoadError::NotAPicture : LoadError::NoReader,
               missing.isEmpty() ? loadFailureMessage() : missing);
        return image;
    }
    if (!size.isValid() && !withinBudget(image.size(), Decoder::Reader, bytes.size())) {
        report(error, errorString, LoadError::TooLarge,
               tooLargeMessage(image.size(), Decoder::Reader));
        return QImage();
    }
    return normalized(std::move(image));
}

bool Document::load(const QString &path)
{
    LoadError error = LoadError::None;
    QString errorString;
    Origin pdf;
    // For output that passes rows through, the bands are cut as the rows arrive, before the
    // observer may give those rows back.
    bool arriving = false;
    const RowsDecoded observer = m_rowsDecoded;
    const RowsDecoded cutting = [this, &arriving, &observer, &path](const QImage &picture,
                                                                    int rows) {
        if (rows >= 0) {
            if (!arriving)
                beginPicture(picture, QStringList{path});
            arriving = true;
            addRows(picture, rows);
        }
        if (observer)
            observer(picture, rows);
    };
    QImage image = m_passingRows
            ? readImage(path, &error, &errorString, cutting, nullptr, &pdf,
                        PictureMemory::Use::Passing)
            : readImage(path, &error, &errorString, m_rowsDecoded, nullptr, &pdf);
    if (image.isNull()) {
        if (m_passingRows) {
            clear(QImage(), QStringList());
            m_paginator.reset();
        }
        m_error = error;
        m_errorString = errorString;
        return false;
    }
    if (!arriving) { // the picture came whole
        if (!adopt(std::move(image), QStringList{path}))
            return false;
        m_origin = pdf;
        return true;
    }
    if (!finishPicture(image, pdf)) { // too small to be a document
        const LoadError refusal = m_error;
        const QString reason = m_errorString;
        clear(QImage(), QStringList());
        m_error = refusal;
        m_errorString = reason;
        return false;
    }
    return true;
}

bool Document::loadSeries(const QStringList &unordered, bool stitch)
{
    if (unordered.size() == 1)
        return load(unordered.first());
    const QStringList paths = naturalOrder(unordered);
    LoadError error = LoadError::None;
    QString errorString;
    QImage joined = readSeries(paths, stitch, &error, &errorString, {});
    if (joined.isNull()) {
        m_error = error;
        m_errorString = errorString;
        return false;
    }
    return adopt(std::move(joined), paths);
}

QImage Document::readSeries(const QStringList &paths, bool stitch, LoadError *error,
                            QString *errorString, const std::function<void(int, int)> &progress,
                            const std::atomic_bool *cancel)
{
    report(error, errorString, LoadError::None, QString());
    auto fail = [error, errorString](LoadError what, const QString &text) {
        report(error, errorString, what, text);
        return QImage();
    };
    // Every header is read first: a series too large for the budget is refused before anything
    // is decoded.
    std::vector<std::unique_ptr<Source>> sources;
    QVector<QSize> sizes;
    for (const QString &path : paths) {
        auto source = std::make_unique<Source>();
        LoadError what = LoadError::None;
        QString text;
        if (!source->open(path, &what, &text))
            return fail(what, QFileInfo(path).fileName() + QStringLiteral(": ") + text);
        sizes << source->size;
        sources.push_back(std::move(source));
    }
    // The pictures, their row summaries and the joined picture, held together at the peak; the
    // files are read one at a time. Sizes the headers do not tell count once decoded.
    auto tooLarge = [&sizes, &sources](QSize *joined) {
        qint64 held = 0;
        qint64 file = 0;
        int height = 0;
        for (size_t i = 0; i < sources.size(); ++i) {
            const QSize size = sizes.at(int(i));
            if (!size.isValid())
                continue;
            held += 4 * qint64(size.width()) * size.height() + rowSummaryBytes * size.height();
            file = qMax(file, qMax<qint64>(sources[i]->fileBytes, 0));
            height = int(qMin<qint64>(qint64(height) + size.height(), INT_MAX));
            *joined = QSize(size.width(), height);
        }
        return held + peakBytes(*joined, Decoder::Reader, file) > decodingBudget();
    };
    QSize joinedSize;
    if (tooLarge(&joinedSize))
        return fail(LoadError::TooLarge, tooLargeMessage(joinedSize, Decoder::Reader));

    QList<QImage> pictures;
    for (size_t i = 0; i < sources.size(); ++i) {
        Source &source = *sources[i];
        const QString name = QFileInfo(paths.at(int(i))).fileName() + QStringLiteral(": ");
        LoadError what = LoadError::None;
        QString text;
        if (!source.readRest(&what, &text, cancel))
            return fail(what, what == LoadError::Cancelled ? text : name + text);
        const QImage picture = decodeImage(source.bytes, source.pdf, &what, &text, {}, cancel);
        source.bytes.clear();
        if (picture.isNull())
            return fail(what, what == LoadError::Cancelled ? text : name + text);
        pictures << picture;
        sizes[int(i)] = picture.size();
        if (tooLarge(&joinedSize))
            return fail(LoadError::TooLarge, tooLargeMessage(joinedSize, Decoder::Reader));
        if (progress)
            progress(int(i) + 1, int(sources.size()));
    }
    QString problem;
    QImage joined =
            stitch ? Stitcher::join(pictures, &problem).image : Stitcher::stack(pictures, &problem);
    if (joined.isNull()) {
        return fail(problem.isEmpty() ? LoadError::TooLarge : LoadError::NotAPicture,
                    problem.isEmpty() ? tooLargeMessage(joinedSize, Decoder::Reader) : problem);
    }
    return joined;
}
