/*
 * Works out where each band of a sheet lands and paints it, the page number stamp included, on any
 * QPainter device. placements() gives the rectangles. visiblePart() clips each band to the
 * picture. drawPicture() chooses between the store's reduced copy and its full rows. render() ties
 * these together after filling the sheet white, or hands each clipped band to a caller's DrawBand.
 */
#include "output/sheetrenderer.h"

#include "logging/logging.h"

#include "document/picturestore.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

// Rendering runs for every repaint of a sheet; its trace can be enabled on its own.

namespace SheetRenderer {

QVector<Placement> placements(const Document &document, const Pagination::Sheet &sheet)
{
    QVector<Placement> list;
    const QVector<Pagination::Band> &bands = document.pagination().bands;
    const QRectF content = sheet.contentRect();
    // Width comes from the common page ratio times the content height; height follows the band's
    // own aspect. With ratio 0.5, content 600 x 800 and a 1000 x 1500 band, that gives 400 x 600,
    // drawn at x + 100 and y + 100.
    if (sheet.pagesPerSheet == 1) {
        const QRectF source = bands.at(sheet.bands.first()).source;
        const double ratio = document.pagination().pageRatio;
        const double realW = ratio * content.height();
        const double realH = realW * source.height() / source.width();
        const QRectF drawn(content.x() + (content.width() - realW) / 2,
                           content.y() + (content.height() - realH) / 2, realW, realH);
        qCDebug(lcRender).nospace()
                << "No." << sheet.bands.first() << ", source:w=" << source.width()
                << ",h=" << source.height() << ", ratio:" << ratio
                << ", target:w=" << content.width() << ",h=" << content.height()
                << ", real:w=" << realW << ",h=" << realH;
        list.append(Placement{drawn, source});
        return list;
    }
    if (sheet.pagesPerSheet != 4)
        return list;
    // One scale for both columns, so that the tallest column just fills the content height. With a
    // content height of 1000 and a tallest column of 4000, s is 0.25.
    double s = content.height() / document.pagination().maxColumnHeight;
    qCDebug(lcRender) << "ratio:" << s;
    // A tallest column that would fit unshrunk is drawn at half size instead.
    if (s >= 1.0)
        s = 0.5;
    // Every column takes the first band's width. pad centres it in its half of the sheet: at s
    // 0.25 a 1600-wide band gives colW 400, and in a 1000-wide sheet pad is (500 - 400) / 2 = 50.
    const double colW = s * bands.at(sheet.bands.first()).source.width();
    const double pad = (content.width() / 2 - colW) / 2;
    for (int column = 0; column < 2; ++column) {
        const double x = content.x() + column * content.width() / 2 + pad;
        double y = content.y();
        for (int row = 0; row < 2; ++row) {
            // Bands run down the left column first (k 0, 1), then the right (k 2, 3). A sheet with
            // fewer bands returns early, leaving the rest blank.
            const int k = column * 2 + row;
            if (k >= sheet.bands.size())
                return list;
            const QRectF source = bands.at(sheet.bands.at(k)).source;
            const double h = s * source.height();
            list.append(Placement{QRectF(x, y, colW, h), source});
            y += h;
        }
    }
    return list;
}

QImage numberStamp(int index)
{
    QImage stamp(180, 60, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    QPainter p(&stamp);
    QFont font(QStringLiteral("Times New Roman"), 16, 0, false);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2.0);
    p.setFont(font);
    p.setPen(Qt::gray);
    // The stamp shows index + 1, so sheet 0 reads "1".
    p.drawText(QRect(0, 0, 180, 60), Qt::AlignCenter, QString::number(index + 1));
    return stamp;
}

QRectF stampTarget(const QRectF &sheet)
{
    // Both sizes are truncated to whole units: a 900-wide sheet gives a 180 x 60 box.
    const int a = int(sheet.width() / 15);
    const int b = int(sheet.width() / 5);
    return QRectF(int(sheet.x() + sheet.width() - b), int(sheet.y() + sheet.height() - a), b, a);
}

bool visiblePart(const QRectF &target, const QRectF &source, const QRectF &picture, QRectF *visible,
                 QRectF *to)
{
    *visible = source & picture;
    // Also keeps the divisions below from dividing by a zero width or height.
    if (visible->isEmpty() || source.isEmpty())
        return false;
    // Maps the clipped rows by the band's scale. A source of y 900 and height 200 on a 1000-high
    // picture keeps 100 rows. A 400-high target makes sy 2, so those rows fill the top 200 units
    // and the rest stays blank.
    const double sx = target.width() / source.width();
    const double sy = target.height() / source.height();
    *to = QRectF(target.x() + (visible->x() - source.x()) * sx,
                 target.y() + (visible->y() - source.y()) * sy, visible->width() * sx,
                 visible->height() * sy);
    return true;
}

void drawClipped(QPainter *painter, const QImage &picture, const QRectF &target,
                 const QRectF &source)
{
    QRectF visible;
    QRectF to;
    if (visiblePart(target, source, QRectF(picture.rect()), &visible, &to))
        painter->drawImage(to, picture, visible);
}

void drawPicture(QPainter *painter, const Document &document, const QRectF &to,
                 const QRectF &visible, Detail detail)
{
    const PictureStore *store = document.picture().store().get();
    if (!store) {
        painter->drawImage(to, document.picture().image(), visible);
        return;
    }
    const int step = store->thumbnailStep();
    // Device pixels a picture pixel takes.
    const QTransform &device = painter->deviceTransform();
    // The device transform's x-scale length also counts zoom and rotation.
    const double scale = to.width() / visible.width() * std::hypot(device.m11(), device.m12());
    // Each thumbnail pixel stands for step picture pixels. At step 4 and scale 0.2 a thumbnail
    // pixel covers 0.8 device pixels, so the reduced copy is as sharp as the rows; visible is then
    // divided by step into the thumbnail's coordinates.
    if (detail == Detail::Preview || scale * step <= 1.0 + 1e-6) {
        painter->drawImage(to, store->thumbnail(),
                           QRectF(visible.x() / step, visible.y() / step, visible.width() / step,
                                  visible.height() / step));
        return;
    }
    // Whole rows that cover visible, cut to the store's extent.
    const QRect rows = visible.toAlignedRect() & store->rect();
    // Screens are widgets, pixmaps and images; anything else is output, which reads a row once.
    const int kind = painter->device() ? painter->device()->devType() : 0;
    const bool output =
            kind != QInternal::Widget && kind != QInternal::Pixmap && kind != QInternal::Image;
    const QImage pixels = output ? store->readRows(rows) : store->rows(rows);
    if (!pixels.isNull())
        painter->drawImage(to, pixels, visible.translated(-rows.topLeft()));
}

void drawClipped(QPainter *painter, const Document &document, const QRectF &target,
                 const QRectF &source, Detail detail)
{
    QRectF visible;
    QRectF to;
    if (visiblePart(target, source, QRectF(document.picture().rect()), &visible, &to))
        drawPicture(painter, document, to, visible, detail);
}

void render(QPainter *painter, const Document &document, const Pagination::Sheet &sheet,
            const DrawBand &drawBand, Detail detail)
{
    const QRectF bounds = sheet.boundingRect();
    painter->fillRect(bounds, Qt::white);
    qCDebug(lcRender) << "target:" << bounds;
    for (const Placement &placement : placements(document, sheet)) {
        // Without a caller's DrawBand the document's own picture is drawn.
        if (!drawBand) {
            drawClipped(painter, document, placement.target, placement.source, detail);
            continue;
        }
        QRectF visible;
        QRectF to;
        if (visiblePart(placement.target, placement.source, QRectF(document.picture().rect()),
                        &visible, &to))
            drawBand(painter, to, visible);
    }
    // The stamp's 180 x 60 pixels are scaled into the corner box.
    if (document.pagination().showPageNumbers)
        painter->drawImage(stampTarget(bounds), numberStamp(sheet.index), QRectF(0, 0, 180, 60));
}

} // namespace SheetRenderer
