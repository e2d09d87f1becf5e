/*
 * Orders two version strings. Split cuts each into runs of digits, runs of other characters and
 * single separator characters. Compare walks the two lists in step: runs of the same kind are
 * compared by value, runs of different kinds by kind, and the first unmatched part decides when
 * one list is longer. Separators compare equal to each other, so "1.2" and "1-2" come out Equal.
 */
#include "updater/fvversioncompare.h"

namespace {

FvVersionCompare::PartKind kindOfByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= '0' && byte <= '9')
        return FvVersionCompare::NumberPart;
    // Bytes 0x80 and above are neither space nor punctuation, so non-ASCII letters join text runs.
    const bool space = byte == ' ' || (byte >= '\t' && byte <= '\r');
    const bool punctuation = byte > ' ' && byte < 0x7f && !(byte >= '0' && byte <= '9')
            && !(byte >= 'a' && byte <= 'z') && !(byte >= 'A' && byte <= 'Z');
    return space || punctuation ? FvVersionCompare::SeparatorPart : FvVersionCompare::TextPart;
}

// Compares two runs of digits by value without converting them, so any length works.
int compareNumbers(const QByteArray &a, const QByteArray &b)
{
    int i = 0;
    // Leading zeros are dropped, but at least one digit is kept: "007" becomes "7" and "000"
    // becomes "0".
    while (i < a.size() - 1 && a.at(i) == '0')
        ++i;
    int j = 0;
    while (j < b.size() - 1 && b.at(j) == '0')
        ++j;
    const QByteArray x = a.mid(i);
    const QByteArray y = b.mid(j);
    // After that, the longer run is the bigger number: "10" beats "9" before any digit is
    // compared.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int c = qstrcmp(x, y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

FvVersionCompare::PartKind FvVersionCompare::KindOf(QByteArray part)
{
    // "." is checked first, and an empty part counts as text. Any other part takes the kind of its
    // first byte.
    if (part == ".")
        return SeparatorPart;
    if (part.isEmpty())
        return TextPart;
    return kindOfByte(part.at(0));
}

QList<QByteArray> FvVersionCompare::Split(QByteArray version)
{
    QList<QByteArray> parts;
    if (version.isEmpty())
        return parts;
    QByteArray current(1, version.at(0));
    PartKind previous = kindOfByte(version.at(0));
    for (int i = 1; i < version.size(); ++i) {
        const PartKind kind = kindOfByte(version.at(i));
        // Each separator is a part of its own even when two stand together: "1..2" splits into
        // "1", ".", ".", "2".
        if (kind != previous || previous == SeparatorPart) {
            parts.append(current);
            current = QByteArray(1, version.at(i));
        } else {
            current.append(version.at(i));
        }
        previous = kind;
    }
    parts.append(current);
    return parts;
}

int FvVersionCompare::Compare(QByteArray first, QByteArray second)
{
    const QList<QByteArray> a = Split(first);
    const QList<QByteArray> b = Split(second);
    const int n = qMin(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const PartKind ka = KindOf(a.at(i));
        const PartKind kb = KindOf(b.at(i));
        if (ka == kb) {
            int c = 0;
            if (ka == NumberPart) {
                c = compareNumbers(a.at(i), b.at(i));
            } else if (ka == TextPart) {
                // Unsigned bytes; a proper prefix is the smaller.
                const int s = qstrcmp(a.at(i), b.at(i));
                c = s < 0 ? -1 : (s > 0 ? 1 : 0);
            }
            if (c != 0)
                return c < 0 ? FirstOlder : FirstNewer;
            continue;
        }
        // Kinds differ: a number or separator beats text, and a number beats a separator. So "1.0"
        // is newer than "1rc", and "1.2" is older than "12".
        if (kb == TextPart)
            return FirstNewer;
        if (ka == TextPart)
            return FirstOlder;
        return ka == NumberPart ? FirstNewer : FirstOlder;
    }
    if (a.size() == b.size())
        return Equal;
    // The first part without a partner decides: text makes the longer version older.
    const bool firstLonger = a.size() > b.size();
    const PartKind extra = KindOf(firstLonger ? a.at(n) : b.at(n));
    const bool longerIsNewer = extra != TextPart;
    // Example: "1.0" against "1.0rc1". The first three parts are equal, and the extra part "rc" is
    // text, so the longer one is older and the result is FirstNewer.
    return (firstLonger == longerIsNewer) ? FirstNewer : FirstOlder;
}
