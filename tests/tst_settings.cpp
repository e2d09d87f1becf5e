/*
 * Checks the settings functions against user.ini files made in temporary folders, and also checks
 * the translation catalogues, the embedded resources and the update feed address. The readers take
 * a list of paths, with the file beside the executable first and the config folder's file second,
 * and the tests build that list with pair, which gives each call a fresh numbered folder. Reading
 * looks only in the [config] group, and a non-empty value in the beside file wins. Writing goes to
 * the beside file only if it already names the key, and otherwise to the config folder's file.
 * Several tests change process-wide state: the environment, the installed translators and the
 * standard-paths test mode.
 */
#include "app/settings.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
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
    void systemLocale_data();
    void systemLocale();
    void autoPage_data();
    void autoPage();
    void readingNeverWrites();
    void writeSetting_data();
    void writeSetting();
    void writeFailureIsReported();
    void configFolder();
    void catalogue();
    void resourcesAreEmbedded_data();
    void resourcesAreEmbedded();
    void feedUrl();

private:
    // The file beside the executable and the config folder's, in a fresh folder each; a null
    // content makes no file.
    QStringList pair(const QByteArray &beside, const QByteArray &config,
                     const QString &configFolder = QStringLiteral("config"));
    static QByteArray readAll(const QString &path);
    QTemporaryDir dir;
    // Counts calls to pair; each call's files go in a folder named after the new count, so the
    // third call uses dir/3.
    int sets = 0;
};

QStringList tst_Settings::pair(const QByteArray &beside, const QByteArray &config,
                               const QString &configFolder)
{
    const QString base = dir.filePath(QString::number(++sets));
    const QStringList paths{base + QStringLiteral("/bin/user.ini"),
                            base + QLatin1Char('/') + configFolder + QStringLiteral("/user.ini")};
    // A null array skips its file, while an empty but non-null one still writes an empty file.
    const QByteArray contents[] = {beside, config};
    for (int i = 0; i < 2; ++i) {
        if (contents[i].isNull())
            continue;
        // mkpath makes every missing level, so a configFolder such as new/folder works.
        QDir().mkpath(QFileInfo(paths[i]).absolutePath());
        QFile file(paths[i]);
        if (file.open(QIODevice::WriteOnly))
            file.write(contents[i]);
    }
    return paths;
}

QByteArray tst_Settings::readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, which compares equal to the null
    // arrays the data use for no file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_Settings::readSetting_data()
{
    QTest::addColumn<QByteArray>("beside"); // null: no file at all
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("value");

    const QByteArray none;
    QTest::newRow("beside only") << QByteArray("[config]\nlanguage=en\n") << none << "language"
                                 << true << "en";
    QTest::newRow("config only") << none << QByteArray("[config]\nlanguage=en\n") << "language"
                                 << true << "en";
    QTest::newRow("beside wins") << QByteArray("[config]\nlanguage=zh\n")
                                 << QByteArray("[config]\nlanguage=en\n") << "language" << true
                                 << "zh";
    // An empty value counts as unset, so the config folder's en is used.
    QTest::newRow("empty beside falls through")
            << QByteArray("[config]\nlanguage=\n") << QByteArray("[config]\nlanguage=en\n")
            << "language" << true << "en";
    QTest::newRow("absent key") << QByteArray("[config]\nlanguage=en\n") << none << "autopage"
                                << false << "";
    QTest::newRow("no files") << none << none << "language" << false << "";
    // Keys before any group header, or in other groups, are ignored; only [config] is read.
    QTest::newRow("outside group") << QByteArray("language=en\n[other]\nlanguage=en\n") << none
                                   << "language" << false << "";
    // An empty key never matches, even though the file has a [config] group.
    QTest::newRow("empty key") << QByteArray("[config]\nlanguage=en\n") << none << "" << false
                               << "";
}

void tst_Settings::readSetting()
{
    QFETCH(QByteArray, beside);
    QFETCH(QByteArray, config);
    QFETCH(QString, key);
    // Preset to stale so that rows expecting false show the value is cleared to empty rather than
    // left as it was.
    QString value = QStringLiteral("stale");
    QTEST(::readSetting(pair(beside, config), key, value), "result");
    QTEST(value, "value");
}

void tst_Settings::language_data()
{
    QTest::addColumn<QByteArray>("beside");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("code");
    const QByteArray none;
    const QByteArray en("[config]\nlanguage=en\n");
    const QByteArray zh("[config]\nlanguage=zh\n");
    QTest::newRow("beside en") << en << none << "zh_CN.UTF-8"
                               << "en";
    QTest::newRow("beside zh over config en") << zh << en << "en_US.UTF-8"
                                              << "zh";
    QTest::newRow("config en") << none << en << "zh_CN.UTF-8"
                               << "en";
    QTest::newRow("config zh") << none << zh << "en_GB.UTF-8"
                               << "zh";
    // The value must be exactly en: EN or en_US choose zh even though the locale en_US would give
    // en.
    QTest::newRow("EN means zh") << QByteArray("[config]\nlanguage=EN\n") << none << "en_US"
                                 << "zh";
    QTest::newRow("en_US means zh") << QByteArray("[config]\nlanguage=en_US\n") << none << "en_US"
                                    << "zh";
    // An empty value falls back to the locale.
    QTest::newRow("empty: locale") << QByteArray("[config]\nlanguage=\n") << none << "en_US"
                                   << "en";
    // With the key outside the group, the locale C decides, and C gives zh.
    QTest::newRow("outside group: locale") << QByteArray("language=en\n") << none << "C"
                                           << "zh";
    // zh_CN and zh_TW give zh and en_US and de_DE give en, while C, C.UTF-8, POSIX and an empty
    // name give zh.
    QTest::newRow("locale zh_CN") << none << none << "zh_CN.UTF-8"
                                  << "zh";
    QTest::newRow("locale zh_TW") << none << none << "zh_TW.UTF-8"
                                  << "zh";
    QTest::newRow("locale en_US") << none << none << "en_US.UTF-8"
                                  << "en";
    QTest::newRow("locale de_DE") << none << none << "de_DE.UTF-8"
                                  << "en";
    QTest::newRow("locale C") << none << none << "C"
                              << "zh";
    QTest::newRow("locale C.UTF-8") << none << none << "C.UTF-8"
                                    << "zh";
    QTest::newRow("locale POSIX") << none << none << "POSIX"
                                  << "zh";
    QTest::newRow("no locale") << none << none << ""
                               << "zh";
}

void tst_Settings::language()
{
    QFETCH(QByteArray, beside);
    QFETCH(QByteArray, config);
    QFETCH(QString, locale);
    QTEST(readLanguage(pair(beside, config), locale), "code");
}

void tst_Settings::systemLocale_data()
{
    QTest::addColumn<QByteArray>("all");
    QTest::addColumn<QByteArray>("messages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("name");
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and the raw value is returned.
    QTest::newRow("LANG") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8")
                          << "de_DE.UTF-8";
    QTest::newRow("LC_MESSAGES over LANG") << QByteArray() << QByteArray("zh_CN.UTF-8")
                                           << QByteArray("en_US.UTF-8") << "zh_CN.UTF-8";
    QTest::newRow("LC_ALL over all")
            << QByteArray("C") << QByteArray("zh_CN.UTF-8") << QByteArray("en_US.UTF-8") << "C";
    QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray() << "";
}

void tst_Settings::systemLocale()
{
    QFETCH(QByteArray, all);
    QFETCH(QByteArray, messages);
    QFETCH(QByteArray, lang);
    const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const QByteArray values[] = {all, messages, lang};
    QByteArray saved[3];
    // Saves each variable's current value, then sets it from the row or unsets it when the row's
    // value is empty.
    for (int i = 0; i < 3; ++i) {
        saved[i] = qgetenv(names[i]);
        if (values[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], values[i]);
    }
    const QString name = systemLocaleName();
    // Restored before QTEST, so a failed comparison, which returns early, cannot leave the
    // environment changed.
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isEmpty())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    QTEST(name, "name");
}

void tst_Settings::autoPage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("on");
    // No file leaves the switch on. FALSE, False and 0 turn it off, while off, no, an empty value
    // and a key outside [config] leave it on.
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
    QFETCH(bool, on);
    // From either file.
    QCOMPARE(readAutoPage(pair(content, QByteArray())), on);
    QCOMPARE(readAutoPage(pair(QByteArray(), content)), on);
    // The update check is the same kind of switch, where the build has it at all.
    QByteArray update = content;
    // The same content under the updatecheck key; when the build flag is 0, the result is false
    // whatever the file says.
    update.replace("autopage", "updatecheck");
    QCOMPARE(readUpdateCheck(pair(QByteArray(), update)), on && PAGIMO_UPDATE_CHECK);
}

void tst_Settings::readingNeverWrites()
{
    // Neither file exists, and the readers must not create either.
    const QStringList missing = pair(QByteArray(), QByteArray());
    readLanguage(missing);
    readAutoPage(missing);
    readUpdateCheck(missing);
    for (const QString &path : missing)
        QVERIFY(!QFileInfo::exists(path));

    // A comment, spaces around = and the value Off must all survive reading byte for byte.
    const QByteArray content("; hand-written\n[config]\nlanguage = en\nautopage=Off\n");
    const QStringList paths = pair(content, QByteArray());
    readLanguage(paths);
    readAutoPage(paths);
    QCOMPARE(readAll(paths.first()), content);
}

void tst_Settings::writeSetting_data()
{
    QTest::addColumn<QByteArray>("beside");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("besideAfter"); // null: no file
    QTest::addColumn<QByteArray>("configAfter");
    const QByteArray none;
    // With neither file present, the config folder's file is created holding only the [config]
    // group and the key.
    QTest::newRow("no files: the config folder's")
            << none << none << none << QByteArray("[config]\nupdatecheck=false\n");
    // The existing line is rewritten without spaces around =; the comment, other keys and other
    // groups stay as they were.
    QTest::newRow("config file kept, key replaced")
            << none << QByteArray("; mine\n[config]\nlanguage=en\nupdatecheck = true\n[x]\na=1\n")
            << none << QByteArray("; mine\n[config]\nlanguage=en\nupdatecheck=false\n[x]\na=1\n");
    // A missing key goes right after its [config] header, before the group's other keys; an
    // updatecheck in another group is left alone.
    QTest::newRow("key added to its group")
            << none << QByteArray("[x]\nupdatecheck=true\n[config]\nlanguage=en\n") << none
            << QByteArray("[x]\nupdatecheck=true\n[config]\nupdatecheck=false\nlanguage=en\n");
    // Without a [config] group, one is appended, and a newline is added after a last line that
    // lacked one.
    QTest::newRow("group added") << none << QByteArray("[x]\na=1") << none
                                 << QByteArray("[x]\na=1\n[config]\nupdatecheck=false\n");
    // A beside file that names the key takes the write, and the config folder's file is left as it
    // was.
    QTest::newRow("beside file naming the key is written")
            << QByteArray("[config]\nupdatecheck=1\n") << QByteArray("[config]\nlanguage=en\n")
            << QByteArray("[config]\nupdatecheck=false\n") << QByteArray("[config]\nlanguage=en\n");
    // A beside file without the key is not touched; the config folder's file is created instead.
    QTest::newRow("beside file without the key is left")
            << QByteArray("[config]\nlanguage=en\n") << none
            << QByteArray("[config]\nlanguage=en\n") << QByteArray("[config]\nupdatecheck=false\n");
}

void tst_Settings::writeSetting()
{
    QFETCH(QByteArray, beside);
    QFETCH(QByteArray, config);
    // The config file lies in a folder of its own that may not exist yet.
    const QStringList paths = pair(beside, config, QStringLiteral("new/folder"));
    QVERIFY(writeUpdateCheck(paths, false));
    QFETCH(QByteArray, besideAfter);
    QFETCH(QByteArray, configAfter);
    QCOMPARE(readAll(paths[0]), besideAfter);
    QCOMPARE(readAll(paths[1]), configAfter);
    QCOMPARE(readUpdateCheck(paths), false);
    QVERIFY(writeUpdateCheck(paths, true));
    // Writing true reads back as the build flag, since the flag turns the check off whatever the
    // files say.
    QCOMPARE(readUpdateCheck(paths), bool(PAGIMO_UPDATE_CHECK));
}

void tst_Settings::writeFailureIsReported()
{
    // A folder where the file should be: nothing can be written there.
    const QString blocked = dir.filePath(QStringLiteral("blocked.ini"));
    QVERIFY(QDir().mkpath(blocked));
    QString error;
    // Only one path is given here; the error must name the file so the user can see where writing
    // failed.
    QVERIFY(!writeUpdateCheck({blocked}, false, &error));
    QVERIFY2(error.contains(QStringLiteral("blocked.ini")), qPrintable(error));
}

void tst_Settings::configFolder()
{
    // Test mode points the standard locations at a test-only folder, so the user's own
    // configuration is not used.
    QStandardPaths::setTestModeEnabled(true);
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/pagimo/user.ini");
    QCoreApplication::setApplicationName(QStringLiteral("pagimo"));
    QCOMPARE(configSettingsFile(), expected);
    // The beside file comes first in the list, as the readers expect.
    QCOMPARE(settingsFiles(),
             QStringList({QCoreApplication::applicationDirPath() + QStringLiteral("/user.ini"),
                          expected}));
    QStandardPaths::setTestModeEnabled(false);
}

void tst_Settings::catalogue()
{
    {
        // Chinese: the texts whose source is English speak Chinese too.
        QTranslator translator;
        // The source texts are Chinese, so the zh catalogue leaves them as they are and translates
        // only the few English sources, such as the toolbar's name.
        QVERIFY(installCatalogue(translator, QStringLiteral("zh")));
        QCOMPARE(QCoreApplication::translate("MainWindow", "就绪"), QStringLiteral("就绪"));
        QCOMPARE(QCoreApplication::translate("WindowActions", "main"), QStringLiteral("主工具栏"));
        // Every message of the update checker, as the English catalogue lists them.
        QFile source(QStringLiteral(PAGIMO_SOURCE_DIR "/resources/i18n/pagimo_en.ts"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Keeps the latest <name> element as the context, so each <source> is matched to the
        // context it lies in.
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
                // Every update-checker source must get a translation that is non-empty and differs
                // from the English text.
                QVERIFY2(translator.translate("FvUpdater", text.toUtf8()) != QString()
                                 && translator.translate("FvUpdater", text.toUtf8()) != text,
                         qPrintable(text));
                ++checked;
            }
        }
        // Requiring at least 10 checked messages guards against a parse that found none and passed
        // with nothing tested.
        QVERIFY(checked >= 10);
        // Removed at the end of each block so that catalogues do not stack for the checks that
        // follow.
        QCoreApplication::removeTranslator(&translator);
    }
    {
        // Asked for English without a catalogue: the texts stay Chinese, nothing fails.
        QTranslator translator;
        // A folder with no catalogue still reports success, and the Chinese sources are then
        // shown.
        QVERIFY(installCatalogue(translator, QStringLiteral("en"),
                                 dir.filePath(QStringLiteral("nothing"))));
        QCOMPARE(QCoreApplication::translate("MainWindow", "就绪"), QStringLiteral("就绪"));
        QCoreApplication::removeTranslator(&translator);
    }
    // In the plural check below, each arg fills the lowest remaining placeholder: for 3 sheets the
    // expected text becomes 3 sheets · %1 · margins %2%, because the last call puts %1 and %2 back
    // for the caller's later arguments.
    QTranslator translator;
    QVERIFY(installCatalogue(translator, QStringLiteral("en")));
    QCOMPARE(QCoreApplication::translate("MainWindow", "就绪"), QStringLiteral("Ready"));
    QCOMPARE(QCoreApplication::translate("HelpDialog", "关闭"), QStringLiteral("Close"));
    QCOMPARE(QCoreApplication::translate("FvUpdateWindow", "软件更新"),
             QStringLiteral("Software updates"));
    QCOMPARE(QCoreApplication::translate("FvUpdateConfirmDialog", "下载程序"),
             QStringLiteral("Download program"));
    // A count is said in the singular for one.
    for (const int sheets : {1, 3})
        QCOMPARE(QCoreApplication::translate("MainWindow", "%n页 · %1 · 边距%2%", nullptr, sheets),
                 QStringLiteral("%1 sheet%2 · %3 · margins %4%")
                         .arg(sheets)
                         .arg(sheets == 1 ? "" : "s")
                         .arg("%1", "%2"));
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
    // Images have their own sizes; the icon file and the catalogue get an invalid QSize, so only
    // their existence is checked.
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
    // Unset first so that the built-in addresses are tested rather than one left in the
    // environment.
    qunsetenv("PAGIMO_FEED_URL");
    const QUrl zh(feedUrlFor(QStringLiteral("zh")));
    const QUrl en(feedUrlFor(QStringLiteral("en")));
    for (const QUrl &url : {zh, en}) {
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/updates/Appcast.xml"));
    }
    // Each language has its own host.
    QVERIFY(zh.host() != en.host());

    qputenv("PAGIMO_FEED_URL", "http://127.0.0.1:8080/feed.xml");
    // The variable overrides the address verbatim, including its scheme and port.
    QCOMPARE(feedUrlFor(QStringLiteral("zh")), QStringLiteral("http://127.0.0.1:8080/feed.xml"));
    // Unset again so that later code sees the built-in addresses.
    qunsetenv("PAGIMO_FEED_URL");
}

QTEST_GUILESS_MAIN(tst_Settings)
#include "tst_settings.moc"
