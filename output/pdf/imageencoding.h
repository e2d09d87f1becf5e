#pragma once

#include "output/textlayer.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <memory>

class PictureStore;
class QThreadPool;

namespace PdfExport {

class PdfFile;

// One page image, compressed: zlib streams of its 8-bit RGB (or, for few colours, of indexes into
// a palette or of grey levels) and, when translucent, its alpha; or a JPEG's own DCT data (a
// lossless crop), in colour or grey.
struct CompressedImage
{
    int width = 0;
    int height = 0;
    QByteArray rgb;
    QByteArray alpha;
    QByteArray dct;
    bool gray = false;
    // DCT data of four components: /DeviceCMYK, inverted for Adobe's files.
    bool cmyk = false;
    bool inverted = false;
    // A picture of few colours: rgb holds indexes of bits each into this palette of RGB
    // triples, or with gray and no palette, grey levels of bits each.
    QByteArray palette;
    int bits = 8;
    // The words read from the rows, when the document asks for searchable text.
    QVector<TextLayer::Word> words;
};

// Packs rows of picture (RGB888, RGB32, ARGB32 or premultiplied ARGB32) as RGB bytes and
// compresses them: as indexes into a palette, or grey levels, when they have few colours.
// Translucent pixels are laid over the sheet's white, as the page shows them.
CompressedImage compressRows(const QImage &picture, const QRect &rows);
// Rows of a picture kept compressed: decoded for this image alone, past the cache.
CompressedImage compressStoredRows(const std::shared_ptr<PictureStore> &store, const QRect &rows);
// A picture of its own (the sheet number, 32-bit unpremultiplied): RGB and a soft mask.
CompressedImage compressOwn(const QImage &own);
// data as a zlib stream, with the calling thread's compressor.
QByteArray deflate(const QByteArray &data);

// The workers that compress bands of a picture of depth bits a pixel: one a core, fewer for
// large bands, so that the rows of the bands in work, and the buffers each worker keeps, stay
// bounded however many cores there are.
QThreadPool *compressionPool(int depth, const QRect &rows);

// Writes a page image as object imageId of file, with its soft mask when it has one.
void writeImage(PdfFile &file, int imageId, const CompressedImage &image);

} // namespace PdfExport
