/*
 * Keeps a style for each logical column in a delegate installed on a QTableView, and paints that
 * grid's cells with it. GridStyles installs or finds the delegate. style creates a column's entry
 * on first use from the grid's fonts and the model's CellAlignmentRole header data, and callers
 * then change it in place. initStyleOption and paint both let a styled column's alignment, font
 * and colour win over the model's roles. paint draws single-line plain text itself from a cache of
 * QStaticText keyed by font and text, and hands other cells to QStyledItemDelegate; the free
 * functions convert alignment, font-style and colour codes.
 */
#include "forms/GridStyle.h"

#include <QHeaderView>
#include <QPainter>
#include <QStaticText>
#include <QTableView>

GridStyleDelegate::GridStyleDelegate(QTableView* grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("GridStyleDelegate"));
}

ColumnStyle& GridStyleDelegate::style(int logicalColumn)
{
    // An existing entry is returned untouched, so a column's settings last until resetStyles
    // clears the hash; only a missing column is filled with defaults.
    auto it = m_styles.find(logicalColumn);
    if (it == m_styles.end()) {
        ColumnStyle s;
        s.font = m_grid->font();
        s.titleFont = m_grid->horizontalHeader()->font();
        if (m_grid->model()) {
            // A model without this header role, or no model at all, leaves alignment 0, which
            // AlignmentFromCode reads as left.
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
    // Selected cells keep the palette's own text colour; only unselected ones take the column
    // colour.
    if (!(option->state & QStyle::State_Selected)) option->palette.setColor(QPalette::Text, it->color);
}

void GridStyleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QAbstractItemModel* model = index.model();
    // Selected, focused, checkable and decorated cells, and any index without a model, go through
    // the style unchanged.
    if (!model || (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) ||
        model->data(index, Qt::CheckStateRole).isValid() || model->data(index, Qt::DecorationRole).isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QVariant background = model->data(index, Qt::BackgroundRole);
    // The background is filled before the empty-value checks, so a cell with a background role but
    // no text still shows its colour.
    if (background.isValid()) painter->fillRect(option.rect, qvariant_cast<QBrush>(background));
    const QVariant value = model->data(index, Qt::DisplayRole);
    if (!value.isValid()) return;
    const QString text = displayText(value, option.locale);
    if (text.isEmpty()) return;
    // Texts of several lines are the style's to lay out.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar::LineSeparator)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    QFont font = option.font;
    QColor color = option.palette.color(option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                        QPalette::Text);
    Qt::Alignment alignment = option.displayAlignment;
    // As initStyleOption: the column's style, where it has one, overrides
    // what the model says.
    auto it = m_styles.constFind(index.column());
    if (it != m_styles.constEnd()) {
        font = it->font;
        color = it->color;
        alignment = AlignmentFromCode(it->alignment) | Qt::AlignVCenter;
    } else {
        const QVariant a = model->data(index, Qt::TextAlignmentRole);
        if (a.isValid()) alignment = Qt::Alignment(a.toInt());
        const QVariant f = model->data(index, Qt::FontRole);
        if (f.isValid()) font = qvariant_cast<QFont>(f).resolve(font);
        const QVariant foreground = model->data(index, Qt::ForegroundRole);
        if (foreground.isValid()) color = qvariant_cast<QBrush>(foreground).color();
    }

    // The margins the style keeps around an item's text.
    const int margin = option.widget ? option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1 : 3;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
    if (textRect.width() <= 0) return;
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    // Grids show the same marks, sexes, names of events and delegations
    // over and over: each text is laid out once and then drawn from the
    // cache; a text longer than its cell is cut with an ellipsis as the
    // style does.
    const QString key = font.key() + QChar(0) + text;
    QStaticText* laidOut = m_texts.object(key);
    if (!laidOut) {
        laidOut = new QStaticText(text);
        laidOut->setTextFormat(Qt::PlainText);
        laidOut->prepare(QTransform(), font);
        m_texts.insert(key, laidOut);
    }
    const QSizeF size = laidOut->size();
    // Only text wider than the cell is elided and drawn by drawText with the alignment flags;
    // fitting text is placed by hand so the cached layout is reused.
    if (size.width() > textRect.width()) {
        const QString shown = QFontMetrics(font, painter->device()).elidedText(text, option.textElideMode, textRect.width());
        painter->drawText(textRect, int(alignment) | Qt::TextSingleLine, shown);
    } else {
        qreal x = textRect.left();
        // QRect::right() is left + width - 1, hence the + 1: with textRect left 3 and width 100
        // (right 102), a 40-wide text starts at x 63 right-aligned, 33 centred, 3 otherwise.
        if (alignment & Qt::AlignRight) x = textRect.right() + 1 - size.width();
        else if (alignment & Qt::AlignHCenter) x = textRect.left() + (textRect.width() - size.width()) / 2;
        qreal y = textRect.top() + (textRect.height() - size.height()) / 2;
        if (alignment & Qt::AlignTop) y = textRect.top();
        else if (alignment & Qt::AlignBottom) y = textRect.bottom() + 1 - size.height();
        painter->drawStaticText(QPointF(x, y), *laidOut);
    }
    painter->restore();
}

GridStyleDelegate* GridStyles(QTableView* grid)
{
    // A grid whose delegate is already a GridStyleDelegate keeps it, so every caller shares one
    // set of column styles; otherwise a new one, parented to the grid, replaces the current
    // delegate.
    if (auto* d = qobject_cast<GridStyleDelegate*>(grid->itemDelegate())) return d;
    auto* d = new GridStyleDelegate(grid);
    grid->setItemDelegate(d);
    return d;
}

Qt::Alignment AlignmentFromCode(int code)
{
    // Code 1 is right and 2 centre; 0 and any unknown code fall back to left.
    switch (code) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

int FontStyleCode(const QFont& f)
{
    // Bit flags: italic 1, bold 2, underline 4, strike-out 8; a bold underlined font gives 6.
    return (f.italic() ? 1 : 0) + (f.bold() ? 2 : 0) + (f.underline() ? 4 : 0) + (f.strikeOut() ? 8 : 0);
}

void ApplyFontStyleCode(QFont& f, int code)
{
    // Every flag is set or cleared, so code 6 also removes italic and strike-out from f.
    f.setItalic(code & 1);
    f.setBold(code & 2);
    f.setUnderline(code & 4);
    f.setStrikeOut(code & 8);
}

// Red 10, green 20, blue 30 give 10 + 5120 + 1966080 = 1971210; alpha is not stored.
int ColorCode(const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); }

QColor ColorFromCode(int code)
{
    // System colours (top bit set) have no fixed value here: text colour.
    if (code < 0) return QColor(Qt::black);
    // Inverse of ColorCode: 1971210 splits back into low byte 10, middle byte 20 and high byte 30.
    return QColor(code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF);
}
