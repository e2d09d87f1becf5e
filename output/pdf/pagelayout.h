#pragma once

#include "document/document.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QTransform>
#include <QVector>

class QPageSize;

namespace PdfExport {

struct JpegPages;

// The rows of the picture that a band's source rectangle puts on a page.
QRect bandRows(const QRectF &source, const QRect &picture);

// The page area of Qt's PDF printer at high resolution for the paper, which the window's
// printing and earlier exports use: the sheets land where they always did.
struct Geometry
{
    QRect paint;
    QRect full;
    // Device pixels (y down, from the printable area's corner) to PDF points (y up).
    QTransform device2page;

    explicit Geometry(const QPageSize &paper);

    // A sheet's own coordinates to device pixels: scaled to fit the printable area.
    QTransform world(const Pagination::Sheet &sheet) const;
    // The start of a sheet's page: into the sheet's space, and its white.
    QByteArray blankSheet(const Pagination::Sheet &sheet) const;
};

// One image of a page: rows of the picture, or a prepared picture of its own (the sheet
// number), with an optional soft mask.
struct ImageJob
{
    QRect rows;    // in the picture; empty for an own image
    QImage own;    // 32-bit, unpremultiplied
    int crop = -1; // the JPEG crop that shows the rows, when the picture is a JPEG's
};

// Where a band's words go on a page: its rows, and the map from picture pixels to the page.
struct TextPlacement
{
    QRect rows;
    QTransform pictureToPage;
};

// What one sheet puts on its page: the content stream and the images it names, in order.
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
    void drawClipped(Page &page, const QTransform &world, const QRectF &target,
                     const QRectF &source);
    void drawOwn(Page &page, const QTransform &world, const QRectF &target, const QImage &own);

private:
    void placeImage(Page &page, const QTransform &world, const QTransform &placement,
                    const QSize &size);

    const QRect picture;
    QVector<ImageJob> &jobs;
    const JpegPages *jpeg;
};

} // namespace PdfExport
