#pragma once
// The import wizard "导入数据": three pages on top of each other (data
// source, field mapping, report) stepped through with Back and Next. The
// mapping page owns the source connection and runs the import into the
// register's table; the report page keeps every run's lines while the
// wizard lives.
#include "forms/BaseModalForm.h"
#include "import/wizard/ImportEngine.h"

#include <QFrame>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QTableWidget;
class ImportSource;
class ImportTable;
class TImpStringgrid;

// File dialogs of the wizard (source file, map files). Tests install their
// own: return the chosen file name, empty for Cancel.
using ImportFileDialog = std::function<QString(QWidget* parent, bool save, const QString& filter)>;
void SetImportFileDialog(ImportFileDialog dialog);
// The data-link dialog (returns the connection string, empty for Cancel).
using ImportDataLinkDialog = std::function<QString(QWidget* parent)>;
void SetImportDataLinkDialog(ImportDataLinkDialog dialog);

class TFrameImport_SelectFile : public QFrame {
    Q_OBJECT
public:
    explicit TFrameImport_SelectFile(QWidget* parent = nullptr);
    QRadioButton* rbOpenFile() const { return m_rbOpenFile; }
    QRadioButton* rbDataLinkWizard() const { return m_rbDataLink; }
    QRadioButton* rbInputConnStr() const { return m_rbInput; }
    QPushButton* btnSelect() const { return m_btnSelect; }
    QPlainTextEdit* MemoConnStr() const { return m_memo; }
    // Runs the chosen mode's dialog and puts its connection string into the box.
    void Select();
    // The box's read-only state and its colour.
    void SetMemoReadOnly(bool readOnly);

private:
    void ModeChanged();
    QRadioButton* m_rbOpenFile;
    QRadioButton* m_rbDataLink;
    QRadioButton* m_rbInput;
    QPushButton* m_btnSelect;
    QPlainTextEdit* m_memo;
};

class TFrameImport_Report : public QFrame {
    Q_OBJECT
public:
    explicit TFrameImport_Report(QWidget* parent = nullptr);
    QPushButton* btnCopyReport() const { return m_copy; }
    QPlainTextEdit* MemoReport() const { return m_memo; }

private:
    QPushButton* m_copy;
    QPlainTextEdit* m_memo;
};

class TFrameImport_FieldMap : public QFrame {
    Q_OBJECT
public:
    explicit TFrameImport_FieldMap(QWidget* parent = nullptr);
    ~TFrameImport_FieldMap() override;

    QComboBox* cboSheetList() const { return m_cboSheet; }
    QPushButton* btnSaveMap() const { return m_btnSave; }
    QPushButton* btnLoadMap() const { return m_btnLoad; }
    TImpStringgrid* ImpStringgrid1() const { return m_grid; }
    QCheckBox* chkUpdate() const { return m_chkUpdate; }
    QSpinBox* spnHeaderRow() const { return m_spnHeader; }
    QTableWidget* gridPreview() const { return m_preview; }

    // The parameters of the register (kept for the wizard's life).
    void SetParams(const QString& tableName, const TFieldsEx& fixed, const QStringList& keys, const QStringList& excluded);
    // Fills the mapping rows from the register's grid (titles, field names, types).
    void LoadTargetColumns(QTableView* grid);
    void LoadTargetColumns(const QList<ImportColumn>& columns);
    const ImportParams& Params() const { return m_params; }

    // The connection string of the open source (empty when none).
    const QString& ConnectionString() const { return m_connStr; }
    // Closes the source, opens `text`, lists its tables and opens the first.
    // Throws ImportError; the source is then closed and its string cleared.
    void OpenSource(const QString& text);
    void CloseSource();
    // Opens the table chosen in the sheet list and maps by titles. Throws ImportError.
    void cboSheetListChange();
    QStringList SourceFields() const;
    ImportTable* SourceTable() const { return m_table.get(); }
    // The source cells of all data rows.
    QStringList SourceCells() const;

    void btnSaveMapClick();
    void btnLoadMapClick();

    // The import run; writes into the report and drives the progress bar.
    ImportCounters RunImport();
    bool IsRunning() const { return m_running; }
    void CancelRun() { m_cancel = true; }
    void SetReportTargets(QPlainTextEdit* report, QProgressBar* progress);
    // The instruction line (the text shown when nothing is mapped).
    QString InstructionText() const;

private:
    void ApplyHeaderRow(int line);
    void MapByTitles();
    void FillPreview();
    void ApplyColumnTitles();
    // Rows to skip after the identity-card checks, or false when the operator stopped.
    bool CheckIdentityCards(QList<qint64>& skip);

    ImportParams m_params;
    QString m_connStr;
    std::unique_ptr<ImportSource> m_source;
    std::unique_ptr<ImportTable> m_rawTable; // as the reader gives it
    std::unique_ptr<ImportTable> m_table;    // with the chosen header row
    int m_headerLine = 1;                    // source line holding the field names
    bool m_running = false;
    bool m_cancel = false;
    QPlainTextEdit* m_report = nullptr;
    QProgressBar* m_progress = nullptr;

    QLabel* m_lblHint1;
    QComboBox* m_cboSheet;
    QPushButton* m_btnSave;
    QPushButton* m_btnLoad;
    TImpStringgrid* m_grid;
    QCheckBox* m_chkUpdate;
    QSpinBox* m_spnHeader;
    QTableWidget* m_preview;
};

class TFrmImportFromExcel : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmImportFromExcel(QWidget* parent = nullptr);
    ~TFrmImportFromExcel() override;

    TFrameImport_SelectFile* FrameImport_SelectFile1() const { return m_page0; }
    TFrameImport_FieldMap* FrameImport_FieldMap1() const { return m_page1; }
    TFrameImport_Report* FrameImport_Report1() const { return m_page2; }
    QPushButton* btnBack() const { return m_btnBack; }
    QPushButton* btnNext() const { return m_btnNext; }
    QPushButton* btnFinished() const { return m_btnFinished; }
    QPushButton* btnCancelRun() const { return m_btnCancelRun; }
    QProgressBar* ProgressBar1() const { return m_progress; }
    int Step() const { return m_step; }

    void btnNextClick();
    void btnBackClick();
    void reject() override;

protected:
    void FormShow() override;

private:
    void ShowPage(int step);

    int m_step = 0;
    QStackedWidget* m_pages;
    QLabel* m_side;
    TFrameImport_SelectFile* m_page0;
    TFrameImport_FieldMap* m_page1;
    TFrameImport_Report* m_page2;
    QPushButton* m_btnBack;
    QPushButton* m_btnNext;
    QPushButton* m_btnFinished;
    QPushButton* m_btnCancelRun;
    QProgressBar* m_progress;
};
