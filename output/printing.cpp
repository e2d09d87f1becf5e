#include "output/printing.h"

#include "document/document.h"
#include "output/sheetrenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace {

// Puts from in the place of to in one step, replacing an existing file.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING);
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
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
    const QFileInfo target(fileName);
    if (target.isDir())
        return fail(QString());
    // The pages go to a file beside the target first, so that a failed export neither
    // leaves a partial file nor destroys an existing one. The printer creates it, so it gets
    // the user's usual permissions.
    QString part;
    for (int attempt = 0; part.isEmpty() || QFileInfo::exists(part); ++attempt) {
        part = target.absoluteFilePath()
                + QStringLiteral(".%1-%2.part").arg(QCoreApplication::applicationPid()).arg(attempt);
    }
    struct RemovePart
    {
        QString name;
        ~RemovePart()
        {
            if (!name.isEmpty())
                QFile::remove(name);
        }
    } cleanup{part};

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(QString());
    // Screenshots are flat colour and text: stored losslessly they are both sharper and about
    // half the size of the default JPEG encoding.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    printSheets(document, &painter, &printer, progress);
    if (!painter.end() || QFileInfo(part).size() <= 0)
        return fail(QString());
    if (!replaceFile(part, target.absoluteFilePath()))
        return fail(QString());
    cleanup.name.clear();
    return true;
}

} // namespace Printing
