#include "updater/fvupdateconfirmdialog.h"
#include "ui_fvupdateconfirmdialog.h"

#include "updater/fvavailableupdate.h"
#include "updater/fvupdater.h"

#include <QCloseEvent>

FvUpdateConfirmDialog::FvUpdateConfirmDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::FvUpdateConfirmDialog)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->downloadThisUpdateLabel->setText(
            ui->downloadThisUpdateLabel->text().arg(QStringLiteral("pagimo")));

    connect(ui->confirmButtonBox, &QDialogButtonBox::accepted, this,
            &FvUpdateConfirmDialog::confirmed);
    connect(ui->confirmButtonBox, &QDialogButtonBox::rejected, this,
            &FvUpdateConfirmDialog::cancelled);
}

FvUpdateConfirmDialog::~FvUpdateConfirmDialog()
{
    delete ui;
}

bool FvUpdateConfirmDialog::fillFromProposal(const FvAvailableUpdate *proposal)
{
    if (!proposal)
        return false;
    const QUrl url = proposal->enclosureUrl();
    const QString address = url.toString().toHtmlEscaped();
    if (FvUpdater::isDownloadAddress(url)) {
        ui->updateFileLinkLabel->setText(ui->updateFileLinkLabel->text().arg(address));
    } else {
        // Not a web address: shown as text only, never as a link the label would open.
        ui->updateFileLinkLabel->setTextFormat(Qt::PlainText);
        ui->updateFileLinkLabel->setText(url.toString());
    }
    return true;
}

// Escape rejects the dialog without a close event; the updater must hear of it all the same.
void FvUpdateConfirmDialog::done(int result)
{
    emit closed();
    QDialog::done(result);
}

void FvUpdateConfirmDialog::closeEvent(QCloseEvent *event)
{
    emit closed();
    event->accept();
}
