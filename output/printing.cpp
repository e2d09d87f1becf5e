// Printing and PDF export of the sheets of the current layout.

#include "mainwindow/mainwindow.h"

#include "document/previewitem.h"
#include "widgets/popup.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QCoreApplication>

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

void MainWindow::printPages(QPainter *painter, QPrinter *printer)
{
    const QRect viewport = painter->viewport();
    auto *first =
            dynamic_cast<PreviewItem *>(currentLeftScene->itemAt(QPointF(1, 1), QTransform()));
    const int from = printer->fromPage();
    const int to = printer->toPage();
    const bool allPages = from + to == 0;
    int total = 0;
    if (printProgress) {
        for (PreviewItem *sheet = first; sheet; sheet = sheet->next())
            total += allPages || (from <= sheet->index() + 1 && sheet->index() + 1 <= to);
    }
    int done = 0;
    for (PreviewItem *sheet = first; sheet; sheet = sheet->next()) {
        const QRectF bounds = sheet->boundingRect();
        const double s =
                qMin(viewport.width() / bounds.width(), viewport.height() / bounds.height());
        painter->scale(s, s);
        const int n = sheet->index() + 1;
        if ((from <= n && n <= to) || allPages) {
            sheet->render(painter);
            if (sheet->next() && (n < to || allPages))
                printer->newPage();
            if (printProgress)
                printProgress(++done, total);
        }
        painter->scale(1 / s, 1 / s);
    }
}

void MainWindow::onPrintClicked()
{
    qDebug() << "onPrint";
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    qDebug().nospace() << "fromPage:" << printer.fromPage() << ",toPage:" << printer.toPage()
                       << ",numCopies:" << printer.copyCount();
    QPainter painter;
    if (!painter.begin(&printer)) {
        showNotice(tr("无法连接打印机"));
        return;
    }
    painter.setRenderHint(QPainter::LosslessImageRendering);
    printPages(&painter, &printer);
    painter.end();
}

bool MainWindow::exportPdf(const QString &fileName)
{
    const QFileInfo target(fileName);
    if (target.isDir())
        return false;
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
        return false;
    // Screenshots are flat colour and text: stored losslessly they are both sharper and about
    // half the size of the default JPEG encoding.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    printPages(&painter, &printer);
    if (!painter.end() || QFileInfo(part).size() <= 0)
        return false;
    if (!replaceFile(part, target.absoluteFilePath()))
        return false;
    cleanup.name.clear();
    return true;
}

void MainWindow::onSaveClicked()
{
    const QString fileName =
            QFileDialog::getSaveFileName(this, tr("导出到PDF"), QString(), QStringLiteral("*.pdf"));
    qDebug() << "filename:" << fileName;
    if (fileName.isEmpty())
        return;
    if (exportPdf(fileName))
        showNotice(tr("分页图片已输出至文件") + fileName);
    else
        showNotice(tr("无法写入PDF文件：") + fileName);
}
