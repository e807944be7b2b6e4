#pragma once
#include <QPointer>
#include <QToolButton>

class QComboBox;

// The small flat "x" button beside a filter combo box. A click raises the
// button's own Click first, then clears the selection of the linked combo
// box and raises that box's change event (Change of a TKeyComboBox,
// activated(-1) of a plain QComboBox), so the window reacts as if the
// operator had chosen the empty entry. Without a linked box, or with nothing
// selected, the click does nothing more.
class TSPBtnClearComoBox : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QComboBox* ComoboxObject READ ComoboxObject WRITE SetComoboxObject)
public:
    explicit TSPBtnClearComoBox(QWidget* parent = nullptr);

    QComboBox* ComoboxObject() const { return m_combo; }
    void SetComoboxObject(QComboBox* combo) { m_combo = combo; }

Q_SIGNALS:
    // The button's own click event; runs before the box is cleared.
    void Click();

private:
    void ClearComboBox();
    QPointer<QComboBox> m_combo;
};
