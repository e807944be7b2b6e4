/*
 * Runs a table grid in which each column has its own object carrying appearance, read-only state
 * and a pick list; Apply copies those settings onto the header item and onto every cell item of
 * that column. A private delegate picks the editor for each cell: none for read-only columns, an
 * editable drop-down for pick-list columns, and the standard editor otherwise. Each time the
 * drop-down opens it asks the grid for a fresh list; the grid passes the list through
 * OnPicklistDropdown, and a selection is reported through OnPickListSelect. Row and column counts
 * go through SetRowCount and SetColCount so that new cells get their column's settings.
 */
#include "import/wizard/ImpStringgrid.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

class ImpDelegate : public QStyledItemDelegate {
public:
    explicit ImpDelegate(TImpStringgrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TImpColumn* c = m_grid->Column(index.column());
        // Returning no editor makes the cell non-editable even though edit triggers are on; Apply
        // also removes the editable flag.
        if (c && c->ReadOnly) return nullptr;
        if (c && c->ButtonStyle == TImpColumnButtonStyle::cbsPicklist) {
            auto* e = new TImpGridInplaceEdit(m_grid, index.row(), index.column(), parent);
            e->setObjectName(QStringLiteral("ImpGridInplaceEdit"));
            return e;
        }
        auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        // Any non-null PasswordChar masks the input; which character it holds is not used.
        if (e && c && !c->PasswordChar.isNull()) e->setEchoMode(QLineEdit::Password);
        return e;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<TImpGridInplaceEdit*>(editor)) {
            // The cell text becomes the edit text directly; the items are loaded later, in
            // showPopup.
            combo->setEditText(index.data().toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<TImpGridInplaceEdit*>(editor)) {
            // Saves whatever is in the edit field, whether it was typed or chosen from the list.
            model->setData(index, combo->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TImpStringgrid* m_grid;
};

} // namespace

TImpColumn::TImpColumn(TImpStringgrid* grid, int index)
    : QObject(grid)
    , m_grid(grid)
    , m_index(index)
{
    setObjectName(QStringLiteral("ImpColumn%1").arg(index));
}

int TImpColumn::Width() const { return m_grid->columnWidth(m_index); }
void TImpColumn::SetWidth(int w) { m_grid->setColumnWidth(m_index, w); }

void TImpColumn::Apply()
{
    // Missing header and cell items are created first, because the settings can only be stored on
    // an item.
    auto* title = m_grid->horizontalHeaderItem(m_index);
    if (!title) {
        title = new QTableWidgetItem;
        m_grid->setHorizontalHeaderItem(m_index, title);
    }
    title->setText(Title.Caption);
    title->setTextAlignment(int(Title.Alignment));
    // An invalid colour leaves the existing background alone rather than clearing it.
    if (Title.Color.isValid()) title->setBackground(Title.Color);
    title->setFont(Title.Font);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QTableWidgetItem* it = m_grid->item(r, m_index);
        if (!it) {
            it = new QTableWidgetItem;
            m_grid->setItem(r, m_index, it);
        }
        it->setTextAlignment(int(Alignment));
        if (Color.isValid()) it->setBackground(Color);
        it->setFont(Font);
        // Flags are replaced as a whole, so a cell that was read-only becomes editable again once
        // ReadOnly is cleared.
        it->setFlags(ReadOnly ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable)
                              : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable));
    }
}

TImpGridInplaceEdit::TImpGridInplaceEdit(TImpStringgrid* grid, int row, int column, QWidget* parent)
    : QComboBox(parent)
    , m_grid(grid)
    , m_row(row)
    , m_column(column)
{
    setEditable(true);
    // Typed text is kept as edit text and is never added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // At least one row is shown, even if DropDownRows is zero or negative.
    if (TImpColumn* c = grid->Column(column)) setMaxVisibleItems(qMax(1, c->DropDownRows));
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // Only a user choice emits activated, so the list reloads in showPopup do not trigger this
        // signal.
        emit m_grid->OnPickListSelect(m_column, m_row, itemText(i));
    });
}

void TImpGridInplaceEdit::showPopup()
{
    // The text has to be read before clear(), because clearing the items also clears the edit
    // text.
    const QString typed = currentText();
    const QStringList items = m_grid->PickListFor(m_row, m_column);
    // Signals are blocked so that rebuilding the list and setting the index do not report changes
    // in the middle of the rebuild.
    blockSignals(true);
    clear();
    addItems(items);
    const int pre = TImpStringgrid::PreselectIndex(items, typed);
    setCurrentIndex(pre);
    // Example: items "Name", "Number" and typed " nu" give index 1, so the edit text becomes
    // "Number". With no match the typed text is put back.
    setEditText(pre >= 0 ? items[pre] : typed);
    blockSignals(false);
    // Wide names get a wider list than the cell.
    int widest = 0;
    for (const QString& s : items) widest = qMax(widest, fontMetrics().horizontalAdvance(s));
    // The 10-pixel margin leaves room beside the longest item; the list is widened only when the
    // cell is too narrow.
    if (widest + 10 > width()) view()->setMinimumWidth(widest + 10);
    QComboBox::showPopup();
}

TImpStringgrid::TImpStringgrid(QWidget* parent)
    : QTableWidget(parent)
{
    setItemDelegate(new ImpDelegate(this));
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A new grid starts with five column objects.
    SetColCount(5);
}

void TImpStringgrid::SetColCount(int n)
{
    n = qMax(0, n);
    setColumnCount(n);
    while (m_columns.size() > n) delete m_columns.takeLast();
    while (m_columns.size() < n) m_columns << new TImpColumn(this, int(m_columns.size()));
    // Every column is reapplied, so cells in the rows that exist now receive their column's
    // settings.
    for (TImpColumn* c : m_columns) c->Apply();
}

void TImpStringgrid::SetRowCount(int n)
{
    const int old = rowCount();
    setRowCount(qMax(0, n));
    // Only added rows need items; when shrinking, the removed items go with their rows.
    if (n > old)
        for (TImpColumn* c : m_columns) c->Apply();
}

QString TImpStringgrid::Cell(int row, int column) const
{
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void TImpStringgrid::SetCell(int row, int column, const QString& text)
{
    QTableWidgetItem* it = item(row, column);
    // A new item is styled by applying its whole column, so this also restyles every other cell of
    // that column.
    if (!it) {
        it = new QTableWidgetItem;
        setItem(row, column, it);
        if (TImpColumn* c = Column(column)) c->Apply();
        it = item(row, column);
    }
    it->setText(text);
}

QStringList TImpStringgrid::PickListFor(int row, int column)
{
    // The signal gets a copy of the column's list, so a slot can change what is shown in this
    // drop-down without changing the column. A column index with no column object gives an empty
    // list.
    QStringList list = Column(column) ? Column(column)->PickList : QStringList();
    emit OnPicklistDropdown(column, row, list);
    return list;
}

int TImpStringgrid::PreselectIndex(const QStringList& items, const QString& cellText)
{
    const QString t = cellText.trimmed();
    if (t.isEmpty()) return -1;
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(t, Qt::CaseInsensitive)) return i;
    return -1;
}

void TImpStringgrid::keyPressEvent(QKeyEvent* e)
{
    // Only a plain Tab in the bottom-right cell adds a row; every other key keeps the default
    // behaviour.
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier && currentRow() == rowCount() - 1 &&
        currentColumn() == columnCount() - 1) {
        SetRowCount(rowCount() + 1);
        emit OnNewRow(rowCount() - 1);
        setCurrentCell(rowCount() - 1, 0);
        const int shown = viewport()->height();
        const int needed = rowViewportPosition(rowCount() - 1) + rowHeight(rowCount() - 1);
        // m_tooMuchSent is never cleared, so OnTooMuchrows fires at most once in a grid's
        // lifetime: the first time a new row extends below the visible area.
        if (!m_tooMuchSent && needed > shown) {
            m_tooMuchSent = true;
            emit OnTooMuchrows();
        }
        return;
    }
    QTableWidget::keyPressEvent(e);
}

void TImpStringgrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    // The cell that lost focus is reported before the one that gained it; both signals pass the
    // column first, then the row.
    if (previous.isValid()) emit OnCellLostFocus(previous.column(), previous.row());
    if (current.isValid()) emit OnCellGotFocus(current.column(), current.row());
}
