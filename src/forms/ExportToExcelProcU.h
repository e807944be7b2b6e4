#pragma once
// Writing a grid or a list view to a file the operator chooses: a classic
// .xls workbook (number formats and alignments per column) or comma-separated
// text in the ANSI code page. ExportGrids checks the right and asks for the
// file; the small progress window runs the export one timer tick after it
// shows and can be cancelled (what was written so far is kept).
#include "forms/BaseForm.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractItemView;
class QProgressBar;
class QPushButton;
class QTimer;
class QTableView;
class QTreeView;
class CsvWriter;
class SpreadsheetWriter;

namespace Ui {
class FrmExportToExcelProc;
}

// File types offered by the save dialog (Delphi filter form).
inline constexpr char16_t kExportFilter[] =
    u"Excel File(*.xls)|*.xls|Excel 2007 File(*.xlsx)|*.xlsx|CSV File(*.csv)|*.csv|"
    u"CSV UTF-8 File(*.csv)|*.csv|Text File(*.txt)|*.txt";
// The entry of kExportFilter (0-based) that writes text as UTF-8 with a BOM.
inline constexpr int kExportUtf8FilterIndex = 3;
// The save dialog's filter text in Qt's form ("Excel File(*.xls);;...").
QString QtFileFilter(const QString& delphiFilter);
// The proposed file name: the caption with \ / : * ? " < > | replaced by "-".
QString ExportProposedFileName(const QString& caption);

// Asks for the target file; an empty name cancels. `proposed` is a full
// path: the proposed name in the folder of the last export, else in the
// user's documents folder. The default opens a save dialog (asking before
// overwriting an existing file); tests install their own.
using ExportFileDialog = std::function<QString(QWidget* parent, const QString& proposed, const QString& filter)>;
void SetExportFileDialog(ExportFileDialog dialog);
// The folder the next export proposes: the one last written to (kept in
// ColWidth.ini) while it exists, else the user's documents folder.
QString ExportFolder();

class TFrmExportToExcelProc : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmExportToExcelProc(QWidget* parent = nullptr);
    ~TFrmExportToExcelProc() override;

    // Grids (QTableView) and list views (QTreeView, top-level items).
    void SetSources(const QList<QAbstractItemView*>& sources);
    void SetFileName(const QString& fileName) { m_fileName = fileName; }
    // Comma-separated text as UTF-8 with a byte-order mark.
    void SetUtf8(bool on) { m_utf8 = on; }
    QString FileName() const { return m_fileName; }
    // ".xls" or ".xlsx" in any letter case gives a workbook, every other name CSV.
    bool IsWorkbook() const;

    // Runs the export at once (the timer calls it after the window shows).
    // False with ErrorText() when the file could not be written; a cancel
    // still writes the rows done so far and counts as success.
    bool RunExport();
    QString ErrorText() const { return m_error; }
    bool Cancelled() const { return m_cancel; }
    // Data rows written (all sources).
    qint64 RowsWritten() const { return m_rows; }

    QProgressBar* ProgressBar1() const;
    QPushButton* btnClose() const;
    QTimer* Timer1() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Timer1Timer();
    // After each record: advance, let the window see the cancel button.
    bool Step();
    void ExportGridToWorkbook(QTableView* grid, SpreadsheetWriter& writer);
    void ExportListToWorkbook(QTreeView* list, SpreadsheetWriter& writer);
    void ExportGridToCsv(QTableView* grid, CsvWriter& writer);
    void ExportListToCsv(QTreeView* list, CsvWriter& writer);

    std::unique_ptr<Ui::FrmExportToExcelProc> m_ui;
    QTimer* m_timer = nullptr;
    QList<QPointer<QAbstractItemView>> m_sources;
    QString m_fileName;
    bool m_utf8 = false;
    QString m_error;
    qint64 m_rows = 0;
    bool m_cancel = false;
};

// Checks the operator's export right, asks for the file and runs the export
// in the progress window; then says where the file went, with buttons that
// open the file or its folder. True when a file was written.
bool ExportGrids(const QList<QAbstractItemView*>& sources);
