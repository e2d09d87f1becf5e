/*
 * Turns a document into numbered picture files, either as its bands or as whole rendered sheets,
 * and gives them their names only after every one is written. renderSheet paints one sheet onto a
 * white RGB32 image through the same geometry the PDF uses, and shrinks each band itself before
 * drawing it. writeSheets runs renderSheet on workers and hands the PNG or JPEG bytes to
 * addInOrder. write then takes one of three paths: the sheet path, a caller's BandStream or a
 * fresh stream. It checks cancel and commits the files, while save opens the files first and calls
 * write without a stream.
 */
#include "output/pictureexport.h"

#include "document/document.h"
#include "output/pdf/pagelayout.h"
#include "output/pictures/bandstream.h"
#include "output/pictures/picturefiles.h"
#include "output/sheetrenderer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace PictureExport {

QImage renderSheet(const Document &document, int index, int dpi)
{
    const Pagination::Sheet &sheet = document.pagination().sheets().at(index);
    const PdfExport::Geometry geometry(Pagination::pageSizeOf(document.pagination().paper));
    // The page's points at dpi; the printer's device pixels at its own resolution.
    const QSize size(int(std::lround(geometry.full.width() * dpi / 72.0)),
                     int(std::lround(geometry.full.height() * dpi / 72.0)));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // device2page's scale is 72 / the printer's resolution.
    const double scale = dpi * geometry.device2page.m11() / 72.0;
    painter.scale(scale, scale);
    painter.translate(geometry.paint.topLeft());
    painter.setTransform(geometry.world(sheet), true);
    // A band is scaled to its pixels on the sheet first, averaging the rows it shrinks (the
    // painter's own scaling would skip them, and text would look ragged), as PDF viewers do.
    const SheetRenderer::DrawBand scaled = [&document](QPainter *painter, const QRectF &to,
                                                       const QRectF &visible) {
        const QRectF device = painter->transform().mapRect(to);
        // The visible part is widened to whole picture rows and clipped to the picture. part below
        // shifts by the fraction that was cut off, so the drawn region still starts at visible's
        // exact position.
        const QRect rows = visible.toAlignedRect() & document.picture().rect();
        const QImage pixels = document.picture().rows(rows);
        // This also keeps the divisions below from running on an empty visible rect.
        if (pixels.isNull() || visible.isEmpty())
            return;
        // These are image pixels per picture pixel: 2000 picture columns shown over 500 image
        // pixels give sx 0.25, so the band is scaled to 500 columns, and never to fewer than 1.
        const double sx = device.width() / visible.width();
        const double sy = device.height() / visible.height();
        const QSize size(qMax(1, int(std::lround(rows.width() * sx))),
                         qMax(1, int(std::lround(rows.height() * sy))));
        const QImage fitted = pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRectF part((visible.x() - rows.x()) * sx, (visible.y() - rows.y()) * sy,
                          device.width(), device.height());
        painter->save();
        // The band is already at its final size, so it is drawn in raw image pixels with no
        // further transform.
        painter->resetTransform();
        painter->drawImage(device, fitted, part);
        painter->restore();
    };
    SheetRenderer::render(&painter, document, sheet, scaled);
    painter.end();
    return image;
}

namespace {

bool writeSheets(const Document &document, PictureFiles &files, const Options &options,
                 const Printing::Progress &progress, QString *error, const std::atomic_bool *cancel)
{
    // Each sheet is rendered and encoded on a worker; a few at a time, written in order.
    const int ahead = qMax(1, qMin(QThreadPool::globalInstance()->maxThreadCount(), 4));
    const PictureEncoding::Format format = options.format;
    const int dpi = options.dpi;
    // Each future renders and encodes a whole sheet, and JPEG sheets use quality 92. The document
    // is held by reference, so it must outlive the wait in addInOrder.
    const auto render = [&document, dpi, format](int sheet) {
        return QtConcurrent::run([&document, sheet, dpi, format] {
            const QImage image = renderSheet(document, sheet, dpi);
            return format == PictureEncoding::Format::Png ? PictureEncoding::png(image)
                                                          : PictureEncoding::jpeg(image, 92);
        });
    };
    return addInOrder(
            files, 0, document.pagination().sheets().size(), render, [ahead](int) { return ahead; },
            progress, cancel, error);
}

} // namespace

bool write(const Document &document, PictureFiles &files, const Options &options,
           const Printing::Progress &progress, QString *error, BandStream *stream,
           const std::atomic_bool *cancel)
{
    QString reason;
    bool written;
    if (options.kind == Kind::Sheets) {
        written = writeSheets(document, files, options, progress, &reason, cancel);
    } else if (stream) {
        written = stream->finish(document, progress, &reason);
    } else {
        // Without a caller's stream, a stream made here with passing rows off writes every band in
        // finish, from the loaded document.
        BandStream own(options.format, &files, document.pagination().placement,
                       document.pagination().paper, false, cancel);
        written = own.finish(document, progress, &reason);
    }
    // A cancel that arrives after the last picture was written still fails the export, so nothing
    // is committed once cancel is set.
    if (written && cancel && cancel->load()) {
        written = false;
        reason = Printing::cancelledMessage();
    }
    // Files are committed only when every picture was written. The reason goes into error only at
    // the end, and only when error is given.
    if (written)
        written = files.commit(&reason);
    if (!written && error)
        *error = reason;
    return written;
}

bool save(const Document &document, const QString &pattern, const Options &options,
          const Printing::Progress &progress, QString *error, const std::atomic_bool *cancel)
{
    PictureFiles files;
    QString reason;
    // Opening fails before anything is rendered. The pictures take the format's suffix and are
    // kept from replacing the listed inputs.
    if (!files.open(pattern, PictureEncoding::suffixOf(options.format), options.inputs, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return write(document, files, options, progress, error, nullptr, cancel);
}

} // namespace PictureExport
