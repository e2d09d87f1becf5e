#pragma once

#include <QByteArray>
#include <QVector>

class QIODevice;
class QString;
class QTransform;

namespace PdfExport {

// A number as PDF content writes it: fixed point, no exponent, no trailing zeros (up to nine
// decimals, so that matrices place images to the device pixel).
QByteArray number(double value);
// A number to two decimals: the searchable text's sizes and positions, where a hundredth of a
// point is finer than any reader boxes a word.
QByteArray hundredths(double value);
// A PDF text string of any script: UTF-16BE with its byte-order mark, in hex.
QByteArray textString(const QString &text);
// The operator that makes t the current transformation: "a b c d e f cm".
QByteArray matrix(const QTransform &t);

// The objects of a PDF file, written in order with their offsets kept for the cross-reference
// table. Small pieces are gathered and go out in large writes.
class PdfFile
{
public:
    explicit PdfFile(QIODevice *device)
        : device(device)
    { }

    // A new object number, written later with object() or stream().
    int reserve();
    void object(int id, const QByteArray &body);
    void stream(int id, const QByteArray &dictionary, const QByteArray &data);

    // The header, and the objects every file has: its catalog, information and page tree.
    void header();
    int catalog = 0;
    int info = 0;
    int tree = 0;

    // The cross-reference table and the trailer; false when a write failed.
    bool finish(int root, int info);

    bool ok() const { return !failed; }
    QString errorString() const;
    QIODevice *target() const { return device; }
    bool isEmpty() const { return position == 0; }

private:
    void begin(int id);
    void put(const QByteArray &bytes);
    void flush();
    void write(const QByteArray &bytes);

    QIODevice *device;
    QVector<qint64> offsets;
    QByteArray pending;
    qint64 position = 0;
    bool failed = false;
};

} // namespace PdfExport
