#pragma once

#include <QByteArray>
#include <QImage>

// Memory for a picture's pixels, held as the picture decodes. A picture for the screen is
// backed by large pages where the system has them, so that its first writes do not stop at
// every 4 KiB page. A picture that is only passed through (the exporter writes its rows out
// and needs them no more) takes address space only: rows cost memory once written, and give it
// back once released.
namespace PictureMemory {

enum class Use {
    Screen,  // the whole picture stays
    Passing, // rows are released once written out
};

// A picture of size in format, its rows without padding; a null image when the memory cannot
// be had. Its pixels start as zeros.
QImage allocate(const QSize &size, QImage::Format format, Use use);

// Makes rows first to first + count - 1 ready to be written at once, rather than page by page
// as they are first written (which costs more than decoding them on some machines). Rows past
// the picture are ignored.
void prepare(const QImage &picture, int first, int count);

// Gives back the memory of the rows above row end of a picture from allocate(Passing): they
// read as zeros afterwards. Does nothing for other pictures, or where the system cannot.
void releaseAbove(const QImage &picture, int end);

// Bytes a decoder reads once, from start to end (a PNG that passes through): releaseRead()
// gives back the memory of what it has read, which reads as zeros afterwards, so that a large
// file does not stay in memory while its picture decodes. Only bytes marked so are touched;
// unmark them before they are freed.
void markReadOnce(const QByteArray &bytes);
void unmarkReadOnce(const QByteArray &bytes);
void releaseRead(const QByteArray &bytes, qint64 end);

} // namespace PictureMemory
