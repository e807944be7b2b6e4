#include "forms/GridStyle.h"

#include <QHeaderView>
#include <QTableView>

GridStyleDelegate::GridStyleDelegate(QTableView* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("GridStyleDelegate"));
}

ColumnStyle& GridStyleDelegate::style(int logicalColumn)
{
    auto it = m_styles.find(logicalColumn);
    if (it == m_styles.end()) {
        ColumnStyle s;
        s.font = m_grid->font();
        s.titleFont = m_grid->horizontalHeader()->font();
        if (m_grid->model()) {
            const QVariant a = m_grid->model()->headerData(logicalColumn, Qt::Horizontal, CellAlignmentRole);
            if (a.isValid()) s.alignment = a.toInt();
        }
        it = m_styles.insert(logicalColumn, s);
    }
    return *it;
}

void GridStyleDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    auto it = m_styles.constFind(index.column());
    if (it == m_styles.constEnd()) return;
    option->displayAlignment = AlignmentFromCode(it->alignment) | Qt::AlignVCenter;
    option->font = it->font;
    if (!(option->state & QStyle::State_Selected)) option->palette.setColor(QPalette::Text, it->color);
}

GridStyleDelegate* GridStyles(QTableView* grid)
{
    if (auto* d = qobject_cast<GridStyleDelegate*>(grid->itemDelegate())) return d;
    auto* d = new GridStyleDelegate(grid);
    grid->setItemDelegate(d);
    return d;
}

Qt::Alignment AlignmentFromCode(int code)
{
    switch (code) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

int FontStyleCode(const QFont& f)
{
    return (f.italic() ? 1 : 0) + (f.bold() ? 2 : 0) + (f.underline() ? 4 : 0) + (f.strikeOut() ? 8 : 0);
}

void ApplyFontStyleCode(QFont& f, int code)
{
    f.setItalic(code & 1);
    f.setBold(code & 2);
    f.setUnderline(code & 4);
    f.setStrikeOut(code & 8);
}

int ColorCode(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

QColor ColorFromCode(int code)
{
    // System colours (top bit set) have no fixed value here: text colour.
    if (code < 0) return QColor(Qt::black);
    return QColor(code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF);
}
