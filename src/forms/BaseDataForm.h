#pragma once
// The grid browser every register window stands on: a read-only grid over
// the window's query Query1, a sort band (three sort levels, title clicks,
// the sort dialog), a quick keyword search with history, the search dialog,
// a banner that shows what a search found and cancels it when clicked, and
// the print/preview/design/export/column-properties buttons.
//
// The statement sent is composed from BaseSQL, the 13 FilterSlots (slot 0
// tree filter, 1-3 filter boxes of the register, 9 the search) and the three
// SortTerms; registers fill BaseSQL and their slots and override the hooks
// they need (see docs/browser.md).
#include "data/DataSet.h"
#include "data/DataSetModel.h"
#include "data/FieldTypes.h"
#include "forms/BaseMDIChildForm.h"

#include <QAbstractItemView>
#include <QColor>
#include <QList>
#include <QPointer>
#include <array>
#include <memory>

class DataSet;
class QAction;
class QFrame;
class QHBoxLayout;
class TFlowLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QComboBox;
class TDBGridH;
class TKeyComboBox;
class TBaseDataForm;
namespace report {
class ReportDataSource;
class ReportEngine;
class TableDataSource;
struct PreparedReport;
}
namespace Ui {
class BaseDataForm;
}

// One designed grid column: the field it shows and its title.
struct TGridColumn {
    QString field;
    QString title;
    int width = 0;         // pixels; 0 keeps the grid's default width
    bool readOnly = false; // in an editable grid: this column takes no typing
    QColor background = {}; // cells of other rows than the current one; invalid: the grid's own
};

// Money green: columns a register borrows from other tables (not part of
// its own row).
inline QColor BorrowedColumnColor() { return QColor(192, 220, 192); }

// Header data roles of browser grids beside BaseForm's FieldNameRole.
inline constexpr int FieldTypeRole = Qt::UserRole + 101; // int(FieldType) of the column's field

// The browser grid's model: the designed columns (or every field of the
// result when none are designed) over the window's query. Display texts go
// through the window's display hooks; the current record is painted on the
// band colour.
class TBrowserModel : public DataSetModel {
    Q_OBJECT
public:
    TBrowserModel(DataSet* dataSet, TBaseDataForm* window);

    void SetColumns(const QList<TGridColumn>& columns);
    const QList<TGridColumn>& Columns() const { return m_columns; }
    // Field index in the data set shown by a (logical) column; -1 when the
    // result has no such field.
    int FieldOfColumn(int column) const;
    QString FieldNameOfColumn(int column) const;
    FieldType FieldTypeOfColumn(int column) const;

    // Grids of registers that take typing (results entry): edits go into
    // the data set's edit buffer of the current row and stay cached until
    // the window's SaveEdits.
    void SetEditable(bool on) { m_editable = on; }

    // The window is going away: the model (a child destroyed after the
    // window's own members) must not call into it from then on.
    void DetachWindow() { m_window = nullptr; }
    bool Editable() const { return m_editable; }

    int columnCount(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

    // Cells whose display text was produced (benchmarks: scrolling must
    // touch only what shows).
    quint64 DisplayedCells() const { return m_displayed; }
    void ResetDisplayedCells() { m_displayed = 0; }

private:
    void remap();
    void currentMoved(int row);

    TBaseDataForm* m_window;
    QList<TGridColumn> m_columns;     // designed; empty: every field
    QStringList m_titles;             // current titles of the columns
    // Column -> field index, built on first use after each new result or
    // column set: the grid asks for it several times for every cell it paints.
    mutable std::vector<int> m_fieldOf;
    mutable bool m_fieldOfValid = false;
    int m_currentRow = -1;
    bool m_editable = false;
    mutable quint64 m_displayed = 0;
};

// The grid's field name / type / title of a logical column (any grid whose
// model answers FieldNameRole and FieldTypeRole).
FieldType GridColumnFieldType(const QAbstractItemModel* model, int logicalColumn);

// Quick-search condition of a keyword over grid columns: the visible ones,
// or all of them with includeHidden. A number keyword compares numeric
// columns with "=", every other searchable column takes a like term.
QString BuildQuickSearchCondition(const QTableView* grid, const QString& keyword, bool includeHidden = false);
// The keyword as a number when it is one by the quick-search rule.
bool QuickSearchNumber(const QString& keyword, double* value);

// An editable combo box showing its hint as a placeholder (grey italics),
// or back to its normal look.
void ShowComboHint(QComboBox* box, const QString& hint);
void ShowComboNormal(QComboBox* box);
// A panel filled with one colour (bands, banner).
void SetPanelColor(QWidget* panel, const QColor& color);

class TBaseDataForm : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TBaseDataForm(QWidget* parent = nullptr);
    ~TBaseDataForm() override;

    // ---- statement parts -------------------------------------------------
    QString BaseSQL;
    std::array<QString, 13> FilterSlots;
    QString SearchCondition;
    QString SearchDescription;
    std::array<QString, 3> SortTerms;

    // The window's query on TDM::Instance()->dmglobal (cached updates; set
    // its update description for registers that write).
    DataSet* Query1() const { return m_query; }
    TBrowserModel* GridModel() const { return m_model; }
    // Designed columns of DBGrid1 in design order; without them the grid
    // shows every field of the result. Set before the window is shown.
    void SetGridColumns(const QList<TGridColumn>& columns);
    // Lets the operator type into the grid (columns not marked read-only).
    void SetGridEditable(bool on, QAbstractItemView::EditTriggers triggers = QAbstractItemView::AnyKeyPressed |
                                                                              QAbstractItemView::EditKeyPressed);
    // A cell of Query1 as the grid shows it: the edit buffer for the row
    // being edited, the stored value for every other row. Display hooks
    // read their values through these.
    QVariant CellValue(int row, int field) const;
    bool CellIsNull(int row, int field) const;
    QString CellText(int row, int field) const;

    // The statement RefreshData sends for the current parts.
    QString ComposeSQL();
    // The last statement sent (also when the server refused it).
    const QString& LastSQL() const { return m_lastSQL; }
    // The last refusal ("ERROR n: text"), empty after a successful fetch.
    const QString& LastError() const { return m_lastError; }

    // ---- hooks, in the framework's order ---------------------------------
    void GetUserDataSetFields(QStringList& list) override;
    void DoLanguageChange() override;
    // Display text of one cell of Query1 (row, field index of Query1).
    // Floats: thousands separators and two decimals, 0 shown empty.
    virtual void FloatFieldGetText(int row, int field, QString& text);
    virtual void StringFieldGetText(int row, int field, QString& text);
    // Memos: the whole text.
    virtual void MemoFieldGetText(int row, int field, QString& text);
    // 0 print, 1 preview, 2 design; an empty template means the window's
    // choice (ChosenTemplate). The report gets Query1's rows as fetched
    // ("frxDBDataset1"), the user data set "frxUserDataSet1" and the
    // variables frxReport1GetValue answers.
    virtual void PrintReport(int mode, const QString& templateFile);
    // Export button and menu item: the grid to a workbook or text file.
    void BtnSaveAsClick();
    virtual void BeforeSearch();
    virtual void AdjustSearchCondition();
    virtual void BuildBaseSQL();
    // Composes the statement and fetches. False when the server refused it
    // (logged with the statement, shown with the server's text; the grid is
    // empty and the window stays usable).
    virtual bool RefreshData();

    // Further data sets a report receives beside the window's rows, asked
    // for while a print, preview or design runs (the collective entries
    // window hands the members of its collectives as "frxDBDataset2").
    virtual QList<std::shared_ptr<const report::ReportDataSource>> ReportDataSources();
    // The rows of a data set as fetched, copied for the report engine
    // (rendering runs on a worker thread).
    static std::shared_ptr<report::TableDataSource> ReportRowsOf(const QString& name, const DataSet& rows);

    // Report variables the window answers (the entry windows: "DBD", "XM");
    // false leaves the template's own value. The base answers none.
    virtual bool frxReport1GetValue(const QString& name, QVariant* value);

    // ---- report templates ------------------------------------------------
    // ProgramFolder/report/<language>/, its report.ini, the window's
    // standard template <section>.fr3 and its folder of further templates.
    static QString ReportFolder();
    QString StandardTemplate() const;
    QString TemplateFolder() const;
    // The stored choice of report.ini [default] (empty: none).
    QString ReportChoice() const;
    // The template file of the stored choice; the standard template when
    // there is none or it names the standard template.
    QString ChosenTemplate() const;
    // Fills PopupMenuReport: "StdReport", "CustmizeReport<n>", "devider",
    // "SetReport"; the stored choice is ticked.
    void BuildReportMenu();
    void ReportMenuClick(QAction* item);
    // The report manager window, installed by whoever provides it; without
    // one the "SetReport" item is disabled.
    using ReportManagerHandler = void (*)(TBaseDataForm* window);
    static void setReportManagerHandler(ReportManagerHandler h);
    // The last report run by PrintReport (tests, the report manager).
    const report::PreparedReport* LastReport() const;

    // ---- operations ------------------------------------------------------
    // Quick search for the text of edtKeyWord (SpeedButton1, Enter).
    void SpeedButton1Click();
    QString BuildQuickSearchCondition(const QString& keyword) const;
    // Search dialog (BtnSearch, MenuItem_Search).
    void BtnSearchClick();
    // Clears the search and fetches again (banner click).
    void CancelSearch();
    // Sort band: apply the chosen field and direction to level 1.
    void cboFields1Change();
    // Title click on a logical column: ascending, descending, unsorted.
    void TitleClick(int logicalColumn);
    void btnMoreSortClick();
    void sbtnColumnPropertyClick();
    // F5: the same statement again (no recomposition, banner kept).
    virtual bool RefreshQuery();
    // Fills cboFields1 from the grid titles in grid order, keeping the selection.
    void FillSortFields();
    // Whether the search banner shows and its text.
    bool SearchBannerVisible() const;
    QString SearchBannerText() const;
    // The hint text of the keyword box ("输入查询关键字" by default).
    QString KeyWordHint() const;

    // ---- controls (objectName = the accessor's name) ---------------------
    QFrame* PanelGridBand() const { return m_panelGridBand; }
    // Registers put their filter boxes into this row, before the right part.
    TFlowLayout* GridBandLayout() const { return m_bandLayout; }
    void AddToGridBand(QWidget* w);
    QLabel* LabelOrderBy() const { return m_labelOrderBy; }
    QComboBox* cboFields1() const { return m_cboFields1; }
    QToolButton* btnMoreSort() const { return m_btnMoreSort; }
    QToolButton* sbtnasc() const { return m_sbtnasc; }
    QToolButton* sbtndesc() const { return m_sbtndesc; }
    QFrame* PanelGridBandRight() const { return m_panelGridBandRight; }
    QToolButton* sbtnColumnProperty() const { return m_sbtnColumnProperty; }
    TKeyComboBox* edtKeyWord() const { return m_edtKeyWord; }
    QToolButton* SpeedButton1() const { return m_speedButton1; }
    QFrame* PanelSearchResultDesc() const { return m_panelSearch; }
    QLabel* LabelSearchResult() const { return m_labelSearch; }
    TDBGridH* DBGrid1() const { return m_grid; }
    QMenu* PopupMenuEdit() const { return m_popupMenuEdit; }
    QMenu* PopupMenuReport() const { return m_popupMenuReport; }
    QFrame* EditBtnsPanel() const { return m_editBtnsPanel; }
    // Registers add buttons to the bar through this layout (before BtnExit).
    TFlowLayout* EditBtnsLayout() const { return m_btnsLayout; }
    QPushButton* BtnSearch() const { return m_btnSearch; }
    QPushButton* BtnPrint() const { return m_btnPrint; }
    QToolButton* btnRepSetup() const { return m_btnRepSetup; }
    QPushButton* BtnPreview() const { return m_btnPreview; }
    QPushButton* BtnReportDesign() const { return m_btnReportDesign; }
    QPushButton* BtnSaveAs() const { return m_btnSaveAs; }
    QPushButton* btnRefresh() const { return m_btnRefresh; }
    QPushButton* BtnExit() const { return m_btnExit; }
    QAction* RefreshQueryAction() const { return m_refreshQuery; }
    QAction* ActionSearch() const { return m_actionSearch; }
    // The vertical layout of the grid area (band, banner, grid); the tree
    // window puts its left panel beside it.
    QWidget* GridArea() const { return m_gridArea; }
    QHBoxLayout* BodyLayout() const { return m_bodyLayout; }

    bool recordPosition(int* recNo, int* count) const override;

    static QColor BandColor() { return QColor(189, 208, 242); }

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Inserts a button into the bar before BtnSearch (registers' own buttons
    // go first, as the add/edit/delete row does).
    void insertEditButton(int position, QWidget* button);

    // Keyword box placeholder handling.
    void showKeyWordHint();
    void hideKeyWordHint();

private:
    void buildUi();
    void applySortFromLayout();
    void writeSortKeys(int level, int position, int type);
    void applySearchBanner();
    void afterFetch();
    void applyDefaultAlignments();
    bool fetch(const QString& sql);
    int gridPositionOfTitle(const QString& title) const;
    void saveKeyWordHistory();

    std::unique_ptr<Ui::BaseDataForm> m_ui;
    std::unique_ptr<report::ReportEngine> m_report;
    DataSet* m_query = nullptr;
    TBrowserModel* m_model = nullptr;
    QString m_lastSQL;
    QString m_lastError;
    bool m_layoutApplied = false;
    bool m_keyWordHintShown = false;
    bool m_defaultAlignments = false;

    QFrame* m_panelGridBand = nullptr;
    TFlowLayout* m_bandLayout = nullptr;
    QLabel* m_labelOrderBy = nullptr;
    QComboBox* m_cboFields1 = nullptr;
    QToolButton* m_btnMoreSort = nullptr;
    QToolButton* m_sbtnasc = nullptr;
    QToolButton* m_sbtndesc = nullptr;
    QFrame* m_panelGridBandRight = nullptr;
    QToolButton* m_sbtnColumnProperty = nullptr;
    TKeyComboBox* m_edtKeyWord = nullptr;
    QToolButton* m_speedButton1 = nullptr;
    QFrame* m_panelSearch = nullptr;
    QLabel* m_image2 = nullptr;
    QLabel* m_labelSearch = nullptr;
    TDBGridH* m_grid = nullptr;
    QMenu* m_popupMenuEdit = nullptr;
    QMenu* m_popupMenuReport = nullptr;
    QFrame* m_editBtnsPanel = nullptr;
    TFlowLayout* m_btnsLayout = nullptr;
    QPushButton* m_btnSearch = nullptr;
    QPushButton* m_btnPrint = nullptr;
    QToolButton* m_btnRepSetup = nullptr;
    QPushButton* m_btnPreview = nullptr;
    QPushButton* m_btnReportDesign = nullptr;
    QPushButton* m_btnSaveAs = nullptr;
    QPushButton* m_btnRefresh = nullptr;
    QPushButton* m_btnExit = nullptr;
    QAction* m_refreshQuery = nullptr;
    QAction* m_actionSearch = nullptr;
    QWidget* m_gridArea = nullptr;
    QHBoxLayout* m_bodyLayout = nullptr;
};
