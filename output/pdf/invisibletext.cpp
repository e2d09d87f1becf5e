#include "output/pdf/invisibletext.h"

#include "output/pdf/imageencoding.h"
#include "output/pdf/pdffile.h"

#include <QFile>

namespace PdfExport {

namespace {

// The words as they are laid: a run of words on one line that meet between two characters of
// an unspaced script becomes one string over their boxes, so that a viewer reads no space
// inside 传输算法 and finds it whole.
QVector<TextLayer::Word> laidWords(const QVector<TextLayer::Word> &words)
{
    QVector<TextLayer::Word> laid;
    laid.reserve(words.size());
    for (const TextLayer::Word &word : words) {
        if (!laid.isEmpty() && !word.text.isEmpty()) {
            TextLayer::Word &last = laid.last();
            if (last.line == word.line && !last.text.isEmpty()
                && TextLayer::unspaced(last.text.back()) && TextLayer::unspaced(word.text.front())
                && word.box.left() >= last.box.left()) {
                last.text += word.text;
                last.box |= word.box;
                continue;
            }
        }
        laid.append(word);
    }
    return laid;
}

} // namespace

QByteArray invisibleText(const QVector<TextLayer::Word> &words, const QTransform &pictureToPage,
                         const QByteArray &font)
{
    QByteArray text;
    int line = -1;
    for (const TextLayer::Word &word : laidWords(words)) {
        QByteArray codes;
        int count = 0;
        for (const QChar c : word.text) {
            if (c.isSurrogate())
                continue;
            codes += QByteArray::number(c.unicode() | 0x10000, 16).mid(1);
            ++count;
        }
        if (count == 0)
            continue;
        const QRectF box = pictureToPage.mapRect(QRectF(word.box));
        if (box.width() <= 0 || box.height() <= 0)
            continue;
        if (word.line != line) {
            if (line >= 0)
                text += "ET\n";
            text += "BT\n3 Tr\n";
            line = word.line;
        }
        // The font is as tall as the box; its glyphs are stretched to the box's width. They
        // stand upright on the page: where the space runs down the page as the picture does,
        // the text's own y turns up, and the foot is the box's lower edge either way.
        const double size = box.height();
        const double natural = count * glyphWidth / 1000.0 * size;
        const bool down = pictureToPage.m22() > 0;
        text += "/" + font + ' ' + hundredths(size) + " Tf "
                + hundredths(100 * box.width() / natural)
                + (down ? " Tz 1 0 0 -1 " : " Tz 1 0 0 1 ") + hundredths(box.left()) + ' '
                + hundredths(down ? box.bottom() : box.top()) + " Tm <" + codes + "> Tj\n";
    }
    if (line >= 0)
        text += "ET\n";
    return text;
}

QByteArray fontProgram()
{
    QFile file(QStringLiteral(":/fonts/glyphless.ttf"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray cidToGidMap()
{
    // Every code draws glyph 1, the empty one.
    QByteArray map(2 * 65536, '\0');
    for (int i = 0; i < 65536; ++i)
        map[2 * i + 1] = 1;
    return map;
}

QByteArray toUnicodeMap()
{
    // A range may only vary in its last byte: one range per 256 codes, 100 ranges a section,
    // the surrogates left out.
    QVector<int> blocks;
    for (int high = 0; high < 256; ++high) {
        if (high < 0xd8 || high > 0xdf)
            blocks << high;
    }
    QByteArray ranges;
    for (int first = 0; first < blocks.size(); first += 100) {
        const int count = qMin(100, int(blocks.size()) - first);
        ranges += QByteArray::number(count) + " beginbfrange\n";
        for (int k = first; k < first + count; ++k) {
            const QByteArray high = QByteArray::number(blocks.at(k) | 0x100, 16).mid(1);
            ranges += '<' + high + "00> <" + high + "ff> <" + high + "00>\n";
        }
        ranges += "endbfrange\n";
    }
    return "/CIDInit /ProcSet findresource begin\n"
           "12 dict begin\n"
           "begincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n"
           "/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            + ranges
            + "endcmap\n"
              "CMapName currentdict /CMap defineresource pop\n"
              "end\n"
              "end\n";
}

int writeTextFont(PdfFile &file)
{
    const int font = file.reserve();
    const int descendant = file.reserve();
    const int descriptor = file.reserve();
    const int program = file.reserve();
    const int cidToGid = file.reserve();
    const int toUnicode = file.reserve();
    const QByteArray ref = " 0 R";
    file.object(font,
                "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H "
                "/DescendantFonts ["
                        + QByteArray::number(descendant) + ref + "] /ToUnicode "
                        + QByteArray::number(toUnicode) + ref + " >>");
    file.object(descendant,
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont "
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                "/FontDescriptor "
                        + QByteArray::number(descriptor) + ref + " /DW "
                        + QByteArray::number(glyphWidth) + " /CIDToGIDMap "
                        + QByteArray::number(cidToGid) + ref + " >>");
    file.object(descriptor,
                // A descent of 0 reads as "unknown" to some readers, who then take a deep one and
                // box the words below their lines: -1 keeps the box on the word.
                "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [0 -1 "
                        + QByteArray::number(glyphWidth)
                        + " 1000] /ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 "
                          "/StemV 80 /FontFile2 "
                        + QByteArray::number(program) + ref + " >>");
    const QByteArray glyphs = fontProgram();
    file.stream(program, "/Length1 " + QByteArray::number(glyphs.size()) + " /Filter /FlateDecode",
                deflate(glyphs));
    file.stream(cidToGid, "/Filter /FlateDecode", deflate(cidToGidMap()));
    file.stream(toUnicode, "/Filter /FlateDecode", deflate(toUnicodeMap()));
    return font;
}

} // namespace PdfExport
