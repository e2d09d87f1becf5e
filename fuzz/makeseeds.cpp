// Writes a small seed corpus for every fuzz target into the folder given: pictures of several
// kinds, a PDF, stitcher inputs and update feeds.
// Usage: pagimo_fuzz_seeds FOLDER

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

namespace {

// A file that cannot be opened is skipped without a word, so a missing folder leaves that seed out
// rather than stopping the run.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Encodes into memory through a QBuffer rather than a file, so the same bytes can be written to
// several corpora.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A page-like picture: dark bars 3 pixels tall every 7 rows from row 3, inset 2 pixels at each
// side; at height 40 they start at rows 3, 10, 17, 24, 31 and 38, the last cut to 2 rows. With
// alpha the background is half-transparent white.
QImage lines(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(255, 255, 255, 128) : QColor(Qt::white));
    QPainter painter(&image);
    for (int y = 3; y < height; y += 7)
        painter.fillRect(QRect(2, y, width - 4, 3), QColor(40, 40, 40));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before the application starts, so the platform plugin needs no display; a GUI
    // application is needed for painting text and writing the PDF.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Without a folder the run stops with exit code 2 and writes nothing.
    if (argc < 2)
        return 2;
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // One folder per fuzz target; mkpath also creates the root when it is missing.
    for (const char *name : {"pngdecoder", "picture", "stitcher", "feed", "jpegcrop", "placedtext",
                             "picturestore", "orientation"})
        root.mkpath(QString::fromLatin1(name));
    auto path = [&root](const char *target, const QString &name) {
        return root.filePath(QString::fromLatin1(target) + QLatin1Char('/') + name);
    };

    const QImage rgb = lines(24, 40, false);
    const QList<QPair<QString, QImage>> pngs{
            {QStringLiteral("rgb.png"), rgb},
            {QStringLiteral("rgba.png"), lines(24, 40, true)},
            {QStringLiteral("grey.png"), rgb.convertToFormat(QImage::Format_Grayscale8)},
            {QStringLiteral("palette.png"), rgb.convertToFormat(QImage::Format_Indexed8)},
            {QStringLiteral("mono.png"), rgb.convertToFormat(QImage::Format_Mono)},
            {QStringLiteral("rgb16.png"), rgb.convertToFormat(QImage::Format_RGBA64)},
    };
    // Each PNG seeds both the PNG decoder and the general picture target.
    for (const auto &png : pngs) {
        const QByteArray bytes = encoded(png.second, "PNG");
        write(path("pngdecoder", png.first), bytes);
        write(path("picture", png.first), bytes);
    }
    write(path("picture", QStringLiteral("lines.jpg")), encoded(rgb, "JPEG"));
    write(path("picture", QStringLiteral("lines.bmp")), encoded(rgb, "BMP"));
    write(path("picture", QStringLiteral("lines.ppm")), encoded(rgb, "PPM"));
    {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the text and the bar fall inside
        // the 60 by 200 point page.
        writer.setPageSize(QPageSize(QSizeF(60, 200), QPageSize::Point));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.drawText(QPointF(5, 20), QStringLiteral("Pagimo"));
        painter.fillRect(QRectF(5, 40, 40, 10), Qt::black);
        // Ending the painter finishes the PDF into the buffer, so the bytes are complete before
        // they are written.
        painter.end();
        write(path("picture", QStringLiteral("page.pdf")), pdf);
    }

    // JPEGs of several kinds, each turned by an EXIF orientation; for the crops, a first byte
    // that chooses the orientation and the band height.
    const QImage wide = lines(72, 40, false);
    const QList<QPair<QString, QByteArray>> jpegs{
            {QStringLiteral("colour.jpg"), encoded(wide, "JPEG")},
            {QStringLiteral("grey.jpg"),
             encoded(wide.convertToFormat(QImage::Format_Grayscale8), "JPEG")},
    };
    for (const auto &jpeg : jpegs) {
        // The orientation takes the values 1 and 6 only: a step of 5 passes 8.
        for (int orientation = 1; orientation <= 8; orientation += 5) {
            // An EXIF block whose one entry is the orientation.
            QByteArray tiff(
                    "MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00", 19);
            tiff += char(orientation);
            tiff += QByteArray(6, '\0');
            const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
            // The first two bytes are the start-of-image marker; the APP1 segment goes right after
            // it, ahead of the encoder's own segments.
            QByteArray turned = jpeg.second.left(2) + "\xff\xe1";
            // A segment length is big-endian and counts its own two bytes: the block is 6 + 26 =
            // 32 bytes, so the length is 34, written 0x00 then 0x22.
            turned += char((app1.size() + 2) >> 8);
            turned += char((app1.size() + 2) & 0xff);
            turned += app1 + jpeg.second.mid(2);
            const QString name = QString::number(orientation) + QLatin1Char('-') + jpeg.first;
            write(path("orientation", name), turned);
            // The crop target gets the orientation minus one as its leading byte, 0 or 5 here,
            // ahead of the same JPEG.
            write(path("jpegcrop", name), char(orientation - 1) + turned);
        }
    }
    // A stream cut in half, led by byte 0x10, makes the crop meet a JPEG that ends early.
    write(path("jpegcrop", QStringLiteral("cut.jpg")),
          '\x10' + jpegs.first().second.left(jpegs.first().second.size() / 2));

    // Content streams: shows of every kind, turned and slanted, with both fonts.
    const QList<QByteArray> contents{
            "BT /F1 12 Tf 10 2900 Td (!\"#$%) Tj 0 -14 Td [(!!) -200 (\"#)] TJ ET",
            "q 1 0 0 1 0 600 cm BT /F1 30 Tf 0 1 -1 0 380 40 Tm ($$$$$$$$$$) Tj ET Q",
            "BT /F2 8 Tf 2 Tc 5 Tw 150 Tz 3 Ts 12 TL 40 1000 Td <00010002> Tj T* (x) ' 1 2 (y) \" "
            "ET",
            "BT /F1 60 Tf 0.7071 0.7071 -0.7071 0.7071 10 40 Tm (!!!) Tj /F1 8 Tf (####) Tj ET",
            // Operands no reader could use: spacings that are names, an advance that overflows.
            "BT /F1 8 Tf 40 100 Td /Wide /Tight (small) \" 1" + QByteArray(308, '0')
                    + ".0 Tc (small) Tj ET",
    };
    for (int i = 0; i < contents.size(); ++i)
        write(path("placedtext", QStringLiteral("content-%1.txt").arg(i)), contents.at(i));

    // Formats, widths and heights, then pieces to append and areas to read.
    write(path("picturestore", QStringLiteral("rgb.bin")),
          QByteArray("\x01\x40\x20\x05\x10\x02\x03\x10\x08\x30\x40\x01\x02\x50", 14));
    write(path("picturestore", QStringLiteral("alpha-wide.bin")),
          QByteArray("\x82\x10\x60\x00\x80\x00\x10\x20\x05\xff\x01\x01\x01\x01", 14));

    // Width, count, same widths, then each picture's height and its rows' colour codes.
    QByteArray series("\x10\x02\x01", 3);
    // Read by the stitcher target, 0x10 gives a width of 24 and 0x01 keeps the widths equal. In
    // each picture the first five rows use code 1; every ninth row, shifted by 20 rows in the
    // second picture, gets a code with the top bit set, which marks one pixel; the rest use code
    // 2.
    for (int p = 0; p < 2; ++p) {
        series += char(60);
        for (int y = 0; y < 60; ++y)
            series += char(y < 5 ? 1 : ((y + p * 20) % 9 == 0 ? 0x85 + y : 2));
    }
    write(path("stitcher", QStringLiteral("two.bin")), series);
    // Width byte 0x20 gives 40 pixels, and every row code is 2: one flat colour with no mark.
    write(path("stitcher", QStringLiteral("plain.bin")),
          QByteArray("\x20\x01\x01\x50", 4) + QByteArray(80, '\x02'));

    // A feed whose single item has one enclosure, with version and platform attributes in two
    // namespaces.
    write(path("feed", QStringLiteral("appcast.xml")),
          "<?xml version=\"1.0\"?><rss version=\"2.0\" "
          "xmlns:sparkle=\"urn:example:sparkle\" "
          "xmlns:pagimo=\"urn:example:pagimo\"><channel><item><title>Pagimo 2.2</title>"
          "<sparkle:releaseNotesLink>https://pagimo.example/notes/2.2</sparkle:releaseNotesLink>"
          "<pubDate>Tue, 15 Dec 2026 10:00:00 +0000</pubDate>"
          "<enclosure url=\"https://downloads.pagimo.example/pagimo-2.2.tar.gz\" "
          "sparkle:version=\"2.2\" pagimo:platform=\"Q_OS_LINUX\" length=\"123\" "
          "type=\"application/octet-stream\"/></item></channel></rss>");
    // A feed with no namespace declarations, a prerelease version string, and a link and an
    // enclosure on different schemes.
    write(path("feed", QStringLiteral("versions.xml")),
          "<rss><channel><item><link>http://a.example/</link><enclosure url=\"ftp://b.example/x\" "
          "pagimo:version=\"2.2.0-rc1\" pagimo:platform=\"Q_OS_LINUX\"/></item></channel></rss>");
    return 0;
}
