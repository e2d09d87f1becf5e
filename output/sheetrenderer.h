#pragma once

#include "document/document.h"

class QPainter;
class QPixmap;
class QRectF;

// Paints output sheets of a document, on screen and on printer or PDF devices alike.
namespace SheetRenderer {

// Draws source (in picture pixels) into target; the part of source below or beside the picture
// is left out, so it stays blank.
void drawClipped(QPainter *painter, const QPixmap &pixmap, const QRectF &target,
                 const QRectF &source);

// Paints a sheet in its own coordinates: (0, 0) to its bounding rectangle.
void render(QPainter *painter, const Document &document, const Document::Sheet &sheet);

} // namespace SheetRenderer
