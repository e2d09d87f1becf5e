// Saving the pages as pictures from the window: the kind, the name and the format asked for,
// then a job like a save, through the exporter's own path.

#include "mainwindow/mainwindow.h"

#include "mainwindow/usersettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

void MainWindow::onSavePicturesClicked()
{
    // Nothing is saved while a job runs or no picture is open; savePicturesAs repeats the check
    // because it can also be called without this dialog.
    if (isBusy() || doc->isEmpty())
        return;
    const QStringList kinds{tr("每段一张图片（切分所得，原图像素）"),
                            tr("每张纸一张图片（与PDF相同，300 dpi）")};
    bool chosen = false;
    const QString kind = QInputDialog::getItem(this, tr("保存为图片"), tr("图片内容："), kinds, 0,
                                               false, &chosen);
    // The list is not editable, so kind is always one of the two texts; chosen stays false when
    // the user cancels.
    if (!chosen)
        return;
    PictureExport::Options options;
    options.kind = kind == kinds.at(0) ? PictureExport::Kind::Bands : PictureExport::Kind::Sheets;
    // A JPEG's bands keep its own data as JPEG; anything else is offered as PNG first.
    const bool jpeg = doc->origin().isJpeg() && options.kind == PictureExport::Kind::Bands;
    const QString png = tr("PNG 图片 (*.png)");
    const QString jpg = tr("JPEG 图片 (*.jpg *.jpeg)");
    // The dialog writes back through this pointer which filter was selected when it closed, so it
    // starts on the format offered first.
    QString filter = jpeg ? jpg : png;
    const QString picture = doc->fileName();
    // A document without a name, or named "-", proposes "pagimo"; completeBaseName drops only the
    // last suffix, so "scan.part.png" proposes "scan.part".
    const QString base = !picture.isEmpty() && picture != QLatin1String("-")
            ? QFileInfo(picture).completeBaseName()
            : QStringLiteral("pagimo");
    const QString proposal =
            QDir(lastFolder(UserSettings().lastSaveFolder()))
                    .filePath(base + (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png")));
    QString pattern = QFileDialog::getSaveFileName(
            this, tr("保存为图片：名称后加页码，如 %1-01").arg(base), proposal,
            jpeg ? jpg + QStringLiteral(";;") + png : png + QStringLiteral(";;") + jpg, &filter);
    if (pattern.isEmpty())
        return;
    // A name whose ending gives no format takes the selected filter's format, and that format's
    // suffix is appended to the name.
    if (!PictureEncoding::formatOf(pattern, &options.format)) {
        options.format =
                filter == jpg ? PictureEncoding::Format::Jpeg : PictureEncoding::Format::Png;
        pattern += QLatin1Char('.') + PictureEncoding::suffixOf(options.format);
    }
    savePicturesAs(pattern, options);
}

void MainWindow::savePicturesAs(const QString &pattern, const PictureExport::Options &options)
{
    if (isBusy() || doc->isEmpty())
        return;
    PictureExport::Options given = options;
    // The document's own file names are filled in here, so callers only choose the kind and
    // format.
    given.inputs = doc->fileNames();
    // The folder of the chosen name is where the next save proposes to write.
    UserSettings().setLastSaveFolder(QFileInfo(pattern).absolutePath());
    startJob(OutputJob::savePictures(*doc, pattern, given, this), tr("正在写入图片"));
}
