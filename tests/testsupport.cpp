/*
 * Builds test fixtures in code and drives the main window as a user would. load and save start the
 * window's own commands and wait on its finished signals; pictures, hand-made PNG byte streams and
 * PDFs are produced or read back with Qt and poppler. MessageBoxWatcher polls for modal dialogs
 * and answers them, and LogWatcher swaps in a process-wide message handler for its lifetime. Both
 * watchers keep their findings in public members that a test reads after the action.
 */
#include "testsupport.h"

#include "mainwindow/mainwindow.h"

#include <poppler-qt5.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

namespace {

// Bitwise CRC-32 with the reflected polynomial that PNG chunks use; 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is folded in only then.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

namespace TestSupport {

bool load(MainWindow &window, const QStringList &paths)
{
    // The spy exists before loadFiles is called, so an emission during the call is not missed.
    QSignalSpy finished(&window, &MainWindow::loadFinished);
    window.loadFiles(paths);
    // Waits again while the window is still busy; a 60-second wait without a signal ends the loop.
    // Success needs an idle window, at least one signal and true as the last signal's first
    // argument.
    while (window.isBusy() && finished.wait(60000)) { }
    return !window.isBusy() && !finished.isEmpty() && finished.last().first().toBool();
}

bool load(MainWindow &window, const QString &path)
{
    return load(window, QStringList{path});
}

bool save(MainWindow &window, const QString &path)
{
    QSignalSpy finished(&window, &MainWindow::saveFinished);
    window.saveAs(path);
    // With no job started there is nothing to wait for, so that counts as not written.
    if (!window.runningJob())
        return false;
    return finished.wait(120000) && finished.last().first().toBool();
}

QStringList writeTallTextPdf(const QString &path)
{
    const QStringList words{"Abstract", "Syntax", "facilitation", "sharing", "receipt"};
    QPdfWriter writer(path);
    // At 72 dpi one painter unit is one point, so the page is 420 by 3000 units.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(420, 3000), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    // From y = 20 in steps of 15 while below 2980: 198 lines, numbered 0 to 197.
    for (int y = 20, n = 0; y < 2980; y += 15, ++n)
        painter.drawText(QPointF(10, y), QStringLiteral("line %1 %2").arg(n).arg(words.join(' ')));
    return words;
}

QStringList pdfWords(const QString &path)
{
    QStringList words;
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(path));
    // An unreadable file gives an empty list.
    if (!pdf)
        return words;
    for (int i = 0; i < pdf->numPages(); ++i) {
        const QString text = std::unique_ptr<Poppler::Page>(pdf->page(i))->text(QRectF());
        words << text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    return words;
}

QVector<QList<QPair<QString, QRectF>>> placedWords(const QString &path)
{
    QVector<QList<QPair<QString, QRectF>>> pages;
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(path));
    for (int i = 0; pdf && i < pdf->numPages(); ++i) {
        QList<QPair<QString, QRectF>> words;
        // textList hands out boxes the caller owns; each is deleted once its text and box are
        // copied.
        for (Poppler::TextBox *box : std::unique_ptr<Poppler::Page>(pdf->page(i))->textList()) {
            words << qMakePair(box->text(), box->boundingBox());
            delete box;
        }
        pages << words;
    }
    return pages;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    // QDataStream writes big-endian by default, as PNG lengths require.
    QDataStream out(&chunk, QIODevice::WriteOnly);
    out << quint32(data.size());
    chunk += type + data;
    // The CRC covers type and data, not the length in front of them.
    QDataStream(&chunk, QIODevice::Append) << crc32(type + data);
    return chunk;
}

QByteArray pngHeader(const QSize &size)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // IHDR fields: width, height, bit depth 8, colour type 6, then compression, filter and
    // interlace method 0.
    out << quint32(size.width()) << quint32(size.height()) << quint8(8) << quint8(6) << quint8(0)
        << quint8(0) << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
            + pngChunk("IDAT", QByteArray::fromHex("789c030000000001"))
            + pngChunk("IEND", QByteArray());
}

QImage stripWithDarkRows(int width, int height, const QList<QPair<int, int>> &darkRows)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Pairs are half-open: (20, 42) darkens rows 20 to 41.
    for (const auto &rows : darkRows)
        painter.fillRect(QRect(0, rows.first, width, rows.second - rows.first), QColor(30, 30, 30));
    return image;
}

QImage textLines(int width, int height)
{
    QList<QPair<int, int>> lines;
    // Dark rows 20 to 41, 57 to 78 and so on: 22 dark rows, then 15 light.
    for (int y = 20; y < height; y += 37)
        lines << qMakePair(y, y + 22);
    return stripWithDarkRows(width, height, lines);
}

QImage colourBlocks(int width, const QList<QColor> &colours, int blockHeight)
{
    // There is no fill: the blocks together cover every row.
    QImage image(width, blockHeight * colours.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < colours.size(); ++i)
        painter.fillRect(QRect(0, i * blockHeight, width, blockHeight), colours.at(i));
    return image;
}

QImage throughJpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    // Decoded and converted back, so the result compares directly with an RGB32 original.
    return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
}

int largestDifference(const QImage &a, const QImage &b)
{
    // Otherwise the result lies from 0 to 255.
    if (a.size() != b.size())
        return -1;
    // Both are converted to RGB32, so pictures of different formats are compared on red, green and
    // blue only.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            largest = qMax(largest, qAbs(qRed(p[col]) - qRed(q[col])));
            largest = qMax(largest, qAbs(qGreen(p[col]) - qGreen(q[col])));
            largest = qMax(largest, qAbs(qBlue(p[col]) - qBlue(q[col])));
        }
    }
    return largest;
}

QString savePicture(const QImage &image, const QString &dir, const QString &name)
{
    const QString path = dir + QLatin1Char('/') + name;
    // On failure only a warning is logged; the path is returned either way.
    if (!image.save(path))
        qWarning("cannot write fixture %s", qPrintable(path));
    return path;
}

PdfPages readPdf(const QString &path, double dpi)
{
    PdfPages pages;
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    // count stays 0 and the lists empty when poppler cannot read the file.
    if (!document)
        return pages;
    pages.count = document->numPages();
    for (int i = 0; i < pages.count; ++i) {
        std::unique_ptr<Poppler::Page> page(document->page(i));
        pages.sizes << page->pageSizeF();
        // At the default 36 dpi a 420-point-wide page renders 210 pixels wide.
        pages.images << page->renderToImage(dpi, dpi);
    }
    return pages;
}

} // namespace TestSupport

#include <QLoggingCategory>
#include <QMessageBox>

namespace TestSupport {

MessageBoxWatcher::MessageBoxWatcher(int answer, const QString &fileName)
    : answer(answer)
    , fileName(fileName)
{
    // Polls every 10 ms; timer events still arrive while a dialog runs its modal loop.
    startTimer(10);
}

void MessageBoxWatcher::timerEvent(QTimerEvent *)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
        // One file dialog is answered; any after it (the dialog asked again) is cancelled.
        if (fileName.isEmpty() || answeredFiles > 0) {
            ++fileDialogs;
            dialog->reject();
            return;
        }
        // The dialog may still be reading its folder and put its proposal back: answered once
        // the name holds.
        dialog->selectFile(fileName);
        if (dialog->selectedFiles().value(0) != fileName)
            return;
        // answeredFiles rises only after the name held, so every later file dialog is cancelled.
        ++fileDialogs;
        ++answeredFiles;
        QMetaObject::invokeMethod(dialog, "accept");
        return;
    }
    if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
        // Every print dialog is accepted and counted.
        ++printDialogs;
        QMetaObject::invokeMethod(dialog, "accept");
        return;
    }
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (!box)
        return;
    // Recorded before the box closes, as "text|informative text".
    messages << box->text() + QLatin1Char('|') + box->informativeText();
    // The answer's button is clicked when the box has it, as a user would: QMessageBox's
    // static helpers read the button clicked, not the result.
    if (QAbstractButton *button = box->button(QMessageBox::StandardButton(answer)))
        button->click();
    else
        box->done(answer);
}

namespace {
// A single global: only the most recently constructed watcher records.
LogWatcher *currentLog = nullptr;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (currentLog)
        currentLog->lines << message;
    // Debug messages are recorded but not passed on; other types also reach the handler that was
    // installed before.
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}
} // namespace

LogWatcher::LogWatcher()
{
    currentLog = this;
    // Turning on the default debug category lets qDebug output reach the handler.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
    previousHandler = qInstallMessageHandler(recordMessage);
}

LogWatcher::~LogWatcher()
{
    // Puts back the handler found at construction and stops recording.
    qInstallMessageHandler(previousHandler);
    currentLog = nullptr;
}

bool LogWatcher::contains(const QString &text) const
{
    for (const QString &line : lines)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace TestSupport
