#pragma once
// Answers the modal dialogs a test makes the program open, when each is
// shown and ready, never after a guessed delay.
#include <QDialog>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

// Runs one step for every modal dialog that comes up (message boxes are
// left to a MessageHook, progress windows to their work), in order; a
// dialog beyond the script is cancelled and counted as unexpected. A step
// must close its dialog.
//
// A dialog is taken once it is the active modal window and its own event
// loop runs: exec() shows the dialog first and enters its loop after, and a
// dialog closed in between (from events processed while it was being
// shown) would leave exec() waiting for ever (a modal dialog shown without
// exec() is taken after half a second). Dialogs already open when the
// script starts (the one whose body creates the script) are not the
// script's. Each step runs outside the script's
// timer, so the dialogs a step opens are answered too, by a script the step
// creates (this one waits until the step returns).
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget*)>;
    explicit ModalScript(std::vector<Step> steps);
    ~ModalScript() override;
    int stepsRun() const { return int(m_next); }
    int unexpected = 0;

protected:
    // Remembers at which event-loop depth each window was shown; a handled
    // dialog that hides becomes new again: shown once more (a refused save
    // brings it back) it takes the next step.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tick();
    bool ready(QWidget* w) const;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QList<QPointer<QWidget>> m_handled;
    QHash<QWidget*, int> m_shownAtLevel;
    QHash<QWidget*, int> m_notReadyTicks;
    bool m_inStep = false;
    QTimer m_timer;
};

// The dialog a step expects; any other fails the test and is cancelled, so
// that the test goes on.
template <class T> T* ExpectDialog(QWidget* w)
{
    auto* t = qobject_cast<T*>(w);
    if (!t) {
        ADD_FAILURE() << "unexpected dialog " << (w ? w->metaObject()->className() : "none");
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    }
    return t;
}
