/*
 * Shows an offered update and fetches its release notes into a text browser whose document draws
 * only pictures carried in data: URLs. fillFromProposal fills the labels and starts
 * requestReleaseNotes. Each request replaces any reply still running. releaseNotesReadyRead
 * gathers the body up to maxReleaseNotesBytes, and QueryFinished then either follows a redirect
 * that FvUpdater::refusedRedirect allows or shows the text. The credentials are static, so every
 * window shares them, and they are sent only to the scheme, host and port of the link the proposal
 * gave. Button clicks leave as signals, and the window deletes itself once closed has been
 * emitted.
 */
#include "updater/fvupdatewindow.h"
#include "ui_fvupdatewindow.h"

#include "buildconfig.h"
#include "updater/fvavailableupdate.h"
#include "updater/fvupdater.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QShortcut>
#include <QDesktopServices>
#include <QImageReader>
#include <QTextBrowser>
#include <QTextDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

// Defaults from the build configuration; setReleaseNotesCredentials replaces them for every window
// at once.
QString FvUpdateWindow::releaseNotesAppId = QStringLiteral(PAGIMO_RELEASE_NOTES_APP_ID);
QString FvUpdateWindow::releaseNotesAppKey = QStringLiteral(PAGIMO_RELEASE_NOTES_APP_KEY);

namespace {

const QString applicationName = QStringLiteral("pagimo");

// Notes come from the network: they may show pictures they carry themselves (data: URLs) and
// nothing else. No file, device or other address is ever read for them, and a picture that would
// take much memory to decode is left out. A refused picture is answered with an empty one: given
// nothing, the text layout would read the name as a file itself.
class ReleaseNotesDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

    // About 16.7 million pixels. It is checked against the size in the picture's header, before
    // any decoding.
    static constexpr qint64 maxPicturePixels = 4096 * 4096;

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        // Style sheets and other non-image resources get nothing.
        if (type != QTextDocument::ImageResource)
            return QVariant();
        const QImage picture = carried(name);
        if (!picture.isNull())
            return picture;
        QImage nothing(1, 1, QImage::Format_ARGB32_Premultiplied);
        nothing.fill(Qt::transparent);
        return nothing;
    }

private:
    // The picture of a data:[type][;base64],payload URL; a null image for any other.
    static QImage carried(const QUrl &name)
    {
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
            return QImage();
        // Everything before the first comma is the media type and flags, and everything after it
        // is the payload; a URL without a comma is refused.
        const QByteArray url = name.toEncoded();
        const int comma = url.indexOf(',');
        if (comma < 0)
            return QImage();
        QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1));
        // Base64 is undone only when the part before the comma ends in ";base64", and only after
        // percent-decoding, so a payload that was itself percent-encoded still decodes.
        if (url.left(comma).endsWith(";base64"))
            payload = QByteArray::fromBase64(payload);
        QBuffer buffer(&payload);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The size comes from the header alone. An unknown format gives an invalid size and is
        // refused without being read.
        const QSize size = reader.size();
        if (!size.isValid() || qint64(size.width()) * size.height() > maxPicturePixels)
            return QImage();
        return reader.read();
    }
};

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
            && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
            && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
            == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

FvUpdateWindow::FvUpdateWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , ui(new Ui::FvUpdateWindow)
    , manager(nullptr)
{
    ui->setupUi(this);
    // Closing the window deletes it, and closeEvent emits closed first.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->releaseNotesWebView->setDocument(new ReleaseNotesDocument(ui->releaseNotesWebView));
    // A link in the notes opens in the browser only when it is a web address.
    connect(ui->releaseNotesWebView, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            && !url.host().isEmpty())
            QDesktopServices::openUrl(url);
        else
            qCWarning(lcUpdater) << "Link in the release notes not opened:" << url.toString();
    });
    ui->newVersionIsAvailableLabel->setText(
            ui->newVersionIsAvailableLabel->text().arg(applicationName));

    connect(ui->installUpdateButton, &QPushButton::clicked, this, &FvUpdateWindow::installRequested);
    // The skip button has two jobs. Normally it asks for the version to be skipped. After
    // showSkipped it withdraws the earlier skip once and is then disabled, so it cannot be pressed
    // twice.
    connect(ui->skipThisVersionButton, &QPushButton::clicked, this, [this] {
        if (!skipped) {
            emit skipRequested();
            return;
        }
        emit unskipRequested();
        skipped = false;
        ui->skipThisVersionButton->setEnabled(false);
        ui->skipThisVersionButton->setText(tr("已不再跳过"));
    });
    // Esc closes the window, as it closes dialogs.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    connect(ui->remindMeLaterButton, &QPushButton::clicked, this,
            &FvUpdateWindow::remindLaterRequested);
}

FvUpdateWindow::~FvUpdateWindow()
{
    delete ui;
}

void FvUpdateWindow::showSkipped()
{
    skipped = true;
    ui->wouldYouLikeToDownloadLabel->setText(ui->wouldYouLikeToDownloadLabel->text()
                                             + tr("<p>这个版本您之前选择了跳过。</p>"));
    ui->skipThisVersionButton->setText(tr("不再跳过"));
}

void FvUpdateWindow::setReleaseNotesCredentials(const QString &appId, const QString &appKey)
{
    releaseNotesAppId = appId;
    releaseNotesAppKey = appKey;
}

bool FvUpdateWindow::fillFromProposal(const FvAvailableUpdate *proposal)
{
    if (!proposal)
        return false;
    // The three values that fill the download label's placeholders, logged in order.
    qCDebug(lcUpdater) << applicationName;
    qCDebug(lcUpdater) << proposal->enclosureVersion();
    qCDebug(lcUpdater) << FvUpdater::currentVersion;
    // The version comes from the feed: escaped, so that it cannot bring markup of its own.
    ui->wouldYouLikeToDownloadLabel->setText(ui->wouldYouLikeToDownloadLabel->text().arg(
            applicationName, proposal->enclosureVersion().toHtmlEscaped(),
            QLatin1String(FvUpdater::currentVersion)));
    qCDebug(lcUpdater) << "release note:" << proposal->releaseNotesLink();
    // The origin is fixed here and not moved by redirects, so a redirect to another host gets the
    // request without credentials.
    releaseNotesOrigin = proposal->releaseNotesLink();
    // The redirect count starts afresh for each proposal; QueryFinished raises it and
    // refusedRedirect caps it.
    redirects = 0;
    requestReleaseNotes(proposal->releaseNotesLink());
    return true;
}

void FvUpdateWindow::requestReleaseNotes(const QUrl &url)
{
    releaseNotesUrl = url;
    QNetworkRequest request(url);
    // The credentials go only to the scheme, host and port the feed named.
    if (sameOrigin(url, releaseNotesOrigin)) {
        request.setRawHeader("X-LC-Id", releaseNotesAppId.toUtf8());
        request.setRawHeader("X-LC-Key", releaseNotesAppKey.toUtf8());
    }
    request.setRawHeader("Content-Type", "application/json");
    qCDebug(lcUpdater) << url.toString();
    // The old reply is cut off from this window before it is dropped, so its late finished signal
    // cannot reach QueryFinished and mix with the new body.
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    releaseNotesBody.clear();
    releaseNotesTooLarge = false;
    reply = manager.get(request);
    connect(reply, &QNetworkReply::readyRead, this, &FvUpdateWindow::releaseNotesReadyRead);
    connect(reply, &QNetworkReply::finished, this, &FvUpdateWindow::QueryFinished);
}

void FvUpdateWindow::releaseNotesReadyRead()
{
    if (!reply || releaseNotesTooLarge)
        return;
    releaseNotesBody += reply->readAll();
    // Once over the limit, the body is thrown away and the download aborted. The abort still leads
    // to finished, where the flag stops the text from being shown.
    if (releaseNotesBody.size() > maxReleaseNotesBytes) {
        releaseNotesTooLarge = true;
        releaseNotesBody.clear();
        reply->abort();
    }
}

void FvUpdateWindow::QueryFinished()
{
    // The tail left after the last readyRead is added and checked against the limit once more.
    if (!releaseNotesTooLarge)
        releaseNotesBody += reply->readAll();
    if (releaseNotesBody.size() > maxReleaseNotesBytes)
        releaseNotesTooLarge = true;
    const QByteArray body = releaseNotesTooLarge ? QByteArray() : releaseNotesBody;
    releaseNotesBody.clear();
    // The redirect target is read before the reply is released, because after that the reply may
    // be gone.
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    reply->deleteLater();
    reply = nullptr;

    if (!target.isNull()) {
        const QUrl next = releaseNotesUrl.resolved(target.toUrl());
        qCDebug(lcUpdater) << "redirectedUrl:" << next;
        const QString refusal = FvUpdater::refusedRedirect(releaseNotesUrl, next, redirects);
        // A refused redirect leaves the notes area as it was.
        if (!refusal.isEmpty()) {
            qCWarning(lcUpdater).noquote() << "Release notes not followed:" << refusal;
            return;
        }
        ++redirects;
        requestReleaseNotes(next);
        return;
    }
    if (releaseNotesTooLarge) {
        qCWarning(lcUpdater) << "Release notes not shown: larger than" << maxReleaseNotesBytes
                             << "bytes";
        return;
    }
    qCDebug(lcUpdater) << "release notes received";
    // The text ends at the first NUL byte. Pictures in it come only through
    // ReleaseNotesDocument::loadResource.
    const int zero = body.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? body : body.left(zero));
    qCDebug(lcUpdater) << "get returned:" << text.left(200);
    ui->releaseNotesWebView->setText(text);
}

void FvUpdateWindow::closeEvent(QCloseEvent *event)
{
    emit closed();
    event->accept();
}
