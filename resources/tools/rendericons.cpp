// Build-time tool: renders the hand-drawn SVG icons and paints the two dialog pictures.
// Usage: pagimo_rendericons SOURCE_DIR OUTPUT_DIR

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {

// Renders file at size by size pixels on a transparent ground; an unreadable SVG yields a null
// image, which save then reports as a failure.
QImage renderSvg(const QString &file, int size)
{
    QSvgRenderer renderer(file);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!renderer.isValid())
        return QImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

// A null image fails as a write error does, so a bad SVG source shows up as a "cannot write"
// message for its PNG.
bool save(const QImage &image, const QString &file)
{
    if (image.isNull() || !image.save(file, "PNG")) {
        std::fprintf(stderr, "rendericons: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

// An icon file whose entries are PNG streams (readable by every Windows since Vista).
bool writeIco(const QList<QImage> &images, const QString &file)
{
    // Every image is encoded first because the directory needs each entry's byte length before any
    // image data is written.
    QList<QByteArray> pngs;
    for (const QImage &image : images) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.append(data);
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&out);
    stream.setByteOrder(QDataStream::LittleEndian);
    // Icon header: a reserved 0, type 1 for an icon, then the number of entries.
    stream << quint16(0) << quint16(1) << quint16(images.size());
    // Image data starts after the 6-byte header and one 16-byte entry per image; for the five
    // sizes main passes, 6 + 16 * 5 = 86.
    quint32 offset = 6 + 16 * images.size();
    for (int i = 0; i < images.size(); ++i) {
        const int size = images.at(i).width();
        // A width or height byte of 0 stands for 256, so the 256-pixel entry is written as 0; then
        // no palette, a reserved byte, one plane, 32 bits per pixel, the PNG's length and its
        // offset.
        stream << quint8(size >= 256 ? 0 : size) << quint8(size >= 256 ? 0 : size) << quint8(0)
               << quint8(0) << quint16(1) << quint16(32) << quint32(pngs.at(i).size()) << offset;
        offset += pngs.at(i).size();
    }
    // The PNGs follow in directory order, so each running offset written above matches where its
    // bytes land.
    for (const QByteArray &png : pngs)
        stream.writeRawData(png.constData(), png.size());
    return stream.status() == QDataStream::Ok;
}

// A made-up matrix code: a fixed pseudo-random pattern with three finder squares.
void paintMatrix(QPainter &p, const QRect &area)
{
    // 25 cells a side; on the contact card's 150-pixel area each cell is 6 pixels.
    const int n = 25;
    const double cell = double(area.width()) / n;
    p.fillRect(area, Qt::white);
    quint32 seed = 0x5eed1234;
    auto finder = [&](int cx, int cy) {
        p.fillRect(QRectF(area.x() + cx * cell, area.y() + cy * cell, 7 * cell, 7 * cell),
                   QColor("#2d3e50"));
        p.fillRect(
                QRectF(area.x() + (cx + 1) * cell, area.y() + (cy + 1) * cell, 5 * cell, 5 * cell),
                Qt::white);
        p.fillRect(
                QRectF(area.x() + (cx + 2) * cell, area.y() + (cy + 2) * cell, 3 * cell, 3 * cell),
                QColor("#2d3e50"));
    };
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // A linear congruential step from a fixed seed, so the pattern is identical on every
            // run.
            seed = seed * 1664525u + 1013904223u;
            // Each 8 by 8 corner is kept white: the 7-cell finder plus a one-cell light margin
            // around it.
            const bool inFinder =
                    (x < 8 && y < 8) || (x >= n - 8 && y < 8) || (x < 8 && y >= n - 8);
            // Bit 29 of the state decides whether the cell is dark.
            if (!inFinder && (seed >> 29) & 1)
                p.fillRect(QRectF(area.x() + x * cell, area.y() + y * cell, cell, cell),
                           QColor("#2d3e50"));
        }
    }
    // Finders are painted last, over the corners left white by the loop.
    finder(0, 0);
    finder(n - 7, 0);
    finder(0, n - 7);
}

QImage contactCard(const QString &svgDir, const QString &domain)
{
    // 226 by 290 leaves one pixel around the 224 by 288 card, so its one-pixel border is not cut
    // off at the image edge.
    QImage image(226, 290, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(1, 1, 224, 288), 12, 12);
    p.fillPath(card, Qt::white);
    p.setPen(QPen(QColor("#c5d3e2"), 1));
    p.drawPath(card);
    // The clip is saved and restored so only the blue header band takes the card's rounded top
    // corners.
    p.save();
    p.setClipPath(card);
    p.fillRect(QRect(0, 0, 226, 58), QColor("#2f80ed"));
    p.restore();
    // The logo is read from the source folder; the two title lines that follow sit to its right on
    // the blue band.
    p.drawImage(QRect(12, 9, 40, 40), renderSvg(svgDir + "/icons/pagimo.svg", 40));
    QFont title("Noto Sans CJK SC");
    title.setPixelSize(18);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(60, 8, 160, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Pagimo 交流群"));
    QFont small("Noto Sans CJK SC");
    small.setPixelSize(11);
    p.setFont(small);
    p.drawText(QRect(60, 31, 160, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("长图分页打印"));
    // The code area is centred: (226 - 150) / 2 = 38.
    paintMatrix(p, QRect(38, 72, 150, 150));
    p.setPen(QColor("#2d3e50"));
    small.setPixelSize(12);
    p.setFont(small);
    p.drawText(QRect(0, 230, 226, 20), Qt::AlignCenter, QStringLiteral("扫码加入用户交流群"));
    p.setPen(QColor("#5b6b7c"));
    small.setPixelSize(11);
    p.setFont(small);
    p.drawText(QRect(0, 252, 226, 18), Qt::AlignCenter, QStringLiteral("community.") + domain);
    return image;
}

QImage siteLogo(const QString &svgDir, const QString &domain)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The 128-pixel logo is centred: (200 - 128) / 2 = 36.
    p.drawImage(QRect(36, 8, 128, 128), renderSvg(svgDir + "/icons/pagimo.svg", 128));
    QFont font("Liberation Sans");
    font.setPixelSize(34);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor("#2d3e50"));
    p.drawText(QRect(0, 138, 200, 40), Qt::AlignCenter, QStringLiteral("Pagimo"));
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor("#5b6b7c"));
    p.drawText(QRect(0, 176, 200, 20), Qt::AlignCenter, domain);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Exactly three arguments follow the program name: source folder, output folder and domain;
    // any other count exits with 2.
    if (argc != 4) {
        std::fprintf(stderr, "usage: pagimo_rendericons SOURCE_DIR OUTPUT_DIR DOMAIN\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    // The organisation's domain, written on the contact card and the site logo.
    const QString domain = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(output + "/icons");
    QDir().mkpath(output + "/images");

    // Results are combined with &= so every file is still attempted after a failure, and the exit
    // code is 1 if any failed.
    bool ok = true;
    const QStringList toolbar = {"help", "extand", "shrink", "zoomin", "zoomout",
                                 "open", "save",   "print",  "twocols"};
    for (const QString &name : toolbar) {
        const QString svg = source + "/icons/" + name + ".svg";
        // Each toolbar icon is made at 24 pixels and as a 48-pixel @2x copy for high-density
        // screens.
        ok &= save(renderSvg(svg, 24), output + "/icons/" + name + ".png");
        ok &= save(renderSvg(svg, 48), output + "/icons/" + name + "@2x.png");
    }

    const QString logo = source + "/icons/pagimo.svg";
    QList<QImage> sizes;
    // The five sizes that go into main.ico, in this order.
    for (int size : {16, 24, 32, 48, 256})
        sizes.append(renderSvg(logo, size));
    ok &= writeIco(sizes, output + "/icons/main.ico");
    // Index 4 is the 256-pixel rendering, reused as pagimo.png.
    ok &= save(sizes.at(4), output + "/icons/pagimo.png");
    // The desktop's icon theme sizes, beside the scalable source.
    for (int size : {16, 32, 48, 64, 128, 256})
        ok &= save(renderSvg(logo, size), output + QStringLiteral("/pagimo-%1.png").arg(size));

    ok &= save(contactCard(source, domain), output + "/images/qqgroup.png");
    ok &= save(siteLogo(source, domain), output + "/images/sitelogo.png");
    return ok ? 0 : 1;
}
