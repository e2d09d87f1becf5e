#pragma once

#include "document/pagination.h"

#include <QImage>
#include <QRect>

#include <memory>

class PictureStore;

// The long picture's pixels, however they are held: whole in a QImage (the exporter and the
// tests), or compressed in a PictureStore with only what is on screen decoded (the window).
// Shared, never copied: any thread may read it.
class Picture
{
public:
    Picture() = default;
    Picture(QImage image)
        : m_image(std::move(image))
    { }
    Picture(std::shared_ptr<PictureStore> store)
        : m_store(std::move(store))
    { }

    bool isNull() const { return m_image.isNull() && !m_store; }
    // The picture when it is held whole; a null image for one kept compressed.
    const QImage &image() const { return m_image; }
    // The picture kept compressed; null for one held whole.
    const std::shared_ptr<PictureStore> &store() const { return m_store; }
    QSize size() const;
    QRect rect() const { return QRect(QPoint(), size()); }
    // The pixels of area within the picture (for a compressed picture, in RGB32 or premultiplied
    // ARGB32); a null image where area misses it. A held picture's rows are not copied.
    QImage rows(const QRect &area) const;

    // How far automatic placement moves the cut below band (CutPlacement::lightRowOffset).
    double lightRowOffset(const QRectF &band) const;
    // The bands of the whole picture by placement on paper, with their print scale.
    QVector<Pagination::Band> paginate(Pagination::Placement placement, Pagination::Paper paper,
                                       double *ratio) const;

private:
    QImage m_image;
    std::shared_ptr<PictureStore> m_store;
};
