/*
 * A Qt table model that lets grids show a DataSet. It turns the data set's row signals into the
 * model's begin/end notifications. It reads cells by row number without moving the current record,
 * and it keeps column titles apart from the field names.
 */
#include "data/DataSetModel.h"
#include "data/DataSet.h"

// Each of the data set's About... signals opens a begin call and the matching signal closes it.
// The data set must emit them in those pairs around every reset, insert and removal, or the views
// lose track of the rows.
DataSetModel::DataSetModel(DataSet* ds, QObject* parent)
    : QAbstractTableModel(parent)
    , m_ds(ds)
{
    connect(ds, &DataSet::AboutToReset, this, [this] { beginResetModel(); });
    connect(ds, &DataSet::Reset, this, [this] { endResetModel(); });
    connect(ds, &DataSet::AboutToInsertRow, this, [this](int r) { beginInsertRows({}, r, r); });
    connect(ds, &DataSet::RowInserted, this, [this](int) { endInsertRows(); });
    connect(ds, &DataSet::AboutToRemoveRow, this, [this](int r) { beginRemoveRows({}, r, r); });
    connect(ds, &DataSet::RowRemoved, this, [this](int) { endRemoveRows(); });
    connect(ds, &DataSet::RowChanged, this, [this](int r) {
        // A row of -1 or a row past the end is ignored, because index() would be invalid there.
        // Otherwise the whole row is repainted, from column 0 to the last column.
        if (r >= 0 && r < rowCount()) Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent has no rows. Once the data set is destroyed, the QPointer
    // reads null and the model is empty.
    return parent.isValid() || !m_ds ? 0 : m_ds->RecordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_ds ? 0 : m_ds->FieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!m_ds || !index.isValid()) return {};
    switch (role) {
    case Qt::DisplayRole:
        // Each display or edit request adds one to the decode count, so the count grows by one for
        // each cell the view asks for in these roles. Other roles return nothing and are not
        // counted.
        ++m_decoded;
        return m_ds->DisplayTextAt(index.row(), index.column());
    case Qt::EditRole:
        ++m_decoded;
        return m_ds->ValueAt(index.row(), index.column());
    default: return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_ds) return QAbstractTableModel::headerData(section, orientation, role);
    // Row headers are 1-based row numbers: row 0 shows 1.
    if (orientation == Qt::Vertical) return section + 1;
    if (section < 0 || section >= m_ds->FieldCount()) return {};
    const QString name = m_ds->Field(section).name;
    // Titles are looked up by lower-case name, as SetFieldTitle stores them, so "Name" and "NAME"
    // share one title. A field without a title shows its own name.
    const auto it = m_titles.constFind(name.toLower());
    return it == m_titles.constEnd() ? name : it.value();
}

bool DataSetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || !m_ds || section < 0 || section >= m_ds->FieldCount() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    SetFieldTitle(m_ds->Field(section).name, value.toString());
    return true;
}

void DataSetModel::SetFieldTitle(const QString& fieldName, const QString& title)
{
    // The title is stored even when the field is absent now, and it applies once a later open
    // brings the field. The header repaints only for a field that exists now.
    m_titles.insert(fieldName.toLower(), title);
    if (m_ds) {
        const int f = m_ds->FieldIndex(fieldName);
        if (f >= 0) Q_EMIT headerDataChanged(Qt::Horizontal, f, f);
    }
}
