#pragma once

#include <QDialog>

namespace Ui {
class HelpDialog;
}

// The usage guide (an About box in English), with a contact picture chosen by language.
class HelpDialog : public QDialog
{
    Q_OBJECT

public:
    explicit HelpDialog(QWidget *parent = nullptr);
    ~HelpDialog() override;

    void setLanguage(const QString &code);
    // The guide's text in the interface's language.
    static QString guide();
    QString getLanguage() const { return language; }

private slots:
    void on_pushButtonOK_clicked();

private:
    Ui::HelpDialog *ui;
    QString language;
};
