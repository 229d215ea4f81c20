#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

// A tiny HTTP server on the loopback interfaces only: it receives the browser's redirect at the
// end of a sign-in and serves documents the provider fetches from this machine (the client
// identifier document). Nothing outside this machine can reach it.
class LoopbackListener : public QObject {
    Q_OBJECT
public:
    explicit LoopbackListener(quint16 port, QObject *parent = nullptr);
    ~LoopbackListener() override;

    // False when neither 127.0.0.1 nor ::1 could be bound (the port is taken).
    [[nodiscard]] bool listen();
    [[nodiscard]] bool isListening() const;
    void close();

    void serveDocument(const QString &path, const QByteArray &contentType, const QByteArray &body);
    // The first GET of this path is reported through redirected(); later ones only get a page.
    void expectRedirect(const QString &path);
    // The same for the browser's return from ending the session at the provider.
    void expectSignOutReturn(const QString &path);
    // Stops waiting: redirected() reports an empty URL and a late redirect only gets a page.
    void abandonRedirect();

signals:
    // The redirect as it arrived, query included; empty when the wait was abandoned.
    void redirected(const QUrl &url);

private:
    struct Document {
        QByteArray contentType;
        QByteArray body;
    };

    void accept(QTcpServer *server);
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, int status, const QByteArray &contentType, const QByteArray &body);

    quint16 m_port;
    std::vector<std::unique_ptr<QTcpServer>> m_servers;
    QHash<QString, Document> m_documents;
    QString m_redirectPath;
    bool m_redirectSeen = false;
    bool m_signOut = false;
};
