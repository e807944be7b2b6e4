#pragma once
// Tests answer the program's message boxes through the process-wide answerer
// of common/MessageBoxes: no box is shown, nothing is polled for. A
// MessageHook is installed for its lifetime (hooks nest: the previous one
// comes back when it ends) and remembers every box the program asked.
#include "common/MessageBoxes.h"

#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <functional>

class MessageHook {
public:
    using Decide = std::function<QMessageBox::StandardButton(const MessageRequest&)>;
    explicit MessageHook(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : MessageHook(Decide([answer](const MessageRequest&) { return answer; }))
    {
    }
    explicit MessageHook(Decide decide)
        : m_decide(std::move(decide))
    {
        m_previous = SetMessageAnswerer([this](const MessageRequest& r) {
            asked << r;
            seen(r);
            return answerFor(r);
        });
    }
    virtual ~MessageHook() { SetMessageAnswerer(std::move(m_previous)); }
    MessageHook(const MessageHook&) = delete;
    MessageHook& operator=(const MessageHook&) = delete;

    QList<MessageRequest> asked;
    QStringList keys() const
    {
        QStringList k;
        for (const MessageRequest& r : asked) k << r.textKey;
        return k;
    }

protected:
    virtual void seen(const MessageRequest&) {}

private:
    // The chosen button when the box has it, otherwise what closing the box
    // would give: its escape answer (No, Cancel or Ok).
    QMessageBox::StandardButton answerFor(const MessageRequest& r) const
    {
        const QMessageBox::StandardButton a = m_decide(r);
        if (r.buttons.testFlag(a)) return a;
        for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok})
            if (r.buttons.testFlag(b)) return b;
        return a;
    }
    Decide m_decide;
    MessageAnswerer m_previous;
};

// The last box's caption, text and icon, and how many there were.
class MessageBoxCatcher : public MessageHook {
public:
    explicit MessageBoxCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : MessageHook(answer)
    {
    }
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int count = 0;

protected:
    void seen(const MessageRequest& r) override
    {
        title = r.caption;
        text = r.text;
        icon = r.icon;
        defaultButton = r.defaultButton;
        ++count;
    }
};
