#pragma once

#include <QRectF>
#include <QVector>

class QImage;

// Where cuts between page bands go. Pure functions of the picture's pixels and the band
// geometry.
namespace CutPlacement {

// A pixel is ink when one of its channels differs from its row's dominant colour by more than
// this: enough to absorb JPEG noise and dithering.
constexpr int inkTolerance = 12;

// The row of strip that best matches the page background. On a light strip (at least half of
// its pixels with red above 191) that is the row with the most such pixels; on a dark one, the
// row with the most pixels with red below 64. Ties go to the upper row.
unsigned int findCutRow(const QImage &strip);
// The same, on a page already judged light or dark (a narrow strip of text cannot tell).
unsigned int findCutRow(const QImage &strip, bool lightPage);
// Whether an area of the picture is a light page: at least half of its pixels with red above 191.
bool isLightArea(const QImage &picture, const QRect &area);

// The strip the light-row rule scans for the cut at the foot of band: 30 % of the band height
// centred on the cut, within the picture.
QRect lightRowStrip(const QRectF &band, const QRect &picture);

// How far the cut at the foot of band should move: to findCutRow's row in a strip of 30 % of
// the band height centred on the cut. Rows below the picture are not scanned.
double lightRowOffset(const QImage &picture, const QRectF &band);
// How far the cut at the foot of band moves to stand on row (counted from the strip's top) of
// strip: whole rows when the band ends on a whole row. 0 for an empty strip.
double offsetToRow(const QRect &strip, unsigned int row, const QRectF &band);

// The pixels of a row that differ from the row's dominant colour by more than inkTolerance.
int inkPixels(const QImage &picture, int row);

// Page breaks, top to bottom: each band takes at most bandHeight rows and ends at the most blank
// row (fewest ink pixels) in the lowest 15 % of that height; among equally blank rows the lowest,
// so a band keeps as much as fits. Returns the first row of every band after the first.
QVector<int> pageBreaks(const QImage &picture, int bandHeight);

// The first row of the band after the one starting at start, by the page-break rule; needs the
// picture's rows up to start + bandHeight. Only for a band that does not reach the picture's end.
int nextPageBreak(const QImage &picture, int start, int bandHeight);

} // namespace CutPlacement
