/*
 * Tests for IniFile, the one-call Read/Write helpers and the comma-text join and split. Each test
 * works in a QTemporaryDir and checks the raw bytes written, so line layout, spelling, byte
 * encoding and file mode are verified as stored, not only through the reader.
 */
#include "common/AnsiCodec.h"
#include "common/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString& f)
{
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// A failed ASSERT in this void helper ends only the helper, not the calling test.
void writeAll(const QString& f, const QByteArray& b)
{
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(b);
}
} // namespace

TEST(IniFile, SectionAndKeyIgnoreCaseAndKeepFirstSpelling)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("stock.ini"));
    writeAll(f, "; comment kept\r\n[DATABASE]\r\nPASSWORD=AB12\r\nport=3307\r\n\r\n[switch]\r\nHideMenuBar=1\r\n");
    IniFile ini(f);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Database"), QStringLiteral("Password")), QStringLiteral("AB12"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("database"), QStringLiteral("PORT"), 3306), 3307);
    // Existing section and key spellings are kept: PASSWORD stays upper case although it is
    // written as password.
    ini.WriteString(QStringLiteral("database"), QStringLiteral("password"), QStringLiteral("CD34"));
    ini.WriteString(QStringLiteral("Database"), QStringLiteral("host"), QStringLiteral("srv"));
    ini.WriteBool(QStringLiteral("style"), QStringLiteral("Navigation"), false);
    ASSERT_TRUE(ini.UpdateFile());
    // A new key goes after the section's last key and before its blank line; a new section is
    // appended at the end with the spelling first used; false is stored as 0; the comment line
    // survives.
    EXPECT_EQ(readAll(f), QByteArray("; comment kept\r\n[DATABASE]\r\nPASSWORD=CD34\r\nport=3307\r\nhost=srv\r\n\r\n"
                                     "[switch]\r\nHideMenuBar=1\r\n[style]\r\nNavigation=0\r\n"));
}

// stock.ini holds the database password (only obfuscated): whatever its
// mode before, it is rewritten readable by its owner alone; other files
// keep the usual mode.
TEST(IniFile, StockIniIsRewrittenForItsOwnerOnly)
{
    QTemporaryDir dir;
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther;
    for (const char* name : {"stock.ini", "STOCK.INI", "ColWidth.ini"}) {
        SCOPED_TRACE(name);
        const QString f = dir.filePath(QLatin1String(name));
        writeAll(f, "[Database]\r\nPassword=AB12\r\n");
        ASSERT_TRUE(QFile::setPermissions(f, open));
        ASSERT_TRUE(WriteIniString(f, QStringLiteral("Database"), QStringLiteral("host"), QStringLiteral("srv")));
        // The per-user bits mirror whichever class the current user falls into, so they are masked
        // out and only owner, group and other are compared.
        const QFileDevice::Permissions mode = QFile::permissions(f) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        // stock.ini is matched regardless of case; other files keep read access for others.
        if (QByteArray(name).toLower() == "stock.ini")
            EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        else
            EXPECT_TRUE(mode & QFileDevice::ReadOther);
    }
}

TEST(IniFile, IntegersAndBooleansWithDefaults)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("a.ini"));
    writeAll(f, "[s]\nnum= 42 \nletters=abc\nnav=2\nzero=0\nempty=\n");
    IniFile ini(f);
    // Blanks around a number are ignored.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("num"), 1), 42);
    // Letters, empty values and missing sections all give the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("letters"), 3306), 3306);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("s"), QStringLiteral("empty"), 5), 5);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("nosection"), QStringLiteral("num"), -1), -1);
    // Any non-zero integer reads as true; a missing key gives the default.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("nav"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("zero"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("s"), QStringLiteral("missing"), true));
}

TEST(IniFile, ValuesInAnsiCodePageRoundTrip)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("c.ini"));
    // The value holds a blank and an '=' so that splitting on the first '=' is exercised.
    ASSERT_TRUE(WriteIniString(f, QStringLiteral("style"), QStringLiteral("windowcaption"), QStringLiteral("武术 比赛=管理")));
    const QByteArray raw = readAll(f);
    EXPECT_TRUE(raw.contains(ToAnsi(QStringLiteral("武术")))) << "stored as GBK bytes";
    EXPECT_FALSE(raw.contains(QStringLiteral("武术").toUtf8()));
    // Section and key lookups ignore case, and the value comes back unchanged, including the '='
    // and the blank.
    EXPECT_EQ(ReadIniString(f, QStringLiteral("STYLE"), QStringLiteral("WindowCaption")), QStringLiteral("武术 比赛=管理"));
}

TEST(IniFile, MissingFileReadsEmptyAndUnwritableReportsError)
{
    QTemporaryDir dir;
    // A missing file is not an error for reading; the default comes back.
    EXPECT_EQ(ReadIniString(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")),
              QStringLiteral("d"));
    QString error;
    // Writing into a folder that does not exist fails and fills the error text.
    EXPECT_FALSE(WriteIniInteger(dir.filePath(QStringLiteral("no/such/dir/x.ini")), QStringLiteral("a"), QStringLiteral("b"), 1, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CommaText, WriteQuotesOnlyWhatNeedsIt)
{
    struct Case { QStringList items; QString text; } cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a,b")},
        {{QStringLiteral("a b"), QString(), QStringLiteral("c,d"), QStringLiteral("say \"hi\"")},
         QStringLiteral("\"a b\",\"\",\"c,d\",\"say \"\"hi\"\"\"")},
        {{QStringLiteral("等于"), QStringLiteral("不等于")}, QStringLiteral("等于,不等于")},
        {{}, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommaTextJoin(c.items), c.text);
        // Splitting the joined text must give the original items back.
        EXPECT_EQ(CommaTextSplit(c.text), c.items) << c.text.toStdString();
    }
}

TEST(CommaText, LenientReading)
{
    struct Case { QString text; QStringList items; } cases[] = {
        {QStringLiteral("a b,c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}, // blanks separate
        {QStringLiteral("  a , b  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\"unclosed, quote"), {QStringLiteral("unclosed, quote")}},
        {QStringLiteral("\"ab\"cd"), {QStringLiteral("ab"), QStringLiteral("cd")}},
    };
    for (const auto& c : cases) EXPECT_EQ(CommaTextSplit(c.text), c.items) << c.text.toStdString();
}
