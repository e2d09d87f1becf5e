#include "widgets/helpdialog.h"
#include "ui_helpdialog.h"

#include <QPixmap>

HelpDialog::HelpDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HelpDialog)
    , language(QString())
{
    ui->setupUi(this);
}

HelpDialog::~HelpDialog()
{
    delete ui;
}

void HelpDialog::setLanguage(const QString &code)
{
    language = code;
    if (code == QLatin1String("en"))
        ui->label->setPixmap(QPixmap(QStringLiteral(":/images/sitelogo.png")));
}

void HelpDialog::on_pushButtonOK_clicked()
{
    accept();
}
