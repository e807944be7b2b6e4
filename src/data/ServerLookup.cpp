#include "data/ServerLookup.h"
#include "common/PublicU.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

namespace {
QMutex& listMutex()
{
    static QMutex m;
    return m;
}
QStringList& bases()
{
    static QStringList b = DefaultServiceBaseList();
    return b;
}

// Text of a direct child of the document element; false when the answer is
// not well-formed XML or has no such child.
bool childText(const QByteArray& xml, const QString& element, QString* text)
{
    QXmlStreamReader r(xml);
    int depth = 0;
    bool found = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && !found && r.name().compare(element, Qt::CaseInsensitive) == 0) {
                *text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                found = true;
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return found && !r.hasError();
}
} // namespace

QStringList DefaultServiceBaseList()
{
    return {QStringLiteral("http://ds1.qelmar.com"), QStringLiteral("http://ds2.qelmar.com"),
            QStringLiteral("http://www.qelmar.com"), QStringLiteral("http://www.qelmar.cn")};
}

QStringList ServiceBaseList()
{
    QMutexLocker lock(&listMutex());
    return bases();
}

void SetServiceBaseList(const QStringList& list)
{
    QMutexLocker lock(&listMutex());
    bases() = list;
}

QString QueryServiceElement(const QString& pathAndQuery, const QString& element, bool* answered, int timeoutMs)
{
    if (answered) *answered = false;
    QNetworkAccessManager nam;
    for (const QString& base : ServiceBaseList()) {
        QNetworkRequest req(QUrl(base + pathAndQuery));
        req.setTransferTimeout(timeoutMs);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = nam.get(req);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The transfer timeout covers a silent server; this one a stuck lookup.
        QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!reply->isFinished()) reply->abort();
        const bool ok = reply->error() == QNetworkReply::NoError;
        const QByteArray body = ok ? reply->readAll() : QByteArray();
        reply->deleteLater();
        QString text;
        if (ok && childText(body, element, &text)) {
            if (answered) *answered = true;
            return text.trimmed();
        }
    }
    return {};
}

QString LookupServerAddress(const QString& host)
{
    if (!IsDigitsOnly(host)) return host;
    const QString ip = QueryServiceElement(QStringLiteral("/dsip.asp?sid=") + host, QStringLiteral("ip"));
    return ip.isEmpty() ? host : ip;
}
