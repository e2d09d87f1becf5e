#include "httpserver.h"
#include "testsupport.h"
#include "updater/fvavailableupdate.h"
#include "updater/fvplatform.h"
#include "updater/fvupdateconfirmdialog.h"
#include "updater/fvupdater.h"
#include "updater/fvupdatewindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QBuffer>
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

using TestSupport::LogWatcher;
using TestSupport::MessageBoxWatcher;

namespace {

QByteArray feed(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"urn:example:sparkle\" "
           "xmlns:pagimo=\"urn:example:pagimo\">\n"
           "<channel><title>Pagimo releases</title>\n"
            + items + "</channel></rss>\n";
}

QByteArray enclosure(const QByteArray &version,
                     const QByteArray &url = "https://downloads.pagimo.example/pagimo-setup.exe",
                     const QByteArray &platform = FvPlatform::RunningPlatform().toUtf8(),
                     const QByteArray &extra = QByteArray())
{
    return "<enclosure url=\"" + url + "\" sparkle:version=\"" + version + "\" pagimo:platform=\""
            + platform + "\" length=\"1234\" type=\"application/octet-stream\" " + extra + "/>\n";
}

QByteArray item(const QByteArray &body)
{
    return "<item>\n" + body + "</item>\n";
}

QWidget *topLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits(className) && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace

// Receives what would go to the web browser.
class Browser : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

class tst_FvUpdater : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void feed_data();
    void feed();
    void silentCheck_data();
    void silentCheck();
    void downloadErrors_data();
    void downloadErrors();
    void relativeRedirectIsRemembered();
    void redirectLoopStops();
    void refusedRedirect_data();
    void refusedRedirect();
    void abortRunningDownload();
    void misuse_data();
    void misuse();
    void requestHeaders();
    void skipAndRemind_data();
    void skipAndRemind();
    void manualCheckShowsSkipped();
    void confirmOpensBrowser();
    void browserFailureShownWhenSilent();
    void nonWebDownloadRefused();
    void cancelAndEscape();
    void installTwice();
    void windowTexts();
    void englishWindows();
    void releaseNotes_data();
    void releaseNotes();
    void releaseNotesResources();
    void releaseNotesRedirects_data();
    void releaseNotesRedirects();
    void oversizedFeedFails();
    void oversizedReleaseNotesNotShown();
    void windowsGoWithMainWindow();

private:
    FvUpdateWindow *offer(
            const QByteArray &version,
            const QByteArray &url = "https://downloads.pagimo.example/pagimo-setup.exe",
            const QByteArray &notes = "/notes");
    QTemporaryDir dir;
    HttpServer server;
    Browser browser;
};

void tst_FvUpdater::initTestCase()
{
    QVERIFY(server.listen());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QDesktopServices::setUrlHandler("https", &browser, "open");
    QDesktopServices::setUrlHandler("http", &browser, "open");
    QDesktopServices::setUrlHandler("ftp", &browser, "open");
    FvUpdateWindow::setReleaseNotesCredentials(QStringLiteral("abcdefghijklmnopqrstuvwx-12345678"),
                                               QStringLiteral("key0key1key2key3key4key5"));
}

void tst_FvUpdater::init()
{
    QCoreApplication::setApplicationName(QStringLiteral("pagimo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
    QCoreApplication::setOrganizationName(QStringLiteral("pagimo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("pagimo.example"));
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "pagimo", "pagimo").clear();
    server.clear();
    server.route("/notes", HttpServer::ok("release notes"));
    browser.opened.clear();
}

void tst_FvUpdater::cleanup()
{
    FvUpdater::dropInstance();
    for (QWidget *widget : QApplication::topLevelWidgets())
        delete widget;
}

// Serves a feed offering version and runs a silent check until the update window shows.
FvUpdateWindow *tst_FvUpdater::offer(const QByteArray &version, const QByteArray &url,
                                     const QByteArray &notes)
{
    server.route(
            "/feed.xml",
            HttpServer::ok(
                    ::feed(item("<title>Pagimo " + version + "</title><sparkle:releaseNotesLink>"
                                + server.url(notes).toEncoded() + "</sparkle:releaseNotesLink>"
                                + enclosure(version, url))),
                    "application/xml"));
    FvUpdater::instance()->setFeedURL(server.url("/feed.xml"));
    FvUpdater::instance()->CheckForUpdatesSilent();
    if (!QTest::qWaitFor([]() { return topLevel("FvUpdateWindow") != nullptr; }, 5000))
        qWarning("no update window");
    return static_cast<FvUpdateWindow *>(topLevel("FvUpdateWindow"));
}

void tst_FvUpdater::feed_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("message"); // empty: an offer is expected
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("url");
    QTest::addColumn<long>("length");

    // Every address the update window fetches is the test's own server.
    const QString notesUrl = server.url("/notes").toString();
    const QByteArray notes =
            "<sparkle:releaseNotesLink>" + notesUrl.toUtf8() + "</sparkle:releaseNotesLink>";
    const QString dl = QStringLiteral("https://downloads.pagimo.example/pagimo-setup.exe");
    const QString none = QStringLiteral("Information|No updates were found.");
    const QString a = QStringLiteral("Error|Feed error: \"release notes\" link is empty");
    const QString b = QStringLiteral("Error|Feed error: invalid \"release notes\" link");
    const QString c =
            QStringLiteral("Error|Feed error: invalid \"enclosure\" with the download link");
    const QString other = FvPlatform::RunningPlatform() == "Q_OS_WIN32" ? "Q_OS_MAC" : "Q_OS_WIN32";

    QTest::newRow("first item only")
            << ::feed(item("<title>A</title>" + notes + enclosure("2.2"))
                      + item("<title>B</title>" + notes + enclosure("2.5")))
            << ""
            << "2.2"
            << "A" << notesUrl << dl << 1234L;
    QTest::newRow("other platforms first")
            << ::feed(item(notes + enclosure("2.2", dl.toUtf8(), other.toUtf8()))
                      + item(notes + enclosure("2.3")))
            << c << ""
            << ""
            << ""
            << "" << 0L;
    QTest::newRow("platform lower case, spaces") << ::feed(
            item(notes
                 + enclosure("2.2", dl.toUtf8(),
                             "  " + FvPlatform::RunningPlatform().toLower().toUtf8() + " ")))
                                                 << ""
                                                 << "2.2"
                                                 << "" << notesUrl << dl << 1234L;
    QTest::newRow("pagimo:version over sparkle:version")
            << ::feed(item(notes
                           + enclosure("2.3", dl.toUtf8(), FvPlatform::RunningPlatform().toUtf8(),
                                       "pagimo:version=\"2.4\"")))
            << ""
            << "2.4"
            << "" << notesUrl << dl << 1234L;
    QTest::newRow("empty pagimo:version")
            << ::feed(item(notes
                           + enclosure("2.3", dl.toUtf8(), FvPlatform::RunningPlatform().toUtf8(),
                                       "pagimo:version=\" \"")))
            << ""
            << "2.3"
            << "" << notesUrl << dl << 1234L;
    QTest::newRow("two matching enclosures") << ::feed(
            item(notes + enclosure("2.6")
                 + "<enclosure url=\"https://mirror.pagimo.example/p.exe\" pagimo:platform=\""
                 + FvPlatform::RunningPlatform().toUtf8() + "\" length=\"99\"/>"))
                                             << ""
                                             << "2.6"
                                             << "" << notesUrl
                                             << "https://mirror.pagimo.example/p.exe" << 99L;
    QTest::newRow("only link") << ::feed(
            item("<link>" + server.url("/news").toEncoded() + "</link>" + enclosure("2.2")))
                               << ""
                               << "2.2"
                               << "" << server.url("/news").toString() << dl << 1234L;
    QTest::newRow("releaseNotesLink wins over link")
            << ::feed(item("<link>ftp://pagimo.example/news</link>" + notes + enclosure("2.2")))
            << ""
            << "2.2"
            << "" << notesUrl << dl << 1234L;
    QTest::newRow("no release notes") << ::feed(item(enclosure("2.2"))) << a << ""
                                      << ""
                                      << ""
                                      << "" << 0L;
    QTest::newRow("scheme in capitals") << ::feed(item(
            "<sparkle:releaseNotesLink>HTTPS://pagimo.example/notes</sparkle:releaseNotesLink>"
            + enclosure("2.2"))) << b << ""
                                        << ""
                                        << ""
                                        << "" << 0L;
    QTest::newRow("ftp download") << ::feed(
            item(notes + enclosure("2.2", "ftp://ftp.pagimo.example/p.exe")))
                                  << ""
                                  << "2.2"
                                  << "" << notesUrl << "ftp://ftp.pagimo.example/p.exe" << 1234L;
    QTest::newRow("title in two pieces")
            << ::feed(item("<title> Pagimo <![CDATA[ 2.2 ]]></title>" + notes + enclosure("2.2")))
            << ""
            << "2.2"
            << "Pagimo2.2" << notesUrl << dl << 1234L;
    QTest::newRow("text after title")
            << ::feed(item("<title>Pagimo</title> final " + notes + enclosure("2.2"))) << ""
            << "2.2"
            << "Pagimofinal" << notesUrl << dl << 1234L;
    QTest::newRow("letters in length")
            << ::feed(item(notes + "<enclosure url=\"" + dl.toUtf8()
                           + "\" sparkle:version=\"2.2\" pagimo:platform=\""
                           + FvPlatform::RunningPlatform().toUtf8() + "\" length=\"big\"/>"))
            << ""
            << "2.2"
            << "" << notesUrl << dl << 0L;
    QTest::newRow("no version") << ::feed(item(notes + "<enclosure url=\"" + dl.toUtf8()
                                               + "\" pagimo:platform=\""
                                               + FvPlatform::RunningPlatform().toUtf8() + "\"/>"))
                                << c << ""
                                << ""
                                << ""
                                << "" << 0L;
    QTest::newRow("not newer") << ::feed(item(notes + enclosure("2.1"))) << none << ""
                               << ""
                               << ""
                               << "" << 0L;
    QTest::newRow("no item") << ::feed("") << none << ""
                             << ""
                             << ""
                             << "" << 0L;
    QTest::newRow("cut inside the first item")
            << ::feed(item(notes + enclosure("2.2"))).left(200) << none << ""
            << ""
            << ""
            << "" << 0L;
    QTest::newRow("not well-formed")
            << QByteArray("<rss><channel><item></channel></rss>")
            << "Error|Feed parsing failed: 1 Opening and ending tag mismatch.."
            << ""
            << ""
            << ""
            << "" << 0L;
}

void tst_FvUpdater::feed()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, message);
    server.route("/feed.xml", HttpServer::ok(document, "application/xml"));
    MessageBoxWatcher boxes;
    FvUpdater *updater = FvUpdater::instance();
    updater->setFeedURL(server.url("/feed.xml"));
    QVERIFY(updater->CheckForUpdatesNotSilent());
    if (!message.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.messages, QStringList{message}, 5000);
        QVERIFY(!updater->currentProposal());
        QVERIFY(!topLevel("FvUpdateWindow"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(updater->currentProposal(), 5000);
    FvAvailableUpdate *proposal = updater->currentProposal();
    QTEST(proposal->enclosureVersion(), "version");
    QTEST(proposal->title(), "title");
    QTEST(proposal->releaseNotesLink().toString(), "notes");
    QTEST(proposal->enclosureUrl().toString(), "url");
    QTEST(proposal->enclosureLength(), "length");
    QCOMPARE(proposal->enclosurePlatform().toUpper().trimmed(), FvPlatform::RunningPlatform());
    QVERIFY(topLevel("FvUpdateWindow"));
    QVERIFY(boxes.messages.isEmpty());
}

void tst_FvUpdater::silentCheck_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("window");
    QTest::newRow("not newer") << QByteArray("2.0") << false;
    QTest::newRow("newer") << QByteArray("2.2") << true;
}

void tst_FvUpdater::silentCheck()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, window);
    server.route("/feed.xml",
                 HttpServer::ok(::feed(item("<link>" + server.url("/notes").toEncoded() + "</link>"
                                            + enclosure(version)))));
    MessageBoxWatcher boxes;
    QSignalSpy finished(FvUpdater::instance(), &FvUpdater::checkFinished);
    FvUpdater::instance()->setFeedURL(server.url("/feed.xml"));
    QVERIFY(FvUpdater::instance()->CheckForUpdatesSilent());
    QVERIFY(finished.wait(5000));
    QTest::qWait(50);
    QCOMPARE(bool(topLevel("FvUpdateWindow")), window);
    QVERIFY(boxes.messages.isEmpty());
}

void tst_FvUpdater::downloadErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("silent");
    HttpServer::Response broken = HttpServer::ok(::feed(item(enclosure("2.2"))));
    broken.cutShort = true;
    server.route("/broken.xml", broken);
    QTest::newRow("not found") << "/missing.xml" << false;
    QTest::newRow("cut short") << "/broken.xml" << false;
    QTest::newRow("not found, silent") << "/missing.xml" << true;
}

void tst_FvUpdater::downloadErrors()
{
    QFETCH(QString, path);
    QFETCH(bool, silent);
    HttpServer::Response broken = HttpServer::ok(::feed(item(enclosure("2.2"))));
    broken.cutShort = true;
    server.route("/broken.xml", broken);
    MessageBoxWatcher boxes;
    QSignalSpy finished(FvUpdater::instance(), &FvUpdater::checkFinished);
    FvUpdater::instance()->setFeedURL(server.url(path));
    FvUpdater::instance()->CheckForUpdates(silent);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    if (silent) {
        QTest::qWait(50);
        QVERIFY(boxes.messages.isEmpty());
    } else {
        QTRY_COMPARE(boxes.messages.size(), 1);
        QVERIFY2(boxes.messages.first().startsWith("Error|Feed download failed: "),
                 qPrintable(boxes.messages.first()));
    }
}

void tst_FvUpdater::relativeRedirectIsRemembered()
{
    server.route("/old/feed.xml", HttpServer::redirect("../new/feed.xml"));
    server.route("/new/feed.xml",
                 HttpServer::ok(::feed(item("<link>" + server.url("/notes").toEncoded() + "</link>"
                                            + enclosure("2.0")))));
    MessageBoxWatcher boxes;
    FvUpdater *updater = FvUpdater::instance();
    updater->setFeedURL(server.url("/old/feed.xml"));
    updater->CheckForUpdatesNotSilent();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.messages, QStringList{"Information|No updates were found."},
                              5000);
    QCOMPARE(updater->feedURL(), server.url("/new/feed.xml").toString());
    updater->CheckForUpdatesNotSilent();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.messages.size(), 2, 5000);
    QStringList paths;
    for (const auto &request : server.requests)
        paths << request.path;
    QCOMPARE(paths, (QStringList{"/old/feed.xml", "/new/feed.xml", "/new/feed.xml"}));
}

void tst_FvUpdater::redirectLoopStops()
{
    server.route("/a", HttpServer::redirect("/b"));
    server.route("/b", HttpServer::redirect(server.url("/a").toEncoded(), 301));
    MessageBoxWatcher boxes;
    FvUpdater::instance()->setFeedURL(server.url("/a"));
    FvUpdater::instance()->CheckForUpdatesNotSilent();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.messages.size(), 1, 5000);
    QCOMPARE(boxes.messages.first(),
             QStringLiteral("Error|Feed download failed: more than 10 redirects in a row."));
    QCOMPARE(server.requests.size(), 11);
}

void tst_FvUpdater::refusedRedirect_data()
{
    QTest::addColumn<QUrl>("from");
    QTest::addColumn<QUrl>("to");
    QTest::addColumn<int>("sofar");
    QTest::addColumn<bool>("refused");
    QTest::newRow("https to https")
            << QUrl("https://a.example/f") << QUrl("https://b.example/f") << 0 << false;
    QTest::newRow("http to https")
            << QUrl("http://a.example/f") << QUrl("https://a.example/f") << 0 << false;
    QTest::newRow("http to http") << QUrl("http://a.example/f") << QUrl("http://b.example/f") << 9
                                  << false;
    QTest::newRow("https to http")
            << QUrl("https://a.example/f") << QUrl("http://a.example/f") << 0 << true;
    QTest::newRow("HTTPS to ftp") << QUrl("HTTPS://a.example/f") << QUrl("ftp://a.example/f") << 0
                                  << true;
    QTest::newRow("eleventh") << QUrl("http://a.example/f") << QUrl("http://a.example/g") << 10
                              << true;
}

void tst_FvUpdater::refusedRedirect()
{
    QFETCH(QUrl, from);
    QFETCH(QUrl, to);
    QFETCH(int, sofar);
    QTEST(!FvUpdater::refusedRedirect(from, to, sofar).isEmpty(), "refused");
}

void tst_FvUpdater::abortRunningDownload()
{
    HttpServer::Response slow = HttpServer::ok(::feed(
            item("<link>" + server.url("/notes").toEncoded() + "</link>" + enclosure("2.2"))));
    slow.delayMs = 300;
    server.route("/slow.xml", slow);
    FvUpdater *updater = FvUpdater::instance();
    QSignalSpy finished(updater, &FvUpdater::checkFinished);
    updater->setFeedURL(server.url("/slow.xml"));
    QVERIFY(updater->CheckForUpdatesSilent());
    QTRY_COMPARE(server.requests.size(), 1);
    QVERIFY(updater->CheckForUpdatesSilent());
    QTRY_VERIFY_WITH_TIMEOUT(updater->currentProposal(), 5000);
    QCOMPARE(finished.count(), 1); // the aborted first check ends without a verdict
    QCOMPARE(updater->currentProposal()->enclosureVersion(), QStringLiteral("2.2"));
    QTRY_COMPARE(server.requests.size(), 3); // two feeds and the notes of the one offer
    QCOMPARE(server.requests.last().path, QByteArray("/notes"));
}

void tst_FvUpdater::misuse_data()
{
    QTest::addColumn<QString>("feedUrl");
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("log");
    QTest::newRow("no feed")
            << ""
            << "pagimo"
            << "pagimo.example" << false
            << "Please set feed URL via setFeedURL() before calling CheckForUpdates().";
    QTest::newRow("no organisation")
            << "/feed.xml"
            << ""
            << "pagimo.example" << false
            << "QApplication::organizationName is not set. Please do that.";
    QTest::newRow("no domain") << "/feed.xml"
                               << "pagimo"
                               << "" << false
                               << "QApplication::organizationDomain is not set. Please do that.";
}

void tst_FvUpdater::misuse()
{
    QFETCH(QString, feedUrl);
    QFETCH(QString, organisation);
    QFETCH(QString, domain);
    QFETCH(QString, log);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setOrganizationDomain(domain);
    LogWatcher watcher;
    if (!feedUrl.isEmpty())
        FvUpdater::instance()->setFeedURL(server.url(feedUrl));
    QTEST(FvUpdater::instance()->CheckForUpdatesSilent(), "started");
    QVERIFY(watcher.contains(log));
    QTest::qWait(50);
    QVERIFY(server.requests.isEmpty());
}

void tst_FvUpdater::requestHeaders()
{
    server.route("/feed.xml", HttpServer::ok(::feed("")));
    // (An unset application name cannot be had: Qt falls back to the executable's name.)
    QCoreApplication::setApplicationVersion(QString());
    LogWatcher log;
    FvUpdater::instance()->setFeedURL(server.url("/feed.xml"));
    QVERIFY(FvUpdater::instance()->CheckForUpdatesSilent());
    QVERIFY(log.contains("QApplication::applicationVersion is not set, setting it to '2.1'"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.1"));
    QTRY_COMPARE(server.requests.size(), 1);
    const HttpServer::Request request = server.requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/xml"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("pagimo"));
    QVERIFY(!request.headers.contains("x-lc-id"));
}

void tst_FvUpdater::skipAndRemind_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("stored");
    QTest::newRow("skip") << "skipThisVersionButton"
                          << "2.2";
    QTest::newRow("remind") << "remindMeLaterButton"
                            << "";
}

void tst_FvUpdater::skipAndRemind()
{
    QFETCH(QString, button);
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    QPointer<QWidget> guard(window);
    window->findChild<QPushButton *>("installUpdateButton")->click();
    QVERIFY(topLevel("FvUpdateConfirmDialog"));
    window->findChild<QPushButton *>(button)->click();
    QVERIFY(!topLevel("FvUpdateWindow"));
    QVERIFY(!topLevel("FvUpdateConfirmDialog"));
    QTRY_VERIFY(!guard); // deleted on close
    QTEST(QSettings(QSettings::NativeFormat, QSettings::UserScope, "pagimo", "pagimo")
                  .value("FVLatestSkippedVersion")
                  .toString(),
          "stored");

    // The next check stays quiet after a skip and offers again after a reminder.
    QSignalSpy finished(FvUpdater::instance(), &FvUpdater::checkFinished);
    FvUpdater::instance()->CheckForUpdatesSilent();
    QVERIFY(finished.wait(5000));
    QCOMPARE(bool(topLevel("FvUpdateWindow")), button == "remindMeLaterButton");
}

// After "skip this version", a check asked for by hand still shows the skipped version, with a
// way to stop skipping it; Esc closes the window.
void tst_FvUpdater::manualCheckShowsSkipped()
{
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    window->findChild<QPushButton *>("skipThisVersionButton")->click();
    QTRY_VERIFY(!topLevel("FvUpdateWindow"));
    QSignalSpy finished(FvUpdater::instance(), &FvUpdater::checkFinished);
    TestSupport::MessageBoxWatcher boxes;
    FvUpdater::instance()->CheckForUpdatesNotSilent();
    QVERIFY(finished.wait(5000));
    QVERIFY(boxes.messages.isEmpty());
    auto *shown = qobject_cast<FvUpdateWindow *>(topLevel("FvUpdateWindow"));
    QVERIFY(shown);
    QPushButton *skip = shown->findChild<QPushButton *>("skipThisVersionButton");
    QCOMPARE(skip->text(), QStringLiteral("不再跳过"));
    skip->click();
    QVERIFY(!QSettings(QSettings::NativeFormat, QSettings::UserScope, "pagimo", "pagimo")
                     .contains("FVLatestSkippedVersion"));
    QPointer<QWidget> guard(shown);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    shown->activateWindow();
    QTest::keyClick(shown, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
}

void tst_FvUpdater::confirmOpensBrowser()
{
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    window->findChild<QPushButton *>("installUpdateButton")->click();
    auto *dialog = static_cast<FvUpdateConfirmDialog *>(topLevel("FvUpdateConfirmDialog"));
    QVERIFY(dialog);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://downloads.pagimo.example/pagimo-setup.exe")});
    QVERIFY(!topLevel("FvUpdateWindow"));
    QVERIFY(!topLevel("FvUpdateConfirmDialog"));
}

void tst_FvUpdater::browserFailureShownWhenSilent()
{
    FvUpdateWindow *window = offer("2.2", "http://downloads.pagimo.example/p.exe");
    QVERIFY(window);
    QDesktopServices::setUrlHandler("http", &browser, "noSuchSlot"); // the desktop refuses
    window->findChild<QPushButton *>("installUpdateButton")->click();
    MessageBoxWatcher boxes;
    topLevel("FvUpdateConfirmDialog")
            ->findChild<QDialogButtonBox *>()
            ->button(QDialogButtonBox::Ok)
            ->click();
    QDesktopServices::setUrlHandler("http", &browser, "open");
    QCOMPARE(boxes.messages,
             QStringList{"Error|Unable to open this link in a browser. Please do it manually."});
    QVERIFY(topLevel("FvUpdateWindow"));
    QVERIFY(topLevel("FvUpdateConfirmDialog"));
}

void tst_FvUpdater::nonWebDownloadRefused()
{
    FvUpdateWindow *window = offer("2.2", "file:///usr/bin/xterm");
    QVERIFY(window);
    window->findChild<QPushButton *>("installUpdateButton")->click();
    auto *dialog = topLevel("FvUpdateConfirmDialog");
    auto *link = dialog->findChild<QLabel *>("updateFileLinkLabel");
    QCOMPARE(link->text(), QStringLiteral("file:///usr/bin/xterm"));
    QCOMPARE(link->textFormat(), Qt::PlainText);
    MessageBoxWatcher boxes;
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(boxes.messages.size(), 1);
    QVERIFY(boxes.messages.first().startsWith("Error|The download address"));
    QVERIFY(browser.opened.isEmpty());
}

void tst_FvUpdater::cancelAndEscape()
{
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    auto *install = window->findChild<QPushButton *>("installUpdateButton");

    install->click();
    QPointer<QWidget> first = topLevel("FvUpdateConfirmDialog");
    first->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!topLevel("FvUpdateConfirmDialog"));
    QVERIFY(topLevel("FvUpdateWindow"));
    QTRY_VERIFY(!first);

    install->click();
    QPointer<QWidget> second = topLevel("FvUpdateConfirmDialog");
    QVERIFY(second);
    QTest::keyClick(second, Qt::Key_Escape);
    QTRY_VERIFY(!second);
    QVERIFY(topLevel("FvUpdateWindow"));
    QVERIFY(browser.opened.isEmpty());

    install->click(); // a fresh dialog, the destroyed one untouched
    QVERIFY(topLevel("FvUpdateConfirmDialog"));
}

void tst_FvUpdater::installTwice()
{
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    auto *install = window->findChild<QPushButton *>("installUpdateButton");
    install->click();
    QPointer<QWidget> first = topLevel("FvUpdateConfirmDialog");
    install->click();
    QTRY_VERIFY(!first);
    QVERIFY(topLevel("FvUpdateConfirmDialog"));
}

void tst_FvUpdater::windowTexts()
{
    FvUpdateWindow *window = offer("2.2&lt;b&gt;x&lt;/b&gt;");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("软件更新"));
    QCOMPARE(window->size(), QSize(640, 480));
    QCOMPARE(window->findChild<QLabel *>("newVersionIsAvailableLabel")->text(),
             QStringLiteral("<html><head/><body><p>软件的新版本 pagimo 已发布!</p></body></html>"));
    QCOMPARE(
            window->findChild<QLabel *>("wouldYouLikeToDownloadLabel")->text(),
            QStringLiteral(
                    "<html><head/><body><p>pagimo的最新版本2.2&lt;b&gt;x&lt;/b&gt;现在可以更新了！"
                    "您电脑上目前的版本是2.1，您愿意下载最新的版本进行更新吗？</p></body></html>"));
    QVERIFY(window->findChild<QTextEdit *>("releaseNotesWebView")->font().bold());
    QVERIFY(window->findChild<QPushButton *>("installUpdateButton")->isDefault());

    window->findChild<QPushButton *>("installUpdateButton")->click();
    QWidget *dialog = topLevel("FvUpdateConfirmDialog");
    QCOMPARE(dialog->windowTitle(), QStringLiteral("下载程序"));
    auto *link = dialog->findChild<QLabel *>("updateFileLinkLabel");
    QCOMPARE(link->text(),
             QStringLiteral("<a href=\"https://downloads.pagimo.example/pagimo-setup.exe\">"
                            "https://downloads.pagimo.example/pagimo-setup.exe</a>"));
    QVERIFY(link->openExternalLinks());
    QVERIFY(link->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(dialog->findChild<QLabel *>("downloadThisUpdateLabel")
                     ->text()
                     .count("&quot;pagimo&quot;"),
             2);
}

void tst_FvUpdater::englishWindows()
{
    QTranslator translator;
    QVERIFY(translator.load(":/i18n/pagimo_en.qm"));
    QCoreApplication::installTranslator(&translator);
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Software updates"));
    QCOMPARE(window->findChild<QPushButton *>("skipThisVersionButton")->text(),
             QStringLiteral("Skip this version"));
    QCOMPARE(window->findChild<QPushButton *>("remindMeLaterButton")->text(),
             QStringLiteral("Remind next time"));
    QCOMPARE(window->findChild<QPushButton *>("installUpdateButton")->text(),
             QStringLiteral("Download now"));
    QCOMPARE(window->findChild<QLabel *>("wouldYouLikeToDownloadLabel")->text(),
             QStringLiteral("<html><head/><body><p>The latest version of pagimo2.2 is now "
                            "available for updating! "
                            "The current version on your computer is 2.1, would you like to "
                            "download the latest "
                            "version to update it? </p></body></html>"));
    window->findChild<QPushButton *>("installUpdateButton")->click();
    QWidget *dialog = topLevel("FvUpdateConfirmDialog");
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Download program"));
    QVERIFY(dialog->findChild<QLabel *>("downloadThisUpdateLabel")
                    ->text()
                    .startsWith("<html><head/><body><p>Download this latest version, close "
                                "&quot;pagimo&quot;"));
    QCOMPARE(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->text(),
             QStringLiteral("OK"));
    QCoreApplication::removeTranslator(&translator);
}

void tst_FvUpdater::releaseNotes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<bool>("rich");
    QTest::newRow("html") << QByteArray("<html><body><h1>New</h1><p>Faster cuts</p></body></html>")
                          << "New\nFaster cuts" << true;
    QTest::newRow("json") << QByteArray("{\"version\": \"2.2\", \"notes\": \"faster\"}")
                          << "{\"version\": \"2.2\", \"notes\": \"faster\"}" << false;
    QTest::newRow("zero byte") << QByteArray("before\0after", 12) << "before" << false;
    QTest::newRow("empty") << QByteArray() << "" << false;
}

void tst_FvUpdater::releaseNotes()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, plain);
    QFETCH(bool, rich);
    server.route("/notes", HttpServer::ok(body, "application/json"));
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    auto *notes = window->findChild<QTextEdit *>("releaseNotesWebView");
    notes->setPlainText("placeholder");
    QTRY_VERIFY_WITH_TIMEOUT(notes->toPlainText() != "placeholder", 5000);
    QCOMPARE(notes->toPlainText(), plain);
    QCOMPARE(notes->toHtml().contains("<h1"), rich);
}

// Notes from the network show the pictures they carry and read nothing else: no local file, no
// device, no other address.
void tst_FvUpdater::releaseNotesResources()
{
    QTemporaryDir folder;
    const QString local = TestSupport::savePicture(QImage(8, 8, QImage::Format_RGB32),
                                                   folder.path(), "local.png");
    QByteArray carried;
    QBuffer buffer(&carried);
    buffer.open(QIODevice::WriteOnly);
    QImage(5, 3, QImage::Format_RGB32).save(&buffer, "PNG");
    const QByteArray dataUrl = "data:image/png;base64," + carried.toBase64();
    const QList<QByteArray> refused{QUrl::fromLocalFile(local).toEncoded(),
                                    local.toUtf8(),
                                    "file:///dev/zero",
                                    "/dev/zero",
                                    "qrc:/icons/open.png",
                                    server.url("/local.png").toEncoded()};
    QByteArray body = "<html><body><p>New</p><img src=\"" + dataUrl + "\">";
    for (const QByteArray &source : refused)
        body += "<img src=\"" + source + "\">";
    body += "</body></html>";
    server.route("/notes", HttpServer::ok(body, "text/html"));
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    auto *notes = window->findChild<QTextEdit *>("releaseNotesWebView");
    QTRY_VERIFY_WITH_TIMEOUT(notes->toPlainText().startsWith("New"), 5000);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    notes->document()->documentLayout()->documentSize();
    const QVariant shown = notes->document()->resource(QTextDocument::ImageResource, QUrl(dataUrl));
    QCOMPARE(shown.value<QImage>().size(), QSize(5, 3));
    // Each refused picture is an empty stand-in, so that nothing tries the name as a file.
    for (const QByteArray &source : refused) {
        const QVariant resource =
                notes->document()->resource(QTextDocument::ImageResource, QUrl(source));
        QVERIFY2(resource.value<QImage>().size() == QSize(1, 1), source.constData());
    }
}

void tst_FvUpdater::releaseNotesRedirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("finalPath");
    QTest::addColumn<bool>("credentials");
    QTest::newRow("relative, same origin")
            << QByteArray("moved/notes") << QByteArray("/moved/notes") << true;
    QTest::newRow("other origin") << QByteArray("http://localhost:%1/moved/notes")
                                  << QByteArray("/moved/notes") << false;
}

void tst_FvUpdater::releaseNotesRedirects()
{
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, finalPath);
    QFETCH(bool, credentials);
    location.replace("%1", QByteArray::number(server.url("/").port()));
    server.route("/notes/v22", HttpServer::redirect(location));
    server.route("/notes/moved/notes", HttpServer::ok("moved notes"));
    server.route("/moved/notes", HttpServer::ok("moved notes"));
    FvUpdateWindow *window = offer("2.2", "https://downloads.pagimo.example/p.exe", "/notes/v22");
    QVERIFY(window);
    auto *notes = window->findChild<QTextEdit *>("releaseNotesWebView");
    QTRY_COMPARE_WITH_TIMEOUT(notes->toPlainText(), QStringLiteral("moved notes"), 5000);

    const HttpServer::Request first = server.requests.at(1);
    QCOMPARE(first.path, QByteArray("/notes/v22"));
    QCOMPARE(first.headers.value("x-lc-id"), QByteArray("abcdefghijklmnopqrstuvwx-12345678"));
    QCOMPARE(first.headers.value("x-lc-key"), QByteArray("key0key1key2key3key4key5"));
    QCOMPARE(first.headers.value("content-type"), QByteArray("application/json"));
    const HttpServer::Request last = server.requests.last();
    QVERIFY(last.path.endsWith(finalPath));
    QCOMPARE(last.headers.contains("x-lc-id"), credentials);
    QCOMPARE(last.headers.contains("x-lc-key"), credentials);
    QCOMPARE(last.headers.value("content-type"), QByteArray("application/json"));
}

void tst_FvUpdater::oversizedFeedFails()
{
    // A valid feed, padded past the cap with a comment.
    const QByteArray padding = "<!--" + QByteArray(FvUpdater::maxFeedBytes, 'x') + "-->";
    server.route("/feed.xml",
                 HttpServer::ok(::feed(padding + item(enclosure("2.2"))), "application/xml"));
    MessageBoxWatcher boxes;
    QSignalSpy finished(FvUpdater::instance(), &FvUpdater::checkFinished);
    FvUpdater::instance()->setFeedURL(server.url("/feed.xml"));
    QVERIFY(FvUpdater::instance()->CheckForUpdatesNotSilent());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
    QCOMPARE(boxes.messages,
             QStringList{QStringLiteral("Error|Feed download failed: the feed is larger than "
                                        "%1 bytes.")
                                 .arg(FvUpdater::maxFeedBytes)});
    QVERIFY(!FvUpdater::instance()->currentProposal());
}

void tst_FvUpdater::oversizedReleaseNotesNotShown()
{
    server.route("/notes",
                 HttpServer::ok(QByteArray(FvUpdateWindow::maxReleaseNotesBytes + 1, 'n')));
    server.route("/small", HttpServer::ok("small notes"));
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    auto *notes = window->findChild<QTextEdit *>("releaseNotesWebView");
    QTRY_COMPARE(server.requests.size(), 2);
    QTest::qWait(100);
    QCOMPARE(notes->toPlainText(), QString());
    // The window still answers: the next request is shown.
    window->requestReleaseNotes(server.url("/small"));
    QTRY_COMPARE_WITH_TIMEOUT(notes->toPlainText(), QStringLiteral("small notes"), 5000);
}

void tst_FvUpdater::windowsGoWithMainWindow()
{
    auto *main = new QWidget;
    main->resize(800, 600);
    main->show();
    FvUpdater::instance()->setParentWidget(main);
    FvUpdateWindow *window = offer("2.2");
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), main);
    QVERIFY(window->isWindow());
    window->findChild<QPushButton *>("installUpdateButton")->click();
    QPointer<QWidget> dialog = topLevel("FvUpdateConfirmDialog");
    QVERIFY(dialog);
    QPointer<QWidget> guard(window);
    delete main;
    QVERIFY(!guard);
    QVERIFY(!dialog);
    // The checker forgets them: a new offer opens a fresh window.
    QVERIFY(!topLevel("FvUpdateWindow"));
    FvUpdater::instance()->setParentWidget(nullptr);
    QVERIFY(offer("2.2"));
}

QTEST_MAIN(tst_FvUpdater)
#include "tst_fvupdater.moc"
