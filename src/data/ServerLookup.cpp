/*
 * Keeps a mutex-guarded list of base addresses for the lookup service and queries them one after
 * another with blocking GET requests. QueryServiceElement copies the list, calls FetchUrl for each
 * base plus the path, and stops at the first answer whose document element has the wanted child,
 * as read by childText. FetchUrl runs a local event loop that ends when the reply finishes, when a
 * 50 ms poll sees an interruption request of the calling thread, or when a backstop timer fires.
 * LookupServerAddress uses this to turn a numeric server id into an address.
 */
#include "data/ServerLookup.h"
#include "common/PublicU.h"

#include <QEventLoop>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

#include <memory>

namespace {
QMutex& listMutex()
{
    // A function-local static is built on first use, so the mutex and the list exist before any
    // caller, whatever the order of static initialisation.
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
    // Depth counts open elements: the document element is depth 1 and its direct children are
    // depth 2, so deeper elements with the same name are ignored.
    int depth = 0;
    bool found = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && !found && r.name().compare(element, Qt::CaseInsensitive) == 0) {
                *text = r.readElementText(QXmlStreamReader::IncludeChildElements);
                found = true;
                // readElementText has already consumed the child's end element, so the EndElement
                // branch will not see it and the depth is lowered here instead.
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Reading goes on past the match to the end, so an answer that turns malformed later still
    // counts as no answer.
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

QStringList ServiceBasesForChoice(const QString& key, const QStringList& fixed)
{
    QStringList list = fixed;
    // Example: with key "2" the list {A, B, C, D} becomes {B, A, C, D}; key " 1 " keeps it; a list
    // shorter than two comes back as it is.
    if (key.trimmed() != QLatin1String("1") && list.size() >= 2) list.swapItemsAt(0, 1);
    return list;
}

bool FetchUrl(const QString& url, int timeoutMs, QByteArray* body)
{
    QThread* const self = QThread::currentThread();
    if (self->isInterruptionRequested()) return false;
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(timeoutMs);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The reply is owned here and is destroyed before the manager, because locals are destroyed in
    // reverse order.
    std::unique_ptr<QNetworkReply> reply(nam.get(req));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (self->isInterruptionRequested()) reply->abort();
    });
    poll.start();
    // The transfer timeout covers a silent server; this one a stuck lookup.
    QTimer::singleShot(timeoutMs + 1000, &loop, [&] { reply->abort(); });
    // The loop is entered only while the reply is pending; user input is excluded so that a call
    // on the GUI thread does not handle clicks while it blocks.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // This covers a loop that quit for any other reason, so the reply is not left in flight when
    // the function returns.
    if (!reply->isFinished()) reply->abort();
    // Aborted, timed-out and failed replies all give false here, and body is left untouched.
    if (reply->error() != QNetworkReply::NoError) return false;
    *body = reply->readAll();
    return true;
}

QString QueryServiceElement(const QString& pathAndQuery, const QString& element, bool* answered, int timeoutMs)
{
    if (answered) *answered = false;
    // A copy: the dynamic server window may reorder the list meanwhile.
    for (const QString& base : ServiceBaseList()) {
        if (QThread::currentThread()->isInterruptionRequested()) break;
        QByteArray body;
        QString text;
        // A base that answers with other XML or with a non-XML page does not end the search; the
        // next base is tried.
        if (FetchUrl(base + pathAndQuery, timeoutMs, &body) && childText(body, element, &text)) {
            if (answered) *answered = true;
            return text.trimmed();
        }
    }
    return {};
}

QString LookupServerAddress(const QString& host)
{
    // Example: "12345" is looked up as /dsip.asp?sid=12345, while "db.local" is returned unchanged
    // without any request.
    if (!IsDigitsOnly(host)) return host;
    const QString ip = QueryServiceElement(QStringLiteral("/dsip.asp?sid=") + host, QStringLiteral("ip"));
    return ip.isEmpty() ? host : ip;
}
