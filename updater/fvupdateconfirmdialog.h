#pragma once

#include <QDialog>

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

    bool fillFromProposal();
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::FvUpdateConfirmDialog *ui;
};
