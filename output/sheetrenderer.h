#pragma once

#include "document/document.h"

#include <QRectF>
#include <QVector>

#include <functional>

class QImage;
class QPainter;

// Paints output sheets of a document, on screen and on printer or PDF devices alike.
namespace SheetRenderer {

// Where one band goes on a sheet: its rows of the picture, and the rectangle they fill.
struct Placement
{
    QRectF target;
    QRectF source;
};

// The bands of a sheet as the sheet shows them, in its own coordinates. A single sheet fits its
// band at the document's common print scale, centred; a four-band sheet puts bands 1 + 2 in the
// left column and 3 + 4 in the right one, all at the scale of the document's tallest column.
QVector<Placement> placements(const Document &document, const Pagination::Sheet &sheet);

// The sheet number's picture (grey figures in a 180 x 60 box) and where it goes: a fifth of the
// sheet wide and a fifteenth high, in the bottom-right corner.
QImage numberStamp(int index);
QRectF stampTarget(const QRectF &sheet);

// The part of source that lies on the picture, and where it goes when source fills target;
// false when none does. Rows below or beside the picture stay blank.
bool visiblePart(const QRectF &target, const QRectF &source, const QRectF &picture, QRectF *visible,
                 QRectF *to);

// Draws source (in picture pixels) into target; the part of source below or beside the picture
// is left out, so it stays blank.
void drawClipped(QPainter *painter, const QImage &picture, const QRectF &target,
                 const QRectF &source);

// How sharp the picture must be drawn.
enum class Detail {
    Exact,   // its own pixels, unless its reduced copy is as sharp at the scale drawn
    Preview, // a compressed picture's reduced copy (the sheet previews)
};

// Draws visible (picture pixels, within the picture) into to. A picture kept compressed is
// drawn from its reduced copy where detail allows, else from its rows (through the store's cache
// on screen, past it on printers and PDF devices).
void drawPicture(QPainter *painter, const Document &document, const QRectF &to,
                 const QRectF &visible, Detail detail = Detail::Exact);
// drawClipped() for a document: the part of source below or beside the picture stays blank.
void drawClipped(QPainter *painter, const Document &document, const QRectF &target,
                 const QRectF &source, Detail detail = Detail::Exact);

// Draws the part visible of a band's source rows into to; the picture's pixels by default.
using DrawBand = std::function<void(QPainter *painter, const QRectF &to, const QRectF &visible)>;

// Paints a sheet in its own coordinates: (0, 0) to its bounding rectangle.
void render(QPainter *painter, const Document &document, const Pagination::Sheet &sheet,
            const DrawBand &drawBand = DrawBand(), Detail detail = Detail::Exact);

} // namespace SheetRenderer
