/*
 * Checks a web feed for a newer build and leads the user from the offer to the browser download.
 * CheckForUpdates checks the application settings and starts a network reply. The read and
 * progress handlers count the bytes against a cap and feed them to an XML reader. The finished
 * handler then either follows a redirect, reports a failure, or parses the first item. A new
 * version that is not ignored becomes the proposal, shown in an update window whose buttons call
 * back into the updater; installing goes through a confirmation dialog before the address is
 * opened. The reply, the proposal and both window pointers live in the single shared instance, and
 * setFeedURL must come before a check.
 */
#include "updater/fvupdater.h"

#include "logging/logging.h"

#include "updater/fvavailableupdate.h"
#include "updater/fvignoredversions.h"
#include "updater/fvplatform.h"
#include "updater/fvupdateconfirmdialog.h"
#include "updater/fvupdatewindow.h"
#include "updater/fvversioncompare.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QMessageBox>
#include <QAtomicPointer>
#include <QMutex>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QWidget>
#include <QTranslator>

// The build's own version, compared with each feed version and used as the fallback application
// version.
const char *const FvUpdater::currentVersion = PAGIMO_VERSION;

namespace {
// The shared instance: published with release order once built, so a reader that sees the
// pointer sees the whole object; creation and dropping take the mutex.
QAtomicPointer<FvUpdater> sharedInstance;
QMutex instanceMutex;
} // namespace

// The lock-free read serves every call after the first; the mutex and the second read make sure
// two first callers never build two updaters.
FvUpdater *FvUpdater::instance()
{
    FvUpdater *updater = sharedInstance.loadAcquire();
    if (updater)
        return updater;
    QMutexLocker locker(&instanceMutex);
    // Relaxed is enough here because the mutex already orders this read against other creators.
    updater = sharedInstance.loadRelaxed();
    if (!updater) {
        updater = new FvUpdater;
        sharedInstance.storeRelease(updater);
    }
    return updater;
}

// The mutex keeps a concurrent instance() from building while the old one is deleted; a later call
// builds a new updater.
void FvUpdater::dropInstance()
{
    QMutexLocker locker(&instanceMutex);
    delete sharedInstance.loadRelaxed();
    sharedInstance.storeRelease(nullptr);
}

FvUpdater::FvUpdater()
    : QObject(nullptr)
{
    installUpdaterCatalogue();
}

FvUpdater::~FvUpdater()
{
    delete proposal;
    proposal = nullptr;
    closeConfirmationDialog();
    closeUpdateWindow();
    if (reply) {
        // Disconnecting before abort keeps the finished signal that abort sends from reaching this
        // updater while it is being destroyed.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void FvUpdater::installUpdaterCatalogue()
{
    // Parented to the updater so it goes with it; installed only if a catalogue for the system
    // locale loads, such as "updater_" followed by the locale name.
    catalogue = new QTranslator(this);
    if (catalogue->load(QStringLiteral("updater_") + QLocale::system().name()))
        QCoreApplication::installTranslator(catalogue);
}

void FvUpdater::setFeedURL(const QString &url)
{
    feedUrl = QUrl(url, QUrl::TolerantMode);
}

void FvUpdater::setFeedURL(const QUrl &url)
{
    feedUrl = url;
}

QString FvUpdater::feedURL() const
{
    return feedUrl.toString();
}

// Called when the window reports that it is closing, so later close calls do not reach it.
void FvUpdater::updateWindowClosed()
{
    updateWindow = nullptr;
}

void FvUpdater::confirmationDialogClosed()
{
    confirmationDialog = nullptr;
}

// True means only that a download started; the result comes later through the message boxes, the
// update window and checkFinished. The silent flag is stored before the name checks, so a silent
// check that fails on them shows no box.
bool FvUpdater::CheckForUpdates(bool silentAsMuchAsItCouldGet)
{
    qCDebug(lcUpdater) << "on Checking for updating..1";
    if (feedUrl.isEmpty()) {
        qCCritical(lcUpdater)
                << "Please set feed URL via setFeedURL() before calling CheckForUpdates().";
        return false;
    }
    this->silentAsMuchAsItCouldGet = silentAsMuchAsItCouldGet;

    if (QCoreApplication::organizationName().isEmpty()) {
        qCCritical(lcUpdater) << "QApplication::organizationName is not set. Please do that.";
        return false;
    }
    qCDebug(lcUpdater) << "on Checking for updating..2";
    if (QCoreApplication::organizationDomain().isEmpty()) {
        qCCritical(lcUpdater) << "QApplication::organizationDomain is not set. Please do that.";
        return false;
    }
    if (QCoreApplication::applicationName().isEmpty()) {
        qCWarning(lcUpdater).noquote()
                << QStringLiteral("QApplication::applicationName is not set, setting it to '%1'")
                           .arg(QLatin1String(fallbackApplicationName));
        // The missing name is filled in because the user agent and the settings store use it.
        QCoreApplication::setApplicationName(QLatin1String(fallbackApplicationName));
    }
    qCDebug(lcUpdater) << "on Checking for updating..3";
    if (QCoreApplication::applicationVersion().isEmpty()) {
        qCWarning(lcUpdater).noquote()
                << QStringLiteral("QApplication::applicationVersion is not set, setting it to '%1'")
                           .arg(QLatin1String(currentVersion));
        QCoreApplication::setApplicationVersion(QLatin1String(currentVersion));
    }
    qCDebug(lcUpdater) << "on Checking for updating..4";
    // A check already running is stopped, so at most one reply feeds the reader.
    if (reply)
        abortFeedDownload();
    qCDebug(lcUpdater) << "on Checking for updating..5";
    // Cleared only after the old reply's finish has run, so that the new reply is handled
    // normally.
    downloadAborted = false;
    // Redirects are counted for this check alone.
    redirects = 0;
    beginFeedDownload(feedUrl);
    qCDebug(lcUpdater) << "on Checking for updating..6";
    return true;
}

bool FvUpdater::CheckForUpdatesSilent()
{
    return CheckForUpdates(true);
}

bool FvUpdater::CheckForUpdatesNotSilent()
{
    return CheckForUpdates(false);
}

void FvUpdater::beginFeedDownload(const QUrl &url)
{
    // Every hop starts with an empty reader and a zero count, so the size cap applies to each
    // response on its own.
    feedReader.clear();
    feedBytes = 0;
    feedTooLarge = false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QCoreApplication::applicationName());
    // The updater holds the reply until a finished handler releases it with deleteLater.
    reply = network.get(request);
    qCDebug(lcUpdater) << "on Checking for updating..7";
    connect(reply, &QNetworkReply::readyRead, this, &FvUpdater::httpFeedReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this,
            &FvUpdater::httpFeedUpdateDataReadProgress);
    connect(reply, &QNetworkReply::finished, this, &FvUpdater::httpFeedDownloadFinished);
}

void FvUpdater::abortFeedDownload()
{
    // abort() announces the reply's end at once, while the flag is still set.
    downloadAborted = true;
    reply->abort();
}

void FvUpdater::httpFeedReadyRead()
{
    qCDebug(lcUpdater) << "on Checking for updating..8";
    auto *source = qobject_cast<QNetworkReply *>(sender());
    // Signals from a reply that was replaced, or that come after the cap was passed, are ignored.
    if (!source || source != reply || feedTooLarge)
        return;
    const QByteArray bytes = reply->readAll();
    feedBytes += bytes.size();
    if (feedBytes > maxFeedBytes) {
        // Cut short here: the finished handler reports it as a failed download.
        feedTooLarge = true;
        reply->abort();
        return;
    }
    // The reader only buffers the data here; parsing waits for the finished handler.
    feedReader.addData(bytes);
}

void FvUpdater::httpFeedUpdateDataReadProgress(qint64, qint64 totalBytes)
{
    // A feed that announces more than the cap is not read at all.
    if (sender() == reply && reply && !feedTooLarge && totalBytes > maxFeedBytes) {
        feedTooLarge = true;
        reply->abort();
    }
}

// The checks run in a fixed order: a dropped or stale reply, the size cap, a network error, a
// redirect, and only then the feed itself. The size is checked before the error because the abort
// at the cap leaves the reply in an error state, and the user should see the size as the reason.
void FvUpdater::httpFeedDownloadFinished()
{
    qCDebug(lcUpdater) << "on Checking for updating..9";
    auto *finished = qobject_cast<QNetworkReply *>(sender());
    // When the handler is called directly there is no sender, and the current reply is taken.
    if (!finished)
        finished = reply;
    if (downloadAborted || finished != reply) {
        qCDebug(lcUpdater) << "on Checking for updating..11";
        // Only released: a dropped reply reports nothing and does not emit checkFinished.
        finished->deleteLater();
        return;
    }

    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    // After an abort at the cap the rest is not read, and the cap figure becomes the reason given.
    const QByteArray rest = feedTooLarge ? QByteArray() : reply->readAll();
    feedBytes += rest.size();
    if (feedTooLarge || feedBytes > maxFeedBytes) {
        reply->deleteLater();
        reply = nullptr;
        reportError(tr("Feed download failed: %1.")
                            .arg(tr("the feed is larger than %1 bytes").arg(maxFeedBytes)),
                    false);
        emit checkFinished();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcUpdater) << "on Checking for updating..12";
        const QString error = reply->errorString();
        reply->deleteLater();
        reply = nullptr;
        reportError(tr("Feed download failed: %1.").arg(error), false);
        emit checkFinished();
        return;
    }
    if (!target.isNull()) {
        qCDebug(lcUpdater) << "on Checking for updating..13";
        const QUrl next = feedUrl.resolved(target.toUrl());
        const QString refusal = refusedRedirect(feedUrl, next, redirects);
        reply->deleteLater();
        reply = nullptr;
        if (!refusal.isEmpty()) {
            reportError(tr("Feed download failed: %1.").arg(refusal), false);
            emit checkFinished();
            return;
        }
        ++redirects;
        feedUrl = next;
        // The redirect's own body is never parsed: beginFeedDownload clears the reader for the new
        // address.
        beginFeedDownload(feedUrl);
        return;
    }
    qCDebug(lcUpdater) << "on Checking for updating..10";
    feedReader.addData(rest); // whatever arrived after the last readyRead
    // The reply is released first: a message box of the parser runs a nested event loop.
    reply->deleteLater();
    reply = nullptr;
    parseFeed();
    emit checkFinished();
}

// An empty string allows the hop. With maxRedirects hops already taken, the next one is refused.
// https to http is refused, while http to https is allowed; schemes are compared without regard to
// case.
QString FvUpdater::refusedRedirect(const QUrl &from, const QUrl &to, int redirectsSoFar)
{
    if (redirectsSoFar >= maxRedirects)
        return tr("more than %1 redirects in a row").arg(maxRedirects);
    if (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return tr("a secure address redirected to an insecure one (%1)").arg(to.toString());
    return QString();
}

bool FvUpdater::isDownloadAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                || scheme == QLatin1String("ftp"));
}

// Reads up to the end of the first item and returns it with complete set. If the data runs out
// first, the item comes back incomplete and without an error. Text of an element is appended,
// because the reader may give one element's text in several pieces.
FvUpdater::FeedItem FvUpdater::readFeedItem(QXmlStreamReader &reader)
{
    FeedItem item;
    QString currentTag, currentQualifiedTag;
    forever {
        if (reader.atEnd())
            return item; // no item
        reader.readNext();

        if (reader.isStartElement()) {
            currentTag = reader.name().toString();
            currentQualifiedTag = reader.qualifiedName().toString();
            if (reader.name() == QLatin1String("item")) {
                // A new item starts empty, so the channel's own title and link read before it are
                // dropped.
                item = FeedItem();
            } else if (reader.name() == QLatin1String("enclosure")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QString platform =
                        attributes.value(QLatin1String("pagimo:platform")).toString().trimmed();
                // Enclosures for other platforms are skipped; if several match, the last one read
                // fills the fields.
                if (attributes.hasAttribute(QLatin1String("pagimo:platform"))
                    && FvPlatform::MatchesRunningPlatform(platform)) {
                    item.enclosurePlatform = platform;
                    item.enclosureUrl = attributes.value(QLatin1String("url")).toString().trimmed();
                    const QString sparkleVersion =
                            attributes.value(QLatin1String("sparkle:version")).toString().trimmed();
                    if (!sparkleVersion.isEmpty())
                        item.enclosureVersion = sparkleVersion;
                    const QString pagimoVersion =
                            attributes.value(QLatin1String("pagimo:version")).toString().trimmed();
                    // pagimo:version overrides sparkle:version when both are given.
                    if (!pagimoVersion.isEmpty())
                        item.enclosureVersion = pagimoVersion;
                    // A missing or non-numeric length becomes 0.
                    item.enclosureLength =
                            attributes.value(QLatin1String("length")).toString().toInt();
                    item.enclosureType =
                            attributes.value(QLatin1String("type")).toString().trimmed();
                }
            }
        } else if (reader.isEndElement()) {
            if (reader.name() == QLatin1String("item")) {
                item.complete = true;
                return item;
            }
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            const QString text = reader.text().toString().trimmed();
            if (currentTag == QLatin1String("title"))
                item.title += text;
            else if (currentTag == QLatin1String("link"))
                item.link += text;
            else if (currentQualifiedTag == QLatin1String("sparkle:releaseNotesLink"))
                item.releaseNotesLink += text;
            else if (currentTag == QLatin1String("pubDate"))
                item.pubDate += text;
        }

        if (reader.error() != QXmlStreamReader::NoError
            && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            item.complete = false;
            item.error = tr("Feed parsing failed: %1 %2.")
                                 .arg(QString::number(reader.lineNumber()), reader.errorString());
            return item;
        }
    }
}

// Only the first item of the feed is considered. A parse error is reported before a missing item,
// and otherwise the result is evaluateItem's.
bool FvUpdater::parseFeed()
{
    const FeedItem item = readFeedItem(feedReader);
    if (!item.error.isEmpty()) {
        reportError(item.error, false);
        return false;
    }
    if (!item.complete) {
        reportInformation(tr("No updates were found."), false);
        return false;
    }
    return evaluateItem(item.title, item.link, item.releaseNotesLink, item.pubDate,
                        item.enclosureUrl, item.enclosureVersion, item.enclosurePlatform,
                        item.enclosureLength, item.enclosureType);
}

bool FvUpdater::evaluateItem(QString title, QString link, QString releaseNotesLink, QString pubDate,
                             QString enclosureUrl, QString enclosureVersion,
                             QString enclosurePlatform, long enclosureLength, QString enclosureType)
{
    qCDebug(lcUpdater) << "Title:" << title;
    qCDebug(lcUpdater) << "Link:" << link;
    qCDebug(lcUpdater) << "Release notes link:" << releaseNotesLink;
    qCDebug(lcUpdater) << "Pub. date:" << pubDate;
    qCDebug(lcUpdater) << "Enclosure URL:" << enclosureUrl;
    qCDebug(lcUpdater) << "Enclosure version:" << enclosureVersion;
    qCDebug(lcUpdater) << "Enclosure platform:" << enclosurePlatform;
    qCDebug(lcUpdater) << "Enclosure length:" << enclosureLength;
    qCDebug(lcUpdater) << "Enclosure type:" << enclosureType;

    // sparkle:releaseNotesLink wins over link; if only link is given it fills both, so the
    // proposal always gets a notes address.
    if (!releaseNotesLink.isEmpty()) {
        link = releaseNotesLink;
    } else if (link.isEmpty()) {
        reportError(tr("Feed error: \"release notes\" link is empty"), false);
        return false;
    } else {
        releaseNotesLink = link;
    }
    // Only an http or https notes address is accepted.
    if (!link.startsWith(QLatin1String("http://")) && !link.startsWith(QLatin1String("https://"))) {
        reportError(tr("Feed error: invalid \"release notes\" link"), false);
        return false;
    }
    if (enclosureUrl.isEmpty() || enclosureVersion.isEmpty() || enclosurePlatform.isEmpty()) {
        reportError(tr("Feed error: invalid \"enclosure\" with the download link"), false);
        return false;
    }
    // A check asked for by hand shows a newer version even when it was skipped, so that it can
    // still be installed or no longer skipped.
    const bool skipped = FVIgnoredVersions::IsSkipped(enclosureVersion)
            && FvVersionCompare::Compare(QByteArray(currentVersion), enclosureVersion.toUtf8())
                    == FvVersionCompare::FirstOlder;
    // An ignored version is shown only when it was ignored because it was skipped, is newer, and
    // the check was asked for by hand. For example, running 1.2 with 1.3 skipped: a silent check
    // reports nothing, and a manual one opens the window marked as skipped. True is returned as
    // well when nothing is shown, because the feed itself was read without fault.
    if (FVIgnoredVersions::IsIgnored(enclosureVersion) && !(skipped && !silentAsMuchAsItCouldGet)) {
        qCDebug(lcUpdater).noquote()
                << QStringLiteral("Version '%1' is ignored, too old or something like that.")
                           .arg(enclosureVersion);
        reportInformation(tr("No updates were found."), false);
        return true;
    }

    // A new proposal replaces the one from any earlier check, and the window opened next reads
    // from it.
    delete proposal;
    proposal = new FvAvailableUpdate;
    proposal->setTitle(title);
    proposal->setReleaseNotesLink(releaseNotesLink);
    proposal->setPubDate(pubDate);
    proposal->setEnclosureUrl(enclosureUrl);
    proposal->setEnclosureVersion(enclosureVersion);
    proposal->setEnclosurePlatform(enclosurePlatform);
    proposal->setEnclosureLength(enclosureLength);
    proposal->setEnclosureType(enclosureType);
    openUpdateWindow();
    if (updateWindow && skipped)
        updateWindow->showSkipped();
    return true;
}

void FvUpdater::reportError(const QString &message, bool evenWhenSilent)
{
    showMessage(QMessageBox::Critical, tr("Error"), message, evenWhenSilent);
}

void FvUpdater::reportInformation(const QString &message, bool evenWhenSilent)
{
    showMessage(QMessageBox::Information, tr("Information"), message, evenWhenSilent);
}

void FvUpdater::showMessage(int icon, const QString &text, const QString &message,
                            bool evenWhenSilent)
{
    // Silent checks show only messages marked evenWhenSilent, which are the errors from an install
    // the user asked for.
    if (silentAsMuchAsItCouldGet && !evenWhenSilent)
        return;
    QMessageBox box;
    box.setIcon(QMessageBox::Icon(icon));
    box.setText(text);
    box.setInformativeText(message);
    // exec runs a nested event loop until the box is closed.
    box.exec();
}

void FvUpdater::InstallUpdate()
{
    qCDebug(lcUpdater) << "Install update";
    // Only asks; the address is opened in UpdateInstallationConfirmed.
    openConfirmationDialog();
}

void FvUpdater::SkipUpdate()
{
    qCDebug(lcUpdater) << "Skip update";
    if (!proposal) {
        qCWarning(lcUpdater) << "Proposed update is NULL (shouldn't be at this point)";
        return;
    }
    // The stored skip makes later checks pass over this version through IsIgnored.
    FVIgnoredVersions::Ignore(proposal->enclosureVersion());
    closeUpdateWindow();
    closeConfirmationDialog();
}

void FvUpdater::RemindMeLater()
{
    qCDebug(lcUpdater) << "Remind me later";
    closeUpdateWindow();
    closeConfirmationDialog();
}

void FvUpdater::UpdateInstallationConfirmed()
{
    qCDebug(lcUpdater) << "Confirm update installation";
    if (!proposal) {
        qCWarning(lcUpdater) << "Proposed update is NULL (shouldn't be at this point)";
        return;
    }
    const QUrl url = proposal->enclosureUrl();
    // Only web and FTP addresses go to the browser: a feed must not be able to start a local
    // program or open a local file.
    if (!isDownloadAddress(url)) {
        reportError(tr("The download address \"%1\" is not a web address and was not opened.")
                            .arg(url.toString()),
                    true);
        return;
    }
    // On a refused or failed open, both windows stay up so the user can try again or copy the
    // address.
    if (!QDesktopServices::openUrl(url)) {
        reportError(tr("Unable to open this link in a browser. Please do it manually."), true);
        return;
    }
    closeUpdateWindow();
    closeConfirmationDialog();
}

void FvUpdater::UpdateInstallationNotConfirmed()
{
    qCDebug(lcUpdater) << "Do not confirm update installation";
    closeConfirmationDialog();
}

void FvUpdater::openUpdateWindow()
{
    // At most one update window is kept, and the older one is closed first.
    closeUpdateWindow();
    FvUpdateWindow *window = new FvUpdateWindow(parentWidget);
    updateWindow = window;
    connect(window, &FvUpdateWindow::installRequested, this, &FvUpdater::InstallUpdate);
    connect(window, &FvUpdateWindow::skipRequested, this, &FvUpdater::SkipUpdate);
    connect(window, &FvUpdateWindow::remindLaterRequested, this, &FvUpdater::RemindMeLater);
    connect(window, &FvUpdateWindow::unskipRequested, this, [] { FVIgnoredVersions::Unskip(); });
    // Only the window held now is forgotten; a replaced one may still report its closing.
    connect(window, &FvUpdateWindow::closed, this, [this, window] {
        if (updateWindow == window)
            updateWindowClosed();
    });
    window->fillFromProposal(proposal);
    if (parentWidget) {
        // Over the middle of the main window, and wholly on its screen.
        QRect frame(QPoint(), window->sizeHint().expandedTo(window->size()));
        frame.moveCenter(parentWidget->frameGeometry().center());
        if (const QScreen *screen = parentWidget->screen()) {
            const QRect available = screen->availableGeometry();
            // For example, with the screen spanning 0 to 1919 and a frame 800 wide centred at
            // 1800, the left edge 1400 is pulled back to 1119. qMax keeps a frame wider than the
            // screen at the left edge.
            frame.moveLeft(qBound(available.left(), frame.left(),
                                  qMax(available.left(), available.right() - frame.width())));
            frame.moveTop(qBound(available.top(), frame.top(),
                                 qMax(available.top(), available.bottom() - frame.height())));
        }
        window->move(frame.topLeft());
    }
    window->show();
}

void FvUpdater::closeUpdateWindow()
{
    if (!updateWindow)
        return;
    // The pointer is forgotten whether or not the window agreed to close.
    if (!updateWindow->close())
        qCWarning(lcUpdater) << "Update window didn't close, leaking memory from now on";
    updateWindow = nullptr;
}

void FvUpdater::openConfirmationDialog()
{
    // As with the update window, only one confirmation dialog exists at a time.
    closeConfirmationDialog();
    FvUpdateConfirmDialog *dialog = new FvUpdateConfirmDialog(parentWidget);
    confirmationDialog = dialog;
    connect(dialog, &FvUpdateConfirmDialog::confirmed, this,
            &FvUpdater::UpdateInstallationConfirmed);
    connect(dialog, &FvUpdateConfirmDialog::cancelled, this,
            &FvUpdater::UpdateInstallationNotConfirmed);
    connect(dialog, &FvUpdateConfirmDialog::closed, this, [this, dialog] {
        if (confirmationDialog == dialog)
            confirmationDialogClosed();
    });
    // The dialog reads the download address from the current proposal.
    dialog->fillFromProposal(proposal);
    // Sized to its texts, which the address makes longer or shorter.
    dialog->adjustSize();
    dialog->show();
}

void FvUpdater::closeConfirmationDialog()
{
    if (!confirmationDialog)
        return;
    // The dialog deletes itself on close, so only the pointer is cleared here.
    if (!confirmationDialog->close())
        qCWarning(lcUpdater)
                << "Update confirmation dialog didn't close, leaking memory from now on";
    confirmationDialog = nullptr;
}
