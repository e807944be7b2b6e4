/*
 * Routes Alt+letter and Alt+digit keys, seen anywhere in the application, to a button of the main
 * window's active document. The filter asks ButtonFor for the single matching button. On
 * ShortcutOverride it takes the event, so no menu shortcut fires, and on the KeyPress that follows
 * it focuses and clicks that button. Keys with no single match pass on unchanged.
 */
#include "shell/DocumentKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

TDocumentKeys::TDocumentKeys(QWidget* mainWindow, std::function<QWidget*()> activeDocument)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_activeDocument(std::move(activeDocument))
{
    // The filter is installed on the application rather than on the main window, so keys are seen
    // whichever widget holds the focus.
    qApp->installEventFilter(this);
}

QAbstractButton* TDocumentKeys::ButtonFor(const QKeyEvent* key) const
{
    if (key->modifiers() != Qt::AltModifier || key->isAutoRepeat()) return nullptr;
    const int k = key->key();
    if (!((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))) return nullptr;
    // Only the main window itself, with no dialog or menu open over it.
    if (QApplication::activeWindow() != m_main || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return nullptr;
    QWidget* doc = m_activeDocument ? m_activeDocument() : nullptr;
    if (!doc || !doc->isVisible()) return nullptr;
    // The sequence is built from the bare key, so that QKeySequence::mnemonic of each caption can
    // be compared with it directly.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(k)));
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : doc->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || !b->isEnabled() || QKeySequence::mnemonic(b->text()) != pressed) continue;
        if (found) return nullptr; // two buttons: Qt's own rotation decides
        found = b;
    }
    return found;
}

bool TDocumentKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* button = ButtonFor(key);
    if (!button) return QObject::eventFilter(watched, event);
    if (t == QEvent::ShortcutOverride) {
        // Taken before the shortcut map sees it: the key press follows.
        event->accept();
        return true;
    }
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}
