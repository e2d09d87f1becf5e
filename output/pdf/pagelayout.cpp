/*
 * Lays out each sheet's PDF page in the same space as Qt's PDF printer. Geometry takes the
 * printer's paper and printable area, and the matrices from device pixels to points and from a
 * sheet to device pixels. blankSheet starts a page's content with these matrices. PageRecorder
 * then appends to a Page the drawing of each band's rows or of a prepared image. For each image it
 * adds an ImageJob to the shared list and records that job's index in page.images, so each image
 * is named by its 1-based place in page.images.
 */
#include "output/pdf/pagelayout.h"

#include "output/jpegcrop.h"
#include "output/pdf/jpegpages.h"
#include "output/pdf/pdffile.h"
#include "output/sheetrenderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace PdfExport {

QRect bandRows(const QRectF &source, const QRect &picture)
{
    // Whole rows of the picture, as the printer takes them.
    return (source & QRectF(picture)).toRect() & picture;
}

Geometry::Geometry(const QPageSize &paper)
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
    // QTransform::translate applies before the scale. A device pixel is first moved from the
    // printable area's corner to the paper's, then scaled to points and flipped about the paper's
    // height. At a resolution of 1200, toPoints is 0.06, so device (0,0) lands at
    // (paint.left·0.06, full.height − paint.top·0.06).
    device2page = QTransform(toPoints, 0, 0, -toPoints, 0, full.height())
                          .translate(paint.left(), paint.top());
}

QTransform Geometry::world(const Pagination::Sheet &sheet) const
{
    const QRectF bounds = sheet.boundingRect();
    // The smaller ratio fits both sides and keeps the aspect. Paint 9000×12000 and bounds 300×600
    // give s = min(30, 20) = 20, leaving part of the width empty.
    const double s = qMin(paint.width() / bounds.width(), paint.height() / bounds.height());
    return QTransform::fromScale(s, s);
}

QByteArray Geometry::blankSheet(const Pagination::Sheet &sheet) const
{
    const QRectF bounds = sheet.boundingRect();
    // device2page stays outside q, so it holds for the rest of the page's content. The sheet's
    // scale and the white rectangle, drawn from the origin over the bounds' size, are undone by Q.
    return matrix(device2page) + "q\n" + matrix(world(sheet)) + "1 1 1 rg\n0 0 "
            + number(bounds.width()) + ' ' + number(bounds.height()) + " re\nf\nQ\n";
}

void PageRecorder::drawClipped(Page &page, const QTransform &world, const QRectF &target,
                               const QRectF &source)
{
    QRectF visible;
    QRectF to;
    // visible is the part of source inside the picture, and to is the part of target it lands on;
    // nothing is drawn when they do not meet.
    if (!SheetRenderer::visiblePart(target, source, QRectF(picture), &visible, &to))
        return;
    const QRect rows = bandRows(source, picture);
    if (rows.isEmpty())
        return;
    // Scales the visible part's size onto to's size and moves it to to's corner; a 100-pixel-wide
    // visible part in a 50-unit target scales by 0.5.
    const QTransform placement(to.width() / visible.width(), 0, 0, to.height() / visible.height(),
                               to.x(), to.y());
    // Words in picture pixels are first moved to the rows' corner, then placed and carried into
    // the sheet's space.
    page.texts.append(TextPlacement{
            rows, QTransform::fromTranslate(-rows.x(), -rows.y()) * placement * world});
    const QVector<int> tiles = jpeg ? jpeg->tilesOf(rows) : QVector<int>();
    // Without JPEG tiles for these rows, one job covers them, with its image left empty.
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
        // Image space is the unit square with its first row at the top; this stretches it over the
        // tile's stored pixels with y flipped.
        const QTransform pixels(stored.width(), 0, 0, -stored.height(), 0, stored.height());
        const QTransform toPage = pixels * JpegCrop::cropToUpright(jpeg->info, stored)
                * QTransform::fromTranslate(-rows.x(), -rows.y()) * placement;
        // Image names count from one in page order, so each tile's /Im number matches its place in
        // page.images.
        page.images.append(jobs.size() - 1);
        page.content += "q\n" + matrix(toPage) + "/Im" + QByteArray::number(page.images.size())
                + " Do\nQ\n";
    }
    // Closes the clip opened before the tiles.
    page.content += "Q\n";
}

void PageRecorder::drawOwn(Page &page, const QTransform &world, const QRectF &target,
                           const QImage &own)
{
    // Empty rows set an own image apart from the picture's rows.
    jobs.append(ImageJob{QRect(), own});
    placeImage(page, world,
               QTransform(target.width() / own.width(), 0, 0, target.height() / own.height(),
                          target.x(), target.y()),
               own.size());
}

void PageRecorder::placeImage(Page &page, const QTransform &world, const QTransform &placement,
                              const QSize &size)
{
    page.images.append(jobs.size() - 1);
    // The last matrix stretches the unit image square over size pixels, flipping y so that the
    // image's first row lands at placement's origin.
    page.content += "q\n" + matrix(world) + matrix(placement) + QByteArray::number(size.width())
            + " 0 0 " + QByteArray::number(-size.height()) + " 0 "
            + QByteArray::number(size.height()) + " cm /Im" + QByteArray::number(page.images.size())
            + " Do\nQ\n";
}

} // namespace PdfExport
