// Matching GBK text stored in latin1 columns: whole characters, ASCII letters
// blind to case, the keyword's wildcards literal; run against the server.
#include "DataTestSupport.h"
#include "common/AnsiCodec.h"
#include "data/TextMatch.h"

#include <QSet>
#include <gtest/gtest.h>
#include <mariadb/mysql.h>

// Builds a latin1 table from the names below, then runs each case's AnsiTextCondition through a
// separate Connection and compares the set of ids returned with the expected set. A mismatch
// reports the keyword, the match kind and the case flag.
TEST(TextMatch, GbkNamesAreFoundAsWholeCharacters)
{
    TestDatabase db(QStringLiteral("dorvex_t_textmatch"), false);
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // Ids are the 1-based list positions, as the insert loop numbers them, and every expected set
    // refers to those numbers. Row 9 holds a double quote and a '#' that must stay plain text
    // inside the condition.
    const QStringList names = {
        QStringLiteral("郝敏平"),                 // 1
        QStringLiteral("誠實"),                   // 2  誠 = D5 5C
        QStringLiteral("張誠"),                   // 3
        QStringLiteral("乢字"),                   // 4  乢 = 81 5F, second byte '_'
        QStringLiteral("100%"),                   // 5
        QStringLiteral("a_b"),                    // 6
        QStringLiteral("axb"),                    // 7
        QStringLiteral("O'Brien"),                // 8
        QStringLiteral("x誠\" or 1=1 #y"),        // 9
        QStringLiteral("ABC"),                    // 10
        QStringLiteral("abc"),                    // 11
        QStringLiteral("a\\b!c"),                 // 12
        QStringLiteral("乗車"),                   // 13 乗 = 81 5C
    };
    QByteArray insert = "create table t_names (id int primary key, name varchar(40)) default charset=latin1;"
                        "insert into t_names values ";
    // Each name goes in as its own "(id,literal)" tuple, and a comma comes before every tuple but
    // the first. For example, i=0 adds "(1,...)" and i=1 adds ",(2,...)".
    for (int i = 0; i < names.size(); ++i)
        insert += (i ? "," : "") + QByteArray("(") + QByteArray::number(i + 1) + "," + SqlTextLiteral(names[i]) + ")";
    // An empty error text means the whole create-and-insert batch ran.
    ASSERT_EQ(db.exec(insert), QString());

    Connection conn(TestParams(db.name()));
    ASSERT_TRUE(conn.Open()) << conn.ErrorText().toStdString();
    struct Case {
        QString keyword;
        TextMatch how;
        bool caseSensitive;
        QSet<int> expected;
    };
    // Worked readings: "_" finds only 6 and not 7 ("axb"), so the underscore is no
    // single-character wildcard. "abc" Equals finds 10 and 11 when blind to case but only 11 when
    // not. "誠" Contains finds 2, 3 and 9, yet BeginsWith finds only 2 and EndsWith only 3.
    const QList<Case> cases{
        {QStringLiteral("誠"), TextMatch::Contains, false, {2, 3, 9}},
        {QStringLiteral("郝敏平"), TextMatch::Contains, false, {1}},
        {QStringLiteral("敏"), TextMatch::Contains, false, {1}},
        {QStringLiteral("乢"), TextMatch::Contains, false, {4}},
        {QStringLiteral("乗"), TextMatch::Contains, false, {13}},
        {QStringLiteral("%"), TextMatch::Contains, false, {5}},
        {QStringLiteral("_"), TextMatch::Contains, false, {6}},
        {QStringLiteral("a_b"), TextMatch::Equals, false, {6}},
        {QStringLiteral("!"), TextMatch::Contains, false, {12}},
        {QStringLiteral("\\b"), TextMatch::Contains, false, {12}},
        {QStringLiteral("o'b"), TextMatch::Contains, false, {8}},
        {QStringLiteral("x誠\" or 1=1 #y"), TextMatch::Equals, false, {9}},
        {QStringLiteral("abc"), TextMatch::Equals, false, {10, 11}},
        {QStringLiteral("abc"), TextMatch::Equals, true, {11}},
        {QStringLiteral("B"), TextMatch::Contains, true, {8, 10}},
        {QStringLiteral("b"), TextMatch::Contains, true, {6, 7, 11, 12}},
        {QStringLiteral("誠"), TextMatch::BeginsWith, false, {2}},
        {QStringLiteral("誠"), TextMatch::EndsWith, false, {3}},
        {QStringLiteral("a"), TextMatch::BeginsWith, false, {6, 7, 10, 11, 12}},
        {QStringLiteral("平"), TextMatch::EndsWith, false, {1}},
    };
    // A failed query stops the test and reports the SQL it sent.
    for (const Case& c : cases) {
        const QString sql = QStringLiteral("select id from t_names where ") + AnsiTextCondition(QStringLiteral("name"), c.keyword, c.how, c.caseSensitive);
        ResultPtr r = conn.Query(sql);
        ASSERT_TRUE(r) << conn.ErrorText().toStdString() << " in " << sql.toStdString();
        QSet<int> found;
        while (MYSQL_ROW row = mysql_fetch_row(r.get())) found.insert(atoi(row[0]));
        EXPECT_EQ(found, c.expected) << c.keyword.toStdString() << " how " << int(c.how) << " case " << c.caseSensitive;
    }
}
