#include "output/printing.h"

#include "document/document.h"
#include "output/replacementfile.h"
#include "output/sheetrenderer.h"

#include <poppler-qt5.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QStorageInfo>

#include <cerrno>
#include <memory>

namespace {

// Why the PDF at path is not a whole document of pages pages; empty when it is.
QString checkPdf(const QString &path, int pages)
{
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
    // The printer does not report failed writes; a full disk is by far the likeliest cause.
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() < 1024 * 1024)
        return ReplacementFile::systemReason(ENOSPC);
    return QCoreApplication::translate("Printing", "写出的PDF文件不完整");
}

} // namespace

namespace Printing {

void printSheets(const Document &document, QPainter *painter, QPrinter *printer,
                 const Progress &progress)
{
    const QRect viewport = painter->viewport();
    const QVector<Document::Sheet> &sheets = document.sheets();
    const int from = printer->fromPage();
    const int to = printer->toPage();
    const bool allPages = from + to == 0;
    int total = 0;
    if (progress) {
        for (const Document::Sheet &sheet : sheets)
            total += allPages || (from <= sheet.index + 1 && sheet.index + 1 <= to);
    }
    int done = 0;
    for (int i = 0; i < sheets.size(); ++i) {
        const Document::Sheet &sheet = sheets.at(i);
        const QRectF bounds = sheet.boundingRect();
        const double s =
                qMin(viewport.width() / bounds.width(), viewport.height() / bounds.height());
        painter->scale(s, s);
        const int n = sheet.index + 1;
        if ((from <= n && n <= to) || allPages) {
            SheetRenderer::render(painter, document, sheet);
            if (i + 1 < sheets.size() && (n < to || allPages))
                printer->newPage();
            if (progress)
                progress(++done, total);
        }
        painter->scale(1 / s, 1 / s);
    }
}

bool exportPdf(const Document &document, const QString &fileName, const Progress &progress,
               QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QString problem;
    const QString target = ReplacementFile::resolveTarget(fileName, &problem);
    if (target.isEmpty())
        return fail(problem);
    // The pages go to a file beside the target first, so that a failed export neither leaves a
    // partial file nor destroys an existing one. The printer creates it, so it gets the user's
    // usual permissions.
    ReplacementFile file(target);
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file.temporaryPath());
        QPainter painter;
        if (!painter.begin(&printer))
            return fail(QCoreApplication::translate("Printing", "无法创建文件"));
        // Screenshots are flat colour and text: stored losslessly they are both sharper and
        // about half the size of the default JPEG encoding.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        printSheets(document, &painter, &printer, progress);
        if (!painter.end())
            return fail(QCoreApplication::translate("Printing", "写出的PDF文件不完整"));
    }
    const int pages = document.sheets().size();
    return file.commit([pages](const QString &path) { return checkPdf(path, pages); }, error);
}

} // namespace Printing
