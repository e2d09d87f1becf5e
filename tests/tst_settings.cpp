#include "app/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>
#include <QTranslator>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void readSetting_data();
    void readSetting();
    void language_data();
    void language();
    void autoPage_data();
    void autoPage();
    void neverWritesTheFile();
    void catalogue();
    void resourcesAreEmbedded_data();
    void resourcesAreEmbedded();
    void feedUrl();

private:
    QString writeIni(const QByteArray &content);
    QTemporaryDir dir;
    int files = 0;
};

QString tst_Settings::writeIni(const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("user%1.ini").arg(++files));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

void tst_Settings::readSetting_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<bool>("emptyPath");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("value");

    QTest::newRow("in group") << QByteArray("[config]\nlanguage=en\n") << false << "language"
                              << true << "en";
    QTest::newRow("absent key") << QByteArray("[config]\nlanguage=en\n") << false << "autopage"
                                << true << "";
    QTest::newRow("missing file") << QByteArray() << false << "language" << true << "";
    QTest::newRow("outside group") << QByteArray("language=en\n[other]\nlanguage=en\n") << false
                                   << "language" << true << "";
    QTest::newRow("empty key") << QByteArray("[config]\nlanguage=en\n") << false << "" << false
                               << "";
    QTest::newRow("empty path") << QByteArray() << true << "language" << false << "";
}

void tst_Settings::readSetting()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, emptyPath);
    QFETCH(QString, key);
    const QString path = emptyPath ? QString()
            : content.isNull()     ? dir.filePath(QStringLiteral("absent.ini"))
                                   : writeIni(content);
    QString value = QStringLiteral("stale");
    QTEST(::readSetting(path, key, value), "result");
    QTEST(value, "value");
}

void tst_Settings::language_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");
    QTest::newRow("no file") << QByteArray() << "zh";
    QTest::newRow("en") << QByteArray("[config]\nlanguage=en\n") << "en";
    QTest::newRow("EN") << QByteArray("[config]\nlanguage=EN\n") << "zh";
    QTest::newRow("en_US") << QByteArray("[config]\nlanguage=en_US\n") << "zh";
    QTest::newRow("empty") << QByteArray("[config]\nlanguage=\n") << "zh";
    QTest::newRow("key outside group") << QByteArray("language=en\n") << "zh";
}

void tst_Settings::language()
{
    QFETCH(QByteArray, content);
    const QString path =
            content.isNull() ? dir.filePath(QStringLiteral("none.ini")) : writeIni(content);
    QTEST(readLanguage(path), "code");
}

void tst_Settings::autoPage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("on");
    QTest::newRow("no file") << QByteArray() << true;
    QTest::newRow("FALSE") << QByteArray("[config]\nautopage=FALSE\n") << false;
    QTest::newRow("False") << QByteArray("[config]\nautopage=False\n") << false;
    QTest::newRow("0") << QByteArray("[config]\nautopage=0\n") << false;
    QTest::newRow("off") << QByteArray("[config]\nautopage=off\n") << true;
    QTest::newRow("no") << QByteArray("[config]\nautopage=no\n") << true;
    QTest::newRow("empty") << QByteArray("[config]\nautopage=\n") << true;
    QTest::newRow("true") << QByteArray("[config]\nautopage=true\n") << true;
    QTest::newRow("outside group") << QByteArray("autopage=false\n") << true;
}

void tst_Settings::autoPage()
{
    QFETCH(QByteArray, content);
    const QString path =
            content.isNull() ? dir.filePath(QStringLiteral("none.ini")) : writeIni(content);
    QTEST(readAutoPage(path), "on");
    // The update check is the same kind of switch, where the build has it at all.
    QByteArray update = content;
    update.replace("autopage", "updatecheck");
    const QString updatePath = content.isNull() ? path : writeIni(update);
    const bool built = readUpdateCheck(dir.filePath(QStringLiteral("none.ini")));
    QFETCH(bool, on);
    QCOMPARE(readUpdateCheck(updatePath), on && built);
}

void tst_Settings::neverWritesTheFile()
{
    const QString missing = dir.filePath(QStringLiteral("never.ini"));
    readLanguage(missing);
    readAutoPage(missing);
    QVERIFY(!QFileInfo::exists(missing));

    const QByteArray content("; hand-written\n[config]\nlanguage = en\nautopage=Off\n");
    const QString path = writeIni(content);
    readLanguage(path);
    readAutoPage(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
}

void tst_Settings::catalogue()
{
    {
        // Chinese: the texts whose source is English speak Chinese too.
        QTranslator translator;
        QVERIFY(installCatalogue(translator, QStringLiteral("zh")));
        QCOMPARE(QCoreApplication::translate("MainWindow", "就绪"), QStringLiteral("就绪"));
        QCOMPARE(QCoreApplication::translate("WindowActions", "main"), QStringLiteral("主工具栏"));
        // Every message of the update checker, as the English catalogue lists them.
        QFile source(QStringLiteral(PAGIMO_SOURCE_DIR "/resources/i18n/pagimo_en.ts"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QXmlStreamReader ts(&source);
        QString context;
        int checked = 0;
        while (!ts.atEnd()) {
            ts.readNext();
            if (ts.isStartElement() && ts.name() == QLatin1String("name"))
                context = ts.readElementText();
            if (ts.isStartElement() && ts.name() == QLatin1String("source")
                && context == QLatin1String("FvUpdater")) {
                const QString text = ts.readElementText();
                QVERIFY2(translator.translate("FvUpdater", text.toUtf8()) != QString()
                                 && translator.translate("FvUpdater", text.toUtf8()) != text,
                         qPrintable(text));
                ++checked;
            }
        }
        QVERIFY(checked >= 10);
        QCoreApplication::removeTranslator(&translator);
    }
    {
        // Asked for English without a catalogue: the texts stay Chinese, nothing fails.
        QTranslator translator;
        QVERIFY(installCatalogue(translator, QStringLiteral("en"),
                                 dir.filePath(QStringLiteral("nothing"))));
        QCOMPARE(QCoreApplication::translate("MainWindow", "就绪"), QStringLiteral("就绪"));
        QCoreApplication::removeTranslator(&translator);
    }
    QTranslator translator;
    QVERIFY(installCatalogue(translator, QStringLiteral("en")));
    QCOMPARE(QCoreApplication::translate("MainWindow", "就绪"), QStringLiteral("Ready"));
    QCOMPARE(QCoreApplication::translate("HelpDialog", "关闭"), QStringLiteral("Close"));
    QCOMPARE(QCoreApplication::translate("FvUpdateWindow", "软件更新"),
             QStringLiteral("Software updates"));
    QCOMPARE(QCoreApplication::translate("FvUpdateConfirmDialog", "下载程序"),
             QStringLiteral("Download program"));
    QCoreApplication::removeTranslator(&translator);
}

void tst_Settings::resourcesAreEmbedded_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    for (const char *name :
         {"help", "extand", "shrink", "zoomin", "zoomout", "open", "save", "print", "twocols"})
        QTest::newRow(name) << QStringLiteral(":/icons/%1.png").arg(QLatin1String(name))
                            << QSize(24, 24);
    QTest::newRow("qqgroup") << ":/images/qqgroup.png" << QSize(226, 290);
    QTest::newRow("sitelogo") << ":/images/sitelogo.png" << QSize(200, 200);
    QTest::newRow("main.ico") << ":/icons/main.ico" << QSize();
    QTest::newRow("catalogue") << ":/i18n/pagimo_en.qm" << QSize();
}

void tst_Settings::resourcesAreEmbedded()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    if (size.isValid())
        QCOMPARE(QImage(path).size(), size);
}

void tst_Settings::feedUrl()
{
    qunsetenv("PAGIMO_FEED_URL");
    const QUrl zh(feedUrlFor(QStringLiteral("zh")));
    const QUrl en(feedUrlFor(QStringLiteral("en")));
    for (const QUrl &url : {zh, en}) {
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/updates/Appcast.xml"));
    }
    QVERIFY(zh.host() != en.host());

    qputenv("PAGIMO_FEED_URL", "http://127.0.0.1:8080/feed.xml");
    QCOMPARE(feedUrlFor(QStringLiteral("zh")), QStringLiteral("http://127.0.0.1:8080/feed.xml"));
    qunsetenv("PAGIMO_FEED_URL");
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
