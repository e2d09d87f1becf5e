/*
 * Shows the usage guide in a dialog: the constructor builds the form and fills its text box from
 * guide(), setLanguage may swap the picture, and OK accepts.
 */
#include "widgets/helpdialog.h"
#include "ui_helpdialog.h"

#include "buildconfig.h"

#include <QPixmap>

HelpDialog::HelpDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HelpDialog)
    , language(QString())
{
    ui->setupUi(this);
    // The text is translated once here, so a translator installed later leaves an open dialog
    // unchanged.
    ui->plainTextEdit->setPlainText(guide());
}

QString HelpDialog::guide()
{
    // The same guide in every language: what Pagimo does, how, its main keys and its version.
    return tr("Pagimo %1：把长图片切分成A4比例的页面，打印或保存为一个PDF文件。\n\n"
              "使用指南：\n"
              "1.打开长图片文件，拖动到主窗口，或粘贴剪贴板上的图片；多张截图会拼接成一张长图。\n"
              "2.软件会自动按照纸张的比例切分长图片，切分线避开文字行。\n"
              "3.通过鼠标对两页之间的切分线进行微调（按住Shift或Alt精确放置）。\n"
              "4.调整页边距至满意大小，或切换为每张四页。\n"
              "5.打印或输出为PDF文件。\n\n"
              "常用按键：\n"
              "Ctrl+O 打开　Ctrl+V 粘贴　Ctrl+S 保存为PDF　Ctrl+P 打印\n"
              "Ctrl+Z 撤销　Ctrl+Shift+Z / Ctrl+Y 重做\n"
              "Ctrl+滚轮、Ctrl+= / Ctrl+- 缩放　Ctrl+0 适合宽度　Home / End 首页 / 末页\n"
              "Esc 取消正在进行的读取、保存或打印　Ctrl+Q 退出\n\n"
              "交流反馈：\n"
              "网站：%2\n"
              "邮箱：%3")
            .arg(QLatin1String(PAGIMO_VERSION), QLatin1String(PAGIMO_HOMEPAGE),
                 QLatin1String(PAGIMO_CONTACT_EMAIL));
}

HelpDialog::~HelpDialog()
{
    // ui is created in the constructor and owned by this dialog alone.
    delete ui;
}

// Only "en" swaps in the site logo; any other code keeps the form's picture and is just remembered
// for getLanguage.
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
