#pragma once
// The query every window stands on: runs its statement, keeps the whole
// result in a compact row store, decodes a cell only when it is asked for,
// has a current row, edit/insert/post/cancel/delete, and caches the changes
// until ApplyUpdates writes them as insert/update/delete statements of one
// table (the register's update description). Updates and deletes are keyed by
// the key values the row had when it was read, so a changed key still finds
// its row. Independent of any window: grids use DataSetModel, dialogs the
// data-bound controls, both through the signals below.
#include "data/FieldTypes.h"
#include "data/RowStore.h"

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <optional>
#include <vector>

class Connection;

// Which table a data set writes and how rows are found again.
struct UpdateDescription {
    QString table;
    QStringList writtenColumns; // columns of insert and update, in this order
    QStringList keyColumns;     // where-clause of update and delete (old values)
    bool isEmpty() const { return table.isEmpty(); }
};

class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };

    explicit DataSet(Connection* connection = nullptr, QObject* parent = nullptr);
    ~DataSet() override;

    void SetConnection(Connection* c) { m_conn = c; }
    Connection* connection() const { return m_conn; }

    void SetSQL(const QString& sql) { m_sql = sql; }
    const QString& SQL() const { return m_sql; }

    // Runs the statement and reads the whole result. False with GetErrorText().
    bool Open();
    bool Open(const QString& sql);
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Runs the same statement again. Pending changes are dropped (callers
    // apply them first); the current row stays on the same key when the
    // update description names keys, else on the same row number.
    bool Refresh();
    // Last error: "ERROR <number>: <message>" for database errors.
    const QString& GetErrorText() const { return m_error; }

    // Fields
    int FieldCount() const { return int(m_fields.size()); }
    const FieldDef& Field(int i) const { return m_fields[size_t(i)]; }
    const std::vector<FieldDef>& Fields() const { return m_fields; }
    int FieldIndex(const QString& name) const; // case-insensitive, -1 when absent
    bool Unicode() const { return m_unicode; }

    // Rows and navigation
    int RecordCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    int RecNo() const { return m_current; } // 0-based; -1 when empty
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    void First();
    void Last();
    void Next();
    void Prior();
    bool MoveTo(int row);
    // Moves to the first row whose fields (names separated by ';') equal the
    // values; true when found.
    bool Locate(const QString& fields, const QVariantList& values, int options = NoLocateOptions);
    bool Locate(const QString& field, const QVariant& value, int options = NoLocateOptions)
    {
        return Locate(field, QVariantList{value}, options);
    }

    // Values of the current record (the edit buffer while editing).
    QVariant Value(int field) const;
    QVariant Value(const QString& name) const;
    bool IsNull(int field) const;
    bool IsNull(const QString& name) const;
    QString AsString(int field) const;
    QString AsString(const QString& name) const;
    qlonglong AsInteger(const QString& name) const;
    double AsFloat(const QString& name) const;
    QDate AsDate(const QString& name) const;
    QDateTime AsDateTime(const QString& name) const;
    bool AsBoolean(const QString& name) const;
    QByteArray AsBytes(const QString& name) const;
    // Raw cell bytes as the server sent them (ANSI bytes for text).
    QByteArray RawValue(int field) const;

    // Any row, without moving (grids, export, report rows).
    QVariant ValueAt(int row, int field) const;
    bool IsNullAt(int row, int field) const;
    QString DisplayTextAt(int row, int field) const; // text as a grid shows it
    CellView CellAt(int row, int field) const;       // valid until the row changes

    // Editing
    bool Edit();
    bool Insert(); // new record before the current one
    bool Append(); // new record at the end
    bool Post();
    void Cancel();
    bool Delete(); // the current row; its delete is cached
    bool SetValue(int field, const QVariant& value); // null QVariant writes NULL
    bool SetValue(const QString& name, const QVariant& value);
    void SetNull(int field) { SetValue(field, QVariant()); }
    bool SetRawValue(int field, const QByteArray& bytes, bool isNull = false);
    bool Modified() const { return m_modified; }
    // The stored row whose values the edit buffer replaces: the current row
    // while it is edited, -1 otherwise. A record being inserted stands in no
    // stored row until it is posted, so every stored row keeps showing its
    // own values meanwhile.
    int EditedRow() const { return m_state == State::Edit ? m_current : -1; }

    // Cached updates
    void SetUpdateDescription(const UpdateDescription& d) { m_update = d; }
    const UpdateDescription& updateDescription() const { return m_update; }
    int PendingCount() const { return int(m_pending.size()); }
    bool UpdatesPending() const { return !m_pending.empty(); }
    // Sends the cached changes in the order they were made, in one
    // transaction (or inside the transaction the caller opened). An update
    // writes only the columns that changed and only where the row still
    // holds the values that were read; an update or delete that finds no row
    // fails with RowChangedElsewhereText(). On any failure nothing of the
    // changes stays on the server and every change stays pending, the
    // reason in GetErrorText(). Inside a caller's transaction the changes
    // stay pending until it commits. Posts an open edit first.
    bool ApplyUpdates();
    // The operator's text for an update or delete whose row was changed or
    // deleted meanwhile.
    static QString RowChangedElsewhereText();
    // Undoes every pending change in memory.
    void CancelUpdates();
    // After ApplyUpdates failed with RowChangedElsewhereText(): undoes in
    // memory the one change whose row was changed or deleted meanwhile (it
    // can never be applied as it stands) and keeps the other pending
    // changes. False when the last failure was not such a conflict, or
    // while a record is being edited (post it first).
    bool DropConflictingUpdate();
    // The statements ApplyUpdates would send, for logs and tests.
    QList<QByteArray> PendingStatements() const;
    // Reads the current row again from the server by its key columns.
    bool RefreshRecord();

    // Bytes held by the row store and the row index (benchmarks).
    qsizetype MemoryUsage() const;

Q_SIGNALS:
    void StateChanged(DataSet::State state);
    void CurrentRowChanged(int row);   // after a move, also after open/refresh
    void FieldChanged(int field);      // a value of the edit buffer changed
    void RowChanged(int row);          // a row's stored values changed (post, re-read)
    void AboutToReset();
    void Reset();                      // opened, closed or refreshed
    void AboutToInsertRow(int row);
    void RowInserted(int row);
    void AboutToRemoveRow(int row);
    void RowRemoved(int row);
    void BeforePost();                 // bound controls write their values now
    void AfterPost();
    void UpdatesApplied();

private:
    enum class ChangeKind { Insert, Modify, Delete };
    struct Pending {
        ChangeKind kind;
        RowRef oldImage; // Modify, Delete: the image as read from the server
        RowRef newImage; // Insert, Modify: the image to write
    };
    struct Buffer {
        std::vector<QByteArray> values;
        std::vector<bool> nulls;
    };

    // Sends the changes not yet sent in the open transaction.
    bool sendPending();
    bool fetch(const QByteArray& sql);
    void setState(State s);
    void setCurrent(int row, bool force = false);
    CellView cellOf(int row, int field) const;
    QByteArray toRaw(int field, const QVariant& v, bool* isNull) const;
    QByteArray literal(const FieldDef& f, const CellView& c) const;
    QByteArray statementFor(const Pending& p, QString* error) const;
    QList<int> resolve(const QStringList& names, QString* error) const;
    void setError(const QString& e) { m_error = e; }
    void reindexPending();
    bool cellMatches(int row, int field, const QVariant& v, int options) const;

    Connection* m_conn = nullptr;
    QString m_sql;
    QString m_error;
    State m_state = State::Inactive;
    std::vector<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex; // lower-case name -> index (first wins)
    bool m_unicode = false;
    RowStore m_store;
    std::vector<RowRef> m_rows;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    Buffer m_buffer;
    bool m_modified = false;
    int m_insertAt = -1;
    UpdateDescription m_update;
    std::vector<Pending> m_pending;
    size_t m_sent = 0; // pending changes sent inside a transaction not yet committed
    // The image as read of the change the last ApplyUpdates found changed
    // or deleted on the server.
    std::optional<quint64> m_conflict;
    QHash<quint64, int> m_pendingByImage; // current image of a row -> pending index
};
