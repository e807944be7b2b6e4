#include "common/PublicU.h"
#include "data/ServerLookup.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {
// A small HTTP server on 127.0.0.1 answering GET requests with a fixed body
// per path; it records the paths it was asked for.
class HttpStub : public QObject {
public:
    explicit HttpStub(QMap<QString, QByteArray> answers)
        : m_answers(std::move(answers))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_pending[s] += s->readAll();
                    if (!m_pending[s].contains("\r\n\r\n")) return;
                    const QByteArray request = m_pending.take(s); // a later socket may reuse the address
                    const QList<QByteArray> first = request.left(request.indexOf("\r\n")).split(' ');
                    const QString path = QString::fromLatin1(first.value(1));
                    requests << path;
                    const bool known = m_answers.contains(path);
                    const QByteArray body = m_answers.value(path);
                    s->write((known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                             ("Content-Type: text/xml\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n\r\n") + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList requests;

private:
    QTcpServer m_server;
    QMap<QString, QByteArray> m_answers;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

QString deadBase()
{
    QTcpServer s; // a port that was free a moment ago: connection refused
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

struct BaseListGuard {
    QStringList saved = ServiceBaseList();
    ~BaseListGuard() { SetServiceBaseList(saved); }
};
} // namespace

TEST(LookupServerAddress, AsksTheBasesInOrder)
{
    BaseListGuard guard;
    HttpStub notXml({{QStringLiteral("/dsip.asp?sid=12345"), "<html><body>busy"}});
    HttpStub noChild({{QStringLiteral("/dsip.asp?sid=12345"), "<?xml version=\"1.0\"?><dsip><result>x</result></dsip>"}});
    HttpStub good({{QStringLiteral("/dsip.asp?sid=12345"), "<?xml version=\"1.0\"?><dsip><ip>10.1.2.3</ip></dsip>"},
                   {QStringLiteral("/dsip.asp?sid=777"), "<?xml version=\"1.0\"?><dsip><ip></ip></dsip>"}});
    HttpStub later({{QStringLiteral("/dsip.asp?sid=777"), "<?xml version=\"1.0\"?><dsip><ip>10.9.9.9</ip></dsip>"}});
    SetServiceBaseList({deadBase(), notXml.base(), noChild.base(), good.base(), later.base()});

    EXPECT_EQ(LookupServerAddress(QStringLiteral("12345")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(notXml.requests, QStringList{QStringLiteral("/dsip.asp?sid=12345")});
    EXPECT_EQ(noChild.requests.size(), 1);
    // An empty address from the first base that answers ends the search: the host stays.
    EXPECT_EQ(LookupServerAddress(QStringLiteral("777")), QStringLiteral("777"));
    EXPECT_TRUE(later.requests.isEmpty());

    struct Case {
        const char* host;
        const char* result;
    } unchanged[] = {{" 12345", " 12345"}, {"db.example.org", "db.example.org"}, {"192.168.0.1", "192.168.0.1"}, {"", ""}};
    const int before = int(good.requests.size());
    for (const Case& c : unchanged)
        EXPECT_EQ(LookupServerAddress(QString::fromLatin1(c.host)), QString::fromLatin1(c.result)) << c.host;
    EXPECT_EQ(good.requests.size(), before); // none of them was looked up
}

TEST(LookupServerAddress, NoAnsweringServiceKeepsTheHost)
{
    BaseListGuard guard;
    HttpStub missing({});
    SetServiceBaseList({deadBase(), missing.base()});
    bool answered = true;
    EXPECT_EQ(QueryServiceElement(QStringLiteral("/ip.asp"), QStringLiteral("ip"), &answered), QString());
    EXPECT_FALSE(answered);
    EXPECT_EQ(LookupServerAddress(QStringLiteral("4242")), QStringLiteral("4242"));
    EXPECT_EQ(missing.requests, (QStringList{QStringLiteral("/ip.asp"), QStringLiteral("/dsip.asp?sid=4242")}));
    EXPECT_EQ(DefaultServiceBaseList().size(), 4);
}
