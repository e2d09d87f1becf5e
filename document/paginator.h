#pragma once

#include "document/pagination.h"

#include <QImage>
#include <QVector>

class PictureStore;

// Cuts a picture into page bands as its rows arrive: the document's pagination, fed all at once
// when a picture loads whole, or row by row while it decodes (the window shows bands early, the
// exporter compresses them early). The same steps on the same rows give the same bands either
// way: a band is handed out once its rows and the cut below it are final.
class Paginator
{
public:
    // For a picture of size, placed by placement, on paper.
    Paginator(Pagination::Placement placement, const QSize &size,
              Pagination::Paper paper = Pagination::Paper::A4);

    // Advances over the first rows of picture (at its full size; rows below are not read yet)
    // and returns the bands that became final, in order. Call with every row at the end.
    QVector<Pagination::Band> advance(const QImage &picture, int rows);

    // The first row of the picture that advance() will still read: the rows above it may be
    // given back.
    int firstRowNeeded() const;

    // Cuts a compressed picture whole, its rows decoded a block at a time: the bands, and in
    // ratio the print scale they give.
    static QVector<Pagination::Band> run(const PictureStore &store, Pagination::Placement placement,
                                         Pagination::Paper paper, double *ratio);

    // The nominal band height: width ÷ the paper's band ratio, in whole rows.
    int bandHeight() const { return height; }
    // The common print scale the bands so far give: lowered as each cut's move makes a band
    // taller, never above its value for an unedited band.
    double pageRatio() const { return ratio; }

    // The cut below band moves by delta: the band below gives up or takes the difference, and
    // ratio falls to either band's width over height when it is lower. The one rule for cut
    // moves, while paginating and by hand.
    static void moveCut(QVector<Pagination::Band> &bands, int band, double delta, double *ratio);

private:
    Pagination::Placement placement;
    QSize size;
    int height = 0;
    int count = 0; // bands of a grid; unknown ahead for page breaks
    QVector<Pagination::Band> bands;
    int handedOut = 0;
    bool done = false;
    double ratio;
};
