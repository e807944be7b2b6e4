#pragma once
// The rows of one mailbox as the list shows them: icon and tick box, the
// other operator, title, date. The model keeps the client library's stored
// result and decodes a cell only when it is painted, so a box of many
// thousands of messages opens as fast as its statement is fetched.
#include "data/Connection.h"
#include "messages/Mailbox.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <memory>
#include <vector>

class MailListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColIcon = 0, ColWho, ColTitle, ColDate, ColumnCount };
    explicit MailListModel(MailBox box, QObject* parent = nullptr);
    ~MailListModel() override;

    MailBox box() const { return m_box; }
    // Runs MailListStatement (or any statement with its columns) and keeps
    // its rows; false with the connection's error text. With the ticket of
    // the same statement sent ahead (Connection::SendQuery) its answer is
    // taken instead.
    bool Load(Connection& connection, const QString& sql, quint64 sentTicket = 0);
    void Clear();

    // index() and flags() without the base class's checks: the list view
    // asks for every row of the box when it lays its rows out.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Column captions from the language files.
    bool setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    int MessageId(int row) const;
    int Icon(int row) const;
    void SetIcon(int row, int icon);
    bool IsUnread(int row) const { const int i = Icon(row); return i == IconUnread || i == IconUnreadAttach; }
    bool IsChecked(int row) const;
    void SetChecked(int row, bool on);
    QString Correspondent(int row) const;
    QString Title(int row) const;
    QDateTime DateTime(int row) const;
    void RemoveRow(int row);
    // Row of a message number, -1 when not listed.
    int RowOfMessage(int id) const;

    static QIcon IconImage(int icon);

private:
    struct Row {
        char** cells;
    };
    int source(int row) const { return m_order[size_t(row)]; }
    QString text(int src, int column) const;
    MailBox m_box;
    ResultPtr m_result;
    bool m_unicode = false;
    std::vector<Row> m_rows;
    std::vector<int> m_order;   // list row -> fetched row
    std::vector<quint8> m_icons; // per fetched row
    std::vector<bool> m_checked; // per fetched row
    QHash<int, QString> m_titles;
};
