/*
 * Implements the two athlete browsers and their pickers. Both browsers share one joined query of
 * athletes with their delegation's name, the same grid columns and the same update description
 * through SetUpAthleteBrowser. Both add and edit through RunAthleteDialog, which reopens the
 * dialog until the row, its entries and its photograph are saved together. TFrmydy builds a tree
 * of delegations from Table1: selecting a node puts that delegation into filter slot 0 and
 * refetches. The tree's context menu writes delegations straight into Table1 and keeps the node
 * captions in step. TFrmydy0 filters with a delegation box in slot 1 instead.
 */
#include "registry/ydyU.h"

#include "import/wizard/ImportWizard.h"
#include "common/Messages.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include "registry/PickerSupport.h"
#include "registry/RegistryCommon.h"
#include "registry/dbdU.h"
#include "registry/ydyInputU.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace {
// The columns written back to kf_yun_dong_yuan; DBDName comes from the join, is not among them and
// so is only shown.
const QStringList& AthleteColumns()
{
    static const QStringList c = {QStringLiteral("YDYID"),   QStringLiteral("YDYName"),     QStringLiteral("YDYSex"),
                                  QStringLiteral("YDYBirthDay"), QStringLiteral("DBDID"),   QStringLiteral("idcard"),
                                  QStringLiteral("Memo"),    QStringLiteral("phone"),       QStringLiteral("memberid"),
                                  QStringLiteral("address")};
    return c;
}

// The inner join on DBDID lists only athletes whose delegation exists in kf_dai_biao_dui, and it
// makes a bare DBDID ambiguous, hence QualifyDelegationColumn.
const QString kAthleteSQL =
    QStringLiteral("select a.*,b.DBDName from kf_yun_dong_yuan a,kf_dai_biao_dui b where a.DBDID=b.DBDID");

// Common set-up of both athlete browsers.
void SetUpAthleteBrowser(TBasicDataInputForm* w)
{
    w->setWindowTitle(QStringLiteral("参赛运动员"));
    w->setHelpContext(TFrmydy::HelpContextNumber);
    w->BaseSQL = kAthleteSQL;
    w->SetGridColumns({{QStringLiteral("YDYID"), QStringLiteral("运动员编号")},
                       {QStringLiteral("YDYName"), QStringLiteral("姓名")},
                       {QStringLiteral("YDYSex"), QStringLiteral("性别")},
                       {QStringLiteral("YDYBirthDay"), QStringLiteral("出生年月")},
                       {QStringLiteral("idcard"), QStringLiteral("身份证号"), 160},
                       {QStringLiteral("address"), QStringLiteral("住址"), 160},
                       {QStringLiteral("phone"), QStringLiteral("电话")},
                       {QStringLiteral("DBDID"), QStringLiteral("代表队编号")},
                       {QStringLiteral("DBDName"), QStringLiteral("代表队名称")}});
    // Edits and deletes go to the athlete table alone, keyed by YDYID.
    w->Query1()->SetUpdateDescription({QStringLiteral("kf_yun_dong_yuan"), AthleteColumns(), {QStringLiteral("YDYID")}});
}

// The athlete dialog on the current row of the window's query, until the
// row is saved or the dialog cancelled. A row the server refuses comes back
// into the same dialog with everything typed, ticked and pictured.
// `delegation`: what the delegation box shows first. `setDelegationAlways`:
// write the box's delegation into the row even when it did not change.
// *moved: the athlete changed delegation.
bool RunAthleteDialog(TBasicDataInputForm* w, const QString& delegation, const QString& oldCode,
                      bool setDelegationAlways, bool* moved = nullptr)
{
    DataSet* q = w->Query1();
    TFrmydyInput dlg(w);
    dlg.SetDataSource(q);
    dlg.setOldYDYID(oldCode);
    dlg.cboDBD()->SetKeyText(delegation);
    bool changed = false;
    // The lambda runs once per save attempt, so changed reflects the last attempt. Example: an
    // athlete of delegation 01 with the box set to 02 gives changed true, and the delegation
    // fields are written before the save.
    const bool saved = ExecUntilSaved(dlg, q, [&] {
        const QString key = dlg.cboDBD()->KeyText();
        // Compared before SetDelegationFields, because writing the fields would make the key equal
        // the row's DBDID.
        changed = key != q->AsString(QStringLiteral("DBDID"));
        if (setDelegationAlways || changed) SetDelegationFields(q, dlg.cboDBD());
        // The athlete with entries, group and photograph: all or nothing.
        return SaveRecordWithChildren(w, q, [&](QString& e) { return dlg.SaveEntries(&e) && dlg.SavePhoto(&e); });
    });
    // Cancelled or never saved: *moved is left untouched and the photo panel is not refreshed.
    if (!saved) return false;
    // The photo panel shows the picture just saved.
    if (auto* tree = qobject_cast<TBasicDataFLInputForm*>(w)) tree->UpdatePhoto();
    if (moved) *moved = changed;
    return true;
}

// Adds athlete after athlete, each with the next free code, until the
// operator cancels.
void AddAthletes(TBasicDataInputForm* w, const QString& delegation)
{
    DataSet* q = w->Query1();
    // Each pass appends a row, gives it the next free code and runs the dialog; a failed append, a
    // failed code or a cancelled dialog ends the series.
    for (;;) {
        if (!q->Append()) return;
        if (!SetNewCode(w, q, QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"))) return;
        if (!RunAthleteDialog(w, delegation, QString(), true)) return;
    }
}

// Separate pixmaps for the normal and the selected state, so a folder icon can change when its
// node is selected.
QIcon TreeIcon(const char* normal, const char* selected)
{
    QIcon icon;
    icon.addPixmap(NamedImage(QString::fromLatin1(normal)), QIcon::Normal);
    icon.addPixmap(NamedImage(QString::fromLatin1(selected)), QIcon::Selected);
    return icon;
}

} // namespace

// Only DBDID is mapped, to the alias a of the athlete table.
QString QualifyDelegationColumn(const QString& condition)
{
    return QualifyColumns(condition, {{QStringLiteral("DBDID"), QStringLiteral("a.DBDID")}});
}

// ---- TFrmydy -------------------------------------------------------------------

TFrmydy::TFrmydy(QWidget* parent)
    : TBasicDataFLInputForm(parent)
{
    setObjectName(QStringLiteral("Frmydy"));
    SetUpAthleteBrowser(this);
    SetPhotoSource(AthletePhoto());
    // The tree lists the delegations; its actions write them at once.
    Table1()->SetSQL(QStringLiteral("select * from kf_dai_biao_dui"));
    // Delegations are written to kf_dai_biao_dui keyed by DBDID, independently of the athlete
    // query.
    Table1()->SetUpdateDescription({QStringLiteral("kf_dai_biao_dui"), DelegationColumns(), {QStringLiteral("DBDID")}});
    chkContainChild()->hide();
    cboTreeSearchKeyWord()->setToolTip(QStringLiteral("查找代表队"));

    QMenu* menu = TreePopupMenu();
    m_addDBD = AddMenuItem(menu, this, "MenuItem_AddDBD", QStringLiteral("增加代表队"));
    m_editDBD = AddMenuItem(menu, this, "MenuItem_EditDBD", QStringLiteral("修改代表队"));
    m_deleteDBD = AddMenuItem(menu, this, "MenuItem_DeleteDBD", QStringLiteral("删除代表队"));
    menu->addSeparator();
    menu->addAction(RefreshTreeList());
    connect(m_addDBD, &QAction::triggered, this, &TFrmydy::AddDelegation);
    connect(m_editDBD, &QAction::triggered, this, &TFrmydy::EditDelegation);
    connect(m_deleteDBD, &QAction::triggered, this, &TFrmydy::DeleteDelegation);
    // The enabled state is refreshed both when the menu opens and when the current node changes,
    // so a stale state cannot reach the menu.
    connect(menu, &QMenu::aboutToShow, this, &TFrmydy::updateTreeActions);
    connect(TreeView1(), &QTreeWidget::currentItemChanged, this, &TFrmydy::updateTreeActions);
    // Expanding or collapsing a node selects it.
    connect(TreeView1(), &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { TreeView1()->setCurrentItem(i); });
    connect(TreeView1(), &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* i) { TreeView1()->setCurrentItem(i); });
    // No node is current yet, so both delegation actions start disabled.
    updateTreeActions();
}

void TFrmydy::FormShow()
{
    // The tree window's show builds the tree, whose click fetches the athletes.
    TBasicDataFLInputForm::FormShow();
}

// The code is parsed from the caption, not from the UserRole data. Example: "[03]Team A" gives
// "03"; a caption without both brackets in order gives an empty string.
QString TFrmydy::NodeDelegation(const QTreeWidgetItem* node)
{
    if (!node || !node->parent()) return {};
    const QString caption = node->text(0);
    const int open = int(caption.indexOf(QLatin1Char('['))), close = int(caption.indexOf(QLatin1Char(']')));
    return open >= 0 && close > open ? caption.mid(open + 1, close - open - 1) : QString();
}

QTreeWidgetItem* TFrmydy::RootNode() const { return TreeView1()->topLevelItem(0); }
QTreeWidgetItem* TFrmydy::SelectedNode() const { return TreeView1()->currentItem(); }

// Returns null before LoadTree has made the root. The caption format "[code]name" is the one
// NodeDelegation parses back.
QTreeWidgetItem* TFrmydy::addDelegationNode(const QString& code, const QString& name)
{
    QTreeWidgetItem* root = RootNode();
    if (!root) return nullptr;
    auto* node = new QTreeWidgetItem(root);
    node->setText(0, QLatin1Char('[') + code + QLatin1Char(']') + name);
    node->setData(0, Qt::UserRole, code);
    node->setIcon(0, TreeIcon("FolderOpen", "FolderClose"));
    return node;
}

// Calls TreeView1Click itself so the athlete list follows the newly selected node.
void TFrmydy::selectNode(QTreeWidgetItem* node)
{
    if (!node) return;
    TreeView1()->setCurrentItem(node);
    TreeView1Click();
}

void TFrmydy::LoadTree()
{
    DataSet* t = Table1();
    // Without the delegations the tree keeps its root: the list still works once the server is back.
    OpenTreeTable(this, t);
    QTreeWidget* tree = TreeView1();
    // Drawing is suspended while every node is rebuilt.
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree);
    SetMessageCaption(root, QStringLiteral("alldbd"));
    root->setIcon(0, TreeIcon("FolderFile", "FolderFile"));
    // Field indexes are looked up once and then used for every row.
    const int fi = t->FieldIndex(QStringLiteral("DBDID")), fn = t->FieldIndex(QStringLiteral("DBDName"));
    for (int r = 0; r < t->RecordCount(); ++r) addDelegationNode(t->DisplayTextAt(r, fi), t->DisplayTextAt(r, fn));
    tree->setUpdatesEnabled(true);
    // Ends with the root selected and expanded, so the click below empties slot 0 and lists all
    // athletes.
    tree->setCurrentItem(root);
    root->setExpanded(true);
    TreeView1Click();
}

void TFrmydy::TreeView1Click()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    // Pending edits are saved, and the typed search is cleared, before the filter changes, so a
    // new node shows all of its athletes.
    SaveEdits();
    SearchCondition.clear();
    if (!node->parent()) FilterSlots[0].clear();
    else FilterSlots[0] = QStringLiteral("a.DBDID=\"") + SqlEscape(NodeDelegation(node)) + QLatin1Char('"');
    RefreshData();
}

void TFrmydy::AdjustSearchCondition() { SearchCondition = QualifyDelegationColumn(SearchCondition); }

void TFrmydy::updateTreeActions()
{
    QTreeWidgetItem* node = SelectedNode();
    const bool delegation = node && node->parent();
    m_editDBD->setEnabled(delegation);
    m_deleteDBD->setEnabled(delegation);
}

void TFrmydy::BtnAddClick()
{
    if (!BeginAdd()) return;
    if (!CheckRight(Right::ydy, this)) return;
    QTreeWidgetItem* node = SelectedNode();
    // A new athlete takes its delegation from the node, so the root, which has no code, is
    // refused.
    if (!node || !node->parent()) {
        InformKey(this, QStringLiteral("plsseldbd"));
        return;
    }
    AddAthletes(this, NodeDelegation(node));
}

void TFrmydy::BtnEditClick()
{
    if (!BeginEdit()) return;
    DataSet* q = Query1();
    // Code and delegation are read before Edit; the old code lets the dialog know the athlete's
    // code at opening.
    const QString code = q->AsString(QStringLiteral("YDYID"));
    const QString delegation = q->AsString(QStringLiteral("DBDID"));
    if (!q->Edit()) return;
    bool moved = false;
    // An athlete moved to another delegation leaves the list shown.
    if (RunAthleteDialog(this, delegation, code, false, &moved) && moved) RefreshData();
}

void TFrmydy::BtnDeleteClick()
{
    if (CheckRight(Right::ydy, this)) TBasicDataFLInputForm::BtnDeleteClick();
}

// Import needs a delegation node for the same reason as adding.
void TFrmydy::btnImportClick()
{
    if (!BeginImport()) return;
    if (!CheckRight(Right::ydy, this)) return;
    QTreeWidgetItem* node = SelectedNode();
    if (!node || !node->parent()) {
        InformKey(this, QStringLiteral("plsseldbd"));
        return;
    }
    // The delegation comes from the node; its name is a joined column.
    ShowImportWizard(QStringLiteral("kf_yun_dong_yuan"), DBGrid1(), {{QStringLiteral("DBDID"), NodeDelegation(node)}},
                     {QStringLiteral("YDYID")}, {QStringLiteral("DBDName")}, this);
    RefreshData();
}

void TFrmydy::AddDelegation()
{
    if (!CheckRight(Right::dbd, this)) return;
    DataSet* t = Table1();
    if (!OpenTreeTable(this, t)) return;
    // A delegation is saved with no child writes.
    auto save = [this, t] { return SaveRecordWithChildren(this, t, {}); };
    for (;;) {
        if (!t->Append()) return;
        if (!SetNewCode(this, t, QStringLiteral("kf_dai_biao_dui"), QStringLiteral("DBDID"))) return;
        if (!TFrmdbd::EditUntilSaved(this, t, QString(), save)) return;
        // After each save the table is refreshed and the new delegation gets a node; selecting it
        // refetches its (empty) athlete list, then the loop offers the next one.
        t->Refresh();
        selectNode(addDelegationNode(t->AsString(QStringLiteral("DBDID")), t->AsString(QStringLiteral("DBDName"))));
    }
}

void TFrmydy::EditDelegation()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node || !node->parent()) return;
    DataSet* t = Table1();
    if (!OpenTreeTable(this, t)) return;
    const QString code = NodeDelegation(node);
    // If the node's code is no longer in the table, or the row cannot be edited, nothing happens.
    if (!t->Locate(QStringLiteral("DBDID"), code) || !t->Edit()) return;
    auto save = [this, t] { return SaveRecordWithChildren(this, t, {}); };
    if (!TFrmdbd::EditUntilSaved(this, t, code, save)) return;
    t->Refresh();
    // The caption and the UserRole data are rebuilt from the saved row, so a changed code or name
    // shows at once.
    node->setText(0, QLatin1Char('[') + t->AsString(QStringLiteral("DBDID")) + QLatin1Char(']') +
                         t->AsString(QStringLiteral("DBDName")));
    node->setData(0, Qt::UserRole, t->AsString(QStringLiteral("DBDID")));
    // The list follows the delegation's code, changed or not.
    TreeView1Click();
}

void TFrmydy::DeleteDelegation()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node || !node->parent()) return;
    if (!CheckRight(Right::dbd, this)) return;
    DataSet* t = Table1();
    if (!OpenTreeTable(this, t)) return;
    // An empty table has nothing to delete.
    if (t->IsEmpty()) return;
    const QString code = NodeDelegation(node);
    // The name is empty when the code is not found.
    const QString name = t->Locate(QStringLiteral("DBDID"), code) ? t->AsString(QStringLiteral("DBDName")) : QString();
    if (!DelegationMayBeDeleted(this, code, name)) return;
    if (!AskYesNoKey(this, QStringLiteral("SureDelete"))) return;
    // The row is located again right before deleting, so the delete acts on the node's code
    // whatever row the cursor is on after the check and the question.
    if (!t->Locate(QStringLiteral("DBDID"), code) || !t->Delete() || !t->ApplyUpdates()) {
        ShowServerError(this, QStringLiteral("NotDeleted"), t->GetErrorText());
        // Pending changes are dropped after a failure so Table1 matches the server again.
        t->CancelUpdates();
        return;
    }
    // The node is removed only after the server has accepted the delete; the click then refetches
    // for whichever node is now current.
    delete node;
    TreeView1Click();
}

// ---- TFrmydy0 ------------------------------------------------------------------

TFrmydy0::TFrmydy0(QWidget* parent)
    : TBasicDataInputForm(parent)
{
    setObjectName(QStringLiteral("Frmydy0"));
    SetUpAthleteBrowser(this);
    // The filter panel's widgets are kept so the picker and the add button can read the chosen
    // delegation.
    const TDelegationFilter filter = AddDelegationFilter(this);
    m_panel = filter.panel;
    m_label = filter.label;
    m_cboDBD = filter.box;
    m_clearDBD = filter.clear;
    connect(m_cboDBD, &TKeyComboBox::Change, this, &TFrmydy0::cboDBDChange);
}

// This window has no tree click to fetch the list, so showing it fetches.
void TFrmydy0::FormShow()
{
    TBasicDataInputForm::FormShow();
    RefreshData();
}

// Slot 1 filters on the qualified a.DBDID, leaving slot 0 free.
void TFrmydy0::cboDBDChange() { ApplyKeyFilter(this, 1, QStringLiteral("a.DBDID"), m_cboDBD); }

void TFrmydy0::AdjustSearchCondition() { SearchCondition = QualifyDelegationColumn(SearchCondition); }

void TFrmydy0::BtnAddClick()
{
    if (!BeginAdd()) return;
    if (!CheckRight(Right::ydy, this)) return;
    // With no delegation chosen (index -1), new athletes start with an empty delegation box.
    AddAthletes(this, m_cboDBD->currentIndex() < 0 ? QString() : m_cboDBD->KeyText());
}

void TFrmydy0::BtnEditClick()
{
    if (!BeginEdit()) return;
    DataSet* q = Query1();
    const QString code = q->AsString(QStringLiteral("YDYID"));
    const QString delegation = q->AsString(QStringLiteral("DBDID"));
    if (!q->Edit()) return;
    // The box's delegation is always written back, even when unchanged.
    RunAthleteDialog(this, delegation, code, true);
}

void TFrmydy0::BtnDeleteClick()
{
    if (CheckRight(Right::ydy, this)) TBasicDataInputForm::BtnDeleteClick();
}

void TFrmydy0::btnImportClick()
{
    if (!BeginImport()) return;
    if (!CheckRight(Right::ydy, this)) return;
    // No delegation is fixed here, so imported rows supply their own DBDID.
    ShowImportWizard(QStringLiteral("kf_yun_dong_yuan"), DBGrid1(), {}, {QStringLiteral("YDYID")}, {QStringLiteral("DBDName")},
                     this);
    RefreshData();
}

// ---- pickers -------------------------------------------------------------------

TFrmGetydy::TFrmGetydy(QWidget* owner)
    : TPicker(owner, "FrmGetydy", QStringLiteral("请选择运动员"), Right::ydy, true)
{
}

TFrmGetydy0::TFrmGetydy0(QWidget* owner)
    : TPicker(owner, "FrmGetydy0", QStringLiteral("请选择运动员"), Right::ydy, true)
{
}
