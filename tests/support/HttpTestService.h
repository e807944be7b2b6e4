#pragma once
// A small HTTP service on 127.0.0.1 for the tests of the web-service
// clients. It answers GET requests by path (query included) with a fixed
// answer: a body with a status, the same after a delay, or silence (the
// connection stays open and nothing is said). Unknown paths get 404. It
// records every path asked, in order. It lives on the thread that creates
// it, so that thread must run its event loop while a client waits.
// Tests using it link Qt6::Network.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class HttpTestService : public QObject {
public:
    struct Answer {
        QByteArray body;
        int status = 200;
        int delayMs = 0;     // answer only after this long
        bool silent = false; // never answer
    };
    static Answer Silent() { return Answer{{}, 200, 0, true}; }
    static Answer Slow(QByteArray body, int delayMs) { return Answer{std::move(body), 200, delayMs, false}; }

    explicit HttpTestService(QMap<QString, QByteArray> bodies = {})
    {
        for (auto it = bodies.cbegin(); it != bodies.cend(); ++it) m_answers.insert(it.key(), Answer{it.value()});
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    // "http://127.0.0.1:<port>" followed by the prefix (e.g. "/b0").
    QString base(const QString& prefix = {}) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + prefix;
    }
    void setAnswer(const QString& path, const Answer& a) { m_answers.insert(path, a); }
    void setAnswer(const QString& path, const QByteArray& body) { m_answers.insert(path, Answer{body}); }
    void removeAnswer(const QString& path) { m_answers.remove(path); }
    int count(const QString& path) const { return requests.count(path); }

    QStringList requests;
    // Called with each request's path and the caller's address before the
    // answer is chosen: a test may set the answer there (a service that
    // remembers what it was told).
    std::function<void(const QString& path, const QHostAddress& caller)> onRequest;

    // A base nobody listens on: a port that was free a moment ago.
    static QString DeadBase()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        const quint16 port = s.serverPort();
        s.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

private:
    void serve(QTcpSocket* s)
    {
        QByteArray& buf = m_pending[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n")) return;
        const QByteArray request = m_pending.take(s); // a later socket may reuse the address
        const QString path = QString::fromLatin1(request.left(request.indexOf("\r\n")).split(' ').value(1));
        requests << path;
        if (onRequest) onRequest(path, s->peerAddress());
        const bool known = m_answers.contains(path);
        const Answer a = known ? m_answers.value(path) : Answer{{}, 404};
        if (a.silent) return;
        const QByteArray status = a.status == 200 ? QByteArray("200 OK") : QByteArray::number(a.status) + " Error";
        const QByteArray reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                                 QByteArray::number(a.body.size()) + "\r\n\r\n" + a.body;
        QPointer<QTcpSocket> socket(s);
        auto send = [socket, reply] {
            if (!socket) return;
            socket->write(reply);
            socket->disconnectFromHost();
        };
        if (a.delayMs > 0) QTimer::singleShot(a.delayMs, this, send);
        else send();
    }

    QTcpServer m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
