/*
 * Table model over one mailbox's stored MySQL result. Load either takes the answer of a statement
 * sent ahead or runs the statement, keeps raw row pointers into the result, and works out one icon
 * per row. Cell text is decoded from UTF-8 or the code page only when asked for. Views reach rows
 * through m_order, which maps list rows to fetched rows, so sort and RemoveRow only permute or
 * shrink m_order, while m_rows, m_icons and m_checked stay indexed by fetched row. The row
 * pointers are valid only while m_result is held, so Load and Clear replace them together inside
 * one model reset.
 */
#include "messages/MailListModel.h"

#include "common/AnsiCodec.h"
#include "common/UiHelpers.h"

#include <cstring>
#include <mysql.h>

#include <QFont>
#include <algorithm>

namespace {
// A small non-negative integer cell (ID, flags) without decoding text.
int CellInt(const char* c)
{
    // Reads leading decimal digits and stops at the first other byte: "42" gives 42, and a null
    // cell or empty text gives 0.
    int v = 0;
    for (; c && *c >= '0' && *c <= '9'; ++c) v = v * 10 + (*c - '0');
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
    // Icons are loaded on first use and cached; an index outside 0 to 3, such as the -1 from
    // Icon() for a bad row, gives a null icon.
    static QIcon icons[4];
    if (icon < 0 || icon > 3) return {};
    if (icons[icon].isNull()) icons[icon] = NamedIcon(QString::fromLatin1(names[icon]));
    return icons[icon];
}

bool MailListModel::Load(Connection& connection, const QString& sql, quint64 sentTicket)
{
    // With a ticket the answer of the statement sent ahead is taken; the statement is run here
    // only when no result came back and no error is pending.
    ResultPtr result = sentTicket ? connection.TakeSentResult(sentTicket) : nullptr;
    if (!result && !connection.HasError()) result = connection.Query(sql);
    if (!result) {
        // Makes sure a failure leaves error text on the connection for the caller.
        if (!connection.HasError()) connection.TakeErrorFromHandle();
        return false;
    }
    // The reset spans replacing m_result, because the old rows point into the old result.
    beginResetModel();
    m_result = std::move(result);
    m_unicode = connection.IsUnicode();
    const auto n = size_t(mysql_num_rows(m_result.get()));
    m_rows.clear();
    m_rows.reserve(n);
    m_icons.clear();
    m_icons.reserve(n);
    // The lengths of a cell are taken when it is shown (the cells of a
    // stored result end with a zero byte, and the code page's text holds
    // none): fetching them for every row costs as much as the rows.
    while (MYSQL_ROW row = mysql_fetch_row(m_result.get())) {
        // Row keeps the MYSQL_ROW pointers, which live inside m_result.
        m_rows.push_back({row});
        // Outbox copies are never unread.
        const bool read = m_box == MailBox::Out || CellInt(row[MailColRead]) != 0;
        const bool att = CellInt(row[MailColHasAttachments]) != 0;
        // In-box icons follow the read and attachment flags; out-box rows get IconUnread or
        // IconUnreadAttach by attachment alone, and data() makes only in-box unread rows bold.
        m_icons.push_back(quint8(m_box == MailBox::Out ? (att ? IconUnreadAttach : IconUnread) : MailIconOf(read, att)));
    }
    // The list starts in fetched order, which is the statement's own order, with no row ticked.
    m_order.resize(m_rows.size());
    for (size_t r = 0; r < m_rows.size(); ++r) m_order[r] = int(r);
    m_checked.assign(m_rows.size(), false);
    endResetModel();
    return true;
}

void MailListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_order.clear();
    m_icons.clear();
    m_checked.clear();
    m_result.reset();
    endResetModel();
}

QString MailListModel::text(int src, int column) const
{
    const Row& r = m_rows[size_t(src)];
    const char* c = r.cells[column];
    if (!c) return {};
    // Lengths were never fetched, so the zero byte at the end of the cell gives its size; an SQL
    // NULL gives an empty string.
    const auto n = qsizetype(std::strlen(c));
    return m_unicode ? QString::fromUtf8(c, n) : FromAnsi(c, n);
}

QModelIndex MailListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Bounds come from m_order, so rows taken out by RemoveRow can no longer be addressed.
    if (parent.isValid() || row < 0 || column < 0 || row >= int(m_order.size()) || column >= ColumnCount) return {};
    return createIndex(row, column);
}

int MailListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_order.size()); }
int MailListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// An out-of-range row gives 0 here and -1 from Icon().
int MailListModel::MessageId(int row) const { return row < 0 || row >= rowCount() ? 0 : CellInt(m_rows[size_t(source(row))].cells[MailColId]); }
int MailListModel::Icon(int row) const { return row < 0 || row >= rowCount() ? -1 : m_icons[size_t(source(row))]; }

void MailListModel::SetIcon(int row, int icon)
{
    if (row < 0 || row >= rowCount()) return;
    m_icons[size_t(source(row))] = quint8(icon);
    // The whole row is repainted because the bold font in data() depends on the icon.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

bool MailListModel::IsChecked(int row) const { return row >= 0 && row < rowCount() && m_checked[size_t(source(row))]; }

void MailListModel::SetChecked(int row, bool on)
{
    if (row < 0 || row >= rowCount()) return;
    m_checked[size_t(source(row))] = on;
    Q_EMIT dataChanged(index(row, ColIcon), index(row, ColIcon), {Qt::CheckStateRole});
}

// No bounds check here: the row must be a valid list row.
QString MailListModel::Correspondent(int row) const { return text(source(row), MailColCorrespondent); }
QString MailListModel::Title(int row) const { return text(source(row), MailColTitle); }
QDateTime MailListModel::DateTime(int row) const
{
    const char* c = m_rows[size_t(source(row))].cells[MailColDateTime];
    // A missing or unparsable date gives an invalid QDateTime.
    return c ? QDateTime::fromString(QString::fromLatin1(c), QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QDateTime();
}

void MailListModel::RemoveRow(int row)
{
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    // Only the order entry goes; the fetched row stays in m_rows until the next Load or Clear, so
    // the other rows' mappings are untouched.
    m_order.erase(m_order.begin() + row);
    endRemoveRows();
}

int MailListModel::RowOfMessage(int id) const
{
    // Linear scan over the listed rows, by each row's parsed ID.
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
        case ColDate: {
            const char* c = m_rows[size_t(source(row))].cells[MailColDateTime];
            // Formatted straight from the cell's bytes, without building a QDateTime.
            return c ? MailDateText(c, qsizetype(std::strlen(c))) : QString();
        }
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
    // Only the tick box is editable; anything but Qt::Checked unticks the row.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant MailListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Captions set through setHeaderData take precedence over the built-in ones.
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
    // Kept per section, so it survives Load and Clear.
    m_titles.insert(section, value.toString());
    Q_EMIT headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags MailListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return {};
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == ColIcon) f |= Qt::ItemIsUserCheckable;
    return f;
}

void MailListModel::sort(int column, Qt::SortOrder order)
{
    if (m_rows.empty()) return;
    Q_EMIT layoutAboutToBeChanged();
    // The old order is kept so each persistent index can follow its fetched row to its new list
    // position.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldOrder = m_order;
    auto cmp = [&](int a, int b) -> int {
        switch (column) {
        case ColDate: {
            // The server's "yyyy-mm-dd hh:mm:ss" sorts as it reads.
            const char* x = m_rows[size_t(a)].cells[MailColDateTime];
            const char* y = m_rows[size_t(b)].cells[MailColDateTime];
            // A NULL date compares as empty, so it sorts before any date when ascending.
            return std::strcmp(x ? x : "", y ? y : "");
        }
        case ColWho: return text(a, MailColCorrespondent).compare(text(b, MailColCorrespondent), Qt::CaseInsensitive);
        case ColTitle: return text(a, MailColTitle).compare(text(b, MailColTitle), Qt::CaseInsensitive);
        default: return 0; // the icon column has no text: every row is equal
        }
    };
    // A stable sort with the comparison flipped for descending keeps tied rows in their earlier
    // relative order in both directions.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const int c = cmp(a, b);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QModelIndexList after;
    for (const QModelIndex& i : before) {
        const int src = oldOrder[size_t(i.row())];
        // Linear search for each index, e.g. old order [2,0,1] and list row 0 gives fetched row 2;
        // a new order [0,1,2] moves that index to row 2.
        const int to = int(std::find(m_order.begin(), m_order.end(), src) - m_order.begin());
        after << index(to, i.column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged();
}
