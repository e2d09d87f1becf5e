#pragma once

#include <QNetworkAccessManager>
#include <QUrl>
#include <QWidget>

class FvAvailableUpdate;
class QNetworkReply;

namespace Ui {
class FvUpdateWindow;
}

// The window that offers a newer version with its release notes: skip, remind, or download.
class FvUpdateWindow : public QWidget
{
    Q_OBJECT

public:
    explicit FvUpdateWindow(QWidget *parent = nullptr);
    ~FvUpdateWindow() override;

    // Fills the texts and asks for the release notes of proposal; false when there is none.
    bool fillFromProposal(const FvAvailableUpdate *proposal);
    void requestReleaseNotes(const QUrl &url);
    // The offered version was skipped before: it says so, and its skip button stops skipping.
    void showSkipped();

    // Release notes larger than this are not shown.
    static constexpr qint64 maxReleaseNotesBytes = 256 * 1024;

    // The release-notes service's credentials; they go only to the address the feed named.
    static void setReleaseNotesCredentials(const QString &appId, const QString &appKey);

signals:
    void installRequested();
    void skipRequested();
    void remindLaterRequested();
    void unskipRequested();
    // The window is going away.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void QueryFinished();
    void releaseNotesReadyRead();

private:
    void sendReleaseNotesRequest(const QUrl &url);

    Ui::FvUpdateWindow *ui;
    QNetworkReply *reply = nullptr;
    QNetworkAccessManager manager;
    QUrl releaseNotesUrl;
    QByteArray releaseNotesBody;
    bool releaseNotesTooLarge = false;
    bool skipped = false;
    QUrl releaseNotesOrigin;
    int redirects = 0;

    static QString releaseNotesAppId;
    static QString releaseNotesAppKey;
};
