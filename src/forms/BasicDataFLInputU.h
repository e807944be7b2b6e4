#pragma once
// Data entry window with a classification tree at its left (read lazily
// from a code table with ten-digit level codes), a name search over the
// tree, and a photo panel that shows the photograph of the athlete on the
// current row. The register decides what a tree node filters: it overrides
// TreeView1Click (and usually LoadTree).
#include "forms/BasicDataInputU.h"

#include <QTreeWidget>
#include <memory>

namespace Ui {
class BasicDataFLInputForm;
}

class TFitPicture;
class QComboBox;
class QCheckBox;
class QScrollArea;
class QSplitter;
class TBasicDataFLInputForm;

// The classification tree: accepts drops by the window's rules and hands
// them to the window.
class TTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TTreeView(QWidget* parent = nullptr);
    void SetWindow(TBasicDataFLInputForm* window) { m_window = window; }

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TBasicDataFLInputForm* m_window = nullptr;
};

class TBasicDataFLInputForm : public TBasicDataInputForm {
    Q_OBJECT
public:
    explicit TBasicDataFLInputForm(QWidget* parent = nullptr);
    ~TBasicDataFLInputForm() override;

    // Opens Table1 when closed, rebuilds the tree from the root, selects and
    // expands the root and runs TreeView1Click.
    virtual void LoadTree();
    // The register's filter for the selected node (sets FilterSlots[0] and
    // calls RefreshData). The base does nothing.
    virtual void TreeView1Click();
    // A drop the tree accepted (target: node under the mouse, may be null;
    // dragged: the node of this tree being dragged, or null for other sources).
    virtual void TreeView1DragDrop(QDropEvent* e, QTreeWidgetItem* target, QTreeWidgetItem* dragged);
    // Drag rule: a node of this tree is refused over its parent, itself, its
    // descendants, and any node whose code does not end in "00".
    bool AcceptTreeDrop(QTreeWidgetItem* dragged, QTreeWidgetItem* target) const;

    void DoLanguageChange() override;

    // Tree node helpers. The code lives in column 0, Qt::UserRole; a
    // placeholder child (children not read yet) has no code.
    static QString NodeCode(const QTreeWidgetItem* node);
    // A node whose caption is a message text ("alldbd"): set now and again
    // after every language change.
    static void SetMessageCaption(QTreeWidgetItem* node, const QString& key);
    static bool IsPlaceholder(const QTreeWidgetItem* node);
    // Direct-child test of two ten-digit codes (two digits per level).
    static bool IsDirectChild(const QString& parentCode, const QString& code);
    static int CodeLevel(const QString& code);
    // Reads the children of a node whose children are still a placeholder.
    void ReadChildren(QTreeWidgetItem* node);
    // Reads every node still holding a placeholder.
    void ReadWholeTree();
    void ReadSubtree(QTreeWidgetItem* node);
    // The tree search for a text (cboTreeSearchKeyWord's change): true when
    // something matched.
    bool SearchTree(const QString& text);
    // The picture the photo panel shows for the current row: the column
    // `pictureColumn` of `table` where `keyColumn` equals the current row's
    // value of the grid column of the same name. A window that sets none
    // shows no picture.
    struct PhotoSource {
        QString table;
        QString keyColumn;
        QString pictureColumn;
    };
    void SetPhotoSource(const PhotoSource& source) { m_photoSource = source; }
    const PhotoSource& Photo() const { return m_photoSource; }
    // Shows the picture of the current row (or hides the panel).
    void UpdatePhoto();
    // Clicking the picture: save it under the athlete number in the temp
    // folder and open it full screen. Returns the file written.
    QString Image1Click();
    bool PhotoVisible() const;

    // The code table: first field the node code, second the caption, in
    // ascending code order. Registers set its statement.
    DataSet* Table1() const { return m_table; }

    QFrame* Tree() const { return m_tree; }
    QSplitter* Splitter1() const { return m_splitter1; }
    QFrame* PanelTreeSearch() const { return m_panelTreeSearch; }
    QComboBox* cboTreeSearchKeyWord() const { return m_cboTreeSearch; }
    QToolButton* sbtnClearTreeSearchKeyWord() const { return m_sbtnClear; }
    QToolButton* btnTreeOP() const { return m_btnTreeOP; }
    TTreeView* TreeView1() const { return m_treeView; }
    QScrollArea* ScrollBox1() const { return m_scrollBox1; }
    TFitPicture* Image1() const { return m_image1; }
    QSplitter* Splitter2() const { return m_splitter2; }
    QCheckBox* chkContainChild() const { return m_chkContainChild; }
    QAction* RefreshTreeList() const { return m_refreshTreeList; }
    // The tree's context menu, filled by the register.
    QMenu* TreePopupMenu() const { return m_treeMenu; }
    QString TreeSearchHint() const;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class TTreeView;
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& code, const QString& caption, int image);
    bool hasDirectChildAfter(int row, const QString& code) const;
    int rowOfCode(const QString& code) const;
    void saveTreeLayout();
    void showTreeSearchHint();

    std::unique_ptr<Ui::BasicDataFLInputForm> m_treeUi;
    DataSet* m_table = nullptr;
    QFrame* m_tree = nullptr;
    QSplitter* m_splitter1 = nullptr;
    QFrame* m_panelTreeSearch = nullptr;
    QComboBox* m_cboTreeSearch = nullptr;
    QToolButton* m_sbtnClear = nullptr;
    QToolButton* m_btnTreeOP = nullptr;
    TTreeView* m_treeView = nullptr;
    QScrollArea* m_scrollBox1 = nullptr;
    TFitPicture* m_image1 = nullptr;
    QSplitter* m_splitter2 = nullptr;
    QCheckBox* m_chkContainChild = nullptr;
    QAction* m_refreshTreeList = nullptr;
    QMenu* m_treeMenu = nullptr;
    PhotoSource m_photoSource;
    QByteArray m_photoBytes;
    QString m_photoId;
    bool m_treeHintShown = false;
    bool m_searching = false;
    QStringList m_treeHistoryAtShow;
};
