// The competition group tree on a small entry window of the test's own:
// filtering the entry list by group, moving entries by dropping them on a
// group, maintaining the groups, and the entry statements for both the
// individual and the collective tables.
#include "RegistryTestSupport.h"

#include "common/User.h"
#include "forms/BasicDataFLInputU.h"
#include "registry/ZhuTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

namespace {

// What an entry window does with the tree: the list of entries with their
// group names, the tree's operations forwarded to the component, and a drop
// moving the entry of the current row.
class TZhuTestWindow : public TBasicDataFLInputForm {
public:
    // The left join keeps entries whose ZID is null or names a group that no longer exists; such
    // rows list with an empty ZName, which the group-deletion test relies on.
    explicit TZhuTestWindow(ZhuKind kind)
    {
        setObjectName(QStringLiteral("FrmZhuTest"));
        const ZhuTables t = ZhuTablesOf(kind);
        m_key = t.entryKey;
        BaseSQL = QStringLiteral("select a.%1, a.XMID, a.ZID, b.ZName from %2 a left join %3 b on a.ZID=b.ZID")
                      .arg(t.entryKey, t.entryTable, t.groupTable);
        // Column 0 is the entry key, which is what Keys() reads back.
        SetGridColumns({{t.entryKey, t.entryKey, 80}, {QStringLiteral("XMID"), QStringLiteral("XMID"), 80},
                        {QStringLiteral("ZID"), QStringLiteral("ZID"), 100}, {QStringLiteral("ZName"), QStringLiteral("ZName"), 100}});
        // Sorting on the entry key makes Keys() come back in key order, so the expected lists such
        // as A1…E1 can be compared as plain lists.
        SortTerms[0] = QStringLiteral("a.%1").arg(t.entryKey);
        zhu = new TZhuTree(this, kind);
    }
    void LoadTree() override { zhu->LoadTree(); }
    void TreeView1Click() override { zhu->TreeClick(); }
    // Only a drop from outside the tree moves an entry, because the dragged node is null then; a
    // node dragged within the tree is ignored. With no current row (RecNo below zero) there is no
    // entry to move, so nothing is done.
    void TreeView1DragDrop(QDropEvent*, QTreeWidgetItem* target, QTreeWidgetItem* dragged) override
    {
        if (dragged || Query1()->RecNo() < 0) return;
        zhu->DropEntry(target, Query1()->AsString(m_key), Query1()->AsString(QStringLiteral("XMID")));
    }
    // Collects column 0 of every row in listing order, so the result reflects both the current
    // group filter and the key sort.
    QStringList Keys() const
    {
        QStringList out;
        for (int r = 0; r < Query1()->RecordCount(); ++r) out << Query1()->DisplayTextAt(r, 0);
        return out;
    }
    TZhuTree* zhu = nullptr;

private:
    // The entry-key column name, used by the drop handler to read the current row's key.
    QString m_key;
};

// The environment is set up once for the suite under its own database name; each test then gets
// fresh rows from SetUp.
class ZhuTree : public RegistryEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_registry_zhu")); }
    static void TearDownTestSuite() { TearDownEnv(); }
    // Both group tables receive the same tree. A code has five two-digit levels: '0000000000' is
    // the root, '0100000000' and '0200000000' are top groups, and '0101000000' sits under
    // '0100000000'.
    void SetUp() override
    {
        RegistryEnv::SetUp();
        Exec(QStringLiteral("delete from kf_tuan_ti_bi_sai; delete from kf_zhu_bie; delete from kf_zhu_bie_tt;"
                            "insert into kf_zhu_bie values ('0000000000','全部'),('0100000000','甲组'),"
                            "('0101000000','男子'),('0200000000','乙组');"
                            "insert into kf_zhu_bie_tt values ('0000000000','全部'),('0100000000','甲组'),"
                            "('0101000000','男子'),('0200000000','乙组')"));
        // One entry in each group, one without a group, one in the root.
        Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID) values ('A1','X1','0100000000'),"
                            "('B1','X1','0101000000'),('C1','X1','0200000000'),('D1','X1',NULL),('E1','X1','0000000000')"));
    }
    // WA_DeleteOnClose is turned off so that closing the window cannot delete it behind the
    // unique_ptr's back. EXPECT rather than ASSERT is used because gtest's ASSERT cannot return
    // from a function with a value.
    std::unique_ptr<TZhuTestWindow> Open(ZhuKind kind = ZhuKind::Individual)
    {
        auto w = std::make_unique<TZhuTestWindow>(kind);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 600);
        EXPECT_TRUE(ShowActive(w.get()));
        return w;
    }
    // An ASSERT failure here returns only from this helper, so the caller keeps running. Setting
    // the current item and then calling the click handler reproduces a user click, and that click
    // applies the group filter.
    static void Select(TZhuTestWindow* w, const QString& code)
    {
        QTreeWidgetItem* node = w->zhu->FindNode(code);
        ASSERT_NE(node, nullptr) << code.toStdString();
        w->TreeView1()->setCurrentItem(node);
        w->TreeView1Click();
    }
};

TEST_F(ZhuTree, TreeIsBuiltSortedAndFiltersTheEntriesWithOrWithoutSubGroups)
{
    auto w = Open();
    QTreeWidget* tree = w->TreeView1();
    // The root is the only top-level node; every group hangs below it.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(tree->currentItem(), root);
    // The root has only the two top groups as direct children; 男子 is nested under 甲组.
    ASSERT_EQ(root->childCount(), 2);
    // Siblings are ordered by a locale-aware comparison of their names, not by code.
    EXPECT_LT(QString::localeAwareCompare(root->child(0)->text(0), root->child(1)->text(0)), 0);
    EXPECT_TRUE(w->zhu->FindNode(QStringLiteral("0100000000"))->isExpanded()); // it has a child
    EXPECT_TRUE(w->chkContainChild()->isChecked());
    EXPECT_EQ(w->zhu->SelectedCode(), QStringLiteral("0000000000"));

    struct Case {
        QString code;
        bool withChildren;
        QStringList keys;
        QString filter;
    };
    // The expected filter depends on the selection. The root with sub-groups gives no filter, so
    // D1 with its null ZID is listed. Any other group with sub-groups gives a prefix without its
    // trailing "00" pairs: '0101000000' becomes like '0101%'. Without sub-groups the filter is an
    // exact match.
    const std::vector<Case> cases = {
        {"0000000000", true, {"A1", "B1", "C1", "D1", "E1"}, ""},
        {"0000000000", false, {"E1"}, "a.ZID='0000000000'"},
        {"0100000000", true, {"A1", "B1"}, "a.ZID like '01%'"},
        {"0100000000", false, {"A1"}, "a.ZID='0100000000'"},
        {"0101000000", true, {"B1"}, "a.ZID like '0101%'"},
        {"0200000000", true, {"C1"}, "a.ZID like '02%'"},
    };
    for (const Case& c : cases) {
        w->chkContainChild()->setChecked(c.withChildren); // re-runs the click
        Select(w.get(), c.code);
        EXPECT_EQ(w->FilterSlots[0], c.filter) << c.code.toStdString();
        EXPECT_EQ(w->Keys(), c.keys) << c.code.toStdString() << " " << c.withChildren;
        // Table1, the group list, is moved to the selected group's row.
        EXPECT_EQ(w->Table1()->AsString(QStringLiteral("ZID")), c.code);
    }
    // Ticking the box again runs the click for the selected group.
    w->chkContainChild()->setChecked(true);
    // The last case left 乙组 selected with the box ticked, so the listing and filter still match
    // that case.
    EXPECT_EQ(w->Keys(), QStringList{"C1"});
    EXPECT_EQ(w->FilterSlots[0], QStringLiteral("a.ZID like '02%'"));
}

TEST_F(ZhuTree, DroppingAnEntryMovesItAndTheRootTakesItOutOfEveryGroup)
{
    auto w = Open();
    Select(w.get(), QStringLiteral("0100000000")); // A1, B1
    ASSERT_EQ(w->Keys(), (QStringList{"A1", "B1"}));
    // The drop handler moves the entry of the current row, so B1 is made current first.
    w->Query1()->Locate(QStringLiteral("YDYID"), QStringLiteral("B1"));

    // A real drag from outside the tree (enter, move, drop) onto the 乙组 node.
    QTreeWidget* tree = w->TreeView1();
    QTreeWidgetItem* target = w->zhu->FindNode(QStringLiteral("0200000000"));
    // Scrolling makes the target visible, so its rect is real and the centre point falls on the
    // node.
    tree->scrollToItem(target);
    QMimeData mime;
    mime.setText(QStringLiteral("entry"));
    // Enter, move and drop are sent in the order a real drag produces them.
    const QPoint at = tree->visualItemRect(target).center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The row itself is updated: B1 now carries 乙组's code.
    EXPECT_EQ(Value(QStringLiteral("select ZID from kf_ge_ren_bi_sai where YDYID='B1'")), QStringLiteral("0200000000"));
    // The list is re-read: the moved entry left the listed group.
    EXPECT_EQ(w->Keys(), QStringList{"A1"});

    // A drop beside the nodes changes nothing.
    EXPECT_FALSE(w->zhu->DropEntry(nullptr, QStringLiteral("A1"), QStringLiteral("X1")));
    EXPECT_EQ(Value(QStringLiteral("select ZID from kf_ge_ren_bi_sai where YDYID='A1'")), QStringLiteral("0100000000"));

    // The root: no group at all.
    EXPECT_TRUE(w->zhu->DropEntry(tree->topLevelItem(0), QStringLiteral("A1"), QStringLiteral("X1")));
    // A drop on the root stores NULL rather than the root's code.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai where YDYID='A1' and ZID is null")),
              QStringLiteral("1"));
    // A1 left 甲组 as well, and the re-read list for that group is now empty.
    EXPECT_EQ(w->Keys(), QStringList());

    // An entry deleted meanwhile: nothing changes and nothing is reported.
    BoxAnswerer boxes(QMessageBox::Ok);
    // An unknown key still counts as success; the update simply matches no row, and no box is
    // shown.
    EXPECT_TRUE(w->zhu->DropEntry(target, QStringLiteral("ZZ"), QStringLiteral("X1")));
    EXPECT_EQ(boxes.count(), 0);

    // A refused statement is shown with the server's text under "MTError".
    Exec(QStringLiteral("rename table kf_ge_ren_bi_sai to kf_ge_ren_bi_sai_away"));
    // Renaming the table makes the update fail, so DropEntry returns false and reports the error.
    EXPECT_FALSE(w->zhu->DropEntry(target, QStringLiteral("A1"), QStringLiteral("X1")));
    // The table is restored before the checks below, so a failing ASSERT cannot leave it renamed
    // for later tests.
    Exec(QStringLiteral("rename table kf_ge_ren_bi_sai_away to kf_ge_ren_bi_sai"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.title, Msg("MTError"));
    EXPECT_EQ(boxes.icon, QMessageBox::Critical);
    // The server's message names the missing table.
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("kf_ge_ren_bi_sai"))) << boxes.text().toStdString();
}

// Both tables, with keys that need escaping.
TEST_F(ZhuTree, EntryStatementsWorkOnBothEntryTables)
{
    // Keys holding a double quote and an XMID holding a single quote (doubled inside the SQL
    // literal) check that the statements escape their values.
    Exec(QStringLiteral("insert into kf_tuan_ti_bi_sai (TTID,XMID,ZID) values ('T\"1','X''1','0101000000'),"
                        "('T2','X1','0100000000'),('T3','X1','0101000000')"));
    Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID) values ('Y\"1','X''1','0101000000'),"
                        "('Y2','X1','0100000000'),('Y3','X1','0101000000')"));
    struct Case {
        ZhuKind kind;
        QString table, key, quoted;
    };
    for (const Case& c : {Case{ZhuKind::Collective, "kf_tuan_ti_bi_sai", "TTID", "T\"1"},
                          Case{ZhuKind::Individual, "kf_ge_ren_bi_sai", "YDYID", "Y\"1"}}) {
        // The key's double quote is written as \" in the checking query. For example, T"1 becomes
        // 'T\"1'; 'X''1' stands for X'1.
        const QString where = QStringLiteral(" from %1 where %2='%3' and XMID='X''1'")
                                  .arg(c.table, c.key, QString(c.quoted).replace('"', QStringLiteral("\\\"")));
        QString error;
        // The values are passed unescaped, so MoveEntryToGroup must quote them itself; on failure
        // the server text lands in error.
        ASSERT_TRUE(MoveEntryToGroup(c.kind, QStringLiteral("0200000000"), c.quoted, QStringLiteral("X'1"), &error))
            << error.toStdString();
        EXPECT_EQ(Value(QStringLiteral("select ZID") + where), QStringLiteral("0200000000"));
        // Moving to the root code clears ZID to NULL, the same as a tree drop on the root.
        ASSERT_TRUE(MoveEntryToGroup(c.kind, QStringLiteral("0000000000"), c.quoted, QStringLiteral("X'1"), &error));
        EXPECT_EQ(Value(QStringLiteral("select count(*)") + where + QStringLiteral(" and ZID is null")), QStringLiteral("1"));
        // Only the group's own entries go, not those of its sub-groups.
        const QString own = QStringLiteral("select count(*) from %1 where ZID='0100000000'").arg(c.table);
        const QString sub = QStringLiteral("select count(*) from %1 where ZID='0101000000'").arg(c.table);
        // Taken before the delete, so the check below can prove that sub-group rows are untouched.
        const QString subBefore = Value(sub);
        // This guarantees there is something to delete, so the zero count that follows proves the
        // delete actually ran.
        ASSERT_GT(Value(own).toInt(), 0);
        ASSERT_TRUE(DeleteEntriesOfGroup(c.kind, QStringLiteral("0100000000"), &error)) << error.toStdString();
        EXPECT_EQ(Value(own), QStringLiteral("0")) << c.table.toStdString();
        EXPECT_EQ(Value(sub), subBefore) << c.table.toStdString();
    }
}

TEST_F(ZhuTree, CollectiveWindowListsAndMovesTeams)
{
    Exec(QStringLiteral("insert into kf_tuan_ti_bi_sai (TTID,XMID,ZID) values ('T1','X1','0100000000'),('T2','X1',NULL)"));
    auto w = Open(ZhuKind::Collective);
    // The collective kind reads its groups from the team group table, ordered by code.
    EXPECT_EQ(w->Table1()->SQL(), QStringLiteral("select ZID, ZName from kf_zhu_bie_tt order by ZID"));
    // T2, which has no group, is still listed under the root because sub-groups are included.
    EXPECT_EQ(w->Keys(), (QStringList{"T1", "T2"}));
    w->Query1()->Locate(QStringLiteral("TTID"), QStringLiteral("T2"));
    EXPECT_TRUE(w->zhu->DropEntry(w->zhu->FindNode(QStringLiteral("0101000000")), QStringLiteral("T2"), QStringLiteral("X1")));
    EXPECT_EQ(Value(QStringLiteral("select ZID from kf_tuan_ti_bi_sai where TTID='T2'")), QStringLiteral("0101000000"));
    Select(w.get(), QStringLiteral("0101000000"));
    EXPECT_EQ(w->Keys(), QStringList{"T2"});
}

TEST_F(ZhuTree, GroupsAreAddedNamedAndDeleted)
{
    auto w = Open();
    QTreeWidget* tree = w->TreeView1();
    TZhuTree* z = w->zhu;

    // The root takes no sibling.
    z->updateTreeActions();
    // With the root selected by default, a sibling, a group deletion and an entries deletion are
    // all refused; only a child can be added.
    EXPECT_FALSE(z->MenuItem_NewSibling()->isEnabled());
    EXPECT_TRUE(z->MenuItem_NewChild()->isEnabled());
    EXPECT_FALSE(z->MenuItem_DeleteGroup()->isEnabled());
    EXPECT_FALSE(z->MenuItem_DeleteEntries()->isEnabled());

    // A new child of 甲组 takes the next free code and is named in place.
    Select(w.get(), QStringLiteral("0100000000"));
    // 甲组 already has child 01, so the next free code at that level is 02, giving '0102000000'.
    z->MenuItem_NewChild()->trigger();
    QTreeWidgetItem* added = tree->currentItem();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(TBasicDataFLInputForm::NodeCode(added), QStringLiteral("0102000000"));
    // The new node opens an in-place line editor that holds the focus.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // A name with both kinds of quote checks the escaping when the name is saved.
    editor->setText(QStringLiteral("女子\"组'"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the committed edit reach the saving code before the database is read.
    QApplication::processEvents();
    EXPECT_EQ(Value(QStringLiteral("select ZName from kf_zhu_bie where ZID='0102000000'")), QStringLiteral("女子\"组'"));
    // The new group ends up selected, and its prefix filter is applied.
    EXPECT_EQ(w->FilterSlots[0], QStringLiteral("a.ZID like '0102%'"));

    // A sibling whose naming is cancelled keeps an empty name.
    z->MenuItem_NewSibling()->trigger();
    QTreeWidgetItem* unnamed = tree->currentItem();
    EXPECT_EQ(TBasicDataFLInputForm::NodeCode(unnamed), QStringLiteral("0103000000"));
    // Escape cancels the naming, but the group row already exists with an empty name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(unnamed->text(0), QString());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_zhu_bie where ZID='0103000000' and ZName=''")), QStringLiteral("1"));

    // Renaming through the menu.
    Select(w.get(), QStringLiteral("0200000000"));
    z->MenuItem_Rename()->trigger();
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("乙组B"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Value(QStringLiteral("select ZName from kf_zhu_bie where ZID='0200000000'")), QStringLiteral("乙组B"));
    ExpectTreeNameAskedAbout(tree, [&] { z->MenuItem_Rename()->trigger(); }, Msg("GroupNameField"),
                             [] { return Value(QStringLiteral("select ZName from kf_zhu_bie where ZID='0200000000'")); });

    // Refusals in order, then the question.
    BoxAnswerer boxes(QMessageBox::Yes);
    // With no node selected, the first refusal comes from this check.
    tree->setCurrentItem(nullptr);
    z->DeleteGroupClick();
    Select(w.get(), QStringLiteral("0100000000"));
    // 甲组 still has 男子, so it is refused. Although the boxes answer Yes, both refusals come before
    // any question is asked.
    z->DeleteGroupClick();
    EXPECT_EQ(boxes.texts, (QStringList{Msg("PlsSelectNodeBeforDelete"), Msg("HasChildArea")}));

    // A group that still has entries goes; its entries keep the code and
    // show without a group name.
    boxes.texts.clear();
    Select(w.get(), QStringLiteral("0101000000"));
    // 男子 has no sub-groups but still holds B1; the deletion is allowed after confirmation.
    z->DeleteGroupClick();
    EXPECT_EQ(boxes.texts, QStringList{Msg("SureDelete")});
    // The confirmation defaults to No.
    EXPECT_EQ(boxes.defaultButton, QMessageBox::No);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_zhu_bie where ZID='0101000000'")), QStringLiteral("0"));
    EXPECT_EQ(z->FindNode(QStringLiteral("0101000000")), nullptr);
    EXPECT_EQ(Value(QStringLiteral("select ZID from kf_ge_ren_bi_sai where YDYID='B1'")), QStringLiteral("0101000000"));
    Select(w.get(), QStringLiteral("0000000000"));
    w->Query1()->Locate(QStringLiteral("YDYID"), QStringLiteral("B1"));
    // B1's code no longer matches any group, so the left join yields an empty name.
    EXPECT_EQ(w->Query1()->AsString(QStringLiteral("ZName")), QString());

    // A level-5 group takes no children.
    Exec(QStringLiteral("insert into kf_zhu_bie values ('0201000000','a'),('0201010000','b'),('0201010100','c'),"
                        "('0201010101','d')"));
    // Refreshing rebuilds the tree from the group table, which picks up the inserted rows.
    w->RefreshTreeList()->trigger();
    // All five pairs of this code are used, so there is no code left for a child.
    tree->setCurrentItem(z->FindNode(QStringLiteral("0201010101")));
    z->updateTreeActions();
    EXPECT_FALSE(z->MenuItem_NewChild()->isEnabled());
    EXPECT_TRUE(z->MenuItem_NewSibling()->isEnabled());
    EXPECT_TRUE(z->MenuItem_DeleteGroup()->isEnabled());

    // The root alone is refused as the root.
    Exec(QStringLiteral("delete from kf_zhu_bie where ZID<>'0000000000'"));
    w->RefreshTreeList()->trigger();
    boxes.texts.clear();
    // After the refresh only the root remains and is current, which gives the root refusal instead
    // of the missing-selection one.
    z->DeleteGroupClick();
    EXPECT_EQ(boxes.texts, QStringList{Msg("RootCannotBeDelete")});
}

TEST_F(ZhuTree, OnlyTheAdministratorDeletesTheEntriesOfAGroupAndNeverOnTheRoot)
{
    auto w = Open();
    TZhuTree* z = w->zhu;
    Select(w.get(), QStringLiteral("0100000000"));
    z->updateTreeActions();
    // The fixture's user is offered the entries deletion on a non-root group.
    EXPECT_TRUE(z->MenuItem_DeleteEntries()->isEnabled());

    {
        // Answering No leaves A1 in 甲组.
        BoxAnswerer no(QMessageBox::No);
        z->DeleteEntriesClick();
        EXPECT_EQ(no.texts, QStringList{Msg("SureDelete")});
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai where ZID='0100000000'")), QStringLiteral("1"));
    {
        BoxAnswerer yes(QMessageBox::Yes);
        // Only rows whose ZID equals 甲组's code exactly are deleted; B1 in 男子 stays.
        z->DeleteEntriesClick();
    }
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai where ZID='0100000000'")), QStringLiteral("0"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai where ZID='0101000000'")), QStringLiteral("1"));
    // The prefix filter for 甲组 still lists B1 from its sub-group.
    EXPECT_EQ(w->Keys(), QStringList{"B1"});

    // Another operator, or the root: not offered and not run.
    CurrentUser().UserName = QStringLiteral("administrator");
    z->updateTreeActions();
    EXPECT_FALSE(z->MenuItem_DeleteEntries()->isEnabled());
    BoxAnswerer yes(QMessageBox::Yes);
    Select(w.get(), QStringLiteral("0101000000"));
    // Even when called directly, the deletion asks nothing for this user, as the zero box count
    // below shows.
    z->DeleteEntriesClick();
    // The user name is restored so that the root case is tested with the permitted user.
    CurrentUser().UserName = QStringLiteral("Administrator");
    Select(w.get(), QStringLiteral("0000000000"));
    z->updateTreeActions();
    EXPECT_FALSE(z->MenuItem_DeleteEntries()->isEnabled());
    z->DeleteEntriesClick();
    EXPECT_EQ(yes.count(), 0);
    // Four rows remain: B1, C1, D1 and E1; only A1 was deleted earlier.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai")), QStringLiteral("4"));
}

} // namespace
