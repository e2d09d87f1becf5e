#include "document/cutplacement.h"

#include <QImage>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCut, "pagimo.cut", QtInfoMsg)

namespace CutPlacement {

unsigned int findCutRow(const QImage &image)
{
    const QImage strip =
            image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(QImage::Format_ARGB32);
    int best = 0;
    unsigned int bestRow = 0;
    const int width = strip.width();
    for (int y = 0; y < strip.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(strip.constScanLine(y));
        int count = 0;
        for (int x = 0; x < width; ++x)
            count += qRed(line[x]) > 191;
        if (count > best) {
            best = count;
            bestRow = unsigned(y);
        }
    }
    qCDebug(lcCut) << "cut row:" << bestRow;
    return bestRow;
}

double lightRowOffset(const QImage &picture, const QRectF &band)
{
    const double window = 0.3 * band.height();
    const QRect scan = QRectF(band.x(), band.y() + band.height() - window / 2, band.width(), window)
                               .toAlignedRect()
            & picture.rect();
    const unsigned int row = scan.isEmpty() ? 0 : findCutRow(picture.copy(scan));
    return row - window / 2;
}

} // namespace CutPlacement
