/*
 * Keeps one radio button per item in an exclusive button group whose ids are the item positions,
 * and holds the chosen position in m_index. setItems, setColumns and setItemIndex change that
 * state from code, while a click arrives through idClicked. rebuild recreates all buttons from
 * m_items and checks the chosen one again, so m_items and m_index must be settled before it runs.
 */
#include "i18n/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent)
    : TRadioGroup(QString(), parent)
{
}

TRadioGroup::TRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
    , m_group(new QButtonGroup(this))
    , m_layout(new QGridLayout(this))
{
    m_group->setExclusive(true);
    // Button ids are item positions (rebuild adds button i with id i), so the id is the new index;
    // clicking the button already chosen raises no signal.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_index) return;
        m_index = id;
        Q_EMIT itemIndexChanged(m_index);
    });
}

QRadioButton* TRadioGroup::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

void TRadioGroup::setItems(const QStringList& items)
{
    if (items.size() == m_items.size()) {
        m_items = items;
        for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setText(items[i]);
        return;
    }
    m_items = items;
    const int old = m_index;
    // A shorter list that drops the chosen position picks the last item: index 4 with a new list
    // of 3 items becomes 2, and an empty list gives -1.
    if (m_index > m_items.size() - 1) m_index = int(m_items.size()) - 1;
    rebuild();
    if (old != m_index) Q_EMIT itemIndexChanged(m_index);
}

void TRadioGroup::setItemIndex(int index)
{
    if (index < 0 || index >= m_buttons.size()) index = -1;
    if (index == m_index) return;
    m_index = index;
    if (index < 0) {
        // An exclusive group cannot uncheck its checked button directly.
        m_group->setExclusive(false);
        for (QRadioButton* b : m_buttons) b->setChecked(false);
        m_group->setExclusive(true);
    } else {
        m_buttons[index]->setChecked(true);
    }
    Q_EMIT itemIndexChanged(m_index);
}

void TRadioGroup::setColumns(int columns)
{
    columns = qMax(1, columns);
    if (columns == m_columns) return;
    m_columns = columns;
    rebuild();
}

void TRadioGroup::rebuild()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // Items run down the first column, then the next, as the option groups
    // of the windows were laid out.
    const int n = int(m_items.size());
    // Rows are the item count divided by the columns, rounded up: 5 items in 2 columns give 3
    // rows, so item 3 sits at row 0, column 1.
    const int rows = (n + m_columns - 1) / m_columns;
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(m_items[i], this);
        m_group->addButton(b, i);
        m_layout->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
        m_buttons << b;
    }
    if (m_index >= 0 && m_index < n) m_buttons[m_index]->setChecked(true);
}
