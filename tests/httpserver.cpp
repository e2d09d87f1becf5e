/*
 * Serves canned HTTP answers to tests on the loopback address. Each accepted socket gets its own
 * byte buffer. Once a request's header is complete, it is parsed, appended to requests, announced
 * by requestReceived and answered from the route table or with a 404; then the connection is
 * closed. Routes may be added or cleared between requests, and the port is known only after listen
 * succeeds.
 */
#include "httpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen()
{
    // Port 0 lets the system pick a free port; url reads the chosen port back with serverPort.
    return server.listen(QHostAddress::LocalHost, 0);
}

QUrl HttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

void HttpServer::route(const QString &path, const Response &response)
{
    // Routes are matched against the request path byte for byte, so a query string must be part of
    // the registered path.
    routes.insert(path.toUtf8(), response);
}

void HttpServer::clear()
{
    routes.clear();
    requests.clear();
}

HttpServer::Response HttpServer::ok(const QByteArray &body, const QByteArray &contentType)
{
    Response response;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

HttpServer::Response HttpServer::redirect(const QByteArray &location, int status)
{
    Response response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

void HttpServer::onNewConnection()
{
    // One newConnection signal can stand for several connections, so the loop drains every pending
    // socket.
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    // Data can arrive in pieces, so bytes accumulate per socket until the blank line that ends the
    // header; any body after it is never read.
    QByteArray &buffer = buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    Request request;
    // A request line such as "GET /a HTTP/1.1" gives method and path; value() yields empty bytes
    // for missing parts.
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // A colon at position 0 or none at all means no header name, so the line is skipped.
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                   lines.at(i).mid(colon + 1).trimmed());
    }
    requests.append(request);
    emit requestReceived(request.path);

    Response response;
    if (routes.contains(request.path)) {
        response = routes.value(request.path);
    } else {
        response.status = 404;
        response.body = "not found";
    }
    if (response.delayMs > 0) {
        // During the delay the client may disconnect and the socket be deleted; the QPointer then
        // reads null and no answer is written.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(response.delayMs, this, [this, guard, response]() {
            if (guard)
                respond(guard, response);
        });
    } else {
        respond(socket, response);
    }
}

void HttpServer::respond(QTcpSocket *socket, const Response &response)
{
    // The reason phrase is always "Status"; only the number tells the outcome.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    for (const auto &header : response.headers)
        out += header.first + ": " + header.second + "\r\n";
    // Content-Length always gives the full body, so with cutShort the client is promised more
    // bytes than arrive before the close.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response.cutShort ? response.body.left(response.body.size() / 2) : response.body;
    socket->write(out);
    socket->disconnectFromHost();
}
