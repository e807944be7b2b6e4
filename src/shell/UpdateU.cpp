/*
 * Turns a dotted version into a comparable number, pulls the offered version out of a fetched XML
 * file, and runs the check on a worker thread. StartUpdateCheck builds the thread from the remind
 * setting, connects its signal queued to the main window and starts it. run() walks the service
 * bases in order and stops at the first usable answer. The destructor calls Stop(), which
 * interrupts and joins, so the object is never deleted while run() is still going.
 */
#include "shell/UpdateU.h"

#include "common/Settings.h"
#include "data/ServerLookup.h"
#include "shell/MainU.h"

#include <QXmlStreamReader>

qlonglong VersionNumber(const QString& dotted)
{
    QString digits = dotted.trimmed();
    // Only dots are removed; a leading minus survives and parses, and such a negative result
    // becomes 0 below.
    digits.remove(QLatin1Char('.'));
    bool ok = false;
    // Text that is empty after trimming, or has letters, fails to parse, so "" and "abc" both give
    // 0.
    const qlonglong n = digits.toLongLong(&ok, 10);
    return ok && n >= 0 ? n : 0;
}

bool ReadOfferedVersion(const QByteArray& xml, QString* version)
{
    QXmlStreamReader r(xml);
    // depth counts open elements: 1 is the document element, 2 its children, 3 their children.
    int depth = 0;
    bool inDorvex = false;
    bool found = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            // Every element at depth 2 sets or clears the flag, so only a "version" directly
            // inside a "dorvex" child qualifies.
            if (depth == 2) inDorvex = r.name() == QLatin1String("dorvex");
            else if (depth == 3 && inDorvex && !found && r.name() == QLatin1String("version")) {
                *version = r.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                // Only the first match counts; any later "version" element is ignored.
                found = true;
                // readElementText already consumed this element's end tag, so the EndElement
                // branch never sees it and the depth is lowered here instead.
                --depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (depth == 2) inDorvex = false;
            --depth;
        }
    }
    // The loop reads to the end, so a parse error anywhere, even after the match, makes the result
    // false.
    return found && !r.hasError();
}

TUpdateThread::TUpdateThread(const QString& programVersion, bool enabled, int timeoutMs, QObject* parent)
    : QThread(parent)
    , m_programVersion(programVersion)
    , m_enabled(enabled)
    , m_timeoutMs(timeoutMs)
{
}

TUpdateThread::~TUpdateThread() { Stop(); }

void TUpdateThread::Stop()
{
    requestInterruption();
    wait();
}

void TUpdateThread::run()
{
    // When disabled the thread ends at once and answered() stays false.
    if (!m_enabled) return;
    const qlonglong mine = VersionNumber(m_programVersion);
    for (const QString& base : ServiceBaseList()) {
        // This loop checks for interruption only between bases, not during a fetch.
        if (isInterruptionRequested()) return;
        QByteArray body;
        QString offered;
        // A base that gives no answer or unusable XML is skipped without a word.
        if (!FetchUrl(base + VersionFilePath(), m_timeoutMs, &body) || !ReadOfferedVersion(body, &offered)) continue;
        // The first base with a usable file decides, even when it offers an older version.
        m_offered = offered;
        m_answered = true;
        if (mine < VersionNumber(offered)) Q_EMIT newerVersionFound(offered);
        return;
    }
}

TUpdateThread* StartUpdateCheck(TFrmMain* main, const QString& programVersion)
{
    // The check runs only when autoRemindUpdate is non-zero; the thread has no parent, so the
    // caller owns it.
    auto* t = new TUpdateThread(programVersion, AppSettings().autoRemindUpdate != 0);
    // Queued because the signal comes from the worker thread; the offered text is not passed on,
    // only the notice is shown.
    if (main) QObject::connect(t, &TUpdateThread::newerVersionFound, main, [main] { main->ShowUpdateNotice(); }, Qt::QueuedConnection);
    t->start();
    return t;
}
