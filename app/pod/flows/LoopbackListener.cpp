/*
 * Answers plain HTTP on the loopback addresses and reports the browser's redirect as a signal. A
 * connection's bytes are gathered in readRequest until the header is complete, then answer replies
 * once and closes it. Paths are looked up among the served documents first and then compared with
 * the expected redirect. Partial input and the answered mark live on the socket as dynamic
 * properties, while the redirect state belongs to the whole object, so it tracks one wait at a
 * time.
 */
#include "pod/flows/LoopbackListener.h"

#include <QtCore/QUrlQuery>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

namespace {

// A browser's GET fits easily; anything larger is not for us.
constexpr qsizetype maxRequestBytes = 16 * 1024;

QByteArray page(const char *message)
{
    // The message goes into the HTML unescaped, so it has to be fixed text, as it is in the calls
    // below.
    return QByteArrayLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Quelvio</title>"
                             "<style>body{font-family:sans-serif;margin:4em auto;max-width:32em;color:#1d1b20}</style>"
                             "</head><body><h1>Quelvio</h1><p>")
        + message + QByteArrayLiteral("</p></body></html>");
}

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        // A status without its own case is sent as "Bad Request", so a new code needs a line here.
        return "Bad Request";
    }
}

} // namespace

LoopbackListener::LoopbackListener(quint16 port, QObject *parent) : QObject(parent), m_port(port) {}

LoopbackListener::~LoopbackListener() = default;

bool LoopbackListener::listen()
{
    if (isListening())
        return true;
    for (const QHostAddress &address : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}) {
        auto server = std::make_unique<QTcpServer>();
        // One address may fail, for instance without IPv6; the other is still enough for listen()
        // to succeed.
        if (!server->listen(address, m_port))
            continue;
        QTcpServer *raw = server.get();
        connect(raw, &QTcpServer::newConnection, this, [this, raw] { accept(raw); });
        m_servers.push_back(std::move(server));
    }
    return isListening();
}

bool LoopbackListener::isListening() const
{
    return !m_servers.empty();
}

void LoopbackListener::close()
{
    // Accepted sockets are children of their server, so destroying it also drops open connections,
    // with any answer not yet sent.
    m_servers.clear();
}

void LoopbackListener::serveDocument(const QString &path, const QByteArray &contentType, const QByteArray &body)
{
    m_documents.insert(path, Document{contentType, body});
}

void LoopbackListener::expectRedirect(const QString &path)
{
    m_redirectPath = path;
    m_redirectSeen = false;
    m_signOut = false;
}

void LoopbackListener::expectSignOutReturn(const QString &path)
{
    expectRedirect(path);
    // Must follow expectRedirect, which resets this flag to false.
    m_signOut = true;
}

void LoopbackListener::abandonRedirect()
{
    m_redirectSeen = true;
    emit redirected(QUrl());
}

void LoopbackListener::accept(QTcpServer *server)
{
    // One newConnection signal may stand for several waiting connections, so the queue is drained
    // until it returns null.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void LoopbackListener::readRequest(QTcpSocket *socket)
{
    // More bytes can arrive while the socket is closing; they must not trigger a second answer.
    if (socket->property("answered").toBool())
        return;
    // A request may come in pieces, so the bytes kept from earlier calls go in front of the new
    // ones.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (request.size() > maxRequestBytes) {
        answer(socket, 400, "text/plain", "Request too large");
        return;
    }
    if (!request.contains("\r\n\r\n")) {
        socket->setProperty("request", request);
        return;
    }
    // "GET /cb?code=1 HTTP/1.1" splits into exactly three parts; the middle one has to be a path
    // on this server.
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || !requestLine.at(1).startsWith('/')) {
        answer(socket, 400, "text/plain", "Bad request");
        return;
    }
    if (requestLine.at(0) != "GET") {
        answer(socket, 405, "text/plain", "Only GET is served here");
        return;
    }
    // The host is only filler to let QUrl split the target: /cb?code=1 gives the path /cb and the
    // query code=1. The emitted URL therefore says localhost even if the browser used 127.0.0.1.
    const QUrl target(QStringLiteral("http://localhost:%1").arg(m_port) + QString::fromLatin1(requestLine.at(1)));
    const QString path = target.path();
    if (const auto document = m_documents.constFind(path); document != m_documents.cend()) {
        answer(socket, 200, document->contentType, document->body);
        return;
    }
    if (path != m_redirectPath || m_redirectPath.isEmpty()) {
        answer(socket, 404, "text/plain", "Not found");
        return;
    }
    // A reloaded tab gets a page but no second signal, so the same code is not reported twice.
    if (m_redirectSeen) {
        answer(socket, 200, "text/html; charset=utf-8", page("This sign-in is already complete. You can close this tab."));
        return;
    }
    m_redirectSeen = true;
    // This only chooses the page text; the URL is emitted either way, and the receiver has to look
    // for the error itself.
    const bool refused = QUrlQuery(target).hasQueryItem(QStringLiteral("error"));
    answer(socket, 200, "text/html; charset=utf-8",
           page(m_signOut  ? "You are signed out of the pod server. You can close this tab."
                : refused  ? "The sign-in was not completed. You can close this tab and return to Quelvio."
                           : "You are signed in. You can close this tab and return to Quelvio."));
    emit redirected(target);
}

void LoopbackListener::answer(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body)
{
    socket->setProperty("answered", true);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\nContent-Type: " + contentType
                  + "\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    // Qt closes the socket only after the pending bytes are written, so the page still goes out.
    socket->disconnectFromHost();
}
