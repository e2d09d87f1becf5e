#pragma once

#include "output/textlayer.h"

#include <QByteArray>
#include <QTransform>
#include <QVector>

namespace PdfExport {

class PdfFile;

// The PDF text that puts words, in picture pixels, where pictureToPage takes them in the page's
// current space (which may run up or down the page): invisible (rendering mode 3), in font,
// upright, each word stretched over its box, one text object a line. Words of an unspaced script
// (Chinese, Japanese, Korean) that follow one another on a line are laid as one string, without
// a space between them. Characters outside the Basic Multilingual Plane are left out.
QByteArray invisibleText(const QVector<TextLayer::Word> &words, const QTransform &pictureToPage,
                         const QByteArray &font);

// Writes the objects of the font the text is set in, once a file: a Type 0 font whose TrueType
// program has one empty glyph, half an em wide, that every character code draws (CIDToGIDMap),
// with a ToUnicode map that reads each code as the UTF-16 unit it is. Returns the font's object.
int writeTextFont(PdfFile &file);

// The pieces of that font.
QByteArray fontProgram();
QByteArray cidToGidMap();
QByteArray toUnicodeMap();
constexpr int glyphWidth = 500;

} // namespace PdfExport
