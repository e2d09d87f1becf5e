// Micro-benchmarks of the hot paths: finding a cut row, placing every cut of a tall picture,
// rendering one sheet, and printing 34 sheets into a PDF.
// Usage: pagimo_microbench PICTURE [benchmark options]

#include "document/cutplacement.h"
#include "document/document.h"
#include "output/printing.h"
#include "output/sheetrenderer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

namespace {

QString picture;
Document *document = nullptr;

void findCutRow(benchmark::State &state)
{
    const QRectF s = document->pagination().bands.first().source;
    const double stripHeight = 0.3 * s.height();
    const QImage strip = document->picture().image().copy(
            QRectF(0, s.bottom() - stripHeight / 2, s.width(), stripHeight).toAlignedRect());
    for (auto _ : state)
        benchmark::DoNotOptimize(CutPlacement::findCutRow(strip));
}
BENCHMARK(findCutRow)->Unit(benchmark::kMicrosecond);

// Placing every cut of the tall picture. Each run starts from unplaced bands, as after a load:
// a second run on the same bands would only undo the first without scanning.
void autoCutAll(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Document fresh;
        fresh.setPlacement(Pagination::Placement::None);
        fresh.setImage(document->picture().image());
        state.ResumeTiming();
        fresh.editAutoPlacement();
    }
}
BENCHMARK(autoCutAll)->Unit(benchmark::kMillisecond);

void renderSheet(benchmark::State &state)
{
    const Pagination::Sheet &sheet = document->pagination().sheets().first();
    // An A4 page at 150 dpi.
    QImage page(1240, 1754, QImage::Format_RGB32);
    const double s = qMin(page.width() / sheet.boundingRect().width(),
                          page.height() / sheet.boundingRect().height());
    for (auto _ : state) {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(s, s);
        SheetRenderer::render(&painter, *document, sheet);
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
        Printing::printSheets(*document, &painter, &printer);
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
    Document loaded;
    document = &loaded;
    loaded.setPlacement(Pagination::Placement::None);
    if (!loaded.load(picture))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
