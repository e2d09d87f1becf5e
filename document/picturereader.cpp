#include "document/picturereader.h"

#include "logging/logging.h"

#include "document/document.h"
#include "document/filereasons.h"
#include "document/imageformats.h"
#include "document/jpegcheck.h"
#include "document/pdfpage.h"
#include "document/pngdecoder.h"
#include "document/stitcher.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

namespace PictureReader {

using namespace DecodingBudget;

namespace {

// Read before anything else: enough for the header of every format we know.
constexpr qint64 headBytes = 64 * 1024;
// What the stitcher keeps of each row of a series.
constexpr qint64 rowSummaryBytes = 400;

QString tooLargeFileMessage(qint64 bytes)
{
    return Document::tr("文件太大（%1 MB），超出了可以处理的大小").arg(bytes / (1024 * 1024));
}

bool cancelled(const std::atomic_bool *cancel, LoadError *error, QString *errorString)
{
    if (!cancel || !cancel->load())
        return false;
    report(error, errorString, LoadError::Cancelled, Document::tr("已取消"));
    return true;
}

// How a PNG decodes for use: row by row, its rows given back, for the exporter; whole for the
// window, and for an interlaced PNG, whose rows come all at once.
Decoder pngDecoder(PictureMemory::Use use, bool interlaced)
{
    return use == PictureMemory::Use::Passing && !interlaced ? Decoder::PngPassing : Decoder::Png;
}

// The refusal of a PNG too large for use: the window's names the exporter, which takes more.
Decoder pngRefusal(PictureMemory::Use use)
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
    bool open(const QString &path, LoadError *error, QString *errorString,
              PictureMemory::Use use = PictureMemory::Use::Screen)
    {
        const bool standardInput = path == QLatin1String("-");
        if (standardInput) {
            if (!file.open(stdin, QIODevice::ReadOnly)) {
                report(error, errorString, LoadError::CannotRead, cannotRead(file));
                return false;
            }
        } else {
            if (QFileInfo(path).isDir()) {
                report(error, errorString, LoadError::Folder,
                       Document::tr("这是一个文件夹，不是图片"));
                return false;
            }
            file.setFileName(path);
            if (!file.open(QIODevice::ReadOnly)) {
                report(error, errorString, LoadError::CannotRead, cannotRead(file));
                return false;
            }
        }
        if (!file.isSequential()) {
            fileBytes = file.size();
            if (fileBytes == 0) {
                report(error, errorString, LoadError::NotAPicture,
                       Document::tr("文件是空的（0 字节），不是图片"));
                return false;
            }
            if (fileBytes > DecodingBudget::bytes()) {
                report(error, errorString, LoadError::TooLarge, tooLargeFileMessage(fileBytes));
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
            report(error, errorString, LoadError::CannotRead, cannotRead(file));
            return false;
        }
        pdf = bytes.startsWith("%PDF-")
                || (!standardInput && path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive));
        if (pdf) {
            decoder = Decoder::Pdf; // its page size needs the whole file
            return true;
        }
        bool interlaced = false;
        Decoder message;
        if (PngDecoder::handles(bytes, &size, &interlaced)) {
            decoder = pngDecoder(use, interlaced);
            message = pngRefusal(use);
        } else {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            ImageFormats::quietLibraries();
            const QByteArray format = QImageReader::imageFormat(&buffer);
            if (format.isEmpty()) {
                const QString missing = ImageFormats::missingReader(bytes);
                report(error, errorString,
                       missing.isEmpty() ? LoadError::NotAPicture : LoadError::NoReader,
                       missing.isEmpty() ? loadFailureMessage() : missing);
                return false;
            }
            buffer.seek(0);
            QImageReader reader(&buffer, format);
            size = ImageFormats::uprightSize(reader);
            decoder = Decoder::Reader;
            message = decoder;
        }
        if (size.isValid() && !withinBudget(size, decoder, qMax<qint64>(fileBytes, 0))) {
            report(error, errorString, LoadError::TooLarge, tooLargeMessage(size, message));
            return false;
        }
        return true;
    }

    ~Source() { PictureMemory::unmarkReadOnce(bytes); }

    bool readRest(LoadError *error, QString *errorString, const std::atomic_bool *cancel = nullptr)
    {
        // A PNG that passes through is read as the decoder needs it, and what it has read goes
        // back as it reads: the file is never held whole. The array takes the file's size at
        // once (its pages cost memory only once read into) and does not move.
        if (decoder == Decoder::PngPassing && fileBytes > bytes.size()
            && fileBytes <= std::numeric_limits<int>::max()) {
            filled = bytes.size();
            bytes.resize(int(fileBytes));
            base = bytes.data();
            PictureMemory::markReadOnce(bytes);
            return true;
        }
        const qint64 budget = DecodingBudget::bytes();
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
                report(error, errorString, LoadError::TooLarge, tooLargeFileMessage(bytes.size()));
                return false;
            }
        }
        if (file.error() != QFileDevice::NoError) {
            report(error, errorString, LoadError::CannotRead, cannotRead(file));
            return false;
        }
        file.close();
        // A PNG that passes through is read once: what the decoder has read goes back as it
        // reads.
        if (decoder == Decoder::PngPassing)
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
    Decoder decoder = Decoder::Png;
    QSize size;            // from the header; invalid when the first bytes do not tell
    qint64 fileBytes = -1; // unknown for a pipe

private:
    QFile file;
    char *base = nullptr; // where a file read as it is needed goes
    qint64 filled = 0;
};

// Compares names as people count: runs of digits by their value, the rest without case.
int naturalCompare(const QString &a, const QString &b)
{
    int i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            int endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros aside, the longer run is the larger number.
            const QStringRef digitsA = a.midRef(i, endA - i), digitsB = b.midRef(j, endB - j);
            int skipA = 0, skipB = 0;
            while (skipA + 1 < digitsA.size() && digitsA.at(skipA) == QLatin1Char('0'))
                ++skipA;
            while (skipB + 1 < digitsB.size() && digitsB.at(skipB) == QLatin1Char('0'))
                ++skipB;
            const QStringRef valueA = digitsA.mid(skipA), valueB = digitsB.mid(skipB);
            if (valueA.size() != valueB.size())
                return valueA.size() < valueB.size() ? -1 : 1;
            if (const int c = valueA.compare(valueB))
                return c;
            i = endA;
            j = endB;
            continue;
        }
        const int c = QString::compare(a.at(i), b.at(j), Qt::CaseInsensitive);
        if (c)
            return c;
        ++i;
        ++j;
    }
    return (a.size() - i) - (b.size() - j);
}

} // namespace

void report(LoadError *error, QString *errorString, LoadError what, const QString &text)
{
    if (error)
        *error = what;
    if (errorString)
        *errorString = text;
}

QImage normalized(QImage image)
{
    if (image.format() == QImage::Format_RGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

QString incompleteMessage(int rows, int height)
{
    return Document::tr("图片不完整：数据在第 %1 行就结束了（共 %2 行），以下部分无法读取")
            .arg(rows)
            .arg(height);
}

QString loadFailureMessage()
{
    return Document::tr("不支持的图片格式或文件已损坏");
}

QImage readImage(const QString &path, LoadError *error, QString *errorString,
                 const RowsDecoded &rowsDecoded, const std::atomic_bool *cancel, Origin *origin,
                 PictureMemory::Use use)
{
    report(error, errorString, LoadError::None, QString());
    Source source;
    if (!source.open(path, error, errorString, use) || !source.readRest(error, errorString, cancel))
        return QImage();
    std::function<qint64(qint64)> fill;
    if (source.readSoFar() >= 0)
        fill = [&source](qint64 n) { return source.fill(n); };
    return decodeImage(source.bytes, source.pdf, error, errorString, rowsDecoded, cancel, origin,
                       use, fill);
}

QImage decodeImage(const QByteArray &bytes, bool namedPdf, LoadError *error, QString *errorString,
                   const RowsDecoded &rowsDecoded, const std::atomic_bool *cancel, Origin *origin,
                   PictureMemory::Use use, const std::function<qint64(qint64)> &fill)
{
    report(error, errorString, LoadError::None, QString());
    if (!fill && (namedPdf || bytes.startsWith("%PDF-")))
        return PdfPage::render(bytes, error, errorString, origin);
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
        int rowsRead = -1;
        const QImage image = PngDecoder::decode(
                bytes, rowsDecoded, cancel,
                decoder == Decoder::PngPassing ? use : PictureMemory::Use::Screen, fill, &rowsRead);
        if (cancelled(cancel, error, errorString))
            return QImage();
        if (image.isNull() && rowsRead > 0 && rowsRead < size.height())
            report(error, errorString, LoadError::Incomplete,
                   incompleteMessage(rowsRead, size.height()));
        else if (image.isNull())
            report(error, errorString, LoadError::NotAPicture, loadFailureMessage());
        return image;
    }
    if (fill)
        fill(bytes.size());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ImageFormats::quietLibraries();
    QImageReader reader(&buffer);
    // A photo stored sideways comes out upright.
    reader.setAutoTransform(true);
    size = ImageFormats::uprightSize(reader);
    if (size.isValid() && !withinBudget(size, Decoder::Reader, bytes.size())) {
        report(error, errorString, LoadError::TooLarge, tooLargeMessage(size, Decoder::Reader));
        return QImage();
    }
    QImage image = reader.read();
    if (cancelled(cancel, error, errorString))
        return QImage();
    if (origin && !image.isNull() && bytes.startsWith(QByteArray("\xff\xd8\xff", 3))) {
        // A JPEG's own data can make its pages as it stands.
        *origin = Origin{Origin::Kind::Jpeg, bytes, 0, reader.transformation()};
    }
    if (image.isNull()) {
        const QString missing = reader.canRead() ? QString() : ImageFormats::missingReader(bytes);
        report(error, errorString, missing.isEmpty() ? LoadError::NotAPicture : LoadError::NoReader,
               missing.isEmpty() ? loadFailureMessage() : missing);
        return image;
    }
    if (!size.isValid() && !withinBudget(image.size(), Decoder::Reader, bytes.size())) {
        report(error, errorString, LoadError::TooLarge,
               tooLargeMessage(image.size(), Decoder::Reader));
        return QImage();
    }
    // A JPEG cut short decodes whole, its missing rows grey: it comes back, said to be so.
    int rows = 0;
    int height = 0;
    if (bytes.startsWith(QByteArray("\xff\xd8\xff", 3))
        && JpegCheck::endsEarly(bytes, &rows, &height))
        report(error, errorString, LoadError::Incomplete, incompleteMessage(rows, height));
    return normalized(std::move(image));
}

QStringList naturalOrder(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return naturalCompare(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
    });
    return paths;
}

QImage readSeries(const QStringList &paths, bool stitch, LoadError *error, QString *errorString,
                  const std::function<void(int, int)> &progress, const std::atomic_bool *cancel)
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
        return held + peakBytes(*joined, Decoder::Reader, file) > DecodingBudget::bytes();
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

} // namespace PictureReader
