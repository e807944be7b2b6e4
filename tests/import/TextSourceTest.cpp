/*
 * Tests the text-file import source against a temporary folder. The fixture writes one three-row
 * table as UTF-8 with a BOM, as plain UTF-8 and as GBK, plus a ragged file, an unclosed-quote file
 * and a non-table file. The tests cover folder listing, table-name forms, widening and errors.
 */
#include "ImportTestUtil.h"
#include "common/AnsiCodec.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class TextFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The code page is set before ToAnsi below, because ToAnsi encodes with it.
        SetAnsiCodePage(QStringLiteral("GBK"));
        ASSERT_TRUE(m_dir.isValid());
        // Row 1002 has an unquoted empty name, which is expected as <null>. Row 1003 has a quoted
        // "", which is expected as an empty string.
        const QString utf8 = QStringLiteral("编号,姓名,备注\r\n1001,张三,\"Smith, John\"\r\n1002,,\"say \"\"hi\"\"\"\r\n1003,\"\",\"two\nlines\"\r\n");
        WriteFile(path("bom.csv"), "\xEF\xBB\xBF" + utf8.toUtf8());
        WriteFile(path("plain.txt"), utf8.toUtf8());
        WriteFile(path("ansi.CSV"), ToAnsi(utf8));
        WriteFile(path("notes.doc"), "not a table");
        // "1" is short, "2,3,4" is long and the blank last line is dropped, which gives two rows.
        WriteFile(path("ragged.csv"), "a,b\n1\n2,3,4\n\n");
        WriteFile(path("open.csv"), "a,b\n1,\"never closed\n2,3\n");
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

TEST_F(TextFolder, EveryEncodingGivesTheSameRows)
{
    // Opening any one file lists the whole folder, with '#' for the dot and the extension's case
    // kept. notes.doc is not listed.
    auto source = OpenImportSource(WizardConnectionString(path("bom.csv")));
    EXPECT_EQ(source->tableNames(),
              (QStringList{QStringLiteral("ansi#CSV"), QStringLiteral("bom#csv"), QStringLiteral("open#csv"),
                           QStringLiteral("plain#txt"), QStringLiteral("ragged#csv")}));
    const QStringList expected{
        QStringLiteral("1001|张三|Smith, John"),
        QStringLiteral("1002|<null>|say \"hi\""),
        QStringLiteral("1003||two\nlines"),
    };
    // Each encoding must give the same field names and rows.
    for (const char* name : {"bom#csv", "plain#txt", "ansi#CSV"}) {
        auto table = source->openTable(QString::fromUtf8(name));
        EXPECT_EQ(table->fieldNames(), (QStringList{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("备注")})) << name;
        EXPECT_EQ(table->rowCount(), 3);
        EXPECT_EQ(TableLines(*table), expected) << name;
    }
}

TEST_F(TextFolder, OpeningAttemptsReachTheSameTable)
{
    auto source = OpenImportSource(path("plain.txt"));
    // Brackets, backticks, the dot, upper case and the bare base name all resolve to the canonical
    // name.
    for (const char* form : {"[plain#txt]", "plain#txt", "`plain#txt`", "plain.txt", "PLAIN#TXT", "plain"}) {
        auto table = source->openTable(QString::fromUtf8(form));
        EXPECT_EQ(table->name(), QStringLiteral("plain#txt")) << form;
        EXPECT_EQ(table->rowCount(), 3) << form;
    }
    // A missing table throws even when it is given in bracket form.
    EXPECT_THROW(source->openTable(QStringLiteral("[missing#csv]")), ImportError);
}

TEST_F(TextFolder, RaggedLinesWidenTheTable)
{
    auto table = OpenImportSource(path("ragged.csv"))->openTable(QStringLiteral("ragged#csv"));
    // The third column, found only in a longer line, is named F3 by its position.
    EXPECT_EQ(table->fieldNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("F3")}));
    EXPECT_EQ(TableLines(*table), (QStringList{QStringLiteral("1|<null>|<null>"), QStringLiteral("2|3|4")}));
}

TEST_F(TextFolder, UnclosedQuoteIsAnErrorNamingFileAndLine)
{
    auto source = OpenImportSource(path("open.csv"));
    try {
        source->openTable(QStringLiteral("open#csv"));
        // This line is reached only when openTable does not throw.
        FAIL() << "accepted";
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("open.csv"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("line 2"))) << e.text().toStdString();
    }
}

TEST(TextSource, MissingFolderIsAnError)
{
    // A text connection string naming a folder that does not exist throws at open.
    EXPECT_THROW(OpenImportSource(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/nonexistent/folder/;Extended Properties=text;")),
                 ImportError);
}

} // namespace
