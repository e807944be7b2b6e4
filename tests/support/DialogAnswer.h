#pragma once
// Answers the next modal dialog a test makes the program open, at the moment
// the dialog is shown rather than after a guessed delay: on a slow machine
// (a sanitizer build, a loaded CI host) a timer may fire before the dialog
// exists and leave the test waiting for ever.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <functional>

class DialogAnswer : public QObject {
public:
    using Handler = std::function<void(QDialog*)>;
    using Match = std::function<bool(QDialog*)>;

    // `answer` runs once, inside the dialog's own event loop, for the first
    // modal dialog shown that `match` accepts (any modal dialog by default).
    explicit DialogAnswer(Handler answer, Match match = {})
        : m_answer(std::move(answer)), m_match(std::move(match))
    {
        qApp->installEventFilter(this);
    }
    ~DialogAnswer() override { qApp->removeEventFilter(this); }

    // Answers the first dialog of class T.
    template <class T>
    static Match Of()
    {
        return [](QDialog* d) { return qobject_cast<T*>(d) != nullptr; };
    }

    bool answered() const { return m_answered; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (m_taken || e->type() != QEvent::Show || !o->isWidgetType()) return false;
        auto* dlg = qobject_cast<QDialog*>(o);
        if (!dlg || !dlg->isWindow() || !dlg->isModal() || (m_match && !m_match(dlg))) return false;
        m_taken = true;
        QPointer<QDialog> guard(dlg);
        // Queued: the show is still in progress; exec's loop runs the answer.
        QTimer::singleShot(0, dlg, [this, guard] {
            if (!guard) return;
            m_answered = true;
            m_answer(guard);
        });
        return false;
    }

private:
    Handler m_answer;
    Match m_match;
    bool m_taken = false;
    bool m_answered = false;
};
