#pragma once
// A radio group: a titled box whose radio buttons come from an item list and
// which reports the chosen item by index, as the windows' option groups and
// the data-aware option groups use it. The language files translate its
// title, hint and whole item list ("<name>.Items.CommaText").
#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged USER true)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);
    explicit TRadioGroup(const QString& title, QWidget* parent = nullptr);

    QStringList items() const { return m_items; }
    // A list of the same length only renames the buttons; otherwise the
    // buttons are rebuilt and the chosen index stays while it is in range
    // (it becomes the last item, or -1 for an empty list).
    void setItems(const QStringList& items);

    int itemIndex() const { return m_index; }
    void setItemIndex(int index); // -1 or out of range: nothing chosen

    int columns() const { return m_columns; }
    void setColumns(int columns);

    int count() const { return int(m_buttons.size()); }
    QRadioButton* button(int index) const;

Q_SIGNALS:
    void itemIndexChanged(int index);

private:
    void rebuild();

    QStringList m_items;
    int m_index = -1;
    int m_columns = 1;
    QButtonGroup* m_group = nullptr;
    QGridLayout* m_layout = nullptr;
    QList<QRadioButton*> m_buttons;
};
