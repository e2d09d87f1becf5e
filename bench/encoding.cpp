// Compares the two ways a PDF page can carry its band: Qt's default JPEG (quality 94) and
// lossless. Prints, per encoding, the export time, the file size and the largest channel
// difference between the first page's embedded image (read back with pdfimages) and its band.
// Usage: pagimo_bench_encoding PICTURE WORKDIR

#include "document/document.h"
#include "output/printing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>

#include <cstdio>

namespace {

// Returns the largest difference in any one colour channel over all pixels, from 0 (identical) to
// 255. It returns -1 when the sizes differ: a PNG that pdfimages did not write loads as a null 0 x
// 0 image, so it gives -1 against any non-empty band.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    // Both are brought to one 32-bit RGB format, so the pixels can be compared word by word
    // whatever formats the PNG and the picture were read in.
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

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The handler drops every Qt message, so the only output is the table.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pagimo_bench_encoding PICTURE WORKDIR\n");
        return 2;
    }
    const QString work = QString::fromLocal8Bit(argv[2]);
    Document document;
    if (!document.load(QString::fromLocal8Bit(argv[1])))
        return 1;
    // The reference is the first band's source rectangle cut from the loaded picture, to be
    // compared with the first page's image.
    const QImage band =
            document.picture().image().copy(document.pagination().bands.first().source.toRect());

    std::printf("| encoding | export time (s) | PDF size (bytes) | largest channel difference |\n");
    std::printf("|---|---|---|---|\n");
    // The JPEG export runs first, then the lossless one, each into its own file in WORKDIR.
    for (const bool lossless : {false, true}) {
        const QString pdf = work + (lossless ? "/lossless.pdf" : "/jpeg.pdf");
        QElapsedTimer clock;
        clock.start();
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QPainter painter(&printer);
            // The lossless hint is the only thing that differs between the two runs. Without it
            // the PDF stores the band as JPEG.
            painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
            Printing::printSheets(document, &painter, &printer);
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        const QString prefix = work + (lossless ? "/lossless-img" : "/jpeg-img");
        // pdfimages extracts the images of page 1 only, as PNG, naming the first one
        // prefix-000.png.
        QProcess::execute("pdfimages", {"-f", "1", "-l", "1", "-png", pdf, prefix});
        const QImage embedded(prefix + "-000.png");
        std::printf("| %s | %.2f | %lld | %d |\n", lossless ? "lossless" : "JPEG, quality 94",
                    seconds, QFileInfo(pdf).size(), largestDifference(embedded, band));
    }
    return 0;
}
