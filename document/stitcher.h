#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Joins a series of screenshots into one long picture: what repeats is kept once. Rows that
// stand at the top of every picture (a status bar) are kept once at the top, rows at the bottom
// of every picture (a toolbar) once at the bottom, and where a picture begins with rows that
// ended the one before (the scrolled overlap), those rows are dropped. Pure functions of the
// pixels.
namespace Stitcher {

// How the series was joined, for the user and for tests.
struct Join
{
    QImage image;
    int header = 0;      // rows kept once at the top
    int footer = 0;      // rows kept once at the bottom
    QList<int> overlaps; // rows dropped from the top of each picture after the first
};

// Joins pictures top to bottom, dropping repeats; pictures with no overlap are stacked. Rows
// match within a small tolerance, so JPEG series join too; among matching overlaps the one that
// matches best wins. A null image, with error set, when the pictures differ in width.
Join join(const QList<QImage> &pictures, QString *error);

// Stacks pictures top to bottom as they are. A null image, with error set, when the pictures
// differ in width.
QImage stack(const QList<QImage> &pictures, QString *error);

} // namespace Stitcher
