#pragma once
// Root of every window of the system except the main window, the data
// manager and the setup dialog: layout memory in ColWidth.ini, in-place
// editing of label captions, context menus of grids and list views, and the
// shared key handlers.
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QStringList>

class QAbstractItemView;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;

class QScreen;

class TBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr);
    ~TBaseForm() override;

    // The class name without its first letter: the window's section in
    // ColWidth.ini and in the language files, and its objectName.
    QString LayoutSection() const;
    static QString ColWidthIniFileName();

    // Fills name=caption pairs of the report's user data set. The base does nothing.
    virtual void GetUserDataSetFields(QStringList& list);

    // Document windows live in the main window's document area.
    virtual bool isDocumentWindow() const { return false; }

    // Help context number opened by the Help button / F1.
    int helpContext() const { return m_helpContext; }
    void setHelpContext(int n) { m_helpContext = n; }

    // Shared key handlers that windows bind to their own controls by
    // installing them as event filters (see installToNext and friends).
    void installToNextKeyPress(QWidget* w);
    void installNumberKeyPress(QWidget* w);
    void installComboBoxExit(QWidget* w);

    // Layout memory; called at first show and when closing.
    void LoadLayout();
    // A window size that fits on the screen's free area (frame included).
    static QSize FittedToScreen(const QSize& wanted, const QScreen* screen);
    void SaveLayout();
    // Applies the stored column layout to one grid (design positions,
    // widths, styles, order). LoadLayout does it for every grid at show; a
    // grid whose columns come from its first result calls it then.
    void ApplyGridLayout(QTableView* grid);

    // The report popup menu a browser window fills with templates.
    QMenu* reportMenu() const { return m_reportMenu; }
    void setReportMenu(QMenu* m) { m_reportMenu = m; }

    // Main-window actions the grids' "edit" submenu binds to (undo, cut, copy,
    // paste, select all). Set once by the main window.
    static void setStandardEditActions(const QList<QAction*>& actions);
    // Opens the column properties dialog for a grid; installed by the browser framework.
    using ColumnPropertiesHandler = void (*)(QTableView* grid, TBaseForm* owner);
    static void setColumnPropertiesHandler(ColumnPropertiesHandler h);

    // In-place label caption editing (public for the keyboard and tests).
    void BeginLabelEdit(QLabel* label);
    void CommitLabelEdit();
    QLineEdit* inPlaceEdit() const { return m_inPlace; }

    // The grid a context-menu action belongs to.
    static void SelectAllRows(QTableView* grid);
    static void ToggleListColumn(QAbstractItemView* view, int column, bool visible);

Q_SIGNALS:
    void layoutLoaded();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

    // Runs once before the first show: minimum size, label hooks.
    virtual void FormCreate();
    virtual void FormShow() {}
    // After the localization component of the window exists.
    virtual void FormLanguageReady() {}

    QSize designSize() const { return m_designSize; }

private:
    void attachLabelHooks();
    void buildGridMenu(QTableView* grid);
    void buildListViewMenu(QAbstractItemView* view);
    void loadGridLayout(QTableView* grid);
    bool saveGridLayout(QTableView* grid, class IniFile& ini);

    bool m_created = false;
    bool m_layoutSaved = false;
    int m_helpContext = 0;
    QSize m_designSize;
    QFrame* m_labelFrame = nullptr;
    QLineEdit* m_inPlace = nullptr;
    QPointer<QLabel> m_labelUnderEdit;
    QPointer<QMenu> m_reportMenu;
};

// Moves the focus to the next (previous) control in tab order of from's window.
bool MoveFocus(QWidget* from, bool forward);

// The field name a grid column shows: the model's FieldNameRole, else its title.
inline constexpr int FieldNameRole = Qt::UserRole + 100;
QString GridColumnFieldName(QTableView* grid, int logicalColumn);
