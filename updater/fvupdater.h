#pragma once

#include "logging/logging.h"
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamReader>

class QNetworkReply;
class QTranslator;
class FvAvailableUpdate;

class FvUpdateConfirmDialog;
class FvUpdateWindow;

// The shared update checker: downloads the appcast feed, offers a newer version in the update
// window and carries the user's answer through. Nothing is downloaded or installed here; a
// confirmed update is handed to the web browser.
class FvUpdater : public QObject
{
    Q_OBJECT

public:
    // The running version, from the build.
    static const char *const currentVersion;
    static constexpr const char *fallbackApplicationName = "pagimo";
    // Redirects followed in a row before a download is given up.
    static constexpr int maxRedirects = 10;
    // A feed larger than this is not read: its download fails.
    static constexpr qint64 maxFeedBytes = 1024 * 1024;

    static FvUpdater *instance();
    static void dropInstance();

    void setFeedURL(const QString &url);
    void setFeedURL(const QUrl &url);
    QString feedURL() const;

    FvAvailableUpdate *currentProposal() const { return proposal; }
    // The window the update window and the confirmation dialog open over and close with.
    void setParentWidget(QWidget *parent) { parentWidget = parent; }
    void updateWindowClosed();
    void confirmationDialogClosed();

    // Why a redirect from one address to another must not be followed; empty when it may be.
    static QString refusedRedirect(const QUrl &from, const QUrl &to, int redirectsSoFar);
    // Whether the browser may be given this download address.
    static bool isDownloadAddress(const QUrl &url);

    // The first item of an appcast, field by field. Its enclosure is the one for this system.
    struct FeedItem
    {
        QString title, link, releaseNotesLink, pubDate;
        QString enclosureUrl, enclosureVersion, enclosurePlatform, enclosureType;
        long enclosureLength = 0;
        bool complete = false; // the item ended; false when the feed has none
        QString error;         // why the feed could not be read
    };
    // Reads from reader up to the end of the feed's first item.
    static FeedItem readFeedItem(QXmlStreamReader &reader);

signals:
    // A check is over: the feed was read and judged, or its download failed.
    void checkFinished();

public slots:
    // The default argument gives the meta-object CheckForUpdates() as well.
    bool CheckForUpdates(bool silentAsMuchAsItCouldGet = true);
    bool CheckForUpdatesSilent();
    bool CheckForUpdatesNotSilent();

protected slots:
    void InstallUpdate();
    void SkipUpdate();
    void RemindMeLater();
    void UpdateInstallationConfirmed();
    void UpdateInstallationNotConfirmed();

private slots:
    void httpFeedReadyRead();
    void httpFeedUpdateDataReadProgress(qint64 bytesRead, qint64 totalBytes);
    void httpFeedDownloadFinished();

private:
    FvUpdater();
    ~FvUpdater() override;

    void beginFeedDownload(const QUrl &url);
    void abortFeedDownload();
    bool parseFeed();
    bool evaluateItem(QString title, QString link, QString releaseNotesLink, QString pubDate,
                      QString enclosureUrl, QString enclosureVersion, QString enclosurePlatform,
                      long enclosureLength, QString enclosureType);
    void reportError(const QString &message, bool evenWhenSilent);
    void reportInformation(const QString &message, bool evenWhenSilent);
    // A parentless modal box, unless the check is silent and the message may stay unsaid.
    void showMessage(int icon, const QString &text, const QString &message, bool evenWhenSilent);
    void openUpdateWindow();
    void closeUpdateWindow();
    void openConfirmationDialog();
    void closeConfirmationDialog();
    void installUpdaterCatalogue();

    // Guarded: with a parent widget, the windows also go when it goes.
    QPointer<FvUpdateWindow> updateWindow;
    QPointer<FvUpdateConfirmDialog> confirmationDialog;
    QPointer<QWidget> parentWidget;
    qint64 feedBytes = 0;
    bool feedTooLarge = false;
    FvAvailableUpdate *proposal = nullptr;
    bool silentAsMuchAsItCouldGet = true;
    QUrl feedUrl;
    QNetworkAccessManager network;
    QNetworkReply *reply = nullptr;
    bool downloadAborted = false;
    QXmlStreamReader feedReader;
    int redirects = 0;
    QTranslator *catalogue = nullptr;
};
