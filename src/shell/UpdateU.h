#pragma once
// The check for a newer version: one pass over the web-service bases in the
// background after the first login. Every failure is silent; a base that does
// not answer costs the thread a few seconds and the operator nothing.
#include <QString>
#include <QThread>
#include <atomic>

// "1.0.10.0" -> 10100: the dots removed, read as a decimal number; 0 when
// that is not a number.
qlonglong VersionNumber(const QString& dotted);

// The offered version of a version file: the text of "version" under
// "dorvex" under the document element. False when the answer is not XML or
// lacks either element.
bool ReadOfferedVersion(const QByteArray& xml, QString* version);

class TUpdateThread : public QThread {
    Q_OBJECT
public:
    // Path asked of every base.
    static QString VersionFilePath() { return QStringLiteral("/update/version.xml"); }

    TUpdateThread(const QString& programVersion, bool enabled, int timeoutMs = 4000, QObject* parent = nullptr);
    ~TUpdateThread() override;

    // Asks the thread to give up at once (program end) and waits for it.
    void Stop();

    // After the run: whether any base answered with a usable file, and what it offered.
    bool answered() const { return m_answered; }
    QString offeredVersion() const { return m_offered; }

Q_SIGNALS:
    // Emitted from the thread; connect queued to reach the window's thread.
    void newerVersionFound(const QString& offered);

protected:
    void run() override;

private:
    QString m_programVersion;
    bool m_enabled;
    int m_timeoutMs;
    std::atomic<bool> m_answered{false};
    QString m_offered;
};

class TFrmMain;
// Starts the check for the main window: the notice bar appears on its own
// thread when a newer version is offered.
TUpdateThread* StartUpdateCheck(TFrmMain* main, const QString& programVersion);
