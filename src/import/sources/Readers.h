#pragma once
// The readers behind OpenImportSource. Each throws ImportError.
#include "import/sources/ImportSource.h"

#include <algorithm>

std::unique_ptr<ImportSource> OpenTextFolder(const QString& folder);
// Looks at the file's first bytes: a compound file goes to the .xls reader,
// a zip archive to the .xlsx reader, anything else is refused.
std::unique_ptr<ImportSource> OpenSpreadsheet(const QString& file, bool header = true);
std::unique_ptr<ImportSource> OpenXlsx(const QString& file, bool header = true);

enum class XlsEngine {
    Auto,    // our BIFF reader (FreeXL: the second reader tests check it against)
    FreeXL,  // FreeXL only
    Biff,    // our BIFF5/BIFF8 reader only
};
std::unique_ptr<ImportSource> OpenXls(const QString& file, bool header = true, XlsEngine engine = XlsEngine::Auto);
// Same, from bytes in memory (the fuzz targets use it; FreeXL is not used).
std::unique_ptr<ImportSource> OpenXlsBytes(const QByteArray& bytes, const QString& name, bool header = true);
std::unique_ptr<ImportSource> OpenXlsxBytes(const QByteArray& bytes, const QString& name, bool header = true);

std::unique_ptr<ImportSource> OpenDbfFolder(const QString& folder);
std::unique_ptr<ImportSource> OpenAccess(const QString& file);
std::unique_ptr<ImportSource> OpenOdbc(const QString& odbcString, const QString& label);

// Rows of cells as read from a sheet, turned into a table with the first row
// as field names ("F1", "F2"... for empty titles) when header is set.
class SheetGrid {
public:
    void set(qint64 row, int col, QString text); // throws past the limits
    void reserve(qint64 cells) { m_cells.reserve(size_t(std::clamp<qint64>(cells, 0, ImportLimits::MaxCells))); }
    std::unique_ptr<ImportTable> toTable(const QString& name, bool header, const QString& location) &&;

private:
    struct Cell {
        qint64 row;
        int col;
        QString text;
    };
    std::vector<Cell> m_cells;
    qint64 m_maxRow = -1;
    int m_maxCol = -1;
};
// One .dbf file read as a table (memo file beside it).
std::unique_ptr<ImportTable> ReadDbfFile(const QString& file);
