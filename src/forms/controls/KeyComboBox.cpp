#include "forms/controls/KeyComboBox.h"
#include <QLineEdit>

namespace {
const QString KeySeparator = QStringLiteral(" - ");
}

TKeyComboBox::TKeyComboBox(QWidget* parent)
    : QComboBox(parent)
{
    connect(this, &QComboBox::activated, this, &TKeyComboBox::Change);
    // Typing into an editable box is a change as well; the line edit is
    // created (and replaced) by setEditable, so follow the text signal of
    // the combo box itself, which only fires for the operator's edits.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (lineEdit() && lineEdit()->isModified())
            Q_EMIT Change();
    });
}

QString TKeyComboBox::KeyOf(const QString& itemText)
{
    const qsizetype pos = itemText.indexOf(KeySeparator);
    return pos < 0 ? QString() : itemText.left(pos).trimmed();
}

QString TKeyComboBox::TextOf(const QString& itemText)
{
    const qsizetype pos = itemText.indexOf(KeySeparator);
    return pos < 0 ? QString() : itemText.mid(pos + KeySeparator.size());
}

QString TKeyComboBox::KeyText() const { return KeyOf(currentText()); }

void TKeyComboBox::SetKeyText(const QString& value)
{
    setCurrentIndex(-1);
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return;
    const int n = count();
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i)
        if (itemText(i) == value)
            found = i;
    for (int i = 0; i < n && found < 0; ++i)
        if (itemText(i).startsWith(trimmed))
            found = i;
    for (int i = 0; i < n && found < 0; ++i)
        if (itemText(i).contains(trimmed))
            found = i;
    if (found >= 0)
        setCurrentIndex(found);
}

QWidget* TKeyComboBox::EditHandle() const
{
    if (QLineEdit* edit = lineEdit())
        return edit;
    return const_cast<TKeyComboBox*>(this);
}

void TKeyComboBox::DoChange() { Q_EMIT Change(); }
