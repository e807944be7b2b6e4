#pragma once
// How rows reach the report engine: a window hands each data set as a
// ReportDataSource (a name, field names, rows), and answers variables
// through a callback. The engine only reads; it never changes the rows.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;
    // The name templates use for the set ("frxDBDataset1", "frxUserDataSet1").
    virtual QString name() const = 0;
    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // Text, number, date, date-time, bytes (pictures) or null.
    virtual QVariant value(int row, int field) const = 0;

    // For a detail band: the rows that belong to the master's current row.
    // False (the default) means every row, for each master row.
    virtual bool detailRows(const ReportDataSource& master, int masterRow, QList<int>* rows) const
    {
        Q_UNUSED(master);
        Q_UNUSED(masterRow);
        Q_UNUSED(rows);
        return false;
    }

    // Field index by name without regard to case, -1 when absent.
    int fieldIndex(const QString& field) const;
};

// Rows held in memory: what tests, the benchmark and small windows use.
class TableDataSource : public ReportDataSource {
public:
    TableDataSource(QString name, QStringList fields) : m_name(std::move(name)), m_fields(std::move(fields)) {}
    void addRow(QVariantList row) { m_rows.append(std::move(row)); }
    void reserve(int rows) { m_rows.reserve(rows); }

    QString name() const override { return m_name; }
    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int field) const override
    {
        if (row < 0 || row >= m_rows.size()) return {};
        const auto& r = m_rows[row];
        return field >= 0 && field < r.size() ? r[field] : QVariant();
    }

private:
    QString m_name;
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

// Answers a report variable by name (compared without regard to case):
// true with the value, false when the window does not know the name.
using VariableCallback = std::function<bool(const QString& name, QVariant* value)>;

} // namespace report
