#include "output/pdf/placedtext.h"

#include "output/pdf/pdffile.h"

#include <qpdf/Buffer.hh>

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// How wide a font's glyphs are, in thousandths of the font size, by character code.
struct FontWidths
{
    // A composite font whose codes are two bytes (Identity-H or -V): widths by CID.
    bool twoByte = false;
    int firstChar = 0;
    std::vector<double> widths;
    std::map<int, double> cidWidths;
    // For codes the tables do not name. A font without widths (one of the standard fonts a
    // reader brings) counts half an em a glyph.
    double missing = 500;
    // Glyph space to text space, for Type 3 fonts; 1/1000 for the rest.
    double scale = 0.001;

    double width(int code) const
    {
        if (twoByte) {
            const auto found = cidWidths.find(code);
            return (found == cidWidths.end() ? missing : found->second) * scale;
        }
        const int i = code - firstChar;
        return (i >= 0 && i < int(widths.size()) ? widths[size_t(i)] : missing) * scale;
    }

    static double value(QPDFObjectHandle object, double otherwise)
    {
        return object.isNumber() ? object.getNumericValue() : otherwise;
    }

    static FontWidths of(QPDFObjectHandle font)
    {
        FontWidths w;
        if (!font.isDictionary())
            return w;
        if (font.getKey("/Subtype").isNameAndEquals("/Type0")) {
            QPDFObjectHandle encoding = font.getKey("/Encoding");
            w.twoByte = encoding.isNameAndEquals("/Identity-H")
                    || encoding.isNameAndEquals("/Identity-V");
            QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
            QPDFObjectHandle cidFont = descendants.isArray() && descendants.getArrayNItems() > 0
                    ? descendants.getArrayItem(0)
                    : QPDFObjectHandle::newNull();
            if (!cidFont.isDictionary())
                return w;
            w.missing = value(cidFont.getKey("/DW"), 1000);
            // [c [w1 w2 ...]] gives widths from c on; [first last w] one width for a range.
            QPDFObjectHandle list = cidFont.getKey("/W");
            const int n = list.isArray() ? list.getArrayNItems() : 0;
            for (int i = 0; i + 1 < n;) {
                QPDFObjectHandle first = list.getArrayItem(i);
                QPDFObjectHandle next = list.getArrayItem(i + 1);
                if (!first.isInteger())
                    break;
                const long long from = first.getIntValue();
                if (next.isArray()) {
                    const int count = std::min(next.getArrayNItems(), 65536);
                    for (int k = 0; k < count; ++k)
                        w.cidWidths[int(from + k)] = value(next.getArrayItem(k), w.missing);
                    i += 2;
                } else if (i + 2 < n && next.isInteger()) {
                    const long long to = std::min(next.getIntValue(), from + 65535);
                    const double width = value(list.getArrayItem(i + 2), w.missing);
                    for (long long c = from; c <= to; ++c)
                        w.cidWidths[int(c)] = width;
                    i += 3;
                } else {
                    break;
                }
            }
            return w;
        }
        QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
        if (descriptor.isDictionary())
            w.missing = value(descriptor.getKey("/MissingWidth"), w.missing);
        if (font.getKey("/Widths").isArray()) {
            w.firstChar = int(value(font.getKey("/FirstChar"), 0));
            for (QPDFObjectHandle width : font.getKey("/Widths").getArrayAsVector())
                w.widths.push_back(value(width, w.missing));
            if (!descriptor.isDictionary())
                w.missing = 0;
        }
        if (font.getKey("/Subtype").isNameAndEquals("/Type3")) {
            QPDFObjectHandle matrix = font.getKey("/FontMatrix");
            if (matrix.isArray() && matrix.getArrayNItems() >= 1)
                w.scale = value(matrix.getArrayItem(0), 0.001);
        }
        return w;
    }
};

} // namespace

// Follows the graphics and text state through the content, as far as where text stands needs.
class PlacedText::Reader : public QPDFObjectHandle::ParserCallbacks
{
public:
    Reader(std::vector<Show> &placed, QPDFObjectHandle resources)
        : placed(placed)
        , fonts(resources.isDictionary() ? resources.getKey("/Font") : QPDFObjectHandle::newNull())
    { }

    void handleObject(QPDFObjectHandle object, size_t offset, size_t length) override
    {
        if (!object.isOperator()) {
            if (operands.empty())
                operandsBegin = offset;
            operands.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        const size_t begin = operands.empty() ? offset : operandsBegin;
        apply(op, begin, offset + length);
        operands.clear();
    }

    void handleEOF() override { }

private:
    double number(size_t i) const
    {
        if (i >= operands.size())
            return 0;
        QPDFObjectHandle value = operands.at(i);
        return value.isNumber() ? value.getNumericValue() : 0;
    }

    QTransform matrixOperand() const
    {
        return QTransform(number(0), number(1), number(2), number(3), number(4), number(5));
    }

    void nextLine(double tx, double ty)
    {
        lineMatrix = QTransform::fromTranslate(tx, ty) * lineMatrix;
        textMatrix = lineMatrix;
    }

    void setFont(size_t nameAt)
    {
        widths = FontWidths();
        if (nameAt < operands.size() && operands.at(nameAt).isName() && fonts.isDictionary())
            widths = FontWidths::of(fonts.getKey(operands.at(nameAt).getName()));
    }

    // How far a string's glyphs move the text, in unscaled text space (before the horizontal
    // scale).
    double advance(const std::string &bytes) const
    {
        double x = 0;
        const size_t step = widths.twoByte ? 2 : 1;
        for (size_t i = 0; i + step <= bytes.size(); i += step) {
            const int code =
                    step == 2 ? (uchar(bytes[i]) << 8 | uchar(bytes[i + 1])) : uchar(bytes[i]);
            x += widths.width(code) * fontSize + charSpacing;
            // Word spacing goes with the single-byte code 32 only.
            if (step == 1 && code == 32)
                x += wordSpacing;
        }
        return x;
    }

    // The advance of the operands of a show: a string, or an array of strings and adjustments.
    double showAdvance(const std::string &op) const
    {
        if (operands.empty())
            return 0;
        QPDFObjectHandle text = operands.back();
        if (op != "TJ")
            return text.isString() ? advance(text.getStringValue()) : 0;
        double x = 0;
        if (!text.isArray())
            return 0;
        for (QPDFObjectHandle item : text.getArrayAsVector()) {
            if (item.isString())
                x += advance(item.getStringValue());
            else if (item.isNumber())
                x -= item.getNumericValue() / 1000 * fontSize;
        }
        return x;
    }

    void show(const std::string &op, size_t begin, size_t end, std::string instead)
    {
        const double width = showAdvance(op) * horizontalScale;
        // Glyphs stand from a quarter of the size below the baseline to the size above it, along
        // their advance; every corner of that, in the content's space.
        const QTransform toSpace = textMatrix * ctm;
        double low = 0, high = 0;
        bool first = true;
        for (const double x : {0.0, width}) {
            for (const double y : {-0.25 * fontSize + rise, fontSize + rise}) {
                const double at = toSpace.map(QPointF(x, y)).y();
                low = first ? at : std::min(low, at);
                high = first ? at : std::max(high, at);
                first = false;
            }
        }
        // Left out, the show still moves the text on by its advance, as an adjustment alone. One
        // that is not a number (from overflowing sizes) is not written: a reader would stop at it
        // and draw nothing of the page after it. One beyond a million ems is held there.
        if (width != 0 && fontSize != 0 && horizontalScale != 0) {
            const double adjustment = -width / horizontalScale / fontSize * 1000;
            if (std::isfinite(adjustment))
                instead += (instead.empty() ? "[" : " [")
                        + PdfExport::number(std::clamp(adjustment, -1e9, 1e9)).toStdString()
                        + "] TJ";
        }
        placed.push_back(Show{begin, end, low, high, instead});
        textMatrix = QTransform::fromTranslate(width, 0) * textMatrix;
    }

    void apply(const std::string &op, size_t begin, size_t end)
    {
        if (op == "q") {
            saved.push_back(state);
        } else if (op == "Q") {
            if (!saved.empty()) {
                state = saved.back();
                saved.pop_back();
            }
        } else if (op == "cm") {
            ctm = matrixOperand() * ctm;
        } else if (op == "BT") {
            textMatrix = lineMatrix = QTransform();
        } else if (op == "Tf") {
            setFont(0);
            fontSize = number(1);
        } else if (op == "TL") {
            leading = number(0);
        } else if (op == "Ts") {
            rise = number(0);
        } else if (op == "Tc") {
            charSpacing = number(0);
        } else if (op == "Tw") {
            wordSpacing = number(0);
        } else if (op == "Tz") {
            horizontalScale = number(0) / 100;
        } else if (op == "Td") {
            nextLine(number(0), number(1));
        } else if (op == "TD") {
            leading = -number(1);
            nextLine(number(0), number(1));
        } else if (op == "Tm") {
            textMatrix = lineMatrix = matrixOperand();
        } else if (op == "T*") {
            nextLine(0, -leading);
        } else if (op == "Tj" || op == "TJ") {
            show(op, begin, end, std::string());
        } else if (op == "'") {
            nextLine(0, -leading);
            show(op, begin, end, "T*");
        } else if (op == "\"") {
            nextLine(0, -leading);
            std::string instead;
            if (operands.size() >= 2) {
                // The spacings as they are followed here: an operand that is not a number counts
                // as none, and is not copied into the content.
                wordSpacing = number(0);
                charSpacing = number(1);
                instead = PdfExport::number(wordSpacing).toStdString() + " Tw "
                        + PdfExport::number(charSpacing).toStdString() + " Tc T*";
            }
            show(op, begin, end, instead);
        }
    }

    // What q saves and Q restores: the current matrix and the text state.
    struct State
    {
        QTransform ctm;
        FontWidths widths;
        double fontSize = 0;
        double leading = 0;
        double rise = 0;
        double charSpacing = 0;
        double wordSpacing = 0;
        double horizontalScale = 1;
    };

    std::vector<Show> &placed;
    QPDFObjectHandle fonts;
    std::vector<QPDFObjectHandle> operands;
    size_t operandsBegin = 0;
    State state;
    std::vector<State> saved;
    QTransform textMatrix;
    QTransform lineMatrix;
    // The state's parts, by the names the operators give them.
    QTransform &ctm = state.ctm;
    FontWidths &widths = state.widths;
    double &fontSize = state.fontSize;
    double &leading = state.leading;
    double &rise = state.rise;
    double &charSpacing = state.charSpacing;
    double &wordSpacing = state.wordSpacing;
    double &horizontalScale = state.horizontalScale;
};

PlacedText::PlacedText(QPDFObjectHandle content)
{
    std::shared_ptr<Buffer> bytes = content.getStreamData(qpdf_dl_generalized);
    data.assign(reinterpret_cast<const char *>(bytes->getBuffer()), bytes->getSize());
    Reader reader(placed, content.getDict().getKey("/Resources"));
    QPDFObjectHandle::parseContentStream(content, &reader);
}

std::string PlacedText::within(double bottom, double top) const
{
    std::string kept;
    kept.reserve(data.size());
    size_t at = 0;
    for (const Show &show : placed) {
        if (show.begin < at || show.end > data.size())
            continue;
        kept.append(data, at, show.begin - at);
        if (show.high >= bottom && show.low <= top)
            kept.append(data, show.begin, show.end - show.begin);
        else
            kept.append(show.instead);
        at = show.end;
    }
    kept.append(data, at, std::string::npos);
    return kept;
}
