#pragma once
// Export of rows to a workbook: one header row of bold, centred titles, then
// the rows as text; each column carries an alignment and a number format for
// the whole column. Two file formats share this interface: the classic .xls
// (our BIFF8 writer) and .xlsx (libxlsxwriter).
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

enum class ExportAlignment { Left, Right, Center };

enum class ExportFormat {
    Number,   // "0.00_)": integers, floats, currency
    Date,     // "yyyy-mm-dd;@"
    Time,     // "hh:mm:ss;@"
    DateTime, // "yyyy-mm-dd hh:mm:ss;@"
    Text,     // "@"
};

struct ExportColumn {
    QString title;
    ExportAlignment alignment = ExportAlignment::Left;
    ExportFormat format = ExportFormat::Text;
};

// The number format text of a column format.
QString ExportNumberFormat(ExportFormat format);

class SpreadsheetWriter {
public:
    virtual ~SpreadsheetWriter();

    // Starts a worksheet with its header row. A sheet that would exceed the
    // format's row limit continues on further sheets named "<name> (2)"...,
    // each with the header row again.
    void beginSheet(const QString& name, const QList<ExportColumn>& columns);
    // One data row; cells are the display texts, an empty or null text leaves
    // the cell empty. Numeric texts in Number columns and date/time texts in
    // date/time columns are written as numbers; any other text as text.
    virtual void addRow(const QStringList& cells) = 0;
    // Writes the file. False with errorText() on failure.
    virtual bool save() = 0;
    QString errorText() const { return m_error; }

    // Data rows one worksheet takes before the next one begins.
    virtual qint64 maxRowsPerSheet() const = 0;

protected:
    // Starts a worksheet of the given name (already the continuation name
    // for the second and later parts of a long list).
    virtual void startSheet(const QString& name, const QList<ExportColumn>& columns) = 0;
    // Name of the next continuation sheet of the list begun last.
    QString continuationName() { return QStringLiteral("%1 (%2)").arg(m_baseName).arg(++m_part); }

    QString m_error;

private:
    QString m_baseName;
    int m_part = 1;
};

// By the file name's extension: ".xlsx" gives the libxlsxwriter writer, any
// other name the classic .xls writer.
std::unique_ptr<SpreadsheetWriter> CreateXlsWriter(const QString& fileName);
std::unique_ptr<SpreadsheetWriter> CreateXlsxWriter(const QString& fileName);

// Number value of a cell text under a column format, when it has one.
bool ExportCellNumber(ExportFormat format, const QString& text, double* value);
// Sheet name allowed by Excel: at most 31 characters, none of []:*?/\ .
QString SafeSheetName(const QString& name, const QStringList& taken);
