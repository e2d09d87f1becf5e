// Opening pictures: the open dialog, the recent files, drops and the clipboard, and the question
// whether to save unsaved edits before the document on screen is replaced.

#include "mainwindow/mainwindow.h"

#include "document/picturestore.h"
#include "logging/logging.h"
#include "mainwindow/outputdialogs.h"
#include "mainwindow/usersettings.h"
#include "mainwindow/windowactions.h"
#include "widgets/popup.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

void MainWindow::onOpenClicked()
{
    qCDebug(lcUi) << "onOpen";
    // Several pictures may be chosen at once: a screenshot series is joined into one.
    const QStringList paths =
            OutputDialogs::askPictures(this, lastFolder(UserSettings().lastOpenFolder()));
    if (paths.isEmpty())
        return;
    // The open dialog starts where the last picture came from; Save keeps its own folder.
    UserSettings().setLastOpenFolder(QFileInfo(paths.first()).absolutePath());
    replaceDocument([this, paths] { loadFiles(paths); });
}

void MainWindow::replaceDocument(const std::function<void()> &open)
{
    pendingOpen = nullptr;
    if (!hasUnsavedEdits() || isBusy()) {
        open();
        return;
    }
    // Edits would be lost without a word: ask, as quitting does.
    switch (askToSave(tr("打开"), tr("有尚未保存为PDF的修改。打开新的图片前要保存吗？"))) {
    case QMessageBox::Save:
        // Opened once the save succeeds; a cancelled or failed save opens nothing.
        pendingOpen = open;
        onSaveClicked();
        break;
    case QMessageBox::Discard:
        open();
        break;
    default:
        break;
    }
}

int MainWindow::askToSave(const QString &title, const QString &question)
{
    QMessageBox box(QMessageBox::Question, title, question,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    // Each answer has its access key.
    box.button(QMessageBox::Save)->setText(tr("保存(&S)"));
    box.button(QMessageBox::Discard)->setText(tr("不保存(&D)"));
    box.button(QMessageBox::Cancel)->setText(tr("取消(&C)"));
    return box.exec();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    // The drop's data lives only as long as the event, and the opening may wait for a save:
    // what it carries is taken now, and kept as long as the opening is pending.
    auto copy = std::make_shared<QMimeData>();
    const QMimeData *data = event->mimeData();
    for (const QString &format : data->formats())
        copy->setData(format, data->data(format));
    if (data->hasImage())
        copy->setImageData(data->imageData());
    copy->setUrls(data->urls());
    replaceDocument([this, copy] { openMimeData(copy.get()); });
}

bool MainWindow::openMimeData(const QMimeData *data)
{
    if (!data)
        return false;
    QStringList paths;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
#ifdef Q_OS_WIN
        const QString text = url.toString();
        if (!text.startsWith(QLatin1String("file:///")))
            continue;
        paths << text.mid(8);
#else
        // A file URL that names a host is a network share, not a local file.
        if (!url.isLocalFile() || !url.host().isEmpty())
            continue;
        paths << url.toLocalFile();
#endif
    }
    if (!paths.isEmpty()) {
        loadFiles(paths);
        return true;
    }
    // A picture itself: from a screenshot tool, or dragged out of a web page.
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull()) {
            loadPicture(picture, tr("粘贴的图片"));
            return true;
        }
    }
    return false;
}

void MainWindow::onPasteClicked()
{
    replaceDocument([this] {
        if (!openMimeData(QGuiApplication::clipboard()->mimeData()))
            reportError(tr("剪贴板上没有可以打开的图片或文件"));
    });
}

void MainWindow::loadPicture(const QImage &picture, const QString &title)
{
    if (job) {
        reportError(tr("正在保存或打印，请等它结束或取消后再打开"));
        return;
    }
    cancelLoad();
    if (!DecodingBudget::withinBudget(picture.size())) {
        reportError(DecodingBudget::tooLargeMessage(picture.size()));
        return;
    }
    auto *pasted = new Document(this);
    doc->setPlacement(placement());
    pasted->carryOver(*doc);
    // Kept compressed, as a loaded picture is.
    std::shared_ptr<PictureStore> store = PictureStore::fromImage(picture);
    if (!pasted->setPicture(std::move(store), title)) {
        reportError(pasted->errorString());
        delete pasted;
        return;
    }
    takeDocument(pasted);
}

QString MainWindow::lastFolder(const QString &remembered) const
{
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString picture = doc->fileName();
    if (!picture.isEmpty() && picture != QLatin1String("-"))
        return QFileInfo(picture).absolutePath();
    return QDir::homePath();
}

void MainWindow::addRecent(const QStringList &files)
{
    if (files.isEmpty() || files.contains(QStringLiteral("-")))
        return;
    QStringList absolute;
    for (const QString &file : files)
        absolute << QFileInfo(file).absoluteFilePath();
    const QString entry = absolute.join(QLatin1Char('\n'));
    UserSettings settings;
    QStringList recent = settings.recentFiles();
    recent.removeAll(entry);
    recent.prepend(entry);
    settings.setRecentFiles(recent);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    QMenu *menu = acts->recentMenu;
    menu->clear();
    const QStringList recent = UserSettings().recentFiles();
    for (const QString &entry : recent) {
        const QStringList files = entry.split(QLatin1Char('\n'));
        QString text = QFileInfo(files.first()).fileName().replace(QLatin1Char('&'), "&&");
        if (files.size() > 1)
            text = tr("%1 等%2张").arg(text).arg(files.size());
        // Numbered, so that each has its access key.
        QAction *action =
                menu->addAction(QStringLiteral("&%1 %2").arg(menu->actions().size() + 1).arg(text));
        action->setToolTip(files.join(QLatin1Char('\n')));
        connect(action, &QAction::triggered, this,
                [this, files] { replaceDocument([this, files] { loadFiles(files); }); });
    }
    menu->setEnabled(!recent.isEmpty());
}
