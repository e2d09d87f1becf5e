#pragma once

#include <QSize>
#include <QString>

// What loading and exporting a picture may hold at their peak, and what each way of decoding
// costs: pictures are judged by their first bytes, before the rest is read.
namespace DecodingBudget {

// The decoders a picture may take, each with its own cost in memory.
enum class Decoder {
    Png, // row by row into the picture: the picture alone
    // Row by row, each row given back once its band is written out (the exporter): a few
    // bands at a time, however tall the picture.
    PngPassing,
    Reader, // Qt's image readers: the picture and a converted copy
    Pdf,    // poppler's renderer: its bitmap and the picture
};

// At most maxBytes, and at most half of the machine's memory.
qint64 bytes();
constexpr qint64 maxBytes = 1'400'000'000;
// Lowers the budget for the rest of the process: for tools that decode many untrusted pictures
// and must stay small and quick.
void limit(qint64 bytes);
// How many bands of bandBytes export compresses at once: one a core, and fewer when bands are
// large, so that at most bytesInFlight of band rows are held.
int bandsAtOnce(double bandBytes);
constexpr double bytesInFlight = 160.0 * 1024 * 1024;
// What loading a picture of this size by decoder, from a file of fileBytes, and then exporting
// it hold at their peak, in bytes.
qint64 peakBytes(const QSize &size, Decoder decoder = Decoder::Png, qint64 fileBytes = 0);
bool withinBudget(const QSize &size, Decoder decoder = Decoder::Png, qint64 fileBytes = 0);
// Too large for decoder; the message tells where a larger picture can still go.
QString tooLargeMessage(const QSize &size, Decoder decoder = Decoder::Reader);

} // namespace DecodingBudget
