#pragma once
// The dynamic server: the only window of the "-dserver" mode. It shows this
// machine's server id, lets the operator choose the address service, keeps
// the auto start entry and the hide-at-start switch, and shows what the
// registration thread reports. With a notification area it hides into a
// tray icon; a desktop without one (or a headless session) keeps the window
// on the task bar and says so, so the server never disappears unreachable.
#include "dserver/DSThread.h"
#include "forms/BaseModalForm.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace Ui {
class FrmDServer;
}
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TKeyComboBox;
class TStatusLight;

class TFrmDServer : public TBaseModalInputForm {
    Q_OBJECT
public:
    // fixedBases: the four service bases in their fixed order, which the
    // service choice reorders; intervalMs and timeoutMs: the thread's pause
    // between cycles and its patience per request.
    explicit TFrmDServer(QWidget* parent = nullptr, const QStringList& fixedBases = DefaultBases(),
                         int intervalMs = TDSThread::DefaultIntervalMs, int timeoutMs = TDSThread::DefaultTimeoutMs);
    ~TFrmDServer() override;

    static constexpr int HelpContextNumber = 15;
    static QStringList DefaultBases();

    // "缩小到托盘(&T)": into the tray, or onto the task bar without one.
    void BitBtn1Click();
    // The tray icon's click and its menu item "显示主窗口".
    void ShowFromTray();
    // The service choice (at creation and when cboServer changes).
    void cboServerChange();

    QLineEdit* edtServerID() const;
    TKeyComboBox* cboServer() const;
    QCheckBox* chkAutoStart() const;
    QCheckBox* chkHideWhenStart() const;
    TStatusLight* ShapeConn() const;
    QLabel* lbResult() const;
    QLabel* lblState() const;
    QLabel* lblTray() const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* trayMenu() const { return m_trayMenu; }
    TDSThread* thread() const { return m_thread.get(); }
    QString serverId() const { return m_serverId; }

protected:
    void FormCreate() override;
    void done(int r) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Whether the desktop offers a notification area.
    virtual bool TrayAvailable() const;

private:
    void FillServerList();
    void SetupTray();
    void LanguageChanged();
    void chkAutoStartClick(bool on);
    void chkHideWhenStartClick(bool on);
    void ShowState(const QString& key, const QString& arg = {});
    void AddressChecked(const QString& address, bool answered, bool changed);
    void Registered(const QString& result, bool success, bool answered);
    // Stores the choice and stops the thread; once.
    void FormDestroy();

    std::unique_ptr<Ui::FrmDServer> m_ui;
    QStringList m_fixedBases;
    int m_intervalMs;
    int m_timeoutMs;
    QString m_serverId;
    std::unique_ptr<TDSThread> m_thread;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<QMenu> m_trayMenu;
    QTimer* m_hideTimer = nullptr;
    QString m_stateKey;
    QString m_stateArg;
    QString m_lastAddress; // of the cycle under way
    bool m_resultIsOwnText = false;
    bool m_destroyed = false;
};

// The "-dserver" mode: shows the window and runs until it is closed.
int RunDynamicServer();
