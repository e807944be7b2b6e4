#pragma once
// Tells the operator, without stopping his work, that a message arrived: the
// message button of the status bar flashes for a few seconds and a balloon
// above it names the sender and the title of the newest message. Clicking the
// balloon opens the platform. Fed by the main window's once-a-minute count.
#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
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

private:
    void flashStep();
    QPointer<QWidget> m_anchor;
    QPointer<TMessageNotice> m_notice;
    QTimer* m_flash = nullptr;
    int m_flashSteps = 0;
    int m_userId = -1;
    qlonglong m_lastSeen = 0;
};
