/*
 * Gives one interface over pixels held whole in a QImage or compressed in a PictureStore: each
 * method forwards to the store when there is one and otherwise works on the image, so cut
 * placement and pagination run the same steps either way.
 */
#include "document/picture.h"

#include "document/cutplacement.h"
#include "document/paginator.h"
#include "document/picturestore.h"

QSize Picture::size() const
{
    return m_store ? m_store->size() : m_image.size();
}

QImage Picture::rows(const QRect &area) const
{
    if (m_store)
        return m_store->rows(area);
    // Clipped first, so an area half outside yields only its inside part; the view shares
    // m_image's buffer.
    const QRect inside = area & m_image.rect();
    if (inside.isEmpty())
        return QImage();
    // A view of the picture's own rows: the picture does not change once loaded.
    return QImage(m_image.constScanLine(inside.top()) + inside.left() * (m_image.depth() / 8),
                  inside.width(), inside.height(), m_image.bytesPerLine(), m_image.format());
}

double Picture::lightRowOffset(const QRectF &band) const
{
    if (!m_store)
        return CutPlacement::lightRowOffset(m_image, band);
    // The same scan, on the strip's rows alone.
    const QRect strip = CutPlacement::lightRowStrip(band, rect());
    return strip.isEmpty()
            ? 0
            : CutPlacement::offsetToRow(strip, CutPlacement::findCutRow(rows(strip)), band);
}

QVector<Pagination::Band> Picture::paginate(Pagination::Placement placement,
                                            Pagination::Paper paper, double *ratio) const
{
    if (m_store)
        return Paginator::run(*m_store, placement, paper, ratio);
    Paginator paginator(placement, m_image.size(), paper);
    // All rows are at hand, so one call hands out every band.
    const QVector<Pagination::Band> bands = paginator.advance(m_image, m_image.height());
    if (ratio)
        *ratio = paginator.pageRatio();
    return bands;
}
