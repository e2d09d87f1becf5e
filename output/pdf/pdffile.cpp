/*
 * Writes a PDF file in order. Objects get numbers from reserve, are written in any order with
 * their byte offsets recorded, and finish writes the cross-reference table and trailer from those
 * offsets. Output gathers in pending and is counted in position as it is queued, so offsets are
 * known before bytes reach the device. The first failed write stops all later ones, and finish and
 * ok report it.
 */
#include "output/pdf/pdffile.h"

#include <QIODevice>
#include <QString>
#include <QTransform>

#include <cmath>

namespace PdfExport {

QByteArray number(double value)
{
    // Tiny values would otherwise print as -0 or a bare run of zeros; they become 0.
    if (std::abs(value) < 1e-9)
        return QByteArrayLiteral("0");
    QByteArray text = QByteArray::number(value, 'f', 9);
    // With nine decimals there is always a point, so chopping zeros stops there: 2.5 gives
    // 2.500000000 and then 2.5; 3 gives 3.
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text;
}

QByteArray hundredths(double value)
{
    return QByteArray::number(value, 'f', 2);
}

QByteArray textString(const QString &text)
{
    QByteArray bytes("\xfe\xff", 2);
    // Each UTF-16 unit, surrogates included, goes high byte first after the FE FF mark.
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return '<' + bytes.toHex() + '>';
}

QByteArray matrix(const QTransform &t)
{
    return number(t.m11()) + ' ' + number(t.m12()) + ' ' + number(t.m21()) + ' ' + number(t.m22())
            + ' ' + number(t.dx()) + ' ' + number(t.dy()) + " cm\n";
}

int PdfFile::reserve()
{
    offsets.append(-1);
    // Numbers start at 1; object id's offset sits at offsets[id − 1] and stays −1 until the object
    // is written.
    return offsets.size();
}

void PdfFile::object(int id, const QByteArray &body)
{
    begin(id);
    put(body);
    put("\nendobj\n");
}

void PdfFile::stream(int id, const QByteArray &dictionary, const QByteArray &data)
{
    begin(id);
    put("<<" + dictionary + " /Length " + QByteArray::number(data.size()) + ">>\nstream\n");
    put(data);
    put("\nendstream\nendobj\n");
}

void PdfFile::header()
{
    // The bytes above 127 on the second line mark the file as binary.
    put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    catalog = reserve();
    info = reserve();
    tree = reserve();
}

bool PdfFile::finish(int root, int info)
{
    const qint64 xref = position;
    QByteArray table =
            "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : qAsConst(offsets))
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    put(table);
    put("trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root "
        + QByteArray::number(root) + " 0 R /Info " + QByteArray::number(info)
        + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    // Pending bytes must reach the device before the result is read.
    flush();
    return !failed;
}

QString PdfFile::errorString() const
{
    return device->errorString();
}

void PdfFile::begin(int id)
{
    offsets[id - 1] = position;
    put(QByteArray::number(id) + " 0 obj\n");
}

void PdfFile::put(const QByteArray &bytes)
{
    // position counts bytes as they are queued, which is what object offsets need.
    position += bytes.size();
    // A large piece flushes pending first, keeping the order, then goes straight out without being
    // copied.
    if (bytes.size() >= 64 * 1024) {
        flush();
        write(bytes);
    } else {
        pending += bytes;
        if (pending.size() >= 256 * 1024)
            flush();
    }
}

void PdfFile::flush()
{
    write(pending);
    pending.clear();
}

void PdfFile::write(const QByteArray &bytes)
{
    if (failed || bytes.isEmpty())
        return;
    // A short write counts as a failure, and nothing is written after it.
    if (device->write(bytes) != bytes.size())
        failed = true;
}

} // namespace PdfExport
