#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class MainWindow;
class QWidget;

// Fixtures shared by the tests: pictures with known content, made in code.
namespace TestSupport {

// A white picture with dark "text lines": rows in [start, end) of each pair are black.
QImage stripWithDarkRows(int width, int height, const QList<QPair<int, int>> &darkRows);

// A page of text lines: a strip whose rows are dark 22 rows out of every 37, from row 20 on,
// so that automatic placement has gaps to move cuts into.
QImage textLines(int width, int height);

// A picture whose rows are painted in blocks of the given colours, each block blockHeight high.
QImage colourBlocks(int width, const QList<QColor> &colours, int blockHeight);

// The picture after a round trip through JPEG at quality, as 32-bit pixels.
QImage throughJpeg(const QImage &image, int quality);

// The largest channel difference between two pictures of one size; -1 when sizes differ.
int largestDifference(const QImage &a, const QImage &b);

// A PNG chunk: length, type, data and CRC.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data);
// A valid PNG whose header announces size (8-bit RGBA) but whose data holds no row: a picture
// that is small to read and large to decode.
QByteArray pngHeader(const QSize &size);

// Loads paths into window as the open dialog does and waits for the load to end; whether it
// loaded.
bool load(MainWindow &window, const QStringList &paths);
bool load(MainWindow &window, const QString &path);

// Saves the window's document to path as the Save command does, and waits for the end;
// whether it was written.
bool save(MainWindow &window, const QString &path);

// Saves image to dir/name and returns the path; fails the test on error.
QString savePicture(const QImage &image, const QString &dir, const QString &name);

// Writes a tall one-page vector PDF (420 x 3000 points, as a phone browser's full-page capture
// gives) of 198 lines "line N Abstract Syntax facilitation sharing receipt" in an embedded
// font; returns the five words that follow each number.
QStringList writeTallTextPdf(const QString &path);
// The words of a PDF's text, page by page, as poppler extracts them.
QStringList pdfWords(const QString &path);
// Every page's words as poppler places them: text and box, in points (y down).
QVector<QList<QPair<QString, QRectF>>> placedWords(const QString &path);

// A PDF read back with poppler: its page sizes in points and its pages rendered at dpi.
struct PdfPages
{
    int count = 0;
    QList<QSizeF> sizes;
    QList<QImage> images;
};
PdfPages readPdf(const QString &path, double dpi = 36);

} // namespace TestSupport

#include <QObject>
#include <QPointer>

namespace TestSupport {

// While alive, records the text and informative text of every modal message box that shows
// ("Error|Feed download failed: ...") and closes it with answer; the first file dialog is
// answered with fileName, any other (or all, without a name) cancelled; a print dialog is
// accepted as it opens.
class MessageBoxWatcher : public QObject
{
    Q_OBJECT

public:
    explicit MessageBoxWatcher(int answer = 0x00000400 /* QMessageBox::Ok */,
                               const QString &fileName = QString());
    QStringList messages;
    int answer;
    QString fileName;
    int fileDialogs = 0;
    int answeredFiles = 0;
    int printDialogs = 0;

protected:
    void timerEvent(QTimerEvent *event) override;
};

// Records debug and warning output while alive.
class LogWatcher
{
public:
    LogWatcher();
    ~LogWatcher();
    bool contains(const QString &text) const;
    QStringList lines;
};

} // namespace TestSupport
