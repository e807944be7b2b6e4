/*
 * Couples a table view to a DataSet when its model is a DataSetModel. FollowDataSet puts the
 * view's current index on the data set's record whenever the record, the rows or the model change.
 * currentChanged moves the data set when the operator moves the view, and m_following keeps the
 * two from echoing each other. MoveCurrent is the one route the wheel and Shift-click handlers use
 * to move a row: through the data set when linked, through the selection model otherwise. Rows
 * keep a fixed height of at least one pixel.
 */
#include "forms/controls/DBGridH.h"
#include "data/DataSet.h"
#include "data/DataSetModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QWheelEvent>

TDBGridH::TDBGridH(QWidget* parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fixed sections with a 1-pixel minimum let any positive default height take effect exactly.
    QHeaderView* rows = verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    SetDefaultRowHeight(18);
}

int TDBGridH::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

// Zero or negative heights are raised to 1.
void TDBGridH::SetDefaultRowHeight(int pixels) { verticalHeader()->setDefaultSectionSize(qMax(1, pixels)); }

bool TDBGridH::IsMultiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection
        || selectionMode() == QAbstractItemView::MultiSelection;
}

QList<int> TDBGridH::SelectedRows() const
{
    QList<int> out;
    if (!selectionModel())
        return out;
    const QModelIndexList rows = selectionModel()->selectedRows();
    for (const QModelIndex& i : rows)
        out << i.row();
    // The selection model promises no row order, hence the sort.
    std::sort(out.begin(), out.end());
    return out;
}

int TDBGridH::CurrentRow() const { return m_ds ? m_ds->RecNo() : currentIndex().row(); }

void TDBGridH::setModel(QAbstractItemModel* model)
{
    // Connections to the previous model and data set go first, so a grid switched to a plain model
    // stops following the old data set.
    for (const auto& c : m_links)
        disconnect(c);
    m_links.clear();
    QTableView::setModel(model);
    auto* dsModel = qobject_cast<DataSetModel*>(model);
    m_ds = dsModel ? dsModel->dataSet() : nullptr;
    if (!m_ds)
        return;
    m_links << connect(m_ds.data(), &DataSet::CurrentRowChanged, this, &TDBGridH::FollowDataSet);
    // A reset of the model drops the view's current index: take it again
    // from the data set once the rows are back.
    m_links << connect(model, &QAbstractItemModel::modelReset, this, &TDBGridH::FollowDataSet);
    m_links << connect(model, &QAbstractItemModel::rowsInserted, this, &TDBGridH::FollowDataSet);
    m_links << connect(model, &QAbstractItemModel::rowsRemoved, this, &TDBGridH::FollowDataSet);
    // Puts the view on the data set's record at once rather than waiting for the first move.
    FollowDataSet();
}

// The data set moved: put the view's current row on its record. A
// multi-select grid keeps its selection; a single-select grid selects the
// current row, as the row marker of a grid always shows it.
void TDBGridH::FollowDataSet()
{
    if (!m_ds || !model() || !selectionModel())
        return;
    const int row = m_ds->RecNo();
    // A record number outside the model's rows, such as -1, leaves the view as it is.
    if (row < 0 || row >= model()->rowCount())
        return;
    // The column is kept: moving from cell (2, 3) to record 5 targets (5, 3); column 0 when
    // nothing is current.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = model()->index(row, qMax(0, column));
    // Already there: no selection change, and no needless scroll.
    if (currentIndex() == target)
        return;
    // While set, currentChanged does not send this move back to the data set.
    m_following = true;
    // A multi-select grid only moves its current index so the operator's selection survives; a
    // single-select grid selects the whole new row.
    const auto command = IsMultiSelect() ? QItemSelectionModel::NoUpdate
                                         : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(target, command);
    m_following = false;
    scrollTo(target);
}

void TDBGridH::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Ignored when the move came from FollowDataSet, when unlinked, or when the row already is the
    // record.
    if (m_following || !m_ds || !current.isValid() || current.row() == m_ds->RecNo())
        return;
    // The operator moved the grid: the data set follows. When it refuses
    // (an open record that cannot be posted), the grid goes back.
    if (!m_ds->MoveTo(current.row()))
        FollowDataSet();
}

bool TDBGridH::MoveCurrent(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return false;
    // Linked, success means the data set took the move and now sits on that row; the view follows
    // through CurrentRowChanged.
    if (m_ds)
        return m_ds->MoveTo(row) && m_ds->RecNo() == row;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const auto command = IsMultiSelect() ? QItemSelectionModel::NoUpdate
                                         : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(model()->index(row, column), command);
    return true;
}

void TDBGridH::wheelEvent(QWheelEvent* event)
{
    // Accepted first so no parent widget handles the wheel either, even when nothing moves below.
    event->accept(); // the view itself never scrolls on the wheel
    const QPoint delta = event->angleDelta();
    if (delta.y() == 0 && delta.x() == 0)
        return;
    if (!model() || model()->rowCount() == 0)
        return;
    const int current = CurrentRow();
    // Toward the operator (negative amount): the next record.
    const int target = delta.y() < 0 ? current + 1 : current - 1;
    // With no current row, the first notch in either direction goes to row 0.
    if (current < 0) {
        MoveCurrent(0);
        return;
    }
    // At the first or last row a notch beyond the end moves nothing and only scrolls the current
    // row into view.
    if (target >= 0 && target < model()->rowCount())
        MoveCurrent(target);
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void TDBGridH::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);
    // Only with Shift, in a multi-select grid, and on a cell; every other press keeps the view's
    // own handling.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) && IsMultiSelect()) {
        const QModelIndex clicked = indexAt(event->position().toPoint());
        if (clicked.isValid()) {
            SelectRange(clicked.row(), clicked.column());
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void TDBGridH::SelectRange(int targetRow, int column)
{
    int row = CurrentRow();
    // With no current row the clicked row becomes current and is added to the selection alone.
    if (row < 0) {
        row = targetRow;
        MoveCurrent(row);
        selectionModel()->select(model()->index(row, column), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return;
    }
    // Walks one row at a time so each step goes through the data set; a refused step ends the walk
    // at the last row reached, keeping what was selected. From row 3, a click on row 6 moves to 4,
    // 5 and 6, adding each.
    const int step = targetRow > row ? 1 : -1;
    // Repainting is held off during the walk and done once at the end.
    setUpdatesEnabled(false);
    while (row != targetRow) {
        if (!MoveCurrent(row + step))
            break;
        row += step;
        selectionModel()->select(model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    setUpdatesEnabled(true);
    // The walk keeps the column current before the click; the current index moves to the clicked
    // column without touching the selection.
    if (currentIndex().isValid() && currentIndex().row() == row && currentIndex().column() != column)
        selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::NoUpdate);
    scrollTo(currentIndex());
}
