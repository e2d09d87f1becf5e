// Closing the window: a running job ends first, unsaved edits are asked about, and what the
// next start restores is remembered.

#include "mainwindow/mainwindow.h"

#include "mainwindow/usersettings.h"
#include "output/outputjob.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (job) {
        // The save or print under way ends first, and the window closes after it. Asked again,
        // the job is cancelled.
        event->ignore();
        if (closeAfterJob)
            job->cancel();
        closeAfterJob = true;
        statusBar()->showMessage(closingNote());
        return;
    }
    if (hasUnsavedEdits()) {
        switch (askToSave(tr("退出"), tr("有尚未保存为PDF的修改。退出前要保存吗？"))) {
        case QMessageBox::Save:
            // Closed once the save succeeds; a cancelled or failed save keeps the window.
            event->ignore();
            pendingOpen = [this] { close(); };
            onSaveClicked();
            return;
        case QMessageBox::Discard:
            // The edits go: what stays is the document as last opened or saved.
            if (doc->undoStack()->cleanIndex() >= 0)
                doc->undoStack()->setIndex(doc->undoStack()->cleanIndex());
            break;
        default:
            event->ignore();
            return;
        }
    }
    cancelLoad();
    UserSettings settings;
    settings.setWindow(saveGeometry(), saveState());
    // The next start opens on the paper shown now.
    settings.setPaper(doc->paper());
    event->accept();
}

QString MainWindow::closingNote() const
{
    return job && job->kind() == OutputJob::Kind::Print
            ? tr("正在完成打印，完成后关闭窗口…（再次关闭则取消打印）")
            : tr("正在完成保存，完成后关闭窗口…（再次关闭则取消保存）");
}
