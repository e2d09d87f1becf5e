/*
 * Checks HelpDialog: which picture it shows for each language code, the size and geometry of its
 * form, the guide text and OK button, and the English texts it takes from the compiled catalogue.
 * Every slot builds a fresh dialog. The English slot installs its translator only around its own
 * dialog.
 */
#include "widgets/helpdialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class tst_HelpDialog : public QObject
{
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
    void form();
    void english();
};

void tst_HelpDialog::picture_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QSize>("size");
    // Only the exact lowercase code "en" switches to the 200 x 200 picture. An unset code, "zh",
    // "EN" and "en_US" all keep the 226 x 290 one.
    QTest::newRow("not set") << QString() << QSize(226, 290);
    QTest::newRow("zh") << "zh" << QSize(226, 290);
    QTest::newRow("en") << "en" << QSize(200, 200);
    QTest::newRow("EN") << "EN" << QSize(226, 290);
    QTest::newRow("en_US") << "en_US" << QSize(226, 290);
}

void tst_HelpDialog::picture()
{
    QFETCH(QString, code);
    HelpDialog dialog;
    // The null row skips setLanguage, so it checks the picture the constructor picks.
    if (!code.isNull())
        dialog.setLanguage(code);
    const QPixmap picture =
            dialog.findChild<QLabel *>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue);
    QTEST(picture.size(), "size");
}

void tst_HelpDialog::form()
{
    HelpDialog dialog;
    QCOMPARE(dialog.size(), QSize(623, 370));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("使用指南"));
    QCOMPARE(dialog.findChild<QWidget *>(QStringLiteral("verticalLayoutWidget"))->geometry(),
             QRect(10, 10, 601, 347));
    auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    QVERIFY(text->isReadOnly());
    // What Pagimo does and its version, the steps, the main keys, and where to write.
    QVERIFY(text->toPlainText().startsWith(QStringLiteral("Pagimo " PAGIMO_VERSION_TEXT "：")));
    QVERIFY(text->toPlainText().contains(QStringLiteral("使用指南：\n1.打开长图片文件")));
    QVERIFY(text->toPlainText().contains(QStringLiteral("常用按键：\nCtrl+O 打开")));
    QVERIFY(text->toPlainText().contains(QStringLiteral("\n\n交流反馈：\n")));
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);

    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOK")),
                      Qt::LeftButton);
    // Clicking OK must accept the dialog and hide it.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
}

void tst_HelpDialog::english()
{
    QTranslator translator;
    // The catalogue is loaded from the Qt resources, so this fails if pagimo_en.qm is not built
    // into them.
    QVERIFY(translator.load(QStringLiteral(":/i18n/pagimo_en.qm")));
    // The translator is installed before the dialog is built, so the texts the dialog sets while
    // it is built come out in English.
    QCoreApplication::installTranslator(&translator);
    HelpDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Guide"));
    QCOMPARE(dialog.findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->text(),
             QStringLiteral("Close"));
    const QString text =
            dialog.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->toPlainText();
    // The same content as the Chinese guide: version, steps and keys.
    QVERIFY(text.startsWith(QStringLiteral("Pagimo " PAGIMO_VERSION_TEXT ": ")));
    QVERIFY(text.contains(QStringLiteral("Guide:\n1. Open a long picture")));
    QVERIFY(text.contains(QStringLiteral("Main keys:\nCtrl+O open")));
    // The picture follows the language code, not the catalogue.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue).size(),
             QSize(226, 290));
    // Removing it leaves no English catalogue installed for the rest of the run.
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(tst_HelpDialog)
#include "tst_helpdialog.moc"
