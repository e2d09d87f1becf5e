/*
 * Prints a document's sheets to a QPrinter and writes them as PDF, sending every PDF file to a
 * temporary beside its target through ReplacementFile. print() and PdfOutput first open the
 * replacement through openReplacement(), which refuses a target that is not a PDF, then write and
 * commit. The commit runs checkPdf() on the temporary, so a file replaces its target only if it
 * ends with %%EOF and Poppler loads it with the expected page count. printSheets() draws each
 * sheet in the printer's range, and for a PDF source renders bands of its first page at device
 * resolution.
 */
#include "output/printing.h"

#include "document/document.h"
#include "output/pdfexport.h"
#include "output/replacementfile.h"
#include "output/sheetrenderer.h"

#include <poppler-qt5.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <memory>

namespace {

// Why the PDF at path is not a whole document of pages pages; empty when it is.
QString checkPdf(const QString &path, int pages)
{
    // The cheap test comes first: the last 16 bytes must hold %%EOF, which a truncated write
    // lacks. Only then is the file parsed and its pages counted.
    QFile file(path);
    bool complete = file.open(QIODevice::ReadOnly) && file.size() > 16;
    if (complete) {
        file.seek(file.size() - 16);
        complete = file.read(16).contains("%%EOF");
    }
    if (complete) {
        std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
        complete = document && !document->isLocked() && document->numPages() == pages;
    }
    if (complete)
        return QString();
    return QCoreApplication::translate("Printing", "写出的PDF文件不完整");
}

} // namespace

namespace Printing {

QString refusedTarget(const QString &fileName)
{
    // A missing, unreadable or empty file may be replaced, and so may one with %PDF- in its first
    // kilobyte.
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray head = file.read(1024);
    // PDF readers accept the signature anywhere in the first kilobyte.
    if (head.isEmpty() || head.contains("%PDF-"))
        return QString();
    return QCoreApplication::translate("Printing", "这个文件不是PDF，不会被覆盖：%1")
            .arg(QFileInfo(fileName).fileName());
}

QString cancelledMessage()
{
    return QCoreApplication::translate("Printing", "已取消");
}

namespace {

// The PDF fileName names, written beside it first, so that a failed or cancelled write neither
// leaves a partial file nor destroys an existing one; null, with problem set, when it cannot be
// (a name that resolves nowhere, a file that is not a PDF, a folder that refuses the temporary).
std::unique_ptr<ReplacementFile> openReplacement(const QString &fileName, QString *problem)
{
    // resolveTarget follows links, so the refusal and the temporary apply to the file actually
    // written, not to the link.
    const QString target = ReplacementFile::resolveTarget(fileName, problem);
    if (target.isEmpty())
        return nullptr;
    *problem = refusedTarget(target);
    if (!problem->isEmpty())
        return nullptr;
    auto replacement = std::make_unique<ReplacementFile>(target);
    if (!replacement->open(problem))
        return nullptr;
    return replacement;
}

} // namespace

bool printSheets(const Document &document, QPainter *painter, QPrinter *printer,
                 const Progress &progress, const std::atomic_bool *cancel)
{
    const QRect viewport = painter->viewport();
    const QVector<Pagination::Sheet> &sheets = document.pagination().sheets();
    const int from = printer->fromPage();
    const int to = printer->toPage();
    // Both bounds are 0 when no range was chosen, and every sheet prints. Example: range 2 to 3
    // prints the sheets with index 1 and 2, as indexes count from 0.
    const bool allPages = from + to == 0;
    int total = 0;
    if (progress) {
        for (const Pagination::Sheet &sheet : sheets)
            total += allPages || (from <= sheet.index + 1 && sheet.index + 1 <= to);
    }
    // A PDF input prints from its page, rendered for each band at the printer's resolution.
    std::unique_ptr<Poppler::Document> pdf;
    std::unique_ptr<Poppler::Page> page;
    const PictureReader::Origin &source = document.origin();
    if (source.isPdf()) {
        pdf.reset(Poppler::Document::loadFromData(source.bytes));
        if (pdf && !pdf->isLocked() && pdf->numPages() > 0) {
            pdf->setRenderHint(Poppler::Document::Antialiasing);
            pdf->setRenderHint(Poppler::Document::TextAntialiasing);
            page.reset(pdf->page(0));
        }
    }
    SheetRenderer::DrawBand fromPage;
    if (page) {
        // Renders only the band's region of the PDF page, at the device's resolution. Example: a
        // band 100 picture pixels wide drawn 400 device pixels wide gives scale 4, so a 150 dpi
        // source renders at 600 dpi from x = visible.x() * 4.
        fromPage = [&page, &source](QPainter *painter, const QRectF &to, const QRectF &visible) {
            const QRectF device = painter->transform().mapRect(to);
            const double scale = device.width() / visible.width(); // device pixels a picture pixel
            const QRect rows = QRectF(visible.x() * scale, visible.y() * scale, device.width(),
                                      device.height())
                                       .toAlignedRect();
            const double dpi = source.dpi * scale;
            const QImage band =
                    page->renderToImage(dpi, dpi, rows.x(), rows.y(), rows.width(), rows.height());
            if (band.isNull())
                return;
            painter->drawImage(to, band);
        };
    }
    int done = 0;
    for (int i = 0; i < sheets.size(); ++i) {
        if (cancel && cancel->load())
            return false;
        const Pagination::Sheet &sheet = sheets.at(i);
        const QRectF bounds = sheet.boundingRect();
        // One scale fits the sheet within the viewport both ways; it is undone after the sheet so
        // scales do not compound.
        const double s =
                qMin(viewport.width() / bounds.width(), viewport.height() / bounds.height());
        painter->scale(s, s);
        const int n = sheet.index + 1;
        if ((from <= n && n <= to) || allPages) {
            SheetRenderer::render(painter, document, sheet, fromPage);
            // No page follows the last sheet of the document or of the range, which would leave a
            // blank page at the end.
            if (i + 1 < sheets.size() && (n < to || allPages))
                printer->newPage();
            if (progress)
                progress(++done, total);
        }
        painter->scale(1 / s, 1 / s);
    }
    return true;
}

bool print(const Document &document, QPrinter *printer, const Progress &progress, QString *error,
           const std::atomic_bool *cancel)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Only output to a PDF file goes through a replacement; a physical printer gets no temporary.
    const QString chosen =
            printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    std::unique_ptr<ReplacementFile> replacement;
    if (!chosen.isEmpty()) {
        QString problem;
        replacement = openReplacement(chosen, &problem);
        if (!replacement)
            return fail(problem);
        printer->setOutputFileName(replacement->temporaryPath());
    }
    int pages = 0;
    // Remembers the last count of sheets drawn, which checkPdf then expects as the page count.
    const Progress counted = [&pages, &progress](int done, int total) {
        pages = done;
        if (progress)
            progress(done, total);
    };
    QPainter painter;
    bool printed = painter.begin(printer);
    if (printed) {
        painter.setRenderHint(QPainter::LosslessImageRendering);
        printed = printSheets(document, &painter, printer, counted, cancel);
        // The run is aborted before end() when drawing stopped early.
        if (!printed)
            printer->abort();
        painter.end();
    }
    // The printer is the caller's, and shows the name chosen in its next dialog.
    if (replacement)
        printer->setOutputFileName(chosen);
    // After a cancel, false is returned with error untouched. printSheets fails only on cancel, so
    // any other failure here is begin() refusing the printer.
    if (!printed) {
        if (cancel && cancel->load())
            return false;
        return fail(QCoreApplication::translate("Printing", "无法连接打印机"));
    }
    if (replacement)
        return replacement->commit([pages](const QString &path) { return checkPdf(path, pages); },
                                   error);
    return true;
}

PdfOutput::PdfOutput() = default;
PdfOutput::~PdfOutput() = default;

bool PdfOutput::open(const QString &fileName, QString *error)
{
    QString problem;
    replacement = openReplacement(fileName, &problem);
    if (!replacement && error)
        *error = problem;
    return replacement != nullptr;
}

QIODevice *PdfOutput::device() const
{
    return replacement ? replacement->device() : nullptr;
}

bool PdfOutput::finish(const Document &document, const Progress &progress, QString *error,
                       PdfExport::Prefetch *prefetch, const std::atomic_bool *cancel)
{
    // Each failure drops the replacement, whose destructor removes the uncommitted temporary.
    auto fail = [this, error](const QString &reason) {
        replacement.reset();
        if (error)
            *error = reason;
        return false;
    };
    if (!replacement)
        return fail(QStringLiteral("the PDF is not open"));
    // Cleared so that a system error from the write, such as a full disk, is reported in place of
    // the exporter's own message.
    errno = 0;
    QString writeError;
    if (!PdfExport::write(document, replacement->device(), progress, &writeError, prefetch,
                          cancel)) {
        if (cancel && cancel->load())
            return fail(cancelledMessage());
        const int saved = errno;
        return fail(saved ? ReplacementFile::systemReason(saved) : writeError);
    }
    // checkPdf expects one page for each sheet of the layout.
    const int pages = document.pagination().sheets().size();
    const bool committed = replacement->commit(
            [pages](const QString &path) { return checkPdf(path, pages); }, error);
    // Reset even after a commit, so device() then returns null and a second finish() fails.
    replacement.reset();
    return committed;
}

bool exportPdf(const Document &document, const QString &fileName, const Progress &progress,
               QString *error, PdfExport::Prefetch *prefetch, const std::atomic_bool *cancel)
{
    PdfOutput output;
    return output.open(fileName, error)
            && output.finish(document, progress, error, prefetch, cancel);
}

} // namespace Printing
