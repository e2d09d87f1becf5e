// Saving and printing from the window: the dialogs' answers become jobs on the document as it
// is when they start, and their ends reach the user.

#include "mainwindow/mainwindow.h"

#include "document/documentloader.h"
#include "logging/logging.h"
#include "mainwindow/outputdialogs.h"
#include "mainwindow/usersettings.h"
#include "mainwindow/windowactions.h"
#include "output/textlayer.h"
#include "widgets/popup.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinter>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>

void MainWindow::onSaveClicked()
{
    if (isBusy())
        return;
    // Proposed: the picture's name as a PDF, in the folder last used (or the picture's own).
    const QString picture = doc->fileName();
    QString base = QStringLiteral("pagimo");
    if (!picture.isEmpty() && picture != QLatin1String("-"))
        base = QFileInfo(picture).completeBaseName();
    else if (!doc->title().isEmpty()) // a pasted picture: named by when it was saved
        base = doc->title() + QLatin1Char(' ')
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString proposal = QDir(lastFolder(UserSettings().lastSaveFolder()))
                                     .filePath(base + QStringLiteral(".pdf"));
    const QString fileName = OutputDialogs::askPdfName(this, proposal);
    if (fileName.isEmpty()) {
        pendingOpen = nullptr;
        return;
    }
    saveAs(fileName);
}

void MainWindow::saveAs(const QString &fileName)
{
    if (isBusy() || doc->isEmpty())
        return;
    // With searchable text, the words are read as the pages are written; a PDF's page keeps its
    // own text.
    QString languages;
    if (acts->textLayerAct->isChecked() && !doc->origin().isPdf()) {
        languages = TextLayer::validLanguages(textLanguages) ? textLanguages
                                                             : TextLayer::defaultLanguages();
        const QStringList missing = TextLayer::missingLanguages(languages);
        // The reader itself first: without it no language can be read.
        const QString problem = !TextLayer::available() ? TextLayer::moduleMessage()
                : missing.isEmpty()                     ? QString()
                                                        : TextLayer::missingMessage(missing);
        if (!problem.isEmpty()) {
            const QMessageBox::StandardButton answer = QMessageBox::question(
                    this, tr("可搜索文字"),
                    problem + QStringLiteral("\n\n") + tr("不识别文字，继续保存PDF吗？"),
                    QMessageBox::Save | QMessageBox::Cancel, QMessageBox::Cancel);
            if (answer != QMessageBox::Save) {
                pendingOpen = nullptr;
                return;
            }
            languages.clear();
        }
    }
    doc->setTextLanguages(languages);
    UserSettings().setLastSaveFolder(QFileInfo(fileName).absolutePath());
    if (languages.isEmpty())
        startJob(OutputJob::save(*doc, fileName, this), tr("正在写入PDF"));
    else
        startJob(OutputJob::save(*doc, fileName, this), tr("识别文字"), true);
}

void MainWindow::onPrintClicked()
{
    qCDebug(lcUi) << "onPrint";
    if (isBusy())
        return;
    QString refusal;
    const std::shared_ptr<QPrinter> printer = OutputDialogs::askPrinter(this, *doc, &refusal);
    if (!printer) {
        if (!refusal.isEmpty())
            reportError(refusal);
        return;
    }
    startPrint(printer);
}

void MainWindow::startPrint(const std::shared_ptr<QPrinter> &printer)
{
    if (isBusy() || doc->isEmpty())
        return;
    // The job carries the picture's name, as print queues list it.
    const QString name = doc->displayName();
    printer->setDocName(name.isEmpty() ? QStringLiteral("Pagimo") : name);
    startJob(OutputJob::print(*doc, printer, this), tr("正在打印"));
}

void MainWindow::startJob(OutputJob *started, const QString &text, bool ahead)
{
    job = started;
    stoppingJob = false;
    setBusy(text);
    connect(job, &OutputJob::progress, this, [this, text, ahead](int page, int pages) {
        if ((ahead && page >= pages) || stoppingJob)
            return; // the end is said when the job finishes
        const int shown = ahead ? page + 1 : page;
        QString message = tr("%1：第 %2 / %3 页").arg(text).arg(shown).arg(pages);
        // A close asked for stays said while the job goes on.
        if (closeAfterJob)
            message += QStringLiteral(" · ") + closingNote();
        statusBar()->showMessage(message);
    });
    connect(job, &OutputJob::finished, this, &MainWindow::onJobFinished);
    job->start();
}

void MainWindow::onJobFinished(OutputJob::Outcome outcome)
{
    OutputJob *ended = job;
    job = nullptr;
    ended->deleteLater();
    setBusy(QString());
    const bool done = outcome == OutputJob::Outcome::Done;
    std::function<void()> then = done ? pendingOpen : nullptr;
    pendingOpen = nullptr;
    if (ended->kind() == OutputJob::Kind::Save) {
        const QString fileName = ended->fileName();
        if (done) {
            // The document held still while it was written: what is on screen is saved.
            if (!ended->writesPictures())
                doc->undoStack()->setClean();
            notice->setPopupText(tr("分页图片已输出至文件：%1").arg(fileName));
            notice->show();
            announce(tr("已保存：%1（%2 页）")
                             .arg(QFileInfo(fileName).fileName())
                             .arg(ended->sheets()));
        } else if (outcome == OutputJob::Outcome::Cancelled) {
            statusBar()->showMessage(tr("已取消保存，文件未改动"), 5000);
        } else {
            reportError((ended->writesPictures() ? tr("无法写入图片：") : tr("无法写入PDF文件："))
                        + fileName + QLatin1Char('\n') + ended->errorString());
        }
        emit saveFinished(done);
    } else {
        if (outcome == OutputJob::Outcome::Cancelled)
            statusBar()->showMessage(tr("已取消打印"), 5000);
        else if (outcome == OutputJob::Outcome::Failed)
            reportError(ended->errorString());
        emit printFinished(done);
    }
    if (closeAfterJob) {
        // A close asked while the job ran: asked again now, so that unsaved edits still ask.
        closeAfterJob = false;
        QTimer::singleShot(0, this, &QWidget::close);
    } else if (then) {
        then();
    }
}

void MainWindow::cancelJob()
{
    if (loader)
        loader->cancel();
    if (job)
        stopJob();
}

void MainWindow::stopJob()
{
    job->cancel();
    stoppingJob = true;
    showResting(job->kind() == OutputJob::Kind::Save ? tr("正在停止保存…") : tr("正在停止打印…"));
}
