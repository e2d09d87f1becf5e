#include "document/document.h"
#include "output/printing.h"
#include "testsupport.h"

#include <poppler-qt5.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QDataStream>
#include <QImageWriter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <cstdio>
#include <jpeglib.h>

namespace {

// A JPEG written with libjpeg in a colour space and sampling of its own: "cmyk" and "ycck" (both
// with Adobe's marker, their data inverted as Adobe's files keep it), or YCbCr whose luma is
// sampled h x v. Stripes of colour, eight rows of noise between them.
QByteArray unusualJpeg(const QString &kind, int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    const bool fourComponents = kind == QLatin1String("cmyk") || kind == QLatin1String("ycck");
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = fourComponents ? 4 : 3;
    info.in_color_space = fourComponents ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (fourComponents) {
        jpeg_set_colorspace(&info, kind == QLatin1String("cmyk") ? JCS_CMYK : JCS_YCCK);
    } else {
        const QStringList sampling = kind.split(QLatin1Char('x'));
        info.comp_info[0].h_samp_factor = sampling.at(0).toInt();
        info.comp_info[0].v_samp_factor = sampling.at(1).toInt();
    }
    jpeg_start_compress(&info, TRUE);
    const QList<QRgb> stripes{qRgb(200, 30, 30), qRgb(20, 160, 40), qRgb(30, 40, 190),
                              qRgb(240, 240, 240), qRgb(20, 20, 20)};
    std::vector<unsigned char> row(size_t(width) * size_t(info.input_components));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            QRgb c = stripes.at((y / 64) % stripes.size());
            if (y % 64 >= 56)
                c = qRgb((x * 13 + y * 7) & 255, (x * 5) & 255, (y * 11) & 255);
            unsigned char *p = row.data() + size_t(x) * size_t(info.input_components);
            if (fourComponents) {
                // Inverted CMYK, as Adobe's files hold it: 255 - ink.
                const int k = 255 - qMax(qRed(c), qMax(qGreen(c), qBlue(c)));
                p[0] = uchar(255 - (k == 255 ? 0 : (255 - qRed(c) - k) * 255 / (255 - k)));
                p[1] = uchar(255 - (k == 255 ? 0 : (255 - qGreen(c) - k) * 255 / (255 - k)));
                p[2] = uchar(255 - (k == 255 ? 0 : (255 - qBlue(c) - k) * 255 / (255 - k)));
                p[3] = uchar(255 - k);
            } else {
                p[0] = uchar(qRed(c));
                p[1] = uchar(qGreen(c));
                p[2] = uchar(qBlue(c));
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char *>(out), int(size));
    free(out);
    return jpeg;
}

// An upright picture whose every row has its own level, another on the right half: a page that
// shows a row twice, loses one, or turns or mirrors the picture shows other levels.
QImage levels(int width, int height, bool colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int level = 40 + (y * 37 + (x < width / 2 ? 0 : 80)) % 160;
            // Colour changes by blocks of 16 rows, which subsampled chroma keeps.
            const int tint = colour ? ((y / 16) % 2 ? 30 : -30) : 0;
            line[x] = qRgb(level + tint, level, level - tint);
        }
    }
    return image;
}

// The stored pixels of upright under EXIF orientation (1 to 8): stored (x, y) shows upright
// at the place the EXIF standard names.
QImage stored(const QImage &upright, int orientation)
{
    const bool turned = orientation >= 5;
    const int w = turned ? upright.height() : upright.width();
    const int h = turned ? upright.width() : upright.height();
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            QPoint at;
            switch (orientation) {
            case 2:
                at = QPoint(w - 1 - x, y);
                break;
            case 3:
                at = QPoint(w - 1 - x, h - 1 - y);
                break;
            case 4:
                at = QPoint(x, h - 1 - y);
                break;
            case 5:
                at = QPoint(y, x);
                break;
            case 6:
                at = QPoint(h - 1 - y, x);
                break;
            case 7:
                at = QPoint(h - 1 - y, w - 1 - x);
                break;
            case 8:
                at = QPoint(y, w - 1 - x);
                break;
            default:
                at = QPoint(x, y);
                break;
            }
            image.setPixel(x, y, upright.pixel(at));
        }
    }
    return image;
}

// A JPEG of image with an EXIF orientation tag after its start marker.
QByteArray jpegWithOrientation(const QImage &image, int orientation, bool gray)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.write(gray ? image.convertToFormat(QImage::Format_Grayscale8) : image);
    QByteArray exif;
    QDataStream out(&exif, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out.writeRawData("Exif\0\0MM\0\x2a", 10);
    out << quint32(8) << quint16(1) // the first directory, of one entry
        << quint16(0x0112) << quint16(3) << quint32(1) << quint16(orientation) << quint16(0)
        << quint32(0);
    QByteArray segment("\xff\xe1", 2);
    QDataStream(&segment, QIODevice::Append) << quint16(exif.size() + 2);
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

// Whether every image of the PDF is DCT data; images tells how many images the file holds
// (pages may share one).
bool onlyDct(const QString &path, int *images)
{
    QPDF pdf;
    pdf.processFile(path.toLocal8Bit().constData());
    QSet<int> objects;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (const auto &entry : page.getImages()) {
            QPDFObjectHandle image = entry.second;
            objects.insert(image.getObjectID());
            QPDFObjectHandle filter = image.getDict().getKey("/Filter");
            if (!filter.isName() || filter.getName() != "/DCTDecode")
                return false;
        }
    }
    *images = objects.size();
    return *images > 0;
}

} // namespace

// Page images as small as the picture allows, every pixel kept: a JPEG's pages keep its own
// data, cropped without decoding, each showing exactly its band's rows, upright whatever the
// JPEG's orientation; pictures of few colours are written as palettes or grey levels.
class tst_PageImages : public QObject
{
    Q_OBJECT

private slots:
    void pagesShowTheirRows_data();
    void pagesShowTheirRows();
    void smallerThanPixels();
    void fewColoursKeepPixels_data();
    void fewColoursKeepPixels();
    void unusualJpegsKeepTheirData_data();
    void unusualJpegsKeepTheirData();

private:
    QTemporaryDir dir;
};

void tst_PageImages::pagesShowTheirRows_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("gray");
    QTest::addColumn<bool>("cutOnBlock");
    QTest::addColumn<bool>("fourUp");
    QTest::addColumn<int>("height");
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::addRow("orientation %d", orientation)
                << orientation << false << false << false << 700;
    QTest::newRow("a cut on a block boundary") << 1 << false << true << false << 700;
    QTest::newRow("turned, a cut on a block boundary") << 6 << false << true << false << 700;
    QTest::newRow("grey") << 1 << true << false << false << 700;
    QTest::newRow("grey, mirrored and turned") << 7 << true << false << false << 700;
    QTest::newRow("four bands a sheet") << 3 << false << false << true << 700;
    // Few bands share one image of the whole JPEG.
    QTest::newRow("two bands") << 1 << false << false << false << 250;
    QTest::newRow("two bands, turned") << 8 << false << false << false << 250;
}

void tst_PageImages::pagesShowTheirRows()
{
    QFETCH(int, orientation);
    QFETCH(bool, gray);
    QFETCH(bool, cutOnBlock);
    QFETCH(bool, fourUp);
    QFETCH(int, height);
    const QImage upright = levels(96, height, !gray);
    const QString input = dir.filePath(QStringLiteral("o%1.jpg").arg(QTest::currentDataTag()));
    {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(jpegWithOrientation(stored(upright, orientation), orientation, gray));
    }
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.load(input));
    QVERIFY(document.origin().isJpeg());
    QCOMPARE(document.picture().image().size(), upright.size());
    // The decoded picture stands as the upright one: the fixture is right.
    QVERIFY(TestSupport::largestDifference(
                    document.picture().image().convertToFormat(QImage::Format_RGB32), upright)
            < 24);
    // Bands are 137 rows high: their cuts fall inside 8- and 16-row blocks, but for one moved to
    // row 144.
    if (cutOnBlock)
        document.editCut(0, 144 - document.pagination().bands.at(0).source.bottom());
    if (fourUp)
        document.editLayout(Pagination::FourUpLayout);
    const QString output = input + QStringLiteral(".pdf");
    QString error;
    QVERIFY2(Printing::exportPdf(document, output, {}, &error), qPrintable(error));
    // The JPEG's blocks are stored once: a tile a band at most, shared where a cut goes
    // through a block.
    int images = 0;
    QVERIFY(onlyDct(output, &images));
    QVERIFY(images <= document.pagination().bands.size());

    // Each band's place on its page, rendered large, shows the band's rows in order: the centre
    // of each row's place has the grey of that row of the decoded picture, on both halves.
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(output));
    QVERIFY(pdf);
    const QImage &picture = document.picture().image();
    int worstInside = 0;
    int worstAtEdge = 0;
    for (int s = 0; s < document.pagination().sheets().size(); ++s) {
        const Pagination::Sheet &sheet = document.pagination().sheets().at(s);
        std::unique_ptr<Poppler::Page> page(pdf->page(s));
        const QImage render = page->renderToImage(200, 200).convertToFormat(QImage::Format_RGB32);
        // The bands of a sheet lie in columns, one below the other (down the left column
        // first): the non-white area of each column holds them.
        const int columns = fourUp ? 2 : 1;
        for (int c = 0; c < columns; ++c) {
            const int x0 = render.width() * c / columns;
            const int x1 = render.width() * (c + 1) / columns;
            QRect area;
            for (int y = 0; y < render.height(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(render.constScanLine(y));
                for (int x = x0; x < x1; ++x) {
                    if (qGray(line[x]) < 250 || qAbs(qRed(line[x]) - qBlue(line[x])) > 8)
                        area |= QRect(x, y, 1, 1);
                }
            }
            const QList<int> bands = sheet.bands.mid(c * 2, fourUp ? 2 : 1);
            if (bands.isEmpty())
                continue;
            QVERIFY(!area.isEmpty());
            int rowsShown = 0;
            for (int band : bands)
                rowsShown += document.pagination()
                                     .bands.at(band)
                                     .source.toRect()
                                     .intersected(picture.rect())
                                     .height();
            const double perRow = double(area.height()) / rowsShown;
            QVERIFY2(perRow > 4, qPrintable(QString::number(perRow)));
            double top = area.top();
            for (int band : bands) {
                const QRect rows = document.pagination().bands.at(band).source.toRect().intersected(
                        picture.rect());
                for (int r = 0; r < rows.height(); ++r) {
                    const int y = int(top + (r + 0.5) * perRow);
                    for (double part : {0.25, 0.75}) {
                        const QRgb shown = render.pixel(area.left() + int(part * area.width()), y);
                        const QRgb wanted =
                                picture.pixel(int(part * picture.width()), rows.top() + r);
                        const int d = qMax(qAbs(qRed(shown) - qRed(wanted)),
                                           qMax(qAbs(qGreen(shown) - qGreen(wanted)),
                                                qAbs(qBlue(shown) - qBlue(wanted))));
                        // Rows next to a block boundary, where a tile may end.
                        const bool reversed = orientation == 3 || orientation == 4
                                || orientation == 7 || orientation == 8;
                        const int along =
                                reversed ? picture.height() - 1 - (rows.top() + r) : rows.top() + r;
                        const bool edge = along % 16 < 2 || along % 16 >= 14 || r < 2
                                || r >= rows.height() - 2;
                        int &worst = edge ? worstAtEdge : worstInside;
                        worst = qMax(worst, d);
                    }
                }
                top += rows.height() * perRow;
            }
        }
    }
    // A row shown in another's place is off by 37 levels or more. Away from a crop's edge the
    // crop decodes as the whole JPEG does; in the two rows next to it, chroma upsampling lacks
    // the rows beyond and may round otherwise (seen: up to 17 where the colour changes there).
    qDebug() << "largest difference inside bands" << worstInside << "at their edges" << worstAtEdge;
    QVERIFY2(worstInside <= 4, qPrintable(QString::number(worstInside)));
    QVERIFY2(worstAtEdge <= 24, qPrintable(QString::number(worstAtEdge)));
}

// A JPEG's PDF is about the size of the JPEG, far below its pixels compressed again.
void tst_PageImages::smallerThanPixels()
{
    QImage photo(800, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y / 50) % 256, (y * 5) % 256));
    const QString input = dir.filePath(QStringLiteral("photo.jpg"));
    QVERIFY(photo.save(input, "jpeg", 85));
    Document document;
    QVERIFY(document.load(input));
    const QString output = dir.filePath(QStringLiteral("photo.pdf"));
    QVERIFY(Printing::exportPdf(document, output));
    const qint64 jpeg = QFileInfo(input).size();
    const qint64 pdf = QFileInfo(output).size();
    QVERIFY2(pdf <= 1.1 * jpeg, qPrintable(QStringLiteral("%1 against %2").arg(pdf).arg(jpeg)));
}

void tst_PageImages::fewColoursKeepPixels_data()
{
    QTest::addColumn<QList<QRgb>>("colours");
    QTest::addColumn<QByteArray>("space");
    QTest::addColumn<int>("bits");
    QTest::newRow("black and white")
            << QList<QRgb>{0xff000000, 0xffffffff} << QByteArray("gray") << 1;
    QTest::newRow("two colours") << QList<QRgb>{0xff2050a0, 0xfffafafa} << QByteArray("indexed")
                                 << 1;
    QTest::newRow("four greys") << QList<QRgb>{0xff000000, 0xff555555, 0xffaaaaaa, 0xffffffff}
                                << QByteArray("indexed") << 2;
    QList<QRgb> sixteen, greys, many, tooMany;
    for (int i = 0; i < 16; ++i)
        sixteen << qRgb(i * 16, 255 - i * 8, (i * 77) % 256);
    for (int i = 0; i < 100; ++i)
        greys << qRgb(i * 2, i * 2, i * 2);
    for (int i = 0; i < 256; ++i)
        many << qRgb(i, (i * 7) % 256, 255 - i);
    tooMany = many;
    tooMany << qRgb(1, 2, 3);
    QTest::newRow("sixteen colours") << sixteen << QByteArray("indexed") << 4;
    QTest::newRow("a hundred greys") << greys << QByteArray("gray") << 8;
    QTest::newRow("256 colours") << many << QByteArray("indexed") << 8;
    QTest::newRow("257 colours") << tooMany << QByteArray("rgb") << 8;
}

// A picture of few colours is written as indexes into a palette, or as grey levels, at the
// fewest bits that hold them; its pages decode to exactly the pixels of their bands.
void tst_PageImages::fewColoursKeepPixels()
{
    QFETCH(QList<QRgb>, colours);
    QFETCH(QByteArray, space);
    QFETCH(int, bits);
    // Rows of colours in a pattern that is not a row's repeat: odd widths test packed rows.
    QImage picture(101, 400, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, colours.at((x * 3 + y * 5 + (x * y) % 7) % colours.size()));
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.setPicture(picture, QStringLiteral("few")));
    const QString output = dir.filePath(QStringLiteral("few-%1.pdf").arg(colours.size()));
    QVERIFY(Printing::exportPdf(document, output));

    QPDF pdf;
    pdf.processFile(output.toLocal8Bit().constData());
    int band = 0;
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        for (const auto &entry : page.getImages()) {
            QPDFObjectHandle image = entry.second;
            QPDFObjectHandle dict = image.getDict();
            const int width = int(dict.getKey("/Width").getIntValue());
            const int height = int(dict.getKey("/Height").getIntValue());
            QCOMPARE(int(dict.getKey("/BitsPerComponent").getIntValue()), bits);
            QPDFObjectHandle colourSpace = dict.getKey("/ColorSpace");
            QByteArray kind = "rgb";
            QByteArray palette;
            if (colourSpace.isArray()) {
                kind = "indexed";
                palette = QByteArray::fromStdString(colourSpace.getArrayItem(3).getStringValue());
            } else if (colourSpace.getName() == "/DeviceGray") {
                kind = "gray";
            }
            QCOMPARE(kind, space);
            std::shared_ptr<Buffer> data = image.getStreamData(qpdf_dl_generalized);
            const uchar *bytes = data->getBuffer();
            const int rowBytes = (width * bits * (kind == "rgb" ? 3 : 1) + 7) / 8;
            QCOMPARE(int(data->getSize()), rowBytes * height);
            const QRect rows =
                    document.pagination().bands.at(band++).source.toRect() & picture.rect();
            QCOMPARE(QSize(width, height), rows.size());
            for (int y = 0; y < height; ++y) {
                const uchar *row = bytes + size_t(rowBytes) * size_t(y);
                for (int x = 0; x < width; ++x) {
                    QRgb shown;
                    if (kind == "rgb") {
                        shown = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
                    } else {
                        const int value = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8))
                                & ((1 << bits) - 1);
                        if (kind == "gray") {
                            const int level = bits == 1 ? value * 255 : value;
                            shown = qRgb(level, level, level);
                        } else {
                            shown = qRgb(uchar(palette.at(3 * value)),
                                         uchar(palette.at(3 * value + 1)),
                                         uchar(palette.at(3 * value + 2)));
                        }
                    }
                    const QRgb wanted = picture.pixel(x, rows.top() + y) | 0xff000000;
                    if (shown != wanted)
                        QFAIL(qPrintable(QStringLiteral("band %1, pixel %2, %3: %4 for %5")
                                                 .arg(band - 1)
                                                 .arg(x)
                                                 .arg(y)
                                                 .arg(shown, 0, 16)
                                                 .arg(wanted, 0, 16)));
                }
            }
        }
    }
    QCOMPARE(band, document.pagination().bands.size());
}

void tst_PageImages::unusualJpegsKeepTheirData_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("CMYK") << "cmyk";
    QTest::newRow("YCCK") << "ycck";
    QTest::newRow("1x4 sampling") << "1x4";
    QTest::newRow("3x1 sampling") << "3x1";
}

// JPEGs a PDF takes but TurboJPEG cannot crop, or that are not YCbCr or grey, keep their DCT
// data: a PDF of no more than a tenth more than the file, its images DCT alone, and its pages
// the colours the JPEG's own decode shows.
void tst_PageImages::unusualJpegsKeepTheirData()
{
    QFETCH(QString, kind);
    const QByteArray jpeg = unusualJpeg(kind, 640, 6400);
    const QString input = dir.filePath(kind + QStringLiteral(".jpg"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    const QImage decoded(input);
    QCOMPARE(decoded.size(), QSize(640, 6400));

    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.load(input));
    const QString output = dir.filePath(kind + QStringLiteral(".pdf"));
    QVERIFY(Printing::exportPdf(document, output));
    QVERIFY2(QFileInfo(output).size() <= jpeg.size() * 11 / 10,
             qPrintable(QStringLiteral("%1 bytes for a JPEG of %2")
                                .arg(QFileInfo(output).size())
                                .arg(jpeg.size())));
    QPDF pdf;
    pdf.processFile(output.toLocal8Bit().constData());
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
            continue;
        QCOMPARE(QString::fromStdString(object.getDict().getKey("/Filter").unparse()),
                 QStringLiteral("/DCTDecode"));
    }
    // Each page shows its band's stripes in their colours.
    std::unique_ptr<Poppler::Document> rendered(Poppler::Document::load(output));
    QVERIFY(rendered);
    QCOMPARE(rendered->numPages(), document.pagination().sheets().size());
    for (int i = 0; i < rendered->numPages(); ++i) {
        const QImage page =
                std::unique_ptr<Poppler::Page>(rendered->page(i))->renderToImage(72, 72);
        const Pagination::Band &band = document.pagination().bands.at(i);
        // The band's middle row of the picture, and where the page shows it: the band fills the
        // page's width between its margins, so its middle is the page's.
        const int row = int(band.source.center().y());
        if (row % 64 >= 48 || row >= decoded.height())
            continue;
        const QRgb want = decoded.pixel(decoded.width() / 2, row);
        const QRgb got = page.pixel(page.width() / 2, page.height() / 2);
        // Readers turn CMYK to RGB each their own way: the lightness is compared, which an
        // inverted page would turn over.
        QVERIFY2(qAbs(qGray(want) - qGray(got)) < 40,
                 qPrintable(QStringLiteral("page %1: %2 for %3")
                                    .arg(i + 1)
                                    .arg(QColor(got).name(), QColor(want).name())));
    }
}

QTEST_MAIN(tst_PageImages)
#include "tst_pageimages.moc"
