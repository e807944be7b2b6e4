// .xlsx export through libxlsxwriter, rows streamed in constant memory.
#include "import/writers/SpreadsheetWriter.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

namespace {

// Rows in one xlsx worksheet, indexed 0 to XlsxRowLimit - 1; addRow opens a continuation sheet
// once m_row reaches this value.
constexpr qint64 XlsxRowLimit = 1048576;

class XlsxWriter : public SpreadsheetWriter {
public:
    explicit XlsxWriter(const QString& file)
        : m_file(file)
    {
        lxw_workbook_options options = {};
        // In constant-memory mode rows must be written in ascending order and a finished row
        // cannot be revisited, which is why addRow only ever moves m_row forward.
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        // The encoded name is kept in a member rather than a temporary, so the pointer handed to
        // workbook_new_opt stays valid for the writer's lifetime.
        m_name = QFile::encodeName(file);
        m_book = workbook_new_opt(m_name.constData(), &options);
        if (!m_book) m_error = QStringLiteral("%1: the workbook cannot be created").arg(file);
    }
    ~XlsxWriter() override
    {
        // A workbook never saved is still closed (and its temporary files removed).
        if (m_book) workbook_close(m_book);
    }

    // Row 0 of every sheet is the header row, so a sheet holds 1048575 data rows, at rows 1 to
    // 1048575.
    qint64 maxRowsPerSheet() const override { return XlsxRowLimit - 1; }

    void addRow(const QStringList& cells) override
    {
        if (!m_book) return;
        if (!m_sheet) beginSheet(QStringLiteral("Sheet1"), {});
        // After the row at index 1048575, m_row is 1048576, so the next row goes to a new sheet
        // with the same columns and header, starting again at row 1.
        if (m_row >= XlsxRowLimit) startSheet(continuationName(), m_columns);
        // 16384 is the xlsx column limit; cells beyond it are dropped.
        for (int c = 0; c < cells.size() && c < 16384; ++c) {
            const QString& text = cells[c];
            // Empty text leaves the cell unwritten rather than storing an empty string.
            if (text.isEmpty()) continue;
            // Cells past the defined columns are treated as text with no column format.
            const ExportFormat f = c < m_columns.size() ? m_columns[c].format : ExportFormat::Text;
            lxw_format* fmt = c < m_columnFormats.size() ? m_columnFormats[c] : nullptr;
            double number = 0;
            if (ExportCellNumber(f, text, &number)) worksheet_write_number(m_sheet, lxw_row_t(m_row), lxw_col_t(c), number, fmt);
            else worksheet_write_string(m_sheet, lxw_row_t(m_row), lxw_col_t(c), text.toUtf8().constData(), fmt);
        }
        // The row advances even when every cell was empty, so blank rows keep their place.
        ++m_row;
    }

    bool save() override
    {
        if (!m_book) return false;
        // An export with no rows still gets one sheet before closing.
        if (!m_sheet) beginSheet(QStringLiteral("Sheet1"), {});
        const lxw_error rc = workbook_close(m_book);
        // Nulled whatever the result, so the destructor does not close the workbook a second time
        // and later addRow calls do nothing.
        m_book = nullptr;
        if (rc != LXW_NO_ERROR) {
            m_error = QStringLiteral("%1: %2").arg(m_file, QString::fromUtf8(lxw_strerror(rc)));
            return false;
        }
        return true;
    }

private:
    lxw_format* format(ExportFormat f, ExportAlignment a, bool bold)
    {
        // Packs format, alignment and bold into one cache key, e.g. format 2, alignment 1, bold
        // gives 2*16 + 1*2 + 1 = 35; distinct keys need alignment values below 8.
        const int key = int(f) * 16 + int(a) * 2 + (bold ? 1 : 0);
        if (auto it = m_formats.constFind(key); it != m_formats.constEnd()) return *it;
        lxw_format* fmt = workbook_add_format(m_book);
        if (bold) format_set_bold(fmt);
        // Any alignment other than Left or Center becomes right-aligned.
        format_set_align(fmt, a == ExportAlignment::Left ? LXW_ALIGN_LEFT : a == ExportAlignment::Center ? LXW_ALIGN_CENTER : LXW_ALIGN_RIGHT);
        format_set_num_format(fmt, ExportNumberFormat(f).toUtf8().constData());
        m_formats.insert(key, fmt);
        return fmt;
    }

    void startSheet(const QString& name, const QList<ExportColumn>& columns) override
    {
        if (!m_book) return;
        // Earlier names are passed in so continuation sheets and repeated names get a distinct
        // name, which is then recorded.
        const QString safe = SafeSheetName(name, m_sheetNames);
        m_sheetNames << safe;
        m_sheet = workbook_add_worksheet(m_book, safe.toUtf8().constData());
        m_columns = columns.mid(0, 16384);
        m_columnFormats.clear();
        for (int c = 0; c < m_columns.size(); ++c) {
            lxw_format* fmt = format(m_columns[c].format, m_columns[c].alignment, false);
            m_columnFormats << fmt;
            int width = 0;
            // Characters at U+1100 or above count as two width units, e.g. a four-character title
            // of such characters gives 8 + 2 = 10; narrow titles never go below width 10.
            for (QChar ch : m_columns[c].title) width += ch.unicode() >= 0x1100 ? 2 : 1;
            worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), std::max(10, width + 2), fmt);
        }
        lxw_format* header = format(ExportFormat::Text, ExportAlignment::Center, true);
        for (int c = 0; c < m_columns.size(); ++c)
            if (!m_columns[c].title.isEmpty())
                worksheet_write_string(m_sheet, 0, lxw_col_t(c), m_columns[c].title.toUtf8().constData(), header);
        // Data starts at row 1 even when every title is empty and row 0 stays blank.
        m_row = 1;
    }

    QString m_file;
    QByteArray m_name;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    // Index of the next row to write in the current sheet.
    qint64 m_row = 0;
    QList<ExportColumn> m_columns;
    // Parallel to m_columns: the cached format of each defined column.
    QList<lxw_format*> m_columnFormats;
    QStringList m_sheetNames;
    // Formats keyed as in format(), so each combination is added to the workbook once.
    QHash<int, lxw_format*> m_formats;
};

} // namespace

std::unique_ptr<SpreadsheetWriter> CreateXlsxWriter(const QString& fileName) { return std::make_unique<XlsxWriter>(fileName); }
