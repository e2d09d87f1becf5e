#pragma once

#include <QRectF>

class QImage;

// Where cuts between page bands go. Pure functions of the picture's pixels and the band
// geometry.
namespace CutPlacement {

// The row of strip with the most pixels whose red exceeds 191; ties go to the upper row.
unsigned int findCutRow(const QImage &strip);

// How far the cut at the foot of band should move: to the best row of a strip of 30 % of the
// band height centred on the cut. Rows below the picture are not scanned.
double lightRowOffset(const QImage &picture, const QRectF &band);

} // namespace CutPlacement
