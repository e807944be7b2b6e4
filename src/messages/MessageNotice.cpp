/*
 * Announces unread inbox messages that are newer than the last one seen. TNewMessageWatch::Count
 * runs one statement for the unread count and the highest unread ID. It compares that ID with
 * m_lastSeen, which is tied to the operator in m_userId. When a newer message is found, it fetches
 * the sender and title, shows a balloon and flashes the anchor button. The balloon is a desktop
 * tray message where the platform supports one; otherwise it is a TMessageNotice frame placed
 * above the anchor that hides itself after 15 seconds. Clicking either one runs the same open
 * callback.
 */
#include "messages/MessageNotice.h"

#include "common/User.h"
#include "data/DMU.h"

#include <QApplication>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

// Parented to the anchor's top-level window. The tool-tip window flag, together with
// WA_ShowWithoutActivating, shows the frame without taking focus from the operator's work.
TMessageNotice::TMessageNotice(QWidget* anchor, std::function<void()> open)
    : QFrame(anchor ? anchor->window() : nullptr, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_anchor(anchor)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("MessageNotice"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("QFrame#MessageNotice{background:#ffffe1;border:1px solid #808080;}"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 6, 10, 6);
    m_sender = new QLabel(this);
    m_sender->setObjectName(QStringLiteral("lblNoticeSender"));
    QFont f = m_sender->font();
    f.setBold(true);
    m_sender->setFont(f);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblNoticeTitle"));
    // Plain text, so a sender or title that looks like rich text is shown literally.
    m_title->setTextFormat(Qt::PlainText);
    m_sender->setTextFormat(Qt::PlainText);
    v->addWidget(m_sender);
    v->addWidget(m_title);
    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    m_hide->setInterval(15000);
    connect(m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void TMessageNotice::ShowFor(const QString& sender, const QString& title)
{
    m_sender->setText(sender);
    m_title->setText(title);
    // adjustSize runs first, so width() and height() below fit the new texts.
    adjustSize();
    if (m_anchor) {
        // This lines up the notice's right edge with the anchor's right edge and puts it 4 pixels
        // above. For example, an anchor 100 wide at global (500, 700) and a notice 250×40 give x =
        // 350 and y = 656. Without an anchor the position is left as it was.
        const QPoint top = m_anchor->mapToGlobal(QPoint(m_anchor->width() - width(), 0));
        move(top.x(), top.y() - height() - 4);
    }
    show();
    raise();
    // Restarting the single-shot timer means a second message shows for a full 15 seconds again.
    m_hide->start();
}

QString TMessageNotice::senderText() const { return m_sender->text(); }
QString TMessageNotice::titleText() const { return m_title->text(); }

void TMessageNotice::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // The notice hides before open runs, so it does not stay over the platform window.
    hide();
    if (m_open) m_open();
}

TNewMessageWatch::TNewMessageWatch(QWidget* anchor, std::function<void()> open, QObject* parent)
    : QObject(parent)
    , m_anchor(anchor)
    , m_open(open)
{
    // m_open already took a copy in the initialiser list, so the callback can be moved into the
    // notice.
    m_notice = new TMessageNotice(anchor, std::move(open));
    m_flash = new QTimer(this);
    m_flash->setInterval(400);
    connect(m_flash, &QTimer::timeout, this, &TNewMessageWatch::flashStep);
}

bool TNewMessageWatch::flashing() const { return m_flash->isActive(); }

bool TNewMessageWatch::usesDesktopBalloon() const
{
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
}

void TNewMessageWatch::showBalloon(const QString& sender, const QString& title)
{
    if (!usesDesktopBalloon()) {
        if (m_notice) m_notice->ShowFor(sender, title);
        return;
    }
    // The tray icon is created once, on the first balloon, and belongs to the watch.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->setObjectName(QStringLiteral("MessageTrayIcon"));
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
            if (m_open) m_open();
        });
    }
    m_tray->show();
    m_tray->showMessage(sender, title, QSystemTrayIcon::Information, 15000);
}

void TNewMessageWatch::flashStep()
{
    // Started at 16 and called at once, the count goes 15 (lit), 14 (plain), and so on down to 1
    // (lit), then stops at 0. That is 15 ticks of 400 ms, about 6 seconds. Stopping also clears
    // the anchor's style sheet.
    if (!m_anchor || --m_flashSteps <= 0) {
        m_flash->stop();
        if (m_anchor) m_anchor->setStyleSheet(QString());
        return;
    }
    m_anchor->setStyleSheet(m_flashSteps % 2 ? QStringLiteral("background:#ffd24d;font-weight:bold;") : QString());
}

int TNewMessageWatch::Count()
{
    TDM* dm = TDM::Instance();
    const RecUSER& u = CurrentUser();
    // No data module, a closed connection or no logged-in operator counts as 0 and leaves the
    // remembered state alone.
    if (!dm || !dm->dmglobal.IsOpen() || u.ID == 0) return 0;
    DataSet q(&dm->dmglobal);
    // One statement for the count and the newest unread number.
    if (!q.Open(QStringLiteral("select count(*),max(ID) from inbox where OwnerID=%1 and `read`=0").arg(u.ID)) || q.IsEmpty()) {
        return 0;
    }
    const int n = int(q.Value(0).toLongLong());
    // max(ID) is NULL when nothing is unread, so newest becomes 0.
    const qlonglong newest = q.IsNull(1) ? 0 : q.Value(1).toLongLong();
    // m_userId starts at -1, so the first call after construction is also a first count.
    const bool firstCount = m_userId != u.ID;
    m_userId = u.ID;
    // Only the newest message is announced, even when several arrived since the last count.
    if (!firstCount && newest > m_lastSeen) {
        DataSet m(&dm->dmglobal);
        if (m.Open(QStringLiteral("select concat(inbox.SenderID,\" - \",user.username),inbox.title from inbox "
                                  "left join user on user.id=inbox.SenderID where inbox.ID=%1")
                       .arg(newest)) &&
            !m.IsEmpty()) {
            showBalloon(m.AsString(0), m.AsString(1));
            m_flashSteps = 16;
            m_flash->start();
            flashStep();
        }
    }
    // Example: with m_lastSeen 120, unread message 125 arrives, gets a balloon, and 125 is kept.
    // If reading it leaves 118 as the newest unread, 125 stays, so only IDs above 125 will be
    // announced.
    if (newest > m_lastSeen || firstCount) m_lastSeen = newest;
    return n;
}
