#include "ImportTestUtil.h"
#include "support/TestDatabase.h"
#include "common/AnsiCodec.h"
#include "import/sources/Readers.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

QString Fixture(const char* rel)
{
    const QString dir = TestServer::fixturesDir();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QString::fromUtf8(rel));
}

#define REQUIRE_FIXTURES()                                                                     \
    if (TestServer::fixturesDir().isEmpty()) GTEST_SKIP() << "the shared fixtures folder is absent"

class Fixtures : public ::testing::Test {
protected:
    void SetUp() override { SetAnsiCodePage(QStringLiteral("GBK")); }
};

TEST_F(Fixtures, GbkCsvWithQuotedComma)
{
    REQUIRE_FIXTURES();
    auto source = OpenImportSource(WizardConnectionString(Fixture("csv/registrations_gbk.csv")));
    EXPECT_TRUE(source->tableNames().contains(QStringLiteral("registrations_gbk#csv")));
    auto table = source->openTable(QStringLiteral("[registrations_gbk#csv]"));
    EXPECT_EQ(table->fieldNames(), (QStringList{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                                QStringLiteral("出生年月"), QStringLiteral("身份证号")}));
    EXPECT_EQ(table->rowCount(), 5);
    bool sawSmith = false;
    for (table->first(); !table->eof(); table->next()) {
        if (table->value(0) == u"1003") {
            EXPECT_EQ(table->value(1), QStringLiteral("Smith, John"));
            sawSmith = true;
        }
        EXPECT_EQ(table->value(3).size(), 10) << table->value(3).toStdString();
    }
    EXPECT_TRUE(sawSmith);
}

TEST_F(Fixtures, XlsxFilesFromExcelAndWps)
{
    REQUIRE_FIXTURES();
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/testcelltypes.xlsx")));
        ASSERT_EQ(source->tableNames().value(0), QStringLiteral("Sheet1$"));
        auto t = source->openTable(QStringLiteral("Sheet1$"));
        // The first row holds "hello world" and its type name; seven value rows follow.
        EXPECT_EQ(t->rowCount(), 7);
        QStringList values;
        for (t->first(); !t->eof(); t->next()) values << t->value(0);
        // "ニホンゴ" is the phonetic reading stored beside the text, not the text.
        EXPECT_TRUE(values.contains(QStringLiteral("日本語"))) << values.join(u'|').toStdString();
        EXPECT_TRUE(values.contains(QStringLiteral("12345")));
        EXPECT_TRUE(values.contains(QStringLiteral("1.024")));
        // Excel for Mac wrote the workbook in the 1904 date system: serial 40543 is 2015-01-01.
        EXPECT_TRUE(values.contains(QStringLiteral("2015-01-01")));
        EXPECT_TRUE(values.contains(QStringLiteral("TRUE")));
        EXPECT_TRUE(values.contains(QStringLiteral("30")));
        EXPECT_TRUE(values.contains(QStringLiteral("#DIV/0!")));
    }
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/issue574.xlsx")));
        auto t = source->openTable(source->tableNames().value(0));
        EXPECT_EQ(t->fieldNames().mid(0, 3), (QStringList{QStringLiteral("产品"), QStringLiteral("推广期"), QStringLiteral("媒体")}));
        EXPECT_EQ(t->fieldCount(), 9);
        EXPECT_EQ(t->rowCount(), 3);
    }
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/wpsBlankLineTest.xlsx")));
        auto t = source->openTable(QStringLiteral("Sheet1"));
        EXPECT_EQ(t->fieldNames(), (QStringList{QStringLiteral("编号"), QStringLiteral("F2"), QStringLiteral("F3")}));
        EXPECT_EQ(TableLines(*t), (QStringList{QStringLiteral("<null>|<null>|<null>"), QStringLiteral("编号|<null>|<null>"),
                                               QStringLiteral("<null>|<null>|<null>"), QStringLiteral("<null>|<null>|编号")}));
    }
    {
        auto source = OpenImportSource(WizardConnectionString(Fixture("xlsx/Book1.xlsx")));
        EXPECT_EQ(source->tableNames().size(), 2);
        for (const QString& name : source->tableNames()) EXPECT_NO_THROW(source->openTable(name)) << name.toStdString();
        auto t = source->openTable(source->tableNames().value(1));
        QStringList all = TableLines(*t);
        EXPECT_TRUE(all.join(u'\n').contains(QStringLiteral("DELL"))) << all.join(u'\n').toStdString();
    }
}

} // namespace
