/*
 * Shows the members of collectives beside a tree whose root lists every delegation and, under
 * each, its collectives. Query1 holds member rows joined to athlete, delegation and collective
 * names, and Table1 holds kf_tuan_ti for the collective menu. A click on a tree node sets filter
 * slot 0 to a delegation or a collective and re-fetches the members. Node keys are parsed back out
 * of the bracketed captions that AddNode writes. Collectives are written as soon as their dialog
 * is accepted, while new members are appended to Query1 and then saved together.
 */
#include "registry/TuanYuanU.h"

#include "import/wizard/ImportWizard.h"
#include "common/Messages.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "data/DMU.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include "registry/RegistryCommon.h"
#include "registry/TuanInputU.h"
#include "registry/ydyU.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>

namespace {
QIcon NodeIcon(const char* normal, const char* selected)
{
    QIcon icon;
    icon.addPixmap(NamedImage(QString::fromLatin1(normal)), QIcon::Normal);
    icon.addPixmap(NamedImage(QString::fromLatin1(selected)), QIcon::Selected);
    return icon;
}

// Example: code 01 and name Red give the caption '[01]Red', from which NodeKey returns 01.
QString Caption(const QString& code, const QString& name) { return QLatin1Char('[') + code + QLatin1Char(']') + name; }

QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& code, const QString& name, bool collective)
{
    auto* node = new QTreeWidgetItem(parent);
    node->setText(0, Caption(code, name));
    // Collective nodes use one image in both states; delegation nodes switch image when selected.
    node->setIcon(0, collective ? NodeIcon("FolderMan", "FolderMan") : NodeIcon("FolderOpen", "FolderClose"));
    return node;
}
} // namespace

TFrmTuanYuan::TFrmTuanYuan(QWidget* parent)
    : TBasicDataFLInputForm(parent)
{
    setObjectName(QStringLiteral("FrmTuanYuan"));
    SetPhotoSource(AthletePhoto());
    setWindowTitle(QStringLiteral("集体项目参赛集体及成员"));
    setHelpContext(HelpContextNumber);
    // A member shows only when its athlete, the athlete's delegation and its collective all exist,
    // since all four tables are inner-joined. The delegation shown is the athlete's.
    BaseSQL = QStringLiteral("select a.*,d.TTName,b.YDYName,b.DBDID,c.DBDName from kf_tuan_ti_ren_yuan a,"
                             "kf_yun_dong_yuan b,kf_dai_biao_dui c,kf_tuan_ti d "
                             "where a.YDYID=b.YDYID and b.DBDID=c.DBDID and a.TTID=d.TTID");
    SetGridColumns({{QStringLiteral("DBDID"), QStringLiteral("代表队编号")},
                    {QStringLiteral("DBDName"), QStringLiteral("代表队名称"), 160},
                    {QStringLiteral("TTID"), QStringLiteral("集体编号")},
                    {QStringLiteral("TTName"), QStringLiteral("集体描述"), 200},
                    {QStringLiteral("YDYID"), QStringLiteral("运动员编号")},
                    {QStringLiteral("YDYName"), QStringLiteral("运动员姓名")}});
    // Rows are written to kf_tuan_ti_ren_yuan only, with both TTID and YDYID as the key, so the
    // joined names are for display only.
    Query1()->SetUpdateDescription({QStringLiteral("kf_tuan_ti_ren_yuan"),
                                    {QStringLiteral("TTID"), QStringLiteral("YDYID")},
                                    {QStringLiteral("TTID"), QStringLiteral("YDYID")}});
    Table1()->SetSQL(QStringLiteral("select * from kf_tuan_ti order by TTID"));
    Table1()->SetUpdateDescription({QStringLiteral("kf_tuan_ti"),
                                    {QStringLiteral("TTID"), QStringLiteral("TTName"), QStringLiteral("DBDID")},
                                    {QStringLiteral("TTID")}});
    // Members are only added and deleted.
    BtnEdit()->hide();
    MenuItem_Edit()->setVisible(false);
    chkContainChild()->hide();
    cboTreeSearchKeyWord()->setToolTip(QStringLiteral("代表队/集体"));

    QMenu* menu = TreePopupMenu();
    m_addTuan = AddMenuItem(menu, this, "MenuItem_AddTuan", QStringLiteral("增加集体"));
    m_editTuan = AddMenuItem(menu, this, "MenuItem_EditTuan", QStringLiteral("修改集体"));
    m_deleteTuan = AddMenuItem(menu, this, "MenuItem_DeleteTuan", QStringLiteral("删除集体"));
    menu->addSeparator();
    menu->addAction(RefreshTreeList());
    connect(m_addTuan, &QAction::triggered, this, &TFrmTuanYuan::AddCollective);
    connect(m_editTuan, &QAction::triggered, this, &TFrmTuanYuan::EditCollective);
    connect(m_deleteTuan, &QAction::triggered, this, &TFrmTuanYuan::DeleteCollective);
    connect(menu, &QMenu::aboutToShow, this, &TFrmTuanYuan::updateTreeActions);
    connect(TreeView1(), &QTreeWidget::currentItemChanged, this, &TFrmTuanYuan::updateTreeActions);
    updateTreeActions();
}

int TFrmTuanYuan::NodeLevel(const QTreeWidgetItem* node)
{
    int level = 0;
    // Counts ancestors: the root has none (0), a delegation one, and a collective two. Null also
    // gives 0.
    for (const QTreeWidgetItem* p = node ? node->parent() : nullptr; p; p = p->parent()) ++level;
    return level;
}

QString TFrmTuanYuan::NodeKey(const QTreeWidgetItem* node)
{
    if (!node) return {};
    const QString caption = node->text(0);
    const int open = int(caption.indexOf(QLatin1Char('['))), close = int(caption.indexOf(QLatin1Char(']')));
    // Example: '[A01]Relay' gives A01; a caption without a '[' before a ']' gives an empty key.
    return open >= 0 && close > open ? caption.mid(open + 1, close - open - 1) : QString();
}

void TFrmTuanYuan::AdjustSearchCondition()
{
    SearchCondition.replace(QStringLiteral("TTID"), QStringLiteral("a.TTID"), Qt::CaseInsensitive);
    SearchCondition.replace(QStringLiteral("YDYID"), QStringLiteral("a.YDYID"), Qt::CaseInsensitive);
    SearchCondition.replace(QStringLiteral("DBDID"), QStringLiteral("b.DBDID"), Qt::CaseInsensitive);
}

void TFrmTuanYuan::LoadTree()
{
    DataSet* t = Table1();
    // Table1 is re-read when already open and opened otherwise. On failure the old tree stays as
    // it is.
    if (t->Active() ? !t->Refresh() : !t->Open()) {
        ShowServerError(this, QStringLiteral("TreeNotRead"), t->GetErrorText());
        return;
    }
    DataSet d(&TDM::Instance()->dmglobal);
    if (!d.Open(QStringLiteral("select * from kf_dai_biao_dui order by DBDID"))) {
        ShowServerError(this, QStringLiteral("TreeNotRead"), d.GetErrorText());
        return;
    }
    QTreeWidget* tree = TreeView1();
    tree->setUpdatesEnabled(false);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree);
    SetMessageCaption(root, QStringLiteral("alldbd"));
    root->setIcon(0, NodeIcon("FolderFile", "FolderFile"));
    const int di = d.FieldIndex(QStringLiteral("DBDID")), dn = d.FieldIndex(QStringLiteral("DBDName"));
    const int ti = t->FieldIndex(QStringLiteral("TTID")), tn = t->FieldIndex(QStringLiteral("TTName")),
              td = t->FieldIndex(QStringLiteral("DBDID"));
    // Each delegation scans every collective and keeps those whose DBDID matches, so a collective
    // whose DBDID names no delegation gets no node.
    for (int r = 0; r < d.RecordCount(); ++r) {
        const QString code = d.DisplayTextAt(r, di);
        QTreeWidgetItem* node = AddNode(root, code, d.DisplayTextAt(r, dn), false);
        for (int c = 0; c < t->RecordCount(); ++c)
            if (t->DisplayTextAt(c, td) == code) AddNode(node, t->DisplayTextAt(c, ti), t->DisplayTextAt(c, tn), true);
    }
    // Sorting by caption orders nodes by their bracketed code first, e.g. '[01]…' before '[02]…'.
    tree->sortItems(0, Qt::AscendingOrder);
    tree->setUpdatesEnabled(true);
    tree->setCurrentItem(root);
    root->setExpanded(true);
    // Selecting the root and calling the click handler clears the node filter and fetches the
    // members.
    TreeView1Click();
}

void TFrmTuanYuan::TreeView1Click()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node) return;
    switch (NodeLevel(node)) {
    case 0:
        // The root keeps a running search.
        FilterSlots[0].clear();
        break;
    case 1:
        // Lower nodes drop any running search. A delegation filters on b.DBDID, the athlete's
        // delegation, and a collective filters on a.TTID.
        SearchCondition.clear();
        FilterSlots[0] = QStringLiteral("b.DBDID=") + Quoted(NodeKey(node));
        break;
    default:
        SearchCondition.clear();
        FilterSlots[0] = QStringLiteral("a.TTID=") + Quoted(NodeKey(node));
        break;
    }
    RefreshData();
}

void TFrmTuanYuan::updateTreeActions()
{
    // The level is -1 when nothing is selected, which disables all three actions. Adding works
    // from a delegation or from one of its collectives.
    const int level = SelectedNode() ? NodeLevel(SelectedNode()) : -1;
    m_addTuan->setEnabled(level == 1 || level == 2);
    m_editTuan->setEnabled(level == 2);
    m_deleteTuan->setEnabled(level == 2);
}

// ---- members ---------------------------------------------------------------------

void TFrmTuanYuan::BtnAddClick()
{
    if (!BeginAdd()) return;
    QTreeWidgetItem* node = SelectedNode();
    if (!node || NodeLevel(node) != 2) {
        InformKey(this, QStringLiteral("plsseltuan"));
        return;
    }
    const QString collective = NodeKey(node);
    const QString delegation = NodeKey(node->parent());
    DataSet* q = Query1();
    QStringList present;
    // The athletes already listed for this collective are gathered so the picker can hide them.
    // The list covers only the rows currently in Query1.
    const int fy = q->FieldIndex(QStringLiteral("YDYID"));
    for (int r = 0; r < q->RecordCount(); ++r) present << Quoted(q->DisplayTextAt(r, fy));

    TFrmGetydy0 picker(this);
    picker.cboDBD()->SetKeyText(delegation);
    picker.cboDBD()->setEnabled(false);
    picker.sbtnClearDBD()->setEnabled(false);
    // Slot 0 limits the picker to the collective's delegation, which is also fixed in its disabled
    // box. Slot 2 excludes the gathered athletes and stays unset when there are none, so no empty
    // 'not in ()' is built.
    picker.FilterSlots[0] = QStringLiteral("a.DBDID=") + Quoted(delegation);
    if (!present.isEmpty()) picker.FilterSlots[2] = QStringLiteral("a.YDYID not in (%1)").arg(present.join(QLatin1Char(',')));
    picker.DBGrid1()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (picker.exec() != QDialog::Accepted) return;
    DataSet* p = picker.Query1();
    if (!p->Active() || p->IsEmpty()) return;
    QList<int> rows = picker.DBGrid1()->SelectedRows();
    // With zero or one grid row selected, the picker's current row is used instead, so a plain
    // choice adds one athlete.
    if (rows.size() <= 1) rows = {p->RecNo()};
    for (int row : rows) {
        // Rows are appended and posted one by one, and the loop stops at the first refusal.
        // SaveEdits then writes whatever was posted; if that write fails, every pending row is
        // dropped.
        if (!q->Append()) break;
        q->SetValue(QStringLiteral("TTID"), collective);
        q->SetValue(QStringLiteral("YDYID"), p->ValueAt(row, p->FieldIndex(QStringLiteral("YDYID"))));
        q->SetValue(QStringLiteral("YDYName"), p->ValueAt(row, p->FieldIndex(QStringLiteral("YDYName"))));
        if (!q->Post()) break;
    }
    if (!SaveEdits()) {
        q->CancelUpdates();
        return;
    }
    RefreshData();
    DBGrid1()->setFocus();
}

void TFrmTuanYuan::btnImportClick()
{
    if (!BeginImport()) return;
    QTreeWidgetItem* node = SelectedNode();
    if (!node || NodeLevel(node) != 2) {
        InformKey(this, QStringLiteral("plsseltuan"));
        return;
    }
    // The wizard gets TTID fixed to the selected collective, so every imported member lands in it.
    ShowImportWizard(QStringLiteral("kf_tuan_ti_ren_yuan"), DBGrid1(), {{QStringLiteral("TTID"), NodeKey(node)}}, {}, {}, this);
    RefreshData();
}

// ---- collectives -------------------------------------------------------------------

bool TFrmTuanYuan::RunCollectiveDialog(const QString& delegation)
{
    DataSet* t = Table1();
    TFrmTuanInput dlg(this);
    dlg.SetDataSource(t);
    dlg.LockDelegation(delegation);
    // Cancel leaves insert or edit state and CancelUpdates drops the pending change, so this row
    // is not left waiting in Table1.
    if (dlg.exec() != QDialog::Accepted) {
        t->Cancel();
        t->CancelUpdates();
        return false;
    }
    // The delegation is copied from the locked box into the row before saving.
    t->SetValue(QStringLiteral("DBDID"), dlg.cboDBD()->KeyText());
    // The collective with its entries, group and members: all or nothing.
    if (!SaveRecordWithChildren(this, t, [&](QString& e) { return dlg.SaveEntries(&e) && dlg.SaveMembers(&e); })) {
        t->Cancel();
        t->CancelUpdates();
        return false;
    }
    return true;
}

void TFrmTuanYuan::AddCollective()
{
    QTreeWidgetItem* node = SelectedNode();
    const int level = NodeLevel(node);
    if (!node || (level != 1 && level != 2)) return;
    // From a collective node, the new collective goes under that node's delegation.
    QTreeWidgetItem* delegationNode = level == 1 ? node : node->parent();
    DataSet* t = Table1();
    if (!OpenTreeTable(this, t)) return;
    if (!t->Append()) return;
    if (!SetNewCode(this, t, QStringLiteral("kf_tuan_ti"), QStringLiteral("TTID"))) return;
    if (!RunCollectiveDialog(NodeKey(delegationNode))) return;
    // The node is added without re-sorting, so it stays at the end of its delegation until the
    // tree is rebuilt.
    QTreeWidgetItem* added =
        AddNode(delegationNode, t->AsString(QStringLiteral("TTID")), t->AsString(QStringLiteral("TTName")), true);
    delegationNode->setExpanded(true);
    TreeView1()->setCurrentItem(added);
    TreeView1Click();
}

void TFrmTuanYuan::EditCollective()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node || NodeLevel(node) != 2) return;
    DataSet* t = Table1();
    if (!OpenTreeTable(this, t)) return;
    // Table1 must hold the collective; if its TTID is not found, nothing happens.
    if (!t->Locate(QStringLiteral("TTID"), NodeKey(node))) return;
    const QString delegation = t->AsString(QStringLiteral("DBDID"));
    if (!t->Edit()) return;
    if (!RunCollectiveDialog(delegation)) return;
    node->setText(0, Caption(t->AsString(QStringLiteral("TTID")), t->AsString(QStringLiteral("TTName"))));
    TreeView1Click();
}

void TFrmTuanYuan::DeleteCollective()
{
    QTreeWidgetItem* node = SelectedNode();
    if (!node || NodeLevel(node) != 2) return;
    DataSet* t = Table1();
    if (!OpenTreeTable(this, t)) return;
    if (!t->Locate(QStringLiteral("TTID"), NodeKey(node))) return;
    // Counted in the table: a search that hides members does not let the
    // collective go without them.
    if (!Query1()->IsEmpty()) {
        InformKey(this, QStringLiteral("deltyfirst"));
        return;
    }
    // An empty optional stops the delete with no further message here; only a definite false goes
    // on to the question.
    const std::optional<bool> hasMembers =
        HasRecords(this, QStringLiteral("kf_tuan_ti_ren_yuan"), QStringLiteral("TTID=") + Quoted(NodeKey(node)));
    if (!hasMembers) return;
    if (*hasMembers) {
        InformKey(this, QStringLiteral("deltyfirst"));
        return;
    }
    if (!AskYesNoKey(this, QStringLiteral("SureDelete"))) return;
    if (!t->Delete() || !t->ApplyUpdates()) {
        ShowServerError(this, QStringLiteral("NotDeleted"), t->GetErrorText());
        t->CancelUpdates();
        return;
    }
    // Removing the item takes it out of the tree; the click handler then filters by whatever node
    // becomes current.
    delete node;
    TreeView1Click();
}
