// The window with a tall picture, as a user meets it: the time until the first band shows and
// until every band has, the peak resident memory, and the longest time one screen of scrolling
// takes to draw, going through the whole picture a screen at a time (band view and sheet list,
// each step's newly shown bands decoded again where the cache let them go).
// Usage: pagimo_windowbench PICTURE
// Prints one line of key=value pairs.

// Builds against earlier trees too, which kept the picture whole (without PAGIMO_HAS_STORE).
#ifdef PAGIMO_HAS_STORE
#include "document/picturestore.h"
#endif
#include "mainwindow/mainwindow.h"
#include "views/leftview.h"
#include "views/mainview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg && type != QtWarningMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pagimo_windowbench PICTURE\n");
        return 2;
    }
    MainWindow window;
    window.resize(1200, 900);
    window.show();
    QElapsedTimer clock;
    double firstBand = -1;
    // Every 2 ms: has the first band been drawn yet?
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (firstBand < 0 && !window.bandItems().isEmpty()) {
            window.mainView()->viewport()->repaint();
            firstBand = clock.nsecsElapsed() / 1e6;
        }
    });
    QSignalSpy loaded(&window, &MainWindow::loadFinished);
    clock.start();
    poll.start(2);
    window.loadFile(QString::fromLocal8Bit(argv[1]));
    while (loaded.isEmpty() && loaded.wait(600000)) { }
    poll.stop();
    if (loaded.isEmpty() || !loaded.first().first().toBool()) {
        std::printf("loaded=no\n");
        return 1;
    }
    // Every band shown: the views drawn once with all of them.
    window.mainView()->viewport()->repaint();
    window.leftView()->viewport()->repaint();
    const double allBands = clock.nsecsElapsed() / 1e6;
    const double loadPeak = peakMegabytes();

    // A screen at a time from top to bottom, each step drawn at once.
    QScrollBar *bar = window.mainView()->verticalScrollBar();
    double worst = 0;
    int steps = 0;
    for (int value = bar->minimum();; value += bar->pageStep()) {
        bar->setValue(qMin(value, bar->maximum()));
        QElapsedTimer step;
        step.start();
        window.mainView()->viewport()->repaint();
        window.leftView()->viewport()->repaint();
        worst = qMax(worst, step.nsecsElapsed() / 1e6);
        ++steps;
        if (value >= bar->maximum())
            break;
    }
    std::printf("loaded=yes bands=%d first_band_ms=%.1f all_bands_ms=%.1f load_peak_mb=%.1f "
                "scroll_steps=%d worst_step_ms=%.1f peak_mb=%.1f",
                int(window.document()->pagination().bands.size()), firstBand, allBands, loadPeak,
                steps, worst, peakMegabytes());
#ifdef PAGIMO_HAS_STORE
    if (const PictureStore *store = window.document()->picture().store().get())
        std::printf(" compressed_mb=%.1f thumbnail_mb=%.1f cached_mb=%.1f",
                    store->compressedBytes() / 1048576.0, store->thumbnailBytes() / 1048576.0,
                    store->cachedBytes() / 1048576.0);
#endif
    std::printf("\n");
    return 0;
}
