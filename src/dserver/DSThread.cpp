#include "dserver/DSThread.h"

#include "data/ServerLookup.h"

#include <QDeadlineTimer>

TDSThread::TDSThread(const QString& serverId, int intervalMs, int timeoutMs, QObject* parent)
    : QThread(parent)
    , m_serverId(serverId)
    , m_intervalMs(intervalMs)
    , m_timeoutMs(timeoutMs)
{
}

TDSThread::~TDSThread() { Stop(); }

bool TDSThread::IsSuccess(const QString& result) { return result.compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0; }

void TDSThread::Stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    requestInterruption();
    wait();
}

QString TDSThread::lastRegisteredAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastAddress;
}

bool TDSThread::sleepUnlessStopped(int ms)
{
    QDeadlineTimer deadline(ms);
    QMutexLocker lock(&m_mutex);
    while (!m_stop && !deadline.hasExpired()) m_wake.wait(&m_mutex, deadline);
    return !m_stop;
}

void TDSThread::run()
{
    for (;;) {
        if (!sleepUnlessStopped(0)) return;
        bool answered = false;
        const QString address = QueryServiceElement(AddressPath(), QStringLiteral("ip"), &answered, m_timeoutMs);
        if (isInterruptionRequested()) return;
        // Nothing answered at start leaves the address empty, equal to the
        // empty start value: nothing is registered until the service has
        // answered once. An empty answer later differs and is registered,
        // which tells the service the old address is stale.
        const bool changed = address != lastRegisteredAddress();
        Q_EMIT addressChecked(address, answered, changed);
        if (changed) {
            bool bound = false;
            const QString result = QueryServiceElement(RegisterPath(m_serverId), QStringLiteral("result"), &bound, m_timeoutMs);
            if (isInterruptionRequested()) return;
            const bool success = IsSuccess(result);
            if (success) {
                QMutexLocker lock(&m_mutex);
                m_lastAddress = address;
            }
            Q_EMIT registered(result, success, bound);
        }
        Q_EMIT cycleFinished();
        if (!sleepUnlessStopped(m_intervalMs)) return;
    }
}
