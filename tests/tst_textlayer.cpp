#include "document/document.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/windowactions.h"
#include "output/outputjob.h"
#include "output/printing.h"
#include "output/textlayer.h"
#include "testsupport.h"

#include <poppler-qt5.h>

#include <QAction>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A white picture width wide and height tall with each text drawn in black, its baseline at the
// given row.
QImage writing(int width, int height, const QList<QPair<int, QString>> &lines,
               const QString &family, int pixelSize)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const auto &line : lines)
        painter.drawText(QPointF(40, line.first), line.second);
    return image;
}

// Exports picture, one band a sheet as it is cut, with the text of languages read, to path;
// the path, or an empty one with error set.
QString exportRead(const QImage &picture, const QString &languages, const QString &path,
                   QString *error)
{
    Document document;
    document.setPlacement(Pagination::Placement::None);
    if (!document.setPicture(picture)) {
        *error = QStringLiteral("the picture is refused");
        return QString();
    }
    document.setTextLanguages(languages);
    return Printing::exportPdf(document, path, Printing::Progress(), error) ? path : QString();
}

// The first of phrases that a viewer's search (poppler's) does not find on the first page of
// the PDF at path, with the page's text; empty when it finds them all.
QString firstMissing(const QString &path, const QStringList &phrases,
                     Poppler::Page::SearchFlags flags = Poppler::Page::NoSearchFlags)
{
    std::unique_ptr<Poppler::Document> pdf(Poppler::Document::load(path));
    std::unique_ptr<Poppler::Page> page(pdf ? pdf->page(0) : nullptr);
    if (!page)
        return path + QStringLiteral(" cannot be read");
    for (const QString &phrase : phrases) {
        if (page->search(phrase, flags).isEmpty())
            return phrase + QStringLiteral(" not found in: ") + page->text(QRectF());
    }
    return QString();
}

QString pageText(const QList<QPair<QString, QRectF>> &words)
{
    QString text;
    for (const auto &word : words)
        text += word.first;
    return text;
}

} // namespace

class tst_TextLayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void languagesAreChecked_data();
    void languagesAreChecked();
    void wordsComeBackOnTheirPage_data();
    void wordsComeBackOnTheirPage();
    void fourBandsKeepTheirWords();
    void viewersFindPhrases_data();
    void viewersFindPhrases();
    void hanAmongLatin();
    void bordersAreNotLetters_data();
    void bordersAreNotLetters();
    void headingsAndIcons_data();
    void headingsAndIcons();
    void missingLanguagePack_data();
    void missingLanguagePack();
    void cancelStopsWithinAPage();
    void windowAsksBeforeSavingWithoutText_data();
    void windowAsksBeforeSavingWithoutText();

private:
    QTemporaryDir dir;
};

void tst_TextLayer::initTestCase()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("settings"));
    if (!TextLayer::missingLanguages(QStringLiteral("chi_sim+eng")).isEmpty())
        QSKIP("the English and Chinese language data (tesseract-ocr-eng, -chi-sim) is missing");
}

void tst_TextLayer::languagesAreChecked_data()
{
    QTest::addColumn<QString>("languages");
    QTest::addColumn<bool>("valid");
    QTest::newRow("default") << TextLayer::defaultLanguages() << true;
    QTest::newRow("one") << "eng" << true;
    QTest::newRow("path") << "../../etc/passwd" << false;
    QTest::newRow("absolute") << "/tmp/x" << false;
    QTest::newRow("space") << "eng chi_sim" << false;
    QTest::newRow("empty part") << "eng++chi_sim" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("upper case") << "ENG" << false;
}

// Language lists name files in the data folder: nothing else passes.
void tst_TextLayer::languagesAreChecked()
{
    QFETCH(QString, languages);
    QTEST(TextLayer::validLanguages(languages), "valid");
    QCOMPARE(TextLayer::packageOf(QStringLiteral("chi_sim")),
             QStringLiteral("tesseract-ocr-chi-sim"));
}

void tst_TextLayer::wordsComeBackOnTheirPage_data()
{
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("English") << "eng"
                             << "Liberation Sans"
                             << "Quarterly invoice summary"
                             << "Searchable receipts printed";
    QTest::newRow("Chinese") << "chi_sim+eng"
                             << "Noto Sans CJK SC"
                             << "打印页面图片"
                             << "搜索文字复制";
}

// Two lines, one a band: each comes back on its own page, its words in order, and nowhere
// else; the pictures' pixels are as without text.
void tst_TextLayer::wordsComeBackOnTheirPage()
{
    QFETCH(QString, languages);
    QFETCH(QString, family);
    QFETCH(QString, first);
    QFETCH(QString, second);
    // 800 wide: bands of 1142 rows.
    const QImage picture = writing(800, 2280, {{400, first}, {1500, second}}, family, 24);
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.setPicture(picture));
    QCOMPARE(document.pagination().bands.size(), 2);
    const QString plain = dir.filePath(QStringLiteral("plain-%1.pdf").arg(languages));
    QVERIFY(Printing::exportPdf(document, plain));
    document.setTextLanguages(languages);
    const QString path = dir.filePath(QStringLiteral("text-%1.pdf").arg(languages));
    QString error;
    QVERIFY2(Printing::exportPdf(document, path, Printing::Progress(), &error), qPrintable(error));

    const auto pages = TestSupport::placedWords(path);
    QCOMPARE(pages.size(), 2);
    QVERIFY(TestSupport::placedWords(plain).at(0).isEmpty());
    const QString squeezed[] = {QString(first).remove(QLatin1Char(' ')),
                                QString(second).remove(QLatin1Char(' '))};
    QCOMPARE(pageText(pages.at(0)), squeezed[0]);
    QCOMPARE(pageText(pages.at(1)), squeezed[1]);
    // The text is invisible: the pages look as they do without it.
    const TestSupport::PdfPages withText = TestSupport::readPdf(path);
    const TestSupport::PdfPages without = TestSupport::readPdf(plain);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(withText.images.at(i), without.images.at(i));
}

// Four bands on a sheet: each band's word lies in its band's quarter (bands 1 and 2 on the
// left, 3 and 4 on the right).
void tst_TextLayer::fourBandsKeepTheirWords()
{
    const QStringList words{"alpha", "bravo", "charlie", "delta"};
    QList<QPair<int, QString>> lines;
    for (int i = 0; i < 4; ++i)
        lines << qMakePair(i * 857 + 400, words.at(i));
    // 600 wide: bands of 857 rows.
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.setPicture(
            writing(600, 4 * 857, lines, QStringLiteral("Liberation Sans"), 60)));
    QCOMPARE(document.pagination().bands.size(), 4);
    document.editLayout(Pagination::FourUpLayout);
    document.setTextLanguages(QStringLiteral("eng"));
    const QString path = dir.filePath(QStringLiteral("four.pdf"));
    QVERIFY(Printing::exportPdf(document, path));
    const auto pages = TestSupport::placedWords(path);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(pages.at(0).size(), 4);
    const QRectF page(0, 0, 595, 842);
    for (const auto &word : pages.at(0)) {
        const int band = int(words.indexOf(word.first));
        QVERIFY2(band >= 0, qPrintable(word.first));
        const QRectF quarter(band < 2 ? 0 : page.width() / 2, band % 2 == 0 ? 0 : page.height() / 2,
                             page.width() / 2, page.height() / 2);
        QVERIFY2(quarter.contains(word.second),
                 qPrintable(QStringLiteral("%1 at %2,%3")
                                    .arg(word.first)
                                    .arg(word.second.x())
                                    .arg(word.second.y())));
    }
}

void tst_TextLayer::viewersFindPhrases_data()
{
    QTest::addColumn<QString>("languages");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<int>("flags");
    QTest::newRow("Chinese") << "chi_sim+eng"
                             << "Noto Sans CJK SC"
                             << QStringList{"差分传输算法只会发送文件的变化部分"}
                             << QStringList{"传输算法", "只会发送", "变化部分"} << 0;
    QTest::newRow("English") << "eng"
                             << "Liberation Sans"
                             << QStringList{"the transfer algorithm sends only the changes"}
                             << QStringList{"transfer algorithm sends", "only the changes"} << 0;
    QTest::newRow("Chinese and English")
            << "chi_sim+eng"
            << "Noto Sans CJK SC" << QStringList{"使用 rsync 命令同步目录"}
            << QStringList{"rsync", "同步目录", "使用"} << 0;
    // The second line has no descenders, so the engine sees it shorter than the others.
    QTest::newRow("a paragraph's lines")
            << "eng"
            << "Liberation Sans"
            << QStringList{"Install the programs you build from their source apart, to avoid",
                           "a collision with the ones the distribution installs, and then",
                           "keep their files away from the packaged ones."}
            << QStringList{"to avoid a collision", "and then keep their"}
            << int(Poppler::Page::AcrossLines);
}

// What a viewer's search finds (poppler's, which several viewers use): phrases that run across
// the reader's words, with no space put between Chinese characters, and on to the next line of
// a paragraph where the viewer looks across lines.
void tst_TextLayer::viewersFindPhrases()
{
    QFETCH(QString, languages);
    QFETCH(QString, family);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, phrases);
    QFETCH(int, flags);
    QList<QPair<int, QString>> drawn;
    for (int i = 0; i < lines.size(); ++i)
        drawn << qMakePair(300 + 36 * i, lines.at(i));
    QString error;
    const QString path = exportRead(
            writing(900, 600, drawn, family, 28), languages,
            dir.filePath(QStringLiteral("phrases-%1.pdf").arg(QTest::currentDataTag())), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QString missing = firstMissing(path, phrases, Poppler::Page::SearchFlags(flags));
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

// With Chinese and English both asked for, the engine weighs each word's languages, and Han
// characters beside Latin words can come out as Latin letters: in screenshot-sized text (13 px)
// the lines below were read as "str HKEAS" and "AT AR sqrt(3), BAA". Such words are read again
// with Chinese alone; the Latin words read well stay as they were.
void tst_TextLayer::hanAmongLatin()
{
    const QStringList lines{
            "Shell 脚本前端工具 (zenity, kdialog, and 带有 gettext 的 dialog 封装)",
            "printf 命令替代 echo 命令。",
            "xmessage(1)：在一个窗口中显示一条消息或疑问（X）",
            "str 的长度为零",
            "为了使用 sqrt(3)，必须使用 “-lm” 链接来自 libc6 软件包的库 “/usr/lib/libm.so”。",
    };
    const QStringList phrases{"的长度", "必须使用", "sqrt(3)", "libc6", "xmessage(1)", "kdialog"};
    QList<QPair<int, QString>> drawn;
    for (int i = 0; i < lines.size(); ++i)
        drawn << qMakePair(40 + 30 * i, lines.at(i));
    QString error;
    const QString path = exportRead(
            writing(900, 60 + 30 * lines.size(), drawn, "Noto Sans CJK SC", 13),
            QStringLiteral("chi_sim+eng"), dir.filePath(QStringLiteral("mixed.pdf")), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QString missing = firstMissing(path, phrases);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

void tst_TextLayer::bordersAreNotLetters_data()
{
    QTest::addColumn<bool>("boxes");
    QTest::newRow("one grid") << false;
    // Each cell a box of its own, two pixels apart, as a page's separate borders draw them.
    QTest::newRow("a box to each cell") << true;
}

// Words in a table's cells, with its borders beside them, read as the words alone: a border is
// no l, I or |.
void tst_TextLayer::bordersAreNotLetters()
{
    QFETCH(bool, boxes);
    const QStringList words{"update", "extract", "armored", "cpio", "gnupg", "vimrc"};
    QImage picture(900, 700, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(15);
        painter.setFont(font);
        painter.setPen(QPen(Qt::black, 1));
        const int rowHeight = 26;
        if (boxes) {
            for (int row = 0; row < words.size(); ++row) {
                for (int x : {40, 240, 440})
                    painter.drawRect(x, 100 + row * rowHeight, 198, rowHeight - 2);
            }
        } else {
            for (int row = 0; row <= words.size(); ++row)
                painter.drawLine(40, 100 + row * rowHeight, 640, 100 + row * rowHeight);
            for (int x : {40, 42 + 0, 240, 440, 640})
                painter.drawLine(x, 100, x, 100 + words.size() * rowHeight);
        }
        for (int row = 0; row < words.size(); ++row) {
            painter.drawText(QPointF(243, 100 + row * rowHeight + 18), words.at(row));
            painter.drawText(QPointF(443, 100 + row * rowHeight + 18),
                             QStringLiteral("%1 MB").arg(row + 2));
        }
    }
    QString error;
    const QString path =
            exportRead(picture, QStringLiteral("eng"),
                       dir.filePath(QStringLiteral("borders-%1.pdf").arg(boxes)), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QStringList found = TestSupport::pdfWords(path);
    for (const QString &word : words)
        QVERIFY2(found.contains(word), qPrintable(found.join(QLatin1Char(' '))));
}

void tst_TextLayer::headingsAndIcons_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A page as a manual shows it: a large bold heading over text of 15 pixels, and notes whose
// titles stand beside a solid icon. The heading's strokes are no rules to whiten, and an icon
// does not take the title beside it along.
void tst_TextLayer::headingsAndIcons()
{
    QFETCH(bool, dark);
    const QString heading = QStringLiteral("第十二章 编程");
    const QStringList titles{QStringLiteral("警告"), QStringLiteral("提示")};
    const QString body = QStringLiteral("这里我给出一些系统中的信息，帮助学习编程的人找出源代码。");
    QImage picture(900, 700, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont large(QStringLiteral("Noto Sans CJK SC"));
        large.setPixelSize(40);
        large.setBold(true);
        painter.setFont(large);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        painter.drawText(QPointF(40, 80), heading);
        QFont text(QStringLiteral("Noto Sans CJK SC"));
        text.setPixelSize(15);
        QFont bold = text;
        bold.setBold(true);
        int y = 140;
        for (const QString &title : titles) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xb0, 0x10, 0x10));
            painter.drawEllipse(QRectF(40, y - 18, 24, 24));
            painter.setPen(Qt::black);
            painter.setFont(bold);
            painter.drawText(QPointF(70, y), title);
            painter.setFont(text);
            for (int line = 1; line <= 3; ++line)
                painter.drawText(QPointF(70, y + line * 22), body);
            y += 140;
        }
        painter.setFont(text);
        for (; y < 680; y += 22)
            painter.drawText(QPointF(40, y), body);
    }
    if (dark)
        picture.invertPixels();
    QString error;
    const QString path = exportRead(picture, QStringLiteral("chi_sim+eng"),
                                    dir.filePath(QStringLiteral("notes-%1.pdf").arg(dark)), &error);
    QVERIFY2(!path.isEmpty(), qPrintable(error));
    const QString text = TestSupport::pdfWords(path).join(QString()).remove(QLatin1Char(' '));
    QVERIFY2(text.contains(QStringLiteral("十二章")), qPrintable(text));
    for (const QString &title : titles)
        QVERIFY2(text.contains(title), qPrintable(title + QLatin1String(": ") + text));
}

void tst_TextLayer::missingLanguagePack_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reader");
    QTest::newRow("default languages")
            << QStringList{"--ocr"} << 4 << false << "tesseract-ocr-chi-sim" << true;
    QTest::newRow("no reader") << QStringList{"--ocr", "--ocr-languages", "eng"} << 4 << false
                               << "pagimo-ocr" << false;
    QTest::newRow("no reader, optional")
            << QStringList{"--ocr", "--ocr-languages", "eng", "--ocr-optional"} << 0 << true
            << "pagimo-ocr" << false;
    QTest::newRow("optional") << QStringList{"--ocr", "--ocr-optional"} << 0 << true
                              << "without text" << true;
    QTest::newRow("only what is there")
            << QStringList{"--ocr", "--ocr-languages", "eng"} << 0 << true << "" << true;
    QTest::newRow("a path for languages") << QStringList{"--ocr", "--ocr-languages", "../eng"} << 2
                                          << false << "--ocr-languages" << true;
    QTest::newRow("optional without --ocr")
            << QStringList{"--ocr-optional"} << 2 << false << "go with --ocr" << true;
}

// With only English data installed, asking for Chinese names the package, and writes nothing
// unless told to go on without text; so does a missing text reader.
void tst_TextLayer::missingLanguagePack()
{
    QFETCH(QStringList, options);
    const QString data = dir.filePath(QStringLiteral("tessdata-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QFile::link(TextLayer::dataFolder() + QStringLiteral("/eng.traineddata"),
                        data + QStringLiteral("/eng.traineddata")));
    const QString picture =
            TestSupport::savePicture(writing(600, 800, {{300, QStringLiteral("Receipt total")}},
                                             QStringLiteral("Liberation Sans"), 40),
                                     data, QStringLiteral("receipt.png"));
    const QString output = data + QStringLiteral("/receipt.pdf");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TESSDATA_PREFIX"), data);
    QFETCH(bool, reader);
    if (!reader)
        environment.insert(QStringLiteral("PAGIMO_OCR_MODULE"), data + QStringLiteral("/none.so"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(PAGIMO_EXPORT_BINARY), options << picture << output);
    QVERIFY(process.waitForFinished(60000));
    QTEST(process.exitCode(), "exitCode");
    QTEST(QFile::exists(output), "written");
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QFETCH(QString, message);
    QVERIFY2(err.contains(message), qPrintable(err));
    if (options.contains(QStringLiteral("eng")) && reader)
        QCOMPARE(TestSupport::pdfWords(output), QStringList({"Receipt", "total"}));
    else if (QFile::exists(output))
        QCOMPARE(TestSupport::pdfWords(output), QStringList());
}

// A save reading text stops within a page of being cancelled, and leaves no file.
void tst_TextLayer::cancelStopsWithinAPage()
{
    QList<QPair<int, QString>> lines;
    for (int y = 60; y < 8 * 857; y += 48)
        lines << qMakePair(y, QStringLiteral("line %1 of a long receipt, total due").arg(y));
    Document document;
    document.setPlacement(Pagination::Placement::None);
    QVERIFY(document.setPicture(
            writing(600, 8 * 857, lines, QStringLiteral("Liberation Sans"), 22)));
    document.setTextLanguages(QStringLiteral("eng"));
    const QString path = dir.filePath(QStringLiteral("cancelled.pdf"));
    std::unique_ptr<OutputJob> job(OutputJob::save(document, path));
    QSignalSpy progress(job.get(), &OutputJob::progress);
    QSignalSpy finished(job.get(), &OutputJob::finished);
    job->start();
    QVERIFY(progress.wait(60000));
    job->cancel();
    const int pagesWhenCancelled = progress.size();
    QVERIFY(finished.wait(60000));
    QCOMPARE(job->outcome(), OutputJob::Outcome::Cancelled);
    QVERIFY(progress.size() <= pagesWhenCancelled + 1);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList({"*.part"}), QStringList());
}

void tst_TextLayer::windowAsksBeforeSavingWithoutText_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("save without text") << int(QMessageBox::Save);
    QTest::newRow("cancel") << int(QMessageBox::Cancel);
}

// With File → Searchable text on and a language missing, the window names the package and
// saves without text only if the user says so.
void tst_TextLayer::windowAsksBeforeSavingWithoutText()
{
    QFETCH(int, answer);
    const QString picture =
            TestSupport::savePicture(writing(600, 800, {{300, QStringLiteral("Receipt total")}},
                                             QStringLiteral("Liberation Sans"), 40),
                                     dir.path(), QStringLiteral("asked.png"));
    MainWindow window;
    QList<bool> stored;
    window.setTextLayer(true, QStringLiteral("eng+zzz"), [&stored](bool on, QString *) {
        stored << on;
        return true;
    });
    QVERIFY(window.actions().textLayerAct->isChecked());
    QVERIFY(TestSupport::load(window, picture));
    const QString path = dir.filePath(QStringLiteral("asked-%1.pdf").arg(answer));
    TestSupport::MessageBoxWatcher watcher(answer);
    QSignalSpy saved(&window, &MainWindow::saveFinished);
    window.saveAs(path);
    QCOMPARE(watcher.messages.size(), 1);
    QVERIFY2(watcher.messages.first().contains(QStringLiteral("tesseract-ocr-zzz")),
             qPrintable(watcher.messages.first()));
    if (answer == QMessageBox::Cancel) {
        QVERIFY(!window.isBusy());
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY(saved.wait(60000));
    QVERIFY(QFile::exists(path));
    QCOMPARE(TestSupport::pdfWords(path), QStringList());
    // The switch is the user's: turning it off is stored.
    window.actions().textLayerAct->trigger();
    QCOMPARE(stored, QList<bool>{false});
}

QTEST_MAIN(tst_TextLayer)
#include "tst_textlayer.moc"
