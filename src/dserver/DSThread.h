#pragma once
// The registration thread of the dynamic server: every cycle it asks the
// address service for this machine's public address and, when that differs
// from the address registered last, registers the server id again. Between
// cycles it sleeps; Stop() wakes it at once, and a request under way is
// abandoned within a twentieth of a second, so closing the window never
// waits for the network. It touches no window: what it learns leaves it
// through queued signals.
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

class TDSThread : public QThread {
    Q_OBJECT
public:
    static constexpr int DefaultIntervalMs = 121000;
    static constexpr int DefaultTimeoutMs = 5000;

    static QString AddressPath() { return QStringLiteral("/ip.asp"); }
    static QString RegisterPath(const QString& serverId) { return QStringLiteral("/bindip.asp?sid=") + serverId; }
    // "Success" in any letter case.
    static bool IsSuccess(const QString& result);

    explicit TDSThread(const QString& serverId, int intervalMs = DefaultIntervalMs, int timeoutMs = DefaultTimeoutMs,
                       QObject* parent = nullptr);
    ~TDSThread() override;

    // Asks the thread to end and waits until it has.
    void Stop();

    QString serverId() const { return m_serverId; }
    QString lastRegisteredAddress() const;

Q_SIGNALS:
    // After the address request of a cycle; answered is false when no base
    // gave a usable answer (no network, a timeout, not XML, no "ip").
    void addressChecked(const QString& address, bool answered, bool changed);
    // After a registration attempt: the service's text (empty with
    // answered false when nobody answered) and whether it was "Success".
    void registered(const QString& result, bool success, bool answered);
    void cycleFinished();

protected:
    void run() override;

private:
    // Sleeps up to ms; false when the thread must stop.
    bool sleepUnlessStopped(int ms);

    const QString m_serverId;
    const int m_intervalMs;
    const int m_timeoutMs;
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_stop = false;
    QString m_lastAddress;
};
