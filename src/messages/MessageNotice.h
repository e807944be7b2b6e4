#pragma once
// Tells the operator, without stopping his work, that a message arrived: the
// message button of the status bar flashes for a few seconds and a balloon
// names the sender and the title of the newest message. The balloon is the
// desktop's (a notification-area icon) where the desktop has such an area,
// so it is seen while the program is minimised; elsewhere it is drawn above
// the message button. Clicking it opens the platform. Fed by the main
// window's once-a-minute count.
#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
class QSystemTrayIcon;
class QTimer;
class TDM;

class TMessageNotice : public QFrame {
    Q_OBJECT
public:
    // `anchor` is the message button; `open` opens the platform.
    TMessageNotice(QWidget* anchor, std::function<void()> open);
    void ShowFor(const QString& sender, const QString& title);
    QString senderText() const;
    QString titleText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<QWidget> m_anchor;
    std::function<void()> m_open;
    QLabel* m_sender = nullptr;
    QLabel* m_title = nullptr;
    QTimer* m_hide = nullptr;
};

class TNewMessageWatch : public QObject {
    Q_OBJECT
public:
    TNewMessageWatch(QWidget* anchor, std::function<void()> open, QObject* parent = nullptr);
    // Unread messages of the current operator; raises the notice when one
    // arrived since the last count of the same operator. The first count
    // after a login only remembers where the inbox stands.
    int Count();
    TMessageNotice* notice() const { return m_notice; }
    bool flashing() const;
    // True when the balloon goes to the desktop's notification area.
    bool usesDesktopBalloon() const;

private:
    void showBalloon(const QString& sender, const QString& title);
    void flashStep();
    QPointer<QWidget> m_anchor;
    QPointer<TMessageNotice> m_notice;
    std::function<void()> m_open;
    QSystemTrayIcon* m_tray = nullptr;
    QTimer* m_flash = nullptr;
    int m_flashSteps = 0;
    int m_userId = -1;
    qlonglong m_lastSeen = 0;
};
