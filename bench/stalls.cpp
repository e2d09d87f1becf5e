// How long the window's event loop stalls while it loads, saves and prints a tall picture: a
// 5 ms timer on the GUI thread records the longest gap between its ticks in each phase. Also
// the time until the first band shows. Prints one line per phase; run it several times.
// Usage: pagimo_stalls PICTURE [OUTPUT_FOLDER]

#include "mainwindow/mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QPrinter>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Ticks every 5 ms and keeps the longest gap between two ticks.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.nsecsElapsed();
            longest = qMax(longest, now - last);
            last = now;
            if (onTick)
                onTick();
        });
    }
    void start()
    {
        longest = 0;
        clock.start();
        last = 0;
        timer.start(5);
    }
    double stop()
    {
        timer.stop();
        return longest / 1e6;
    }
    double elapsed() const { return clock.nsecsElapsed() / 1e6; }
    std::function<void()> onTick;

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

// Runs the event loop until spy has a signal; how long it took, in ms.
double waitFor(QSignalSpy &spy, StallMeter &meter)
{
    while (spy.isEmpty() && spy.wait(120000)) { }
    return meter.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    // The off-screen platform's notes about windows it cannot raise say nothing here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtWarningMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pagimo_stalls PICTURE [OUTPUT_FOLDER]\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const QDir out(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath());
    MainWindow window;
    window.resize(1200, 900);
    window.show();
    StallMeter meter;

    double firstBand = -1;
    meter.onTick = [&] {
        if (firstBand < 0 && window.isBusy() && !window.bandItems().isEmpty())
            firstBand = meter.elapsed();
    };
    QSignalSpy loaded(&window, &MainWindow::loadFinished);
    meter.start();
    window.loadFile(picture);
    const double loadTime = waitFor(loaded, meter);
    const double loadStall = meter.stop();
    meter.onTick = nullptr;
    if (!loaded.first().first().toBool()) {
        std::fprintf(stderr, "stalls: %s did not load\n", qPrintable(picture));
        return 1;
    }
    std::printf("load:  %7.0f ms, first band at %5.0f ms, longest stall %5.1f ms (%d bands)\n",
                loadTime, firstBand, loadStall, int(window.document()->pagination().bands.size()));

    QSignalSpy saved(&window, &MainWindow::saveFinished);
    meter.start();
    window.saveAs(out.filePath(QStringLiteral("stalls.pdf")));
    const double saveTime = waitFor(saved, meter);
    std::printf("save:  %7.0f ms, longest stall %5.1f ms\n", saveTime, meter.stop());

    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(out.filePath(QStringLiteral("stalls-print.pdf")));
    QSignalSpy printed(&window, &MainWindow::printFinished);
    meter.start();
    window.startPrint(printer);
    const double printTime = waitFor(printed, meter);
    std::printf("print: %7.0f ms, longest stall %5.1f ms\n", printTime, meter.stop());
    return 0;
}
