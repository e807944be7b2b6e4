// The classification tree of events: codes, filters, the tree built from
// the class rows, new child codes and the checks before a class is deleted.
#include "RegistryTestSupport.h"

#include "registry/ClassTree.h"

namespace {

// Fixture only for the tests that need the database; the pure code tests below use plain TEST.
class ClassTreeDb : public RegistryEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_registry_classes")); }
    static void TearDownTestSuite() { TearDownEnv(); }
};

} // namespace

// Checks each code helper against a table of ten-digit codes.
TEST(ClassCodes, LevelsParentsAndFilters)
{
    struct Case {
        const char* code;
        int level;
        const char* parent;
        const char* filterWithChildren;
        const char* twelfthChild;
        bool collective;
    };
    // The code is read as five two-digit pairs. Worked case 0402010000: the pairs are 04 02 01 00
    // 00, and the last nonzero pair is the third, so the level is 3. Clearing that pair gives the
    // parent 0402000000. The filter keeps the first six digits. Child 12 fills the fourth pair,
    // giving 0402011200. The last case shows that the level comes from the last nonzero pair, even
    // with a zero pair before it.
    const Case cases[] = {
        {"0000000000", 0, "", "", "1200000000", false},
        {"0300000000", 1, "0000000000", "ClassificationCode like '03%'", "0312000000", true},
        {"0302000000", 2, "0300000000", "ClassificationCode like '0302%'", "0302120000", true},
        {"0402010000", 3, "0402000000", "ClassificationCode like '040201%'", "0402011200", true},
        {"0502010900", 4, "0502010000", "ClassificationCode like '05020109%'", "0502010912", false},
        {"0302010911", 5, "0302010900", "ClassificationCode='0302010911'", "", true},
        {"0300010000", 3, "0300000000", "ClassificationCode like '030001%'", "0300011200", true}, // a gap in the middle
    };
    for (const Case& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        // Each failure streams the case's code so the failing row can be told apart.
        EXPECT_EQ(ClassCodeLevel(code), c.level) << c.code;
        EXPECT_EQ(ParentClassCode(code), QString::fromLatin1(c.parent)) << c.code;
        EXPECT_EQ(ClassFilter(code, true), QString::fromLatin1(c.filterWithChildren)) << c.code;
        EXPECT_EQ(ClassFilter(code, false), QStringLiteral("ClassificationCode='%1'").arg(code)) << c.code;
        // Only levels below 5 can have children, which matches the empty twelfth child for the
        // level-5 code.
        EXPECT_EQ(ClassCanHaveChildren(code), c.level < 5) << c.code;
        EXPECT_EQ(ChildClassCode(code, 12), QString::fromLatin1(c.twelfthChild)) << c.code;
        EXPECT_EQ(IsCollectiveClass(code), c.collective) << c.code;
    }
}

TEST(ClassCodes, TreeHangsRowsUnderTheirParentsOrphansOnTopSortedByCaption)
{
    // Captions start with letters so that sorting by caption is visible. The root caption carries
    // spaces that must be trimmed.
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("0000000000"), QStringLiteral(" 比赛项目分类 ")},
        {QStringLiteral("0100000000"), QStringLiteral("b 拳术")},
        {QStringLiteral("0101000000"), QStringLiteral("z 长拳")},
        {QStringLiteral("0102000000"), QStringLiteral("a 南拳")},
        {QStringLiteral("0300000000"), QStringLiteral("a 集体")},
        {QStringLiteral("0502000000"), QStringLiteral("孤儿")}, // 0500000000 does not exist
        {QStringLiteral("0502010000"), QStringLiteral("孤儿之子")},
    };
    // Nodes keep the input order, so index 0 is the root, 1 is 0100000000, 5 is the orphan and 6
    // its child.
    const ClassForest f = BuildClassForest(rows);
    ASSERT_EQ(f.nodes.size(), rows.size());
    EXPECT_EQ(f.nodes[0].caption, QStringLiteral("比赛项目分类"));
    // The root and the orphan stand at the top level.
    ASSERT_EQ(f.top.size(), 2u);
    QStringList top;
    // f.top holds node indices; they are mapped to codes so that the check does not depend on
    // their order.
    for (int i : f.top) top << f.nodes[size_t(i)].code;
    EXPECT_TRUE(top.contains(QStringLiteral("0000000000")));
    EXPECT_TRUE(top.contains(QStringLiteral("0502000000")));
    auto childCodes = [&](int node) {
        QStringList out;
        for (int c : f.nodes[size_t(node)].children) out << f.nodes[size_t(c)].code;
        return out;
    };
    // "a 集体" sorts before "b 拳术", so 0300000000 comes first even though its code is larger.
    EXPECT_EQ(childCodes(0), (QStringList{QStringLiteral("0300000000"), QStringLiteral("0100000000")})) << "sorted by caption";
    EXPECT_EQ(childCodes(1), (QStringList{QStringLiteral("0102000000"), QStringLiteral("0101000000")}));
    EXPECT_EQ(childCodes(5), (QStringList{QStringLiteral("0502010000")}));
    // The orphan's child hangs under the orphan through the index of the orphan's node.
    EXPECT_EQ(f.nodes[6].parent, 5);
}

TEST(ClassCodes, DeleteRefusalsComeInOrder)
{
    struct Case {
        bool selected, children;
        const char* code;
        const char* key;
    };
    // The cases fix the order of the checks. A missing selection is reported first. Then having
    // children wins even for the root. Only a childless root gives RootCannotBeDelete. An empty
    // key means the delete may go ahead.
    const Case cases[] = {
        {false, true, "0000000000", "PlsSelectNodeBeforDelete"},
        {true, true, "0000000000", "HasChildArea"},
        {true, true, "0100000000", "HasChildArea"},
        {true, false, "0000000000", "RootCannotBeDelete"},
        {true, false, "0101000000", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassDeleteRefusal(c.selected, c.children, QString::fromLatin1(c.code)), QString::fromLatin1(c.key))
            << c.code;
}

TEST_F(ClassTreeDb, NewChildTakesTheFirstFreeNumberAndClassesAreWrittenAtOnce)
{
    // Under 0100000000 the child numbers 01 and 03 are taken, so the first free number is 02,
    // which gives 0102000000.
    Exec(QStringLiteral("insert into xmfl values ('0100000000','拳术'),('0101000000','长拳'),('0103000000','南拳')"));
    QString code;
    ASSERT_EQ(dm->GetNewChildCode(QStringLiteral("xmfl"), QStringLiteral("ClassificationCode"), code,
                                  QStringLiteral("0100000000")),
              ChildCodeResult::Ok);
    EXPECT_EQ(code, QStringLiteral("0102000000"));
    QString error;
    // InsertClass writes the row at once, with an empty name, before any rename.
    ASSERT_TRUE(InsertClass(dm->dmglobal, code, &error)) << error.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select ClassificationName from xmfl where ClassificationCode='0102000000'")), QString());
    // The new name holds a double quote, an apostrophe and a backslash; reading the rows back must
    // return it unchanged.
    ASSERT_TRUE(RenameClass(dm->dmglobal, code, QStringLiteral("太极\"拳'\\"), &error)) << error.toStdString();
    QList<QPair<QString, QString>> rows;
    ASSERT_TRUE(ReadClassRows(dm->dmglobal, rows, &error)) << error.toStdString();
    EXPECT_TRUE(rows.contains({QStringLiteral("0102000000"), QStringLiteral("太极\"拳'\\")}));

    // Two events sit on 0101000000 and one directly on its parent 0100000000.
    Exec(QStringLiteral("insert into kf_bi_sai_xiang_mu values ('A01','长拳','0101000000'),('A02','长拳二','0101000000'),"
                        "('B01','拳术总','0100000000')"));
    EXPECT_EQ(OwnEventCount(dm->dmglobal, QStringLiteral("0101000000")), 2);
    EXPECT_EQ(OwnEventCount(dm->dmglobal, QStringLiteral("0100000000")), 1) << "events of sub-classes do not count";
    EXPECT_EQ(OwnEventCount(dm->dmglobal, QStringLiteral("0102000000")), 0);
    // The new class has no events and no children, so deleting it removes its row.
    ASSERT_TRUE(DeleteClass(dm->dmglobal, code, &error)) << error.toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from xmfl where ClassificationCode='0102000000'")), QStringLiteral("0"));
}
