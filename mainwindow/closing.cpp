// Closing the window: a running job ends first, unsaved edits are asked about, and what the
// next start restores is remembered.

#include "mainwindow/mainwindow.h"

#include "mainwindow/usersettings.h"
#include "output/outputjob.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QStatusBar>
#include <QUndoStack>

#include <cstring>

namespace {

// Whether an X11 event (as xcb hands it over) tells that window was destroyed: a DestroyNotify
// (code 17; the top bit marks a sent event) is its code, a pad byte, a 16-bit sequence, then
// the window told and the window destroyed, 32 bits each.
bool destroys(const void *message, WId window)
{
    const auto *bytes = static_cast<const unsigned char *>(message);
    if ((bytes[0] & 0x7f) != 17)
        return false;
    quint32 destroyed = 0;
    std::memcpy(&destroyed, bytes + 8, sizeof destroyed);
    return destroyed == window;
}

} // namespace

bool MainWindow::nativeEvent(const QByteArray &eventType, void *message, long *result)
{
    // Another program may destroy the window outright (xdotool windowclose, a session manager):
    // Qt goes on as if it were shown, and the program would outlive it. It closes instead, once
    // the job under way has ended.
    if (eventType == "xcb_generic_event_t" && message && !windowGone && destroys(message, winId())) {
        windowGone = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (job) {
        // The save or print under way ends first, and the window closes after it. Asked again,
        // the job is cancelled (not when the window is gone: nobody asked).
        event->ignore();
        const bool stop = closeAfterJob && !windowGone;
        closeAfterJob = true;
        // Short enough to be seen whole beside the job's progress; the rest in the tooltip.
        showResting(closingNote());
        statusBar()->setToolTip(closingTip());
        if (stop)
            stopJob();
        return;
    }
    // A window that is gone has nobody to ask.
    if (hasUnsavedEdits() && !windowGone) {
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
    settings.setPaper(doc->pagination().paper);
    event->accept();
}

QString MainWindow::closingNote() const
{
    return job && job->kind() == OutputJob::Kind::Print ? tr("打印完成后关闭窗口")
                                                        : tr("保存完成后关闭窗口");
}

QString MainWindow::closingTip() const
{
    return job && job->kind() == OutputJob::Kind::Print
            ? tr("正在完成打印，完成后关闭窗口。再次关闭则取消打印。")
            : tr("正在完成保存，完成后关闭窗口。再次关闭则取消保存。");
}
