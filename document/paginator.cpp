#include "document/paginator.h"

#include "document/cutplacement.h"
#include "document/picturememory.h"
#include "document/picturestore.h"

#include <cmath>
#include <cstring>

Paginator::Paginator(Pagination::Placement placement, const QSize &size, Pagination::Paper paper)
    : placement(placement)
    , size(size)
    , height(int(size.width() / Pagination::bandRatioOf(paper)))
    , ratio(Pagination::pageRatioOf(paper))
{
    if (height < 1 || size.height() < 1) {
        done = true;
        return;
    }
    // The bands tile the picture: band i starts at row i * height, and only the last one may
    // reach below the picture.
    count = int((unsigned(size.height()) + unsigned(height) - 1) / unsigned(height));
    bands.append(Pagination::Band{QRectF(0, 0, size.width(), height), 0});
}

void Paginator::moveCut(QVector<Pagination::Band> &bands, int band, double delta, double *ratio)
{
    QRectF &source = bands[band].source;
    // Cuts stand on whole rows, wherever the move came from (a drop between two screen pixels,
    // a share of a band).
    delta = std::round(source.bottom() + delta) - source.bottom();
    const double taller = source.height() + delta;
    source.setHeight(taller);
    if (source.width() / taller < *ratio)
        *ratio = source.width() / taller;
    if (band + 1 < bands.size()) {
        QRectF &next = bands[band + 1].source;
        next.setY(next.y() + delta);
        if (next.width() / next.height() < *ratio)
            *ratio = next.width() / next.height();
    }
}

QVector<Pagination::Band> Paginator::advance(const QImage &picture, int rows)
{
    QVector<Pagination::Band> ready;
    if (done)
        return ready;
    const bool all = rows >= size.height();
    const double width = size.width();
    if (placement == Pagination::Placement::PageBreaks) {
        // Each band takes as much as fits and ends at the blankest row near its foot.
        while (!done) {
            Pagination::Band &band = bands.last();
            const int start = int(band.source.y());
            if (size.height() - start > height) {
                if (!all && rows <= start + height)
                    break;
                const int end = CutPlacement::nextPageBreak(picture, start, height);
                band.source.setHeight(end - start);
                bands.append(Pagination::Band{QRectF(0, end, width, height), 0});
            } else {
                if (!all)
                    break;
                done = true;
            }
            ready << bands.at(handedOut++);
        }
        return ready;
    }
    while (!done) {
        const int band = handedOut;
        if (band + 1 < count) {
            const QRectF source = bands.at(band).source;
            if (placement == Pagination::Placement::LightRows) {
                // The cut moves to the row that best matches the page's background, in a strip
                // around it: the strip's rows must be in.
                const QRect strip = CutPlacement::lightRowStrip(source, picture.rect());
                if (!all && rows < strip.y() + strip.height())
                    break;
                bands.append(
                        Pagination::Band{QRectF(0, double(band + 1) * height, width, height), 0});
                const double offset = CutPlacement::lightRowOffset(picture, source);
                bands[band].autoCutOffset = offset;
                moveCut(bands, band, offset, &ratio);
            } else {
                if (!all && rows < source.bottom())
                    break;
                bands.append(
                        Pagination::Band{QRectF(0, double(band + 1) * height, width, height), 0});
            }
        } else {
            if (!all)
                break;
            done = true;
        }
        ready << bands.at(handedOut++);
    }
    return ready;
}

int Paginator::firstRowNeeded() const
{
    return done ? size.height() : int(bands.last().source.y());
}

QVector<Pagination::Band> Paginator::run(const PictureStore &store, Pagination::Placement placement,
                                         Pagination::Paper paper, double *ratio)
{
    Paginator paginator(placement, store.size(), paper);
    // The picture's address space, whose rows are written as they are decoded and given back
    // once the cuts are past them.
    QImage picture = PictureMemory::allocate(store.size(),
                                             store.hasAlpha() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32,
                                             PictureMemory::Use::Passing);
    QVector<Pagination::Band> bands;
    if (picture.isNull())
        return bands;
    const int height = store.size().height();
    const int chunk = store.blockRows() * 8;
    for (int top = 0; top < height; top += chunk) {
        const QRect area(0, top, store.size().width(), qMin(chunk, height - top));
        const QImage rows = store.readRows(area);
        if (rows.isNull())
            break;
        for (int y = 0; y < rows.height(); ++y)
            memcpy(picture.scanLine(top + y), rows.constScanLine(y),
                   size_t(qMin(rows.bytesPerLine(), picture.bytesPerLine())));
        bands += paginator.advance(picture, area.bottom() + 1);
        PictureMemory::releaseAbove(picture, paginator.firstRowNeeded());
    }
    if (ratio)
        *ratio = paginator.pageRatio();
    return bands;
}
