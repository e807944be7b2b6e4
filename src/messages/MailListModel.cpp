#include "messages/MailListModel.h"

#include "common/UiHelpers.h"

#include <QFont>
#include <algorithm>

namespace {
// A small non-negative integer cell (ID, flags) without decoding text.
int CellInt(const CellView& c)
{
    int v = 0;
    for (qsizetype i = 0; i < c.size; ++i) {
        const char ch = c.data[i];
        if (ch < '0' || ch > '9') break;
        v = v * 10 + (ch - '0');
    }
    return v;
}
} // namespace

MailListModel::MailListModel(MailBox box, QObject* parent)
    : QAbstractTableModel(parent)
    , m_box(box)
{
}

MailListModel::~MailListModel() = default;

QIcon MailListModel::IconImage(int icon)
{
    static const char* const names[] = {"unreadedmail", "readedmail", "unreadedmailatt", "readedmailatt"};
    static QIcon icons[4];
    if (icon < 0 || icon > 3) return {};
    if (icons[icon].isNull()) icons[icon] = NamedIcon(QString::fromLatin1(names[icon]));
    return icons[icon];
}

void MailListModel::SetRows(std::unique_ptr<DataSet> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    const int n = m_rows ? m_rows->RecordCount() : 0;
    m_order.resize(size_t(n));
    m_icons.resize(size_t(n));
    m_checked.assign(size_t(n), false);
    for (int r = 0; r < n; ++r) {
        m_order[size_t(r)] = r;
        // Outbox copies are never unread.
        const bool read = m_box == MailBox::Out || CellInt(m_rows->CellAt(r, MailColRead)) != 0;
        const bool att = CellInt(m_rows->CellAt(r, MailColHasAttachments)) != 0;
        m_icons[size_t(r)] = quint8(m_box == MailBox::Out ? (att ? IconUnreadAttach : IconUnread) : MailIconOf(read, att));
    }
    endResetModel();
}

void MailListModel::Clear() { SetRows(nullptr); }

int MailListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_order.size()); }
int MailListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

int MailListModel::MessageId(int row) const { return row < 0 || row >= rowCount() ? 0 : CellInt(m_rows->CellAt(source(row), MailColId)); }
int MailListModel::Icon(int row) const { return row < 0 || row >= rowCount() ? -1 : m_icons[size_t(source(row))]; }

void MailListModel::SetIcon(int row, int icon)
{
    if (row < 0 || row >= rowCount()) return;
    m_icons[size_t(source(row))] = quint8(icon);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool MailListModel::IsChecked(int row) const { return row >= 0 && row < rowCount() && m_checked[size_t(source(row))]; }

void MailListModel::SetChecked(int row, bool on)
{
    if (row < 0 || row >= rowCount()) return;
    m_checked[size_t(source(row))] = on;
    Q_EMIT dataChanged(index(row, ColIcon), index(row, ColIcon), {Qt::CheckStateRole});
}

QString MailListModel::Correspondent(int row) const { return m_rows->DisplayTextAt(source(row), MailColCorrespondent); }
QString MailListModel::Title(int row) const { return m_rows->DisplayTextAt(source(row), MailColTitle); }
QDateTime MailListModel::DateTime(int row) const { return m_rows->ValueAt(source(row), MailColDateTime).toDateTime(); }

void MailListModel::RemoveRow(int row)
{
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    m_order.erase(m_order.begin() + row);
    endRemoveRows();
}

int MailListModel::RowOfMessage(int id) const
{
    for (int r = 0; r < rowCount(); ++r)
        if (MessageId(r) == id) return r;
    return -1;
}

QVariant MailListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColWho: return Correspondent(row);
        case ColTitle: return Title(row);
        case ColDate: return MailDateText(DateTime(row));
        default: return QString();
        }
    case Qt::DecorationRole:
        return index.column() == ColIcon ? QVariant(IconImage(Icon(row))) : QVariant();
    case Qt::CheckStateRole:
        return index.column() == ColIcon ? QVariant(IsChecked(row) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::FontRole:
        if (m_box == MailBox::In && IsUnread(row)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::UserRole:
        return MessageId(row);
    default:
        return {};
    }
}

bool MailListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != ColIcon) return false;
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant MailListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (m_titles.contains(section)) return m_titles.value(section);
    switch (section) {
    case ColWho: return m_box == MailBox::In ? QStringLiteral("发件人") : QStringLiteral("收件人");
    case ColTitle: return QStringLiteral("标题");
    case ColDate: return QStringLiteral("日期");
    default: return QString();
    }
}

bool MailListModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role)
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return false;
    m_titles.insert(section, value.toString());
    Q_EMIT headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags MailListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColIcon) f |= Qt::ItemIsUserCheckable;
    return f;
}

void MailListModel::sort(int column, Qt::SortOrder order)
{
    if (!m_rows) return;
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldOrder = m_order;
    auto cmp = [&](int a, int b) -> int {
        switch (column) {
        case ColDate: {
            const QDateTime x = m_rows->ValueAt(a, MailColDateTime).toDateTime(), y = m_rows->ValueAt(b, MailColDateTime).toDateTime();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case ColWho: return m_rows->DisplayTextAt(a, MailColCorrespondent).compare(m_rows->DisplayTextAt(b, MailColCorrespondent), Qt::CaseInsensitive);
        case ColTitle: return m_rows->DisplayTextAt(a, MailColTitle).compare(m_rows->DisplayTextAt(b, MailColTitle), Qt::CaseInsensitive);
        default: return 0; // the icon column has no text: every row is equal
        }
    };
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const int c = cmp(a, b);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QModelIndexList after;
    for (const QModelIndex& i : before) {
        const int src = oldOrder[size_t(i.row())];
        const int to = int(std::find(m_order.begin(), m_order.end(), src) - m_order.begin());
        after << index(to, i.column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}
