#include "ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>

namespace {
int loopLevel() { return int(QThread::currentThread()->loopLevel()); }
} // namespace

ModalScript::ModalScript(std::vector<Step> steps)
    : m_steps(std::move(steps))
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal()) m_handled << w;
    qApp->installEventFilter(this);
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::tick);
    m_timer.start();
}

ModalScript::~ModalScript() { qApp->removeEventFilter(this); }

bool ModalScript::ready(QWidget* w) const
{
    if (!qobject_cast<QDialog*>(w)) return true;
    const auto at = m_shownAtLevel.constFind(w);
    // Shown before the script began to watch: nothing tells, take it.
    if (at == m_shownAtLevel.constEnd()) return true;
    return loopLevel() > at.value();
}

void ModalScript::tick()
{
    // The dialogs a running step opens are the step's (a script of its own
    // answers them).
    if (m_inStep) return;
    m_handled.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
    QWidget* w = QApplication::activeModalWidget();
    // Message boxes are a MessageHook's; a progress window belongs to the
    // work that shows it and closes with it.
    if (!w || qobject_cast<QMessageBox*>(w) || qobject_cast<QProgressDialog*>(w) || m_handled.contains(w)) return;
    // A modal dialog shown without exec() (open(), show()) never runs a
    // loop of its own; there is no exec() to leave waiting, so after half a
    // second of being the active modal window it is taken all the same.
    if (!ready(w) && ++m_notReadyTicks[w] < 50) return;
    m_notReadyTicks.remove(w);
    m_handled << w;
    if (m_next >= m_steps.size()) {
        ++unexpected;
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        return;
    }
    const Step step = m_steps[m_next++];
    // A timer is not called again while its own call runs: a dialog the
    // step opens would never be seen from inside this call.
    m_inStep = true;
    QTimer::singleShot(0, this, [this, step, w = QPointer<QWidget>(w)] {
        if (w) step(w);
        m_inStep = false;
    });
}

bool ModalScript::eventFilter(QObject* o, QEvent* e)
{
    if (o->isWidgetType()) {
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && !e->spontaneous() && w->isWindow()) {
            m_shownAtLevel.insert(w, loopLevel());
            m_notReadyTicks.remove(w);
        } else if (e->type() == QEvent::Hide && w->isWindow()) {
            m_handled.removeIf([o](const QPointer<QWidget>& h) { return !h || h == o; });
        } else if (e->type() == QEvent::Destroy) {
            m_shownAtLevel.remove(w);
            m_notReadyTicks.remove(w);
        }
    }
    return QObject::eventFilter(o, e);
}
