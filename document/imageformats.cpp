#include "document/imageformats.h"

#include "logging/logging.h"

#include "document/document.h"

#include <poppler-qt5.h>
#include <tiffio.h>

#include <QImageIOHandler>
#include <QImageReader>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ImageFormats {

namespace {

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

} // namespace

void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetWarningHandler(tiffRemark);
        TIFFSetErrorHandler(tiffRemark);
        Poppler::setDebugErrorFunction(popplerRemark, QVariant());
    });
}

QSize uprightSize(QImageReader &reader)
{
    const QSize stored = reader.size();
    return reader.transformation() & QImageIOHandler::TransformationRotate90 ? stored.transposed()
                                                                             : stored;
}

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

} // namespace ImageFormats
