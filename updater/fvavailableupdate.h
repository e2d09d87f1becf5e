/*
 * Holds the fields of one feed item as read. The getters and setters copy values in and out and
 * check nothing. The string overloads of the two address setters parse in tolerant mode, while the
 * QUrl overloads store the address as given. The length starts at 0, so an update built but never
 * given a length reports zero bytes.
 */
#pragma once

#include <QObject>
#include <QUrl>

// One update offered by the feed: the first item's texts and its enclosure for this platform.
class FvAvailableUpdate : public QObject
{
    Q_OBJECT

public:
    explicit FvAvailableUpdate(QObject *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QUrl releaseNotesLink() const { return m_releaseNotesLink; }
    void setReleaseNotesLink(const QUrl &link) { m_releaseNotesLink = link; }
    void setReleaseNotesLink(const QString &link)
    {
        // Tolerant mode lets the parser repair common mistakes in a hand-written feed address
        // instead of rejecting it.
        m_releaseNotesLink = QUrl(link, QUrl::TolerantMode);
    }
    QString pubDate() const { return m_pubDate; }
    void setPubDate(const QString &date) { m_pubDate = date; }
    QUrl enclosureUrl() const { return m_enclosureUrl; }
    void setEnclosureUrl(const QUrl &url) { m_enclosureUrl = url; }
    void setEnclosureUrl(const QString &url) { m_enclosureUrl = QUrl(url, QUrl::TolerantMode); }
    QString enclosureVersion() const { return m_enclosureVersion; }
    void setEnclosureVersion(const QString &version) { m_enclosureVersion = version; }
    QString enclosurePlatform() const { return m_enclosurePlatform; }
    void setEnclosurePlatform(const QString &platform) { m_enclosurePlatform = platform; }
    long enclosureLength() const { return m_enclosureLength; }
    void setEnclosureLength(long length) { m_enclosureLength = length; }
    QString enclosureType() const { return m_enclosureType; }
    void setEnclosureType(const QString &type) { m_enclosureType = type; }

private:
    QString m_title;
    QUrl m_releaseNotesLink;
    QString m_pubDate;
    QUrl m_enclosureUrl;
    QString m_enclosureVersion;
    QString m_enclosurePlatform;
    // Zero until a length is set.
    long m_enclosureLength = 0;
    QString m_enclosureType;
};
