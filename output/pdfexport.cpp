#include "output/pdfexport.h"

#include "document/picturestore.h"

#include "buildconfig.h"
#include "document/document.h"
#include "document/paginator.h"
#include "output/jpegcrop.h"
#include "output/placedtext.h"
#include "output/sheetrenderer.h"

#include <libdeflate.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QPageLayout>
#include <QPrinter>
#include <QTransform>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Compression level of the page images. Measured on a 1242 x 60 000 screenshot: 5 writes a
// PDF smaller than Qt's engine at zlib's default level, for a tenth less time than 6; 4 and
// below write larger files.
constexpr int compressionLevel = 5;

// A number as PDF content writes it: fixed point, no exponent, no trailing zeros.
QByteArray number(double value)
{
    if (std::abs(value) < 1e-9)
        return QByteArrayLiteral("0");
    QByteArray text = QByteArray::number(value, 'f', 9);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

// A PDF text string of any script: UTF-16BE with its byte-order mark, in hex.
QByteArray textString(const QString &text)
{
    QByteArray bytes("\xfe\xff", 2);
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return '<' + bytes.toHex() + '>';
}

QByteArray matrix(const QTransform &t)
{
    return number(t.m11()) + ' ' + number(t.m12()) + ' ' + number(t.m21()) + ' ' + number(t.m22())
            + ' ' + number(t.dx()) + ' ' + number(t.dy()) + " cm\n";
}

// One image of a page: rows of the picture, or a prepared picture of its own (the sheet
// number), with an optional soft mask.
struct ImageJob
{
    QRect rows;    // in the picture; empty for an own image
    QImage own;    // 32-bit, unpremultiplied
    int crop = -1; // the JPEG crop that shows the rows, when the picture is a JPEG's
};

// A JPEG picture's pages, made of its own data: for each band's rows, the lossless crop that
// holds them and where its pixels stand in the picture.
struct JpegPages
{
    JpegCrop::Info info;
    QVector<QRect> rows;
    JpegCrop::Tiles tiles;
    QVector<QByteArray> crops; // one a tile

    // The tiles that show these rows of the picture; none when they are not a band's.
    QVector<int> tilesOf(const QRect &band) const
    {
        const int i = rows.indexOf(band);
        return i < 0 ? QVector<int>() : tiles.ofBand.at(i);
    }
};

using PdfExport::CompressedImage;

// Buffers up to this size stay with their worker from band to band; larger ones (wide
// pictures) are taken for one band and given back, so that memory does not grow with width.
// Such a large allocation is mapped lazily: only as much of it as is written costs memory.
constexpr size_t keptBufferBytes = 32 * 1024 * 1024;

// size bytes to work in: the worker's own buffer (kept), grown as needed, or for a larger size
// memory for this one use, held by once.
uchar *scratch(std::vector<uchar> &kept, std::unique_ptr<uchar[]> &once, size_t size)
{
    if (size > keptBufferBytes) {
        once.reset(new uchar[size]);
        return once.get();
    }
    if (kept.size() < size)
        kept.resize(size);
    return kept.data();
}

struct Compressor
{
    libdeflate_compressor *handle = libdeflate_alloc_compressor(compressionLevel);
    std::vector<uchar> plain;
    std::vector<uchar> packed;
    std::vector<uchar> indexes;
    ~Compressor() { libdeflate_free_compressor(handle); }

    QByteArray compress(const uchar *data, size_t size)
    {
        const size_t bound = libdeflate_zlib_compress_bound(handle, size);
        std::unique_ptr<uchar[]> once;
        uchar *out = scratch(packed, once, bound);
        const size_t written = libdeflate_zlib_compress(handle, data, size, out, bound);
        return QByteArray(reinterpret_cast<const char *>(out), int(written));
    }
};

// Each worker keeps its buffers and compressor from page to page.
Compressor &threadCompressor()
{
    thread_local Compressor compressor;
#ifdef Q_OS_LINUX
    // While the picture still decodes, that is the work everything waits for: the workers
    // yield to it, without being starved when the machine is busy.
    thread_local const bool niced = setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10) == 0;
    Q_UNUSED(niced)
#endif
    return compressor;
}

// The workers that compress bands of picture's rows: one a core, fewer for large bands, so
// that the rows of the bands in work, and the buffers each worker keeps, stay bounded however
// many cores there are.
QThreadPool *compressionPool(int depth, const QRect &rows)
{
    static QThreadPool pool;
    const double bandBytes = double(rows.width()) * rows.height() * depth / 8;
    pool.setMaxThreadCount(Document::bandsAtOnce(bandBytes));
    return &pool;
}

// The colours of pixels RGB triples, when there are at most 256: a palette in the order they
// first come, and each pixel's index into it, packed at the fewest bits that hold the palette
// (rows start on whole bytes). A picture of greys only gets grey levels instead, at 1 bit when
// they are black and white. False when there are more colours: the caller keeps the RGB.
bool fewColours(const uchar *rgb, int width, int height, CompressedImage &image,
                std::vector<uchar> &packed)
{
    // A small open-addressed table: key 0 marks a free slot, so colours are stored plus one.
    constexpr int tableSize = 1024;
    quint32 keys[tableSize] = {};
    uchar values[tableSize];
    QVector<quint32> colours;
    const size_t pixels = size_t(width) * size_t(height);
    quint32 last = 0xffffffff;
    for (size_t i = 0; i < pixels; ++i) {
        const quint32 c = quint32(rgb[3 * i]) << 16 | quint32(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        if (c == last)
            continue;
        last = c;
        quint32 h = (c * 2654435761u) >> 22;
        while (keys[h] != 0 && keys[h] != c + 1)
            h = (h + 1) & (tableSize - 1);
        if (keys[h] == 0) {
            if (colours.size() == 256)
                return false;
            keys[h] = c + 1;
            values[h] = uchar(colours.size());
            colours.append(c);
        }
    }
    bool gray = true;
    for (quint32 c : qAsConst(colours))
        gray = gray && (c >> 16) == ((c >> 8) & 0xff) && (c >> 16) == (c & 0xff);
    // Black and white take 1-bit grey; other greys 8-bit grey unless a small palette is smaller.
    const bool blackAndWhite = gray && std::all_of(colours.cbegin(), colours.cend(), [](quint32 c) {
                                   return c == 0 || c == 0xffffff;
                               });
    int bits = colours.size() <= 2 ? 1 : colours.size() <= 4 ? 2 : colours.size() <= 16 ? 4 : 8;
    const bool levels = blackAndWhite || (gray && bits == 8);
    if (blackAndWhite)
        bits = 1;
    const size_t rowBytes = (size_t(width) * size_t(bits) + 7) / 8;
    packed.assign(rowBytes * size_t(height), 0);
    last = 0xffffffff;
    uchar index = 0;
    for (int y = 0; y < height; ++y) {
        uchar *row = packed.data() + rowBytes * size_t(y);
        const uchar *in = rgb + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, in += 3) {
            const quint32 c = quint32(in[0]) << 16 | quint32(in[1]) << 8 | in[2];
            if (c != last) {
                last = c;
                if (levels) {
                    index = uchar(in[0]);
                } else {
                    quint32 h = (c * 2654435761u) >> 22;
                    while (keys[h] != c + 1)
                        h = (h + 1) & (tableSize - 1);
                    index = values[h];
                }
            }
            const uchar value = bits == 1 && levels ? uchar(index >> 7) : index;
            if (bits == 8)
                row[x] = value;
            else
                row[size_t(x) * size_t(bits) / 8] |= uchar(value << (8 - bits - (x * bits) % 8));
        }
    }
    image.bits = bits;
    image.gray = levels;
    image.palette.clear();
    if (!levels) {
        for (quint32 c : qAsConst(colours))
            image.palette.append(char(c >> 16)).append(char(c >> 8)).append(char(c));
    }
    return true;
}

// Packs rows of picture (RGB888, RGB32, ARGB32 or premultiplied ARGB32) as RGB bytes and
// compresses them: as indexes into a palette, or grey levels, when they have few colours.
// Translucent pixels are laid over the sheet's white, as the page shows them.
CompressedImage compressRows(const QImage &picture, const QRect &rows)
{
    Compressor &c = threadCompressor();
    const int width = rows.width();
    const size_t size = size_t(width) * 3 * size_t(rows.height());
    CompressedImage image;
    image.width = width;
    image.height = rows.height();
    // Whole rows of RGB bytes without padding are the image's data as they stand.
    // Few colours are packed as indexes or grey levels, and compressed so.
    auto finish = [&c, &image, width, &rows, size](const uchar *rgb) {
        if (fewColours(rgb, width, rows.height(), image, c.indexes))
            image.rgb = c.compress(c.indexes.data(), c.indexes.size());
        else
            image.rgb = c.compress(rgb, size);
        return image;
    };
    if (picture.format() == QImage::Format_RGB888 && width == picture.width()
        && picture.bytesPerLine() == qsizetype(width) * 3)
        return finish(picture.constScanLine(rows.top()));
    std::unique_ptr<uchar[]> once;
    uchar *plain = scratch(c.plain, once, size);
    if (picture.format() == QImage::Format_RGB888) {
        const size_t bytes = size_t(width) * 3;
        for (int y = rows.top(); y <= rows.bottom(); ++y)
            memcpy(plain + size_t(y - rows.top()) * bytes,
                   picture.constScanLine(y) + size_t(rows.left()) * 3, bytes);
        return finish(plain);
    }
    const bool premultiplied = picture.format() == QImage::Format_ARGB32_Premultiplied;
    const bool straight = picture.format() == QImage::Format_ARGB32;
    uchar *out = plain;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y)) + rows.left();
        for (int x = 0; x < width; ++x) {
            QRgb p = line[x];
            if (premultiplied || straight) {
                const int a = qAlpha(p);
                if (a != 255) {
                    if (straight)
                        p = qPremultiply(p);
                    const int w = 255 - a;
                    p = qRgb(qRed(p) + w, qGreen(p) + w, qBlue(p) + w);
                }
            }
            *out++ = uchar(qRed(p));
            *out++ = uchar(qGreen(p));
            *out++ = uchar(qBlue(p));
        }
    }
    return finish(plain);
}

CompressedImage compressOwn(const QImage &own)
{
    Compressor &c = threadCompressor();
    const size_t pixels = size_t(own.width()) * size_t(own.height());
    std::vector<uchar> rgb(pixels * 3);
    std::vector<uchar> alpha(pixels);
    size_t i = 0;
    for (int y = 0; y < own.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        for (int x = 0; x < own.width(); ++x, ++i) {
            rgb[3 * i] = uchar(qRed(line[x]));
            rgb[3 * i + 1] = uchar(qGreen(line[x]));
            rgb[3 * i + 2] = uchar(qBlue(line[x]));
            alpha[i] = uchar(qAlpha(line[x]));
        }
    }
    CompressedImage image;
    image.width = own.width();
    image.height = own.height();
    image.rgb = c.compress(rgb.data(), rgb.size());
    image.alpha = c.compress(alpha.data(), alpha.size());
    return image;
}

} // namespace

// The objects of a PDF file, written in order with their offsets kept for the cross-reference
// table. Small pieces are gathered and go out in large writes.
class PdfExport::PdfFile
{
public:
    explicit PdfFile(QIODevice *device)
        : device(device)
    { }

    int reserve()
    {
        offsets.append(-1);
        return offsets.size();
    }

    void object(int id, const QByteArray &body)
    {
        begin(id);
        put(body);
        put("\nendobj\n");
    }

    void stream(int id, const QByteArray &dictionary, const QByteArray &data)
    {
        begin(id);
        put("<<" + dictionary + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n");
        put(data);
        put("\nendstream\nendobj\n");
    }

    // The header, and the objects every file has: its catalog, information and page tree.
    void header()
    {
        put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
        catalog = reserve();
        info = reserve();
        tree = reserve();
    }

    int catalog = 0;
    int info = 0;
    int tree = 0;

    bool finish(int root, int info)
    {
        const qint64 xref = position;
        QByteArray table =
                "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qint64 offset : qAsConst(offsets))
            table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        put(table);
        put("trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root "
            + QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info)
            + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
        flush();
        return !failed;
    }

    bool ok() const { return !failed; }
    QString errorString() const { return device->errorString(); }
    QIODevice *target() const { return device; }
    bool isEmpty() const { return position == 0; }

private:
    void begin(int id)
    {
        offsets[id - 1] = position;
        put(QByteArray::number(id) + " 0 obj\n");
    }

    void put(const QByteArray &bytes)
    {
        position += bytes.size();
        if (bytes.size() >= 64 * 1024) {
            flush();
            write(bytes);
        } else {
            pending += bytes;
            if (pending.size() >= 256 * 1024)
                flush();
        }
    }

    void flush()
    {
        write(pending);
        pending.clear();
    }

    void write(const QByteArray &bytes)
    {
        if (failed || bytes.isEmpty())
            return;
        if (device->write(bytes) != bytes.size())
            failed = true;
    }

    QIODevice *device;
    QVector<qint64> offsets;
    QByteArray pending;
    qint64 position = 0;
    bool failed = false;
};

namespace {

// Writes a page image as object imageId of file, with its soft mask when it has one.
void writeImage(PdfExport::PdfFile &file, int imageId, const PdfExport::CompressedImage &c)
{
    if (!c.dct.isEmpty()) {
        file.stream(imageId,
                    QByteArray("/Type /XObject /Subtype /Image /ColorSpace ")
                            + (c.gray ? "/DeviceGray" : "/DeviceRGB") + " /Width "
                            + QByteArray::number(c.width) + " /Height "
                            + QByteArray::number(c.height)
                            + " /BitsPerComponent 8 /Filter /DCTDecode",
                    c.dct);
        return;
    }
    const QByteArray size = " /Width " + QByteArray::number(c.width) + " /Height "
            + QByteArray::number(c.height) + " /BitsPerComponent ";
    QByteArray mask;
    if (!c.alpha.isEmpty()) {
        const int maskId = file.reserve();
        file.stream(maskId,
                    "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size
                            + "8 /Filter /FlateDecode",
                    c.alpha);
        mask = " /SMask " + QByteArray::number(maskId) + " 0 R";
    }
    QByteArray space = "/DeviceRGB";
    if (!c.palette.isEmpty())
        space = "[/Indexed /DeviceRGB " + QByteArray::number(c.palette.size() / 3 - 1) + " <"
                + c.palette.toHex() + ">]";
    else if (c.gray)
        space = "/DeviceGray";
    file.stream(imageId,
                "/Type /XObject /Subtype /Image /ColorSpace " + space + size
                        + QByteArray::number(c.bits) + " /Filter /FlateDecode" + mask,
                c.rgb);
}

// What one sheet puts on its page: the content stream and the images it names, in order.
// Where a band's words go on a page: its rows, and the map from picture pixels to the page.
struct TextPlacement
{
    QRect rows;
    QTransform pictureToPage;
};

struct Page
{
    QByteArray content;
    QList<int> images; // indexes into the job list
    QVector<TextPlacement> texts;
};

// Records the page as QPrinter's PDF engine draws a sheet: the same page area, scale and
// placement of every band's rows.
class PageRecorder
{
public:
    PageRecorder(const QRect &picture, QVector<ImageJob> &jobs, const JpegPages *jpeg = nullptr)
        : picture(picture)
        , jobs(jobs)
        , jpeg(jpeg)
    { }

    // The part of source below or beside the picture is left out, so it stays blank.
    void drawClipped(Page &page, const QTransform &world, const QRectF &target, const QRectF &source)
    {
        QRectF visible;
        QRectF to;
        if (!SheetRenderer::visiblePart(target, source, QRectF(picture), &visible, &to))
            return;
        const QRect rows = PdfExport::bandRows(source, picture);
        if (rows.isEmpty())
            return;
        const QTransform placement(to.width() / visible.width(), 0, 0,
                                   to.height() / visible.height(), to.x(), to.y());
        page.texts.append(TextPlacement{
                rows, QTransform::fromTranslate(-rows.x(), -rows.y()) * placement * world});
        const QVector<int> tiles = jpeg ? jpeg->tilesOf(rows) : QVector<int>();
        if (tiles.isEmpty()) {
            jobs.append(ImageJob{rows, QImage()});
            placeImage(page, world, placement, rows.size());
            return;
        }
        // Each tile is placed so that the rows land where they go, turned as the picture
        // stands, and clipped to the band: its blocks may reach into the bands beside it.
        const QRectF shown = placement.mapRect(QRectF(QPointF(0, 0), QSizeF(rows.size())));
        page.content += "q\n" + matrix(world) + number(shown.x()) + ' ' + number(shown.y()) + ' '
                + number(shown.width()) + ' ' + number(shown.height()) + " re\nW\nn\n";
        for (int tile : tiles) {
            jobs.append(ImageJob{rows, QImage(), tile});
            const QRect &stored = jpeg->tiles.stored.at(tile);
            const QTransform pixels(stored.width(), 0, 0, -stored.height(), 0, stored.height());
            const QTransform toPage = pixels * JpegCrop::cropToUpright(jpeg->info, stored)
                    * QTransform::fromTranslate(-rows.x(), -rows.y()) * placement;
            page.images.append(jobs.size() - 1);
            page.content += "q\n" + matrix(toPage) + "/Im" + QByteArray::number(page.images.size())
                    + " Do\nQ\n";
        }
        page.content += "Q\n";
    }

    void drawOwn(Page &page, const QTransform &world, const QRectF &target, const QImage &own)
    {
        jobs.append(ImageJob{QRect(), own});
        placeImage(page, world,
                   QTransform(target.width() / own.width(), 0, 0, target.height() / own.height(),
                              target.x(), target.y()),
                   own.size());
    }

private:
    void placeImage(Page &page, const QTransform &world, const QTransform &placement,
                    const QSize &size)
    {
        page.images.append(jobs.size() - 1);
        page.content += "q\n" + matrix(world) + matrix(placement) + QByteArray::number(size.width())
                + " 0 0 " + QByteArray::number(-size.height()) + " 0 "
                + QByteArray::number(size.height()) + " cm /Im"
                + QByteArray::number(page.images.size()) + " Do\nQ\n";
    }

    const QRect picture;
    QVector<ImageJob> &jobs;
    const JpegPages *jpeg;
};

// Compresses rows of a picture kept compressed: decoded for this image alone, past the cache.
CompressedImage compressStoredRows(const std::shared_ptr<PictureStore> &store, const QRect &rows)
{
    const QImage band = store->readRows(rows);
    return band.isNull() ? CompressedImage() : compressRows(band, band.rect());
}

// The workers that read text: one a core. Their engines stay loaded from band to band.
QThreadPool *textPool()
{
    static QThreadPool pool;
    return &pool;
}

// A view of rows of picture, without a copy.
QImage rowsOf(const QImage &picture, const QRect &rows)
{
    return QImage(picture.constScanLine(rows.top()) + rows.left() * (picture.depth() / 8),
                  rows.width(), rows.height(), picture.bytesPerLine(), picture.format());
}

// The words of a band's rows, from the document however it holds its picture; failed is set
// when the languages cannot be loaded.
QVector<TextLayer::Word> readWords(const Document &document, const QRect &rows,
                                   const QString &languages, const std::atomic_bool *cancel,
                                   std::shared_ptr<std::atomic_bool> failed)
{
    QVector<TextLayer::Word> words;
    const QImage band = document.store() ? document.store()->readRows(rows) : document.rows(rows);
    if (!TextLayer::read(band, rows.topLeft(), languages, &words, cancel))
        failed->store(true);
    return words;
}

// The objects of the invisible text's font, written once a file: the Type 0 font's id.
int writeTextFont(PdfExport::PdfFile &file)
{
    const int font = file.reserve();
    const int descendant = file.reserve();
    const int descriptor = file.reserve();
    const int program = file.reserve();
    const int cidToGid = file.reserve();
    const int toUnicode = file.reserve();
    Compressor &c = threadCompressor();
    auto packed = [&c](const QByteArray &data) {
        return c.compress(reinterpret_cast<const uchar *>(data.constData()), size_t(data.size()));
    };
    const QByteArray ref = " 0 R";
    file.object(font,
                "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H "
                "/DescendantFonts ["
                        + QByteArray::number(descendant) + ref + "] /ToUnicode "
                        + QByteArray::number(toUnicode) + ref + " >>");
    file.object(descendant,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont "
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                "/FontDescriptor "
                        + QByteArray::number(descriptor) + ref + " /DW "
                        + QByteArray::number(TextLayer::glyphWidth) + " /CIDToGIDMap "
                        + QByteArray::number(cidToGid) + ref + " >>");
    file.object(descriptor,
                // A descent of 0 reads as "unknown" to some readers, who then take a deep one and
                // box the words below their lines: -1 keeps the box on the word.
                "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 -1 "
                        + QByteArray::number(TextLayer::glyphWidth)
                        + " 1000] /ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 "
                          "/StemV 80 /FontFile2 "
                        + QByteArray::number(program) + ref + " >>");
    const QByteArray fontProgram = TextLayer::fontProgram();
    file.stream(program,
                "/Length1 " + QByteArray::number(fontProgram.size()) + " /Filter /FlateDecode",
                packed(fontProgram));
    file.stream(cidToGid, "/Filter /FlateDecode", packed(TextLayer::cidToGidMap()));
    file.stream(toUnicode, "/Filter /FlateDecode", packed(TextLayer::toUnicodeMap()));
    return font;
}

// The rows of the picture that the bands put on pages, in order: each band is on one sheet of
// the layout, and a band below the picture on none.
QVector<QRect> pageRows(const Document &document)
{
    QVector<QRect> all;
    const QRect picture = document.pictureRect();
    for (const Document::Band &band : document.bands()) {
        const QRect rows = PdfExport::bandRows(band.source, picture);
        if (!rows.isEmpty())
            all.append(rows);
    }
    return all;
}

// The crops of a JPEG picture's data for every band; false when the picture is not a JPEG's, or
// its data cannot be cropped as it stands (the pages are then compressed from the pixels).
bool prepareJpeg(const Document &document, JpegPages &jpeg)
{
    const Document::Origin &origin = document.origin();
    if (!origin.isJpeg())
        return false;
    jpeg.info = JpegCrop::inspect(origin.bytes, origin.orientation);
    if (!jpeg.info.usable)
        return false;
    const QSizeF upright =
            JpegCrop::uprightTransform(jpeg.info).mapRect(QRectF(QPointF(), jpeg.info.stored)).size();
    if (upright.toSize() != document.pictureSize())
        return false;
    jpeg.rows = pageRows(document);
    jpeg.tiles = JpegCrop::tiles(jpeg.info, jpeg.rows);
    for (const QVector<int> &tiles : qAsConst(jpeg.tiles.ofBand)) {
        if (tiles.isEmpty())
            return false;
    }
    jpeg.crops = JpegCrop::crop(origin.bytes, jpeg.tiles.stored);
    return !jpeg.crops.isEmpty();
}

// The page area of Qt's PDF printer at high resolution for the paper, which the window's
// printing and earlier exports use: the sheets land where they always did.
struct Geometry
{
    QRect paint;
    QRect full;
    // Device pixels (y down, from the printable area's corner) to PDF points (y up).
    QTransform device2page;

    explicit Geometry(const QPageSize &paper)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(paper);
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QPageLayout layout = printer.pageLayout();
        const int resolution = printer.resolution();
        paint = layout.paintRectPixels(resolution);
        full = layout.fullRectPoints();
        const double toPoints = 72.0 / resolution;
        device2page = QTransform(toPoints, 0, 0, -toPoints, 0, full.height())
                              .translate(paint.left(), paint.top());
    }

    // A sheet's own coordinates to device pixels: scaled to fit the printable area.
    QTransform world(const Document::Sheet &sheet) const
    {
        const QRectF bounds = sheet.boundingRect();
        const double s = qMin(paint.width() / bounds.width(), paint.height() / bounds.height());
        return QTransform::fromScale(s, s);
    }

    QByteArray blankSheet(const Document::Sheet &sheet) const
    {
        const QRectF bounds = sheet.boundingRect();
        return matrix(device2page) + "q\n" + matrix(world(sheet)) + "1 1 1 rg\n0 0 "
                + number(bounds.width()) + ' ' + number(bounds.height()) + " re\nf\nQ\n";
    }
};

enum class VectorResult { Written, Failed, NotPossible };

// A PDF input stays vector: its page goes into the output once, as a form XObject, and each
// band draws it clipped to the band's place at the band's scale. Text stays text (it can be
// found and copied), fonts are embedded once, and the file stays about the size of the input.
// The picture rendered from the page only places the cuts. A page turned by /Rotate goes the
// way of pictures.
VectorResult writeVector(const Document &document, QIODevice *device,
                         const Printing::Progress &progress, QString *error,
                         const std::atomic_bool *cancel)
{
    const Document::Origin &source = document.origin();
    // qpdf reports a broken file or a failed write by throwing; nothing escapes this function.
    try {
        QPDF input;
        input.setSuppressWarnings(true);
        input.processMemoryFile("input", source.bytes.constData(), size_t(source.bytes.size()));
        std::vector<QPDFPageObjectHelper> inputPages = QPDFPageDocumentHelper(input).getAllPages();
        if (inputPages.empty())
            return VectorResult::NotPossible;
        QPDFPageObjectHelper page = inputPages.front();
        QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
        QPDFObjectHandle unit = page.getObjectHandle().getKey("/UserUnit");
        if ((rotate.isInteger() && rotate.getIntValue() % 360 != 0) || unit.isNumber())
            return VectorResult::NotPossible;
        const QPDFObjectHandle::Rectangle crop = page.getCropBox().getArrayAsRectangle();

        QPDF output;
        output.emptyPDF();
        QPDFObjectHandle pageForm = page.getFormXObjectForPage(false);
        QPDFObjectHandle form = output.copyForeignObject(pageForm);
        // The form shows what poppler rendered: the page's crop box.
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(crop));
        QPDFObjectHandle resources = form.getDict().getKey("/Resources");
        if (resources.isDictionary() && !resources.isIndirect()) {
            resources = output.makeIndirectObject(resources);
            form.getDict().replaceKey("/Resources", resources);
        }
        // Each band gets the page without the text it does not show, so that a search finds a
        // line on the page that shows it; where the text cannot be placed, every band draws the
        // whole page, clipped.
        std::unique_ptr<PlacedText> text;
        try {
            text = std::make_unique<PlacedText>(pageForm);
            if (text->shows() == 0)
                text.reset();
        } catch (const std::exception &) {
            text.reset();
        }

        const Geometry geometry(Document::pageSizeOf(document.paper()));
        const QRect picture = document.pictureRect();
        // Picture pixels (y down) to the form's points (y up), by the resolution it was
        // rendered at.
        const double pixel = 72.0 / source.dpi;
        QPDFPageDocumentHelper pages(output);
        QPDFObjectHandle stamp;
        const QVector<Document::Sheet> &sheets = document.sheets();
        for (int i = 0; i < sheets.size(); ++i) {
            if (cancel && cancel->load()) {
                if (error)
                    *error = Printing::cancelledMessage();
                return VectorResult::Failed;
            }
            const Document::Sheet &sheet = sheets.at(i);
            const QTransform world = geometry.world(sheet);
            QByteArray content = geometry.blankSheet(sheet);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            int bandForms = 0;
            for (const SheetRenderer::Placement &placement :
                 SheetRenderer::placements(document, sheet)) {
                QRectF visible, to;
                if (!SheetRenderer::visiblePart(placement.target, placement.source, QRectF(picture),
                                                &visible, &to))
                    continue;
                const double kx = to.width() / visible.width();
                const double ky = to.height() / visible.height();
                // Form point (fx, fy) is picture pixel ((fx - x0) / pixel, (y1 - fy) / pixel),
                // which the band puts at to.
                const QTransform formToSheet(kx / pixel, 0, 0, -ky / pixel,
                                             to.x() - kx * (crop.llx / pixel + visible.x()),
                                             to.y() + ky * (crop.ury / pixel - visible.y()));
                QByteArray name = "/Pg";
                QPDFObjectHandle drawn = form;
                if (text) {
                    // The band's rows in the form's points (y up), with the text standing there.
                    const std::string kept = text->within(crop.ury - visible.bottom() * pixel,
                                                          crop.ury - visible.top() * pixel);
                    drawn = QPDFObjectHandle::newStream(&output, kept);
                    for (const char *key :
                         {"/Type", "/Subtype", "/BBox", "/Matrix", "/Resources", "/Group"}) {
                        if (form.getDict().hasKey(key))
                            drawn.getDict().replaceKey(key, form.getDict().getKey(key));
                    }
                    name += QByteArray::number(++bandForms);
                }
                xobjects.replaceKey(name.toStdString(), drawn);
                content += "q\n" + matrix(world) + number(to.x()) + ' ' + number(to.y()) + ' '
                        + number(to.width()) + ' ' + number(to.height()) + " re\nW\nn\n"
                        + matrix(formToSheet) + name + " Do\nQ\n";
            }
            if (document.showPageNumbers()) {
                const QImage own = SheetRenderer::numberStamp(sheet.index)
                                           .convertToFormat(QImage::Format_ARGB32);
                const CompressedImage number = compressOwn(own);
                auto image = [&output, &number](const QByteArray &data, const char *space) {
                    QPDFObjectHandle stream = QPDFObjectHandle::newStream(
                            &output, std::string(data.constData(), size_t(data.size())));
                    QPDFObjectHandle dictionary = stream.getDict();
                    dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                    dictionary.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                    dictionary.replaceKey("/ColorSpace", QPDFObjectHandle::newName(space));
                    dictionary.replaceKey("/Width", QPDFObjectHandle::newInteger(number.width));
                    dictionary.replaceKey("/Height", QPDFObjectHandle::newInteger(number.height));
                    dictionary.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                    dictionary.replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
                    return stream;
                };
                QPDFObjectHandle rgb = image(number.rgb, "/DeviceRGB");
                rgb.getDict().replaceKey("/SMask", image(number.alpha, "/DeviceGray"));
                xobjects.replaceKey("/Im1", rgb);
                const QRectF target = SheetRenderer::stampTarget(sheet.boundingRect());
                content += "q\n" + matrix(world)
                        + matrix(QTransform(target.width() / own.width(), 0, 0,
                                            target.height() / own.height(), target.x(), target.y()))
                        + QByteArray::number(own.width()) + " 0 0 "
                        + QByteArray::number(-own.height()) + " 0 "
                        + QByteArray::number(own.height()) + " cm /Im1 Do\nQ\n";
            }
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
            QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
            dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            dictionary.replaceKey("/MediaBox",
                                  QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                          0, 0, geometry.full.width(), geometry.full.height())));
            dictionary.replaceKey("/Resources", resources);
            dictionary.replaceKey(
                    "/Contents",
                    QPDFObjectHandle::newStream(
                            &output, std::string(content.constData(), size_t(content.size()))));
            pages.addPage(QPDFPageObjectHelper(output.makeIndirectObject(dictionary)), false);
            if (progress)
                progress(i + 1, sheets.size());
        }
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString("Pagimo " PAGIMO_VERSION));
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString("Pagimo " PAGIMO_VERSION));
        if (!document.displayName().isEmpty())
            info.replaceKey(
                    "/Title",
                    QPDFObjectHandle::newUnicodeString(document.displayName().toStdString()));
        output.getTrailer().replaceKey("/Info", output.makeIndirectObject(info));
        QPDFWriter writer(output);
        writer.setOutputMemory();
        writer.setCompressStreams(true);
        writer.write();
        std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        const qint64 size = qint64(written->getSize());
        if (device->write(reinterpret_cast<const char *>(written->getBuffer()), size) != size) {
            if (error)
                *error = device->errorString();
            return VectorResult::Failed;
        }
        return VectorResult::Written;
    } catch (const std::exception &problem) {
        if (error)
            *error = QString::fromLocal8Bit(problem.what());
        return VectorResult::Failed;
    }
}

} // namespace

namespace PdfExport {

QRect bandRows(const QRectF &source, const QRect &picture)
{
    // Whole rows of the picture, as the printer takes them.
    return (source & QRectF(picture)).toRect() & picture;
}

namespace {
std::array<int, 4> keyOf(const QRect &rows)
{
    return {rows.x(), rows.y(), rows.width(), rows.height()};
}
} // namespace

Prefetch::Prefetch(Document::Placement placement, Document::Paper paper, bool passingRows,
                   QIODevice *device, const QString &textLanguages, const std::atomic_bool *cancel)
    : placement(placement)
    , paper(paper)
    , passingRows(passingRows)
    , textLanguages(textLanguages)
    , cancel(cancel)
{
    // The file's header goes out with its first image: a PDF input is written another way.
    if (device)
        file = std::make_unique<PdfFile>(device);
}

Prefetch::~Prefetch()
{
    waitForAll();
}

void Prefetch::waitForAll()
{
    for (auto &image : images)
        image.second.waitForFinished();
}

void Prefetch::start(const QImage &picture, const QRectF &source)
{
    const QRect rows = bandRows(source, picture.rect());
    if (rows.isEmpty())
        return;
    const std::array<int, 4> key = keyOf(rows);
    if (images.count(key) != 0 || written.count(key) != 0)
        return;
    QThreadPool *pool = compressionPool(picture.depth(), rows);
    if (passingRows) {
        // Decoding waits for the workers rather than holding ever more rows: as many bands at
        // once as there are workers, and fewer when bands are large (wide pictures).
        while (int(compressing.size()) >= pool->maxThreadCount()) {
            compressing.front().second.waitForFinished();
            writeDone(false);
        }
    }
    QFuture<CompressedImage> image;
    if (textLanguages.isEmpty()) {
        image = QtConcurrent::run(pool, compressRows, std::cref(picture), rows);
    } else {
        // The words are read on the same worker, before the rows may be given back.
        image = QtConcurrent::run(
                pool,
                [&picture, rows, languages = textLanguages, stop = cancel, failed = failedRead] {
                    CompressedImage compressed = compressRows(picture, rows);
                    if (!TextLayer::read(rowsOf(picture, rows), rows.topLeft(), languages,
                                         &compressed.words, stop))
                        failed->store(true);
                    return compressed;
                });
    }
    images[key] = image;
    ++startedCount;
    compressing.emplace_back(rows, image);
}

void Prefetch::writeDone(bool all)
{
    while (!compressing.empty() && (all || compressing.front().second.isFinished())) {
        const QRect rows = compressing.front().first;
        if (file) {
            const std::array<int, 4> key = keyOf(rows);
            const auto found = images.find(key);
            if (found != images.end()) {
                if (file->isEmpty())
                    file->header();
                const int id = file->reserve();
                const CompressedImage &done = found->second.result();
                writeImage(*file, id, done);
                written[key] = id;
                if (!textLanguages.isEmpty())
                    writtenWords[key] = done.words;
                images.erase(found);
            }
        }
        compressing.pop_front();
    }
}

bool Prefetch::wordsOf(const QRect &rows, QVector<TextLayer::Word> *words) const
{
    const auto found = writtenWords.find(keyOf(rows));
    if (found == writtenWords.end())
        return false;
    *words = found->second;
    return true;
}

int Prefetch::writtenImage(const QRect &rows) const
{
    const auto found = written.find(keyOf(rows));
    return found == written.end() ? 0 : found->second;
}

void Prefetch::releaseRows(const QImage &picture, int needed)
{
    if (!compressing.empty())
        needed = qMin(needed, compressing.front().first.top());
    needed = qMin(needed, picture.height());
    if (needed > released) {
        PictureMemory::releaseAbove(picture, needed);
        released = needed;
    }
}

QFuture<CompressedImage> Prefetch::take(const QRect &rows)
{
    const auto found = images.find(keyOf(rows));
    if (found == images.end())
        return QFuture<CompressedImage>();
    QFuture<CompressedImage> image = found->second;
    images.erase(found);
    return image;
}

// The document's own pagination, fed with the rows decoded so far: the bands it hands out are
// those the document will have once loaded.
void Prefetch::rowsDecoded(const QImage &picture, int rows)
{
    if (rows < 0) {
        // A broken file: nothing may read the picture any more.
        waitForAll();
        images.clear();
        compressing.clear();
        return;
    }
    if (!paginator)
        paginator = std::make_unique<Paginator>(placement, picture.size(), paper);
    for (const Document::Band &band : paginator->advance(picture, rows)) {
        start(picture, band.source);
        // The next band starts where this one ends; the cut below it may move up, never above
        // its start.
        pendingTop = qMax(pendingTop, int(std::floor(band.source.bottom())) - 1);
    }
    // The picture's rows are read only until the last report returns.
    if (rows >= picture.height()) {
        waitForAll();
        writeDone(true);
        if (passingRows)
            releaseRows(picture, picture.height());
        return;
    }
    writeDone(false);
    if (passingRows)
        releaseRows(picture, pendingTop);
}

bool write(const Document &document, QIODevice *device, const Printing::Progress &progress,
           QString *error, Prefetch *prefetch, const std::atomic_bool *cancel)
{
    const bool imagesWritten = prefetch && prefetch->output() && !prefetch->output()->isEmpty();
    if (document.origin().isPdf() && !imagesWritten) {
        const VectorResult vector = writeVector(document, device, progress, error, cancel);
        if (vector != VectorResult::NotPossible)
            return vector == VectorResult::Written;
    }
    const Geometry geometry(Document::pageSizeOf(document.paper()));
    const QRect full = geometry.full;

    const QImage picture = document.image();
    const std::shared_ptr<PictureStore> store = document.store();
    const QVector<Document::Sheet> &sheets = document.sheets();
    QVector<ImageJob> jobs;
    QVector<Page> pages;
    pages.reserve(sheets.size());
    JpegPages jpeg;
    const bool fromJpeg = prepareJpeg(document, jpeg);
    PageRecorder recorder(document.pictureRect(), jobs, fromJpeg ? &jpeg : nullptr);
    for (const Document::Sheet &sheet : sheets) {
        Page page;
        const QRectF bounds = sheet.boundingRect();
        const QTransform world = geometry.world(sheet);
        page.content = geometry.blankSheet(sheet);
        for (const SheetRenderer::Placement &placement : SheetRenderer::placements(document, sheet))
            recorder.drawClipped(page, world, placement.target, placement.source);
        if (document.showPageNumbers()) {
            recorder.drawOwn(
                    page, world, SheetRenderer::stampTarget(bounds),
                    SheetRenderer::numberStamp(sheet.index).convertToFormat(QImage::Format_ARGB32));
        }
        pages.append(page);
    }

    // Every image compresses on its own, on every core; pages go out in order as they are done.
    // Images the prefetch wrote out already are named by their objects.
    QVector<QFuture<CompressedImage>> compressed;
    QVector<int> writtenIds;
    // The images the prefetch compressed, with their words, by their rows.
    std::map<std::array<int, 4>, QFuture<CompressedImage>> prefetched;
    compressed.reserve(jobs.size());
    writtenIds.reserve(jobs.size());
    // The words of each band on the pages, when the document asks for searchable text.
    const QString languages = document.textLanguages();
    struct Text
    {
        enum class From { Ready, Image, Read };
        From from = From::Ready;
        QVector<TextLayer::Word> ready;
        QFuture<CompressedImage> image; // the prefetched image, carrying them
        QFuture<QVector<TextLayer::Word>> read;
    };
    std::map<std::array<int, 4>, Text> texts;
    // Gives up before a page is written: the images and the reading started are waited for,
    // since they read the picture.
    auto abandon = [&compressed, &texts, error](const QString &reason) {
        for (QFuture<CompressedImage> &started : compressed)
            started.waitForFinished();
        for (auto &text : texts) {
            if (text.second.from == Text::From::Read)
                text.second.read.waitForFinished();
        }
        if (error)
            *error = reason;
        return false;
    };
    for (const ImageJob &job : qAsConst(jobs)) {
        if (job.crop >= 0) {
            CompressedImage crop;
            crop.width = jpeg.tiles.stored.at(job.crop).width();
            crop.height = jpeg.tiles.stored.at(job.crop).height();
            crop.dct = jpeg.crops.at(job.crop);
            crop.gray = jpeg.info.gray;
            writtenIds.append(0);
            compressed.append(QtConcurrent::run([crop] { return crop; }));
            continue;
        }
        writtenIds.append(prefetch && !job.rows.isEmpty() ? prefetch->writtenImage(job.rows) : 0);
        QFuture<CompressedImage> image;
        if (writtenIds.last() > 0) {
            compressed.append(image);
            continue;
        }
        if (prefetch && !job.rows.isEmpty()) {
            image = prefetch->take(job.rows);
            if (!image.isCanceled())
                prefetched[keyOf(job.rows)] = image;
        }
        if (image.isCanceled()) { // not prefetched
            if (!job.rows.isEmpty() && prefetch && job.rows.top() < prefetch->releasedRows()) {
                // Those rows were given back: the pages cannot be written right.
                return abandon(QStringLiteral("the picture's rows %1 to %2 are no longer held")
                                       .arg(job.rows.top())
                                       .arg(job.rows.bottom()));
            }
            if (job.rows.isEmpty())
                image = QtConcurrent::run(compressOwn, job.own);
            else if (store)
                image = QtConcurrent::run(compressionPool(32, job.rows), compressStoredRows, store,
                                          job.rows);
            else
                image = QtConcurrent::run(compressionPool(picture.depth(), job.rows), compressRows,
                                          std::cref(picture), job.rows);
        }
        compressed.append(image);
    }

    // The words of each band on the pages: read while its image was prefetched, or read now on
    // every core, while the pages before it are written.
    const auto failedRead = std::make_shared<std::atomic_bool>(false);
    if (!languages.isEmpty()) {
        textPool()->setMaxThreadCount(QThread::idealThreadCount());
        for (const Page &page : qAsConst(pages)) {
            for (const TextPlacement &placed : page.texts) {
                const std::array<int, 4> key = keyOf(placed.rows);
                if (texts.count(key) != 0)
                    continue;
                Text &text = texts[key];
                if (prefetch && prefetch->wordsOf(placed.rows, &text.ready))
                    continue;
                const auto taken = prefetched.find(key);
                if (taken != prefetched.end()) {
                    text.image = taken->second;
                    text.from = Text::From::Image;
                } else {
                    text.read = QtConcurrent::run(textPool(), readWords, std::cref(document),
                                                  placed.rows, languages, cancel, failedRead);
                    text.from = Text::From::Read;
                }
            }
        }
    }
    auto wordsOf = [&texts](const QRect &rows) {
        Text &text = texts[keyOf(rows)];
        switch (text.from) {
        case Text::From::Read:
            return text.read.result();
        case Text::From::Image:
            return text.image.result().words;
        default:
            return text.ready;
        }
    };
    // Waits for the reading still running: it reads the picture.
    auto stopReading = [&texts] {
        for (auto &text : texts) {
            if (text.second.from == Text::From::Read)
                text.second.read.waitForFinished();
        }
    };
    int textFont = 0;
    // Reading the first page's text takes a while: say at once that it has begun.
    if (!languages.isEmpty() && progress)
        progress(0, pages.size());

    std::unique_ptr<PdfFile> own;
    PdfFile *output = prefetch ? prefetch->output() : nullptr;
    if (output && output->target() != device)
        return abandon(QStringLiteral("the page images went to another file"));
    if (!output) {
        own = std::make_unique<PdfFile>(device);
        output = own.get();
    }
    if (output->isEmpty())
        output->header();
    PdfFile &file = *output;
    const int catalog = file.catalog;
    const int info = file.info;
    const int tree = file.tree;
    QByteArray kids;
    QHash<int, int> tileIds; // a JPEG's tiles to their objects
    bool cancelled = false;
    for (int i = 0; i < pages.size() && file.ok(); ++i) {
        if (cancel && cancel->load()) {
            cancelled = true;
            break;
        }
        const Page &page = pages.at(i);
        const int pageId = file.reserve();
        const int contentId = file.reserve();
        kids += QByteArray::number(pageId) + " 0 R ";
        QByteArray xobjects;
        QList<QPair<int, CompressedImage>> images;
        for (int k = 0; k < page.images.size(); ++k) {
            const int job = page.images.at(k);
            // A JPEG's tile that two pages show is written once.
            const int tile = jobs.at(job).crop;
            int imageId = writtenIds.at(job) > 0 ? writtenIds.at(job) : tileIds.value(tile);
            const bool write = imageId == 0;
            if (write)
                imageId = file.reserve();
            if (tile >= 0)
                tileIds.insert(tile, imageId);
            xobjects +=
                    "/Im" + QByteArray::number(k + 1) + ' ' + QByteArray::number(imageId) + " 0 R ";
            if (write)
                images.append(qMakePair(imageId, compressed[job].result()));
        }
        QByteArray content = page.content;
        QByteArray fonts;
        if (!languages.isEmpty()) {
            QByteArray words;
            for (const TextPlacement &placed : page.texts)
                words += TextLayer::pageText(wordsOf(placed.rows), placed.pictureToPage, "Ft");
            if (cancel && cancel->load()) {
                cancelled = true;
                break;
            }
            if (!words.isEmpty()) {
                if (textFont == 0)
                    textFont = writeTextFont(file);
                content += words;
                fonts = " /Font << /Ft " + QByteArray::number(textFont) + " 0 R >>";
            }
        }
        file.object(pageId,
                    "<< /Type /Page /Parent " + QByteArray::number(tree) + " 0 R /MediaBox [0 0 "
                            + QByteArray::number(full.width()) + ' '
                            + QByteArray::number(full.height()) + "] /Contents "
                            + QByteArray::number(contentId) + " 0 R /Resources << /XObject << "
                            + xobjects + ">>" + fonts + " >> >>");
        // The page's drawing, compressed: its matrices repeat.
        file.stream(contentId, "/Filter /FlateDecode",
                    threadCompressor().compress(reinterpret_cast<const uchar *>(content.constData()),
                                                size_t(content.size())));
        for (const auto &image : qAsConst(images))
            writeImage(file, image.first, image.second);
        if (progress)
            progress(i + 1, pages.size());
    }
    file.object(tree,
                "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size())
                        + " >>");
    file.object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(tree) + " 0 R >>");
    const QByteArray title = document.displayName().isEmpty()
            ? QByteArray()
            : " /Title " + textString(document.displayName());
    file.object(info,
                "<< /Producer (Pagimo " PAGIMO_VERSION ") /Creator (Pagimo " PAGIMO_VERSION ")"
                        + title + " /CreationDate (D:"
                        + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1()
                        + "Z) >>");
    const bool written = !cancelled && file.finish(catalog, info);
    // The images read the picture's rows until they are done, and so does the reading.
    for (QFuture<CompressedImage> &image : compressed)
        image.waitForFinished();
    stopReading();
    if (!cancelled && (failedRead->load() || (prefetch && prefetch->textFailed()))) {
        if (error)
            *error = TextLayer::unreadableMessage(languages);
        return false;
    }
    if (cancelled) {
        if (error)
            *error = Printing::cancelledMessage();
        return false;
    }
    if (!written && error)
        *error = file.errorString();
    return written;
}

} // namespace PdfExport
