// Micro-benchmarks of the hot paths: finding a cut row, placing every cut of a tall picture,
// rendering one sheet, and printing 34 sheets into a PDF.
// Usage: pagimo_microbench PICTURE [benchmark options]

#include "document/pageitem.h"
#include "document/previewitem.h"
#include "mainwindow/mainwindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <memory>

namespace {

QString picture;
MainWindow *window = nullptr;

PageItem *firstBand()
{
    return dynamic_cast<PageItem *>(window->mainScene->itemAt(QPointF(10, 10), QTransform()));
}

void findCutRow(benchmark::State &state)
{
    PageItem *band = firstBand();
    const QRectF s = band->sourceRect();
    const double stripHeight = 0.3 * s.height();
    const QImage strip =
            window->longImage
                    .copy(QRectF(0, s.bottom() - stripHeight / 2, s.width(), stripHeight)
                                  .toAlignedRect())
                    .toImage();
    for (auto _ : state)
        benchmark::DoNotOptimize(PageItem::findCutRow(strip));
}
BENCHMARK(findCutRow)->Unit(benchmark::kMicrosecond);

// Placing every cut of the tall picture. Each run starts from fresh bands, as after a load: a
// second run on the same bands would only undo the first without scanning.
void autoCutAll(benchmark::State &state)
{
    const QPixmap &picture = window->longImage;
    const int bandHeight = int(picture.width() / 0.7);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<QGraphicsScene>();
        PageItem *first = nullptr;
        PageItem *previous = nullptr;
        for (int top = 0; top < picture.height(); top += bandHeight) {
            auto *band = new PageItem(picture, QRectF(0, top, picture.width(), bandHeight));
            if (previous)
                previous->setNext(band);
            else
                first = band;
            scene->addItem(band);
            previous = band;
        }
        state.ResumeTiming();
        for (PageItem *band = first; band; band = band->next())
            band->autoCut();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(autoCutAll)->Unit(benchmark::kMillisecond);

void renderSheet(benchmark::State &state)
{
    auto *sheet =
            dynamic_cast<PreviewItem *>(window->singleScene->itemAt(QPointF(1, 1), QTransform()));
    // An A4 page at 150 dpi.
    QImage page(1240, 1754, QImage::Format_RGB32);
    const double s = qMin(page.width() / sheet->boundingRect().width(),
                          page.height() / sheet->boundingRect().height());
    for (auto _ : state) {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(s, s);
        sheet->render(&painter);
    }
}
BENCHMARK(renderSheet)->Unit(benchmark::kMillisecond);

void printPages(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("pages.pdf"));
        QPainter painter(&printer);
        painter.setRenderHint(QPainter::LosslessImageRendering);
        window->printPages(&painter, &printer);
    }
}
BENCHMARK(printPages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pagimo_microbench PICTURE [benchmark options]\n");
        return 2;
    }
    picture = QString::fromLocal8Bit(argv[1]);
    MainWindow main;
    window = &main;
    main.setAutoPage(false);
    if (!main.loadFile(picture))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
