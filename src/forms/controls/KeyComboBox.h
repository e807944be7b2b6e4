#pragma once
#include <QComboBox>

// A combo box whose items are key-and-text items: the key, " - " and a
// display text (as LoadKeyTextList fills them). KeyText reads the key of the
// current text and selects an item by key. Combo boxes holding such items are
// drop-down lists (not editable), so their text is always an item or empty;
// the browser's keyword box is an editable TKeyComboBox that uses only the
// plain combo box behaviour.
class TKeyComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString KeyText READ KeyText WRITE SetKeyText)
public:
    explicit TKeyComboBox(QWidget* parent = nullptr);

    // The current text cut before the first " - ", trimmed; empty when the
    // text holds no " - ".
    QString KeyText() const;
    // Clears the selection, then selects the first item, in list order, that
    // equals value exactly; failing that, the first that begins with the
    // trimmed value; failing that, the first that contains it. A blank value
    // or no match leaves nothing selected. Does not raise Change.
    void SetKeyText(const QString& value);

    // The inner edit box of an editable combo box (the combo box itself for a
    // drop-down list): balloon tips are anchored under it.
    QWidget* EditHandle() const;

    // The key part of one key-and-text item (same rule as KeyText).
    static QString KeyOf(const QString& itemText);
    // The text part: everything after the first " - "; empty when the text
    // holds no " - ".
    static QString TextOf(const QString& itemText);

    // Raises Change as if the operator had changed the selection.
    void DoChange();

Q_SIGNALS:
    // The operator changed the selection or the text (not emitted for changes
    // made by code, except through DoChange).
    void Change();
};
