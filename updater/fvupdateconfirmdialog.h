#pragma once

#include <QDialog>

class FvAvailableUpdate;

namespace Ui {
class FvUpdateConfirmDialog;
}

// The last step before a download: shows the address and hands it to the browser on OK.
class FvUpdateConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FvUpdateConfirmDialog(QWidget *parent = nullptr);
    ~FvUpdateConfirmDialog() override;

    // Shows the download address of proposal; false when there is none.
    bool fillFromProposal(const FvAvailableUpdate *proposal);
    void done(int result) override;

signals:
    void confirmed();
    void cancelled();
    // The dialog is going away, however it was closed.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::FvUpdateConfirmDialog *ui;
};
