#include "mainwindow/outputdialogs.h"

#include "document/document.h"
#include "logging/logging.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QImageReader>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>

#include <algorithm>

namespace {

// The texts keep the window's translation context, where the catalogue has them.
// The first and last page of the "page-ranges" option the print dialog gave CUPS, which it
// takes off the printer; (0, 0) without one.
QPair<int, int> takeCupsPageRange(QPrinter *printer)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt keeps the options it hands to CUPS under this engine key, as name, value, ...
    const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    QStringList options = printer->printEngine()->property(cupsOptions).toStringList();
    for (int i = 0; i + 1 < options.size(); i += 2) {
        if (options.at(i) != QLatin1String("page-ranges"))
            continue;
        int first = 0, last = 0;
        for (const QString &part : options.at(i + 1).split(QLatin1Char(','))) {
            const QStringList ends = part.split(QLatin1Char('-'));
            const int from = ends.first().trimmed().toInt();
            const int to = ends.size() > 1 ? ends.last().trimmed().toInt() : from;
            if (from > 0)
                first = first ? qMin(first, from) : from;
            last = qMax(last, qMax(from, to));
        }
        options.removeAt(i);
        options.removeAt(i);
        printer->printEngine()->setProperty(cupsOptions, options);
        return qMakePair(first, last);
    }
#else
    Q_UNUSED(printer)
#endif
    return qMakePair(0, 0);
}

} // namespace

namespace OutputDialogs {

QStringList openFilters()
{
    // Every format a reader is installed for, PDF too; then the common kinds, each where it
    // can be read; then any file.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    QStringList patterns;
    for (const QByteArray &format : formats)
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    patterns << QStringLiteral("*.pdf");
    patterns.removeDuplicates();
    QStringList filters{QCoreApplication::translate("MainWindow", "所有图片") + QStringLiteral(" (")
                        + patterns.join(QLatin1Char(' ')) + QLatin1Char(')')};
    const QList<QPair<QString, QStringList>> kinds{
            {QStringLiteral("PNG"), {QStringLiteral("png")}},
            {QStringLiteral("JPEG"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
            {QStringLiteral("PDF"), {QStringLiteral("pdf")}},
            {QStringLiteral("WebP"), {QStringLiteral("webp")}},
            {QStringLiteral("GIF"), {QStringLiteral("gif")}},
            {QStringLiteral("BMP"), {QStringLiteral("bmp")}},
            {QStringLiteral("TIFF"), {QStringLiteral("tif"), QStringLiteral("tiff")}},
            {QStringLiteral("HEIC"), {QStringLiteral("heic"), QStringLiteral("heif")}},
            {QStringLiteral("AVIF"), {QStringLiteral("avif")}},
            {QStringLiteral("JPEG XL"), {QStringLiteral("jxl")}}};
    for (const auto &kind : kinds) {
        const QString first = kind.second.first();
        if (first != QLatin1String("pdf") && !formats.contains(first.toLatin1()))
            continue;
        QStringList globs;
        for (const QString &suffix : kind.second)
            globs << QStringLiteral("*.") + suffix;
        filters << kind.first + QStringLiteral(" (") + globs.join(QLatin1Char(' '))
                        + QLatin1Char(')');
    }
    filters << QCoreApplication::translate("MainWindow", "所有文件") + QStringLiteral(" (*)");
    return filters;
}

QStringList askPictures(QWidget *parent, const QString &folder)
{
    return QFileDialog::getOpenFileNames(parent,
                                         QCoreApplication::translate("MainWindow", "打开文件"),
                                         folder, openFilters().join(QStringLiteral(";;")));
}

QString pdfFileName(const QString &chosen)
{
    // "chat 2024.12.15" is a name with dots, not a file of type 15.
    return chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
            ? chosen
            : chosen + QStringLiteral(".pdf");
}

QString askPdfName(QWidget *parent, const QString &proposal)
{
    const QString title = QCoreApplication::translate("MainWindow", "保存文件");
    QString suggested = proposal;
    for (;;) {
        const QString chosen = QFileDialog::getSaveFileName(
                parent, title, suggested,
                QCoreApplication::translate("MainWindow", "PDF文件") + QStringLiteral(" (*.pdf)"));
        qCDebug(lcUi) << "filename:" << chosen;
        if (chosen.isEmpty())
            return QString();
        const QString fileName = pdfFileName(chosen);
        // The dialog asked before replacing the name typed; with ".pdf" added it is another
        // file, which is asked for here.
        if (fileName == chosen || !QFileInfo::exists(fileName))
            return fileName;
        const QMessageBox::StandardButton answer = QMessageBox::question(
                parent, title,
                QCoreApplication::translate("MainWindow", "%1 已存在。要替换它吗？")
                        .arg(QFileInfo(fileName).fileName()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer == QMessageBox::Yes)
            return fileName;
        suggested = fileName;
    }
}

bool clampRange(int sheets, int &from, int &to)
{
    from = qMax(from, 1);
    to = qMin(to, sheets);
    return from <= to;
}

std::shared_ptr<QPrinter> askPrinter(QWidget *parent, const Document &document, QString *refusal)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    // The dialog opens with the paper the sheets were laid out for.
    printer->setPageSize(Pagination::pageSizeOf(document.pagination().paper));
    const int sheets = document.pagination().sheets().size();
    QPrintDialog dialog(printer.get(), parent);
    dialog.setWindowTitle(QCoreApplication::translate("MainWindow", "打印"));
    dialog.setMinMax(1, sheets);
    printer->setFromTo(1, sheets);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    // Qt's dialog on CUPS hands the printer the queue's default paper when it is accepted, unless
    // the page setup in its Properties was accepted (the user's own choice): the paper the
    // sheets were laid out for goes back on.
    const QList<QDialog *> inner = dialog.findChildren<QDialog *>();
    const bool pageSetupOpened =
            std::any_of(inner.cbegin(), inner.cend(), [](const QDialog *properties) {
                return qstrcmp(properties->metaObject()->className(), "QPrintPropertiesDialog") == 0
                        && properties->result() == QDialog::Accepted;
            });
    if (!pageSetupOpened)
        printer->setPageSize(Pagination::pageSizeOf(document.pagination().paper));
    // The range the dialog passes to CUPS as well: taken from there, and dropped there, since
    // the pages drawn are the range already (CUPS would pick pages out of them again, and print
    // a blank page for a range past them).
    const QPair<int, int> cupsRange = takeCupsPageRange(printer.get());
    if (cupsRange.first > 0 || printer->printRange() == QPrinter::PageRange) {
        int from = cupsRange.first > 0 ? cupsRange.first : printer->fromPage();
        int to = cupsRange.first > 0 ? cupsRange.second : printer->toPage();
        if (!clampRange(sheets, from, to)) {
            if (refusal)
                *refusal = QCoreApplication::translate("MainWindow",
                                                       "所选页码范围内没有页面（共%1页）")
                                   .arg(sheets);
            return nullptr;
        }
        printer->setFromTo(from, to);
    } else {
        printer->setFromTo(0, 0);
    }
    qCDebug(lcUi).nospace() << "fromPage:" << printer->fromPage() << ",toPage:" << printer->toPage()
                            << ",numCopies:" << printer->copyCount()
                            << ",paper:" << printer->pageLayout().pageSize().name();
    return printer;
}

} // namespace OutputDialogs
