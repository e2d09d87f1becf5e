#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVector>

#include <atomic>

// The searchable text of picture pages: words read from each band with Tesseract, which the PDF
// lays as invisible text over the pixels that show them (PdfExport::invisibleText), so that a
// viewer's search, copy and reading aloud find them.
namespace TextLayer {

// The languages read unless told otherwise: Tesseract's codes joined by '+'.
QString defaultLanguages();

// Whether languages is a list Tesseract can be given: codes of lowercase letters, digits and
// '_' (at most 32 each), joined by '+'. Anything else (a path, spaces) is refused.
bool validLanguages(const QString &languages);

// The folder the language data is read from: TESSDATA_PREFIX when set, else where the system
// keeps it.
QString dataFolder();

// The languages of the list whose data is not installed.
QStringList missingLanguages(const QString &languages);
// The Debian package that brings a language's data: chi_sim → tesseract-ocr-chi-sim.
QString packageOf(const QString &language);
// For people: which languages cannot be read and which packages bring them.
QString missingMessage(const QStringList &missing);
// For people: why text could not be read in languages (missingMessage() when data is missing).
QString unreadableMessage(const QString &languages);

// One word read from a picture: its text, its box in picture pixels, and the text line it
// belongs to (lines are numbered in reading order within a band).
struct Word
{
    QString text;
    QRect box;
    int line = 0;
};

// Whether c belongs to a script written without spaces between its words: Han, kana, Hangul,
// and the full-width punctuation and forms that stand among them.
inline bool unspaced(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2e80 && u <= 0x9fff) || (u >= 0xac00 && u <= 0xd7af)
            || (u >= 0xf900 && u <= 0xfaff) || (u >= 0xfe30 && u <= 0xfe4f)
            || (u >= 0xff00 && u <= 0xffef);
}

// The package that brings the text reader, and what to tell people who do not have it.
QString modulePackage();
QString moduleMessage();
// Whether the text reader module is there, without loading it (for menus at start).
bool moduleInstalled();
// Loads the text reader module if it is not loaded yet: false when it cannot be.
bool available();

// Reads the words of rows, a band of the picture whose top-left pixel is origin, in reading
// order, with the text reader module (loaded on first use). Each thread keeps its own engine for
// its next band; Tesseract's own threads are off, so that bands read side by side share the
// cores. A word cut by the band's top or bottom edge
// is kept only when the band shows most of its line's height: otherwise the band beside shows
// more of it. Stops soon once cancel is set (the words so far are dropped). False when the
// languages, or the module, cannot be loaded.
bool read(const QImage &rows, const QPoint &origin, const QString &languages, QVector<Word> *words,
          const std::atomic_bool *cancel = nullptr);

} // namespace TextLayer
