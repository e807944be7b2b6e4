/*
 * A flat "x" tool button that never takes focus. Its click clears the linked combo box and raises
 * that box's change signal, so the window reacts as if the operator had emptied the box.
 */
#include "forms/controls/SPBtnClearComboBox.h"
#include "forms/controls/KeyComboBox.h"
#include <QComboBox>

TSPBtnClearComoBox::TSPBtnClearComoBox(QWidget* parent)
    : QToolButton(parent)
{
    setText(QStringLiteral("x"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    connect(this, &QToolButton::clicked, this, &TSPBtnClearComoBox::ClearComboBox);
}

void TSPBtnClearComoBox::ClearComboBox()
{
    Q_EMIT Click();
    QComboBox* combo = m_combo.data();
    // A deleted box reads as null through QPointer, and an empty selection emits nothing.
    if (!combo || combo->currentIndex() < 0)
        return;
    combo->setCurrentIndex(-1);
    if (auto* keyCombo = qobject_cast<TKeyComboBox*>(combo))
        keyCombo->DoChange();
    else
        Q_EMIT combo->activated(-1);
}
