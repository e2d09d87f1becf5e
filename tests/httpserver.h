#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 responder on 127.0.0.1 owned by a test: fixed answers by path, and a record
// of every request with its headers.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        bool cutShort = false; // announce the body, send half of it, close
    };
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit HttpServer(QObject *parent = nullptr);

    bool listen();
    QUrl url(const QString &path) const;
    void route(const QString &path, const Response &response);
    void clear();
    static Response ok(const QByteArray &body, const QByteArray &contentType = "text/plain");
    static Response redirect(const QByteArray &location, int status = 302);

    QList<Request> requests;

signals:
    void requestReceived(const QByteArray &path);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Response &response);

    QTcpServer server;
    QHash<QByteArray, Response> routes;
    QHash<QTcpSocket *, QByteArray> buffers;
};
