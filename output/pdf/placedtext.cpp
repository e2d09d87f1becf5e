#include "output/pdf/placedtext.h"

#include <qpdf/Buffer.hh>

#include <QTransform>

#include <algorithm>

// Follows the graphics and text state through the content, as far as where text stands needs.
class PlacedText::Reader : public QPDFObjectHandle::ParserCallbacks
{
public:
    explicit Reader(std::vector<Show> &placed)
        : placed(placed)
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

    void show(size_t begin, size_t end, const std::string &instead)
    {
        // Glyphs stand from a quarter of the size below the baseline to the size above it.
        const QTransform toSpace = textMatrix * ctm;
        const double below = toSpace.map(QPointF(0, -0.25 * fontSize + rise)).y();
        const double above = toSpace.map(QPointF(0, fontSize + rise)).y();
        placed.push_back(Show{begin, end, std::min(below, above), std::max(below, above), instead});
    }

    void apply(const std::string &op, size_t begin, size_t end)
    {
        if (op == "q") {
            saved.push_back(ctm);
        } else if (op == "Q") {
            if (!saved.empty()) {
                ctm = saved.back();
                saved.pop_back();
            }
        } else if (op == "cm") {
            ctm = matrixOperand() * ctm;
        } else if (op == "BT") {
            textMatrix = lineMatrix = QTransform();
        } else if (op == "Tf") {
            fontSize = number(1);
        } else if (op == "TL") {
            leading = number(0);
        } else if (op == "Ts") {
            rise = number(0);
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
            show(begin, end, std::string());
        } else if (op == "'") {
            nextLine(0, -leading);
            show(begin, end, "T*");
        } else if (op == "\"") {
            nextLine(0, -leading);
            std::string instead;
            if (operands.size() >= 2)
                instead = operands.at(0).unparse() + " Tw " + operands.at(1).unparse() + " Tc T*";
            show(begin, end, instead);
        }
    }

    std::vector<Show> &placed;
    std::vector<QPDFObjectHandle> operands;
    size_t operandsBegin = 0;
    QTransform ctm;
    std::vector<QTransform> saved;
    QTransform textMatrix;
    QTransform lineMatrix;
    double fontSize = 0;
    double leading = 0;
    double rise = 0;
};

PlacedText::PlacedText(QPDFObjectHandle content)
{
    std::shared_ptr<Buffer> bytes = content.getStreamData(qpdf_dl_generalized);
    data.assign(reinterpret_cast<const char *>(bytes->getBuffer()), bytes->getSize());
    Reader reader(placed);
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
