// The system's ten script functions and the expression language around them.
#include "ReportTestData.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/PublicU.h"
#include "report/Expression.h"
#include "report/ScriptFunctions.h"
#include "support/TestDatabase.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace report;

namespace {

// The Chinese texts of the money keys, as the language files give them.
class ChineseMoneyTexts : public ::testing::Test {
protected:
    // The message text provider is global state, so each test in this fixture installs the Chinese
    // money texts before it runs and TearDown removes them. Without the reset, a later test such
    // as MissingMoneyTextsGiveEmptyPieces would still see the texts.
    void SetUp() override { reporttest::InstallChineseMoneyTexts(); }
    void TearDown() override { SetMessageTextProvider(nullptr); }
};

// A fixed evaluation context. It answers two fields of frxDBDataset1, looks up names in vars, and
// reports a constant clock, so every expected result in these tables is reproducible.
struct Ctx : EvalContext {
    QHash<QString, Value> vars;
    // Only XM (a text) and Score (9.25) exist. Any other field fills error with "no field
    // <dataset>.<field>" and fails, which is the message FaultsAreMessagesWithPositions expects
    // for Nope.
    bool field(const QString& ds, const QString& f, Value* out, QString* error) override
    {
        if (ds == QLatin1String("frxDBDataset1") && f == QLatin1String("XM")) {
            *out = QStringLiteral("长拳");
            return true;
        }
        if (ds == QLatin1String("frxDBDataset1") && f == QLatin1String("Score")) {
            *out = 9.25;
            return true;
        }
        *error = QStringLiteral("no field %1.%2").arg(ds, f);
        return false;
    }
    bool name(const QString& n, Value* out) override
    {
        // The name is lowered before the lookup, so keys in vars must be stored in lower case.
        // "DBD" and "<dbd>" both find the key "dbd", and a missing name returns false.
        const auto it = vars.constFind(n.toLower());
        if (it == vars.constEnd()) return false;
        *out = *it;
        return true;
    }
    // Date and Now read this moment, so FormatDateTime('yyyy-mm-dd hh:nn:ss', Now) gives
    // "2015-10-10 08:05:09".
    QDateTime now() const override { return QDateTime(QDate(2015, 10, 10), QTime(8, 5, 9)); }
};

// Parses and evaluates text, returning the value as text or a prefixed message. Parse failures
// start with "syntax: " and evaluation failures with "error: ", which lets the tables compare
// faults and results as plain strings. Without a ctx, an empty local Ctx is used.
QString eval(const QString& text, Ctx* ctx = nullptr)
{
    Ctx local;
    if (!ctx) ctx = &local;
    QString err;
    auto e = Expression::parse(text, &err);
    if (!e) return QStringLiteral("syntax: ") + err;
    const Value v = e->evaluate(*ctx, &err);
    if (!err.isEmpty()) return QStringLiteral("error: ") + err;
    return ValueToText(v);
}

} // namespace

TEST(ReportFunctions, EnglishMoneyWords)
{
    // Without a unit, MoneyToENCapital frames the words with SAY ... ONLY and names dollars and
    // cents; with a unit, MoneyToENCapitalEx omits SAY. AND is placed before the last group only
    // when there are no cents: 101 reads "HUNDRED AND ONE", but 101.5 does not. 0.999 rounds up to
    // one whole unit.
    struct Case { double amount; const char* unit; const char* words; } cases[] = {
        {101.5, nullptr, "SAY ONE HUNDRED ONE DOLLARS AND FIFTY CENTS ONLY"},
        {101, nullptr, "SAY ONE HUNDRED AND ONE DOLLARS ONLY"},
        {0.05, nullptr, "SAY FIVE CENTS ONLY"},
        {0, nullptr, "SAY ZERO DOLLAR ONLY"},
        {-45, nullptr, "SAY MINUS FORTY-FIVE DOLLARS ONLY"},
        {1234.56, nullptr, "SAY ONE THOUSAND TWO HUNDRED THIRTY-FOUR DOLLARS AND FIFTY-SIX CENTS ONLY"},
        {999999, nullptr, "SAY NINE HUNDRED NINETY-NINE THOUSAND NINE HUNDRED AND NINETY-NINE DOLLARS ONLY"},
        {1000, nullptr, "SAY ONE THOUSAND DOLLARS ONLY"},
        {0.999, nullptr, "SAY ONE DOLLARS ONLY"},
        {1234567890, nullptr, "SAY ONE THOUSAND TWO HUNDRED THIRTY-FOUR MILLION FIVE HUNDRED SIXTY-SEVEN THOUSAND EIGHT HUNDRED AND NINETY DOLLARS ONLY"},
        {2000015, nullptr, "SAY TWO MILLION FIFTEEN DOLLARS ONLY"},
        {12, "EURO", "TWELVE EURO ONLY"},
        {-12, "EURO", "MINUS TWELVE EURO ONLY"},
        {0, "EURO", "ZERO EURO ONLY"},
        {3.2, "POUNDS", "THREE POUNDS AND TWENTY CENTS ONLY"},
    };
    for (const auto& c : cases) {
        // A null unit selects the plain form; otherwise the unit text is passed to the Ex form.
        const QString got = c.unit ? MoneyToENCapitalEx(c.amount, QLatin1String(c.unit)) : MoneyToENCapital(c.amount);
        EXPECT_EQ(got, QString::fromLatin1(c.words)) << c.amount;
    }
}

TEST_F(ChineseMoneyTexts, ChineseCapitalAmounts)
{
    // Expected capital amounts. Zero has no integer digit and gives just "元整". 0.05 puts 零 before
    // the cents, and 2.999 rounds to 叁元整.
    struct Case { double amount; const char* text; } cases[] = {
        {0, "元整"},
        {0.5, "元伍角整"},
        {0.05, "元零伍分"},
        {1, "壹元整"},
        {10, "壹拾元整"},
        {100.5, "壹佰元伍角整"},
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {10000, "壹万元整"},
        {100000, "壹拾万元整"},
        {105000, "壹拾万伍仟元整"},
        {1005, "壹仟零伍元整"},
        // A run of zeros reads as one zero.
        {10005, "壹万零伍元整"},
        {100001.01, "壹拾万零壹元零壹分"},
        {-3.4, "负叁元肆角整"},
        {2.999, "叁元整"},
    };
    for (const auto& c : cases) EXPECT_EQ(MoneyToCNCapital(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

// The texts the Chinese language file installs word amounts the same way.
TEST(ReportFunctions, InstalledChineseTextsWordAmounts)
{
    // Reads the language file shipped in the source tree. The rmbdx assertion makes a missing or
    // renamed file fail here, not as three confusing mismatches below.
    const IniFile lang(TestServer::sourceDir() + QStringLiteral("/dist/Lang/CHINESE_SIMPLIFIED.ini"));
    ASSERT_FALSE(lang.ReadString(QStringLiteral("strings"), QStringLiteral("rmbdx")).isEmpty());
    // The lambda holds lang by reference, so the provider is cleared before the test ends.
    // Otherwise a later call would reach a destroyed IniFile.
    SetMessageTextProvider([&lang](const QString& key) { return lang.ReadString(QStringLiteral("strings"), key); });
    EXPECT_EQ(MoneyToCNCapital(1234.56), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
    EXPECT_EQ(MoneyToCNCapital(100001.01), QStringLiteral("壹拾万零壹元零壹分"));
    // For -0.5 the minus sign comes before an empty integer part, giving 负元伍角整.
    EXPECT_EQ(MoneyToCNCapital(-0.5), QStringLiteral("负元伍角整"));
    SetMessageTextProvider(nullptr);
}

TEST(ReportFunctions, MissingMoneyTextsGiveEmptyPieces)
{
    // With no provider every piece of text is empty, so even a nonzero amount such as 12.3 words
    // to an empty string.
    SetMessageTextProvider(nullptr);
    EXPECT_EQ(MoneyToCNCapital(12.3), QString());
}

TEST(ReportFunctions, CapitalDates)
{
    // The year spells each digit separately. DateToCStr writes months and days below 11 and exact
    // tens with a leading 零, as in 零壹拾月零壹拾日.
    EXPECT_EQ(CYearOf(QDate(2015, 1, 1)), QStringLiteral("贰零壹伍"));
    EXPECT_EQ(DateToCStr(QDate(2015, 10, 10)), QStringLiteral("贰零壹伍年零壹拾月零壹拾日"));
    // The month depends only on the month, so three days of February all give 零贰.
    for (int day : {1, 14, 28}) EXPECT_EQ(CMonthOf(QDate(2016, 2, day)), QStringLiteral("零贰"));
    // Days 1 to 9 and the exact tens 10, 20 and 30 carry a leading 零; the other days do not.
    const char* days[] = {"零壹", "零贰", "零叁", "零肆", "零伍", "零陆", "零柒", "零捌", "零玖", "零壹拾", "壹拾壹",
                          "壹拾贰", "壹拾叁", "壹拾肆", "壹拾伍", "壹拾陆", "壹拾柒", "壹拾捌", "壹拾玖", "零贰拾",
                          "贰拾壹", "贰拾贰", "贰拾叁", "贰拾肆", "贰拾伍", "贰拾陆", "贰拾柒", "贰拾捌", "贰拾玖",
                          "零叁拾", "叁拾壹"};
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(CDayOf(QDate(2015, 1, d)), QString::fromUtf8(days[d - 1])) << d;
    // Months 1, 2 and 10 carry 零, while 11 and 12 drop the leading 壹 (拾壹, 拾贰).
    const char* months[] = {"零壹", "零贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "零壹拾", "拾壹", "拾贰"};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(CMonthOf(QDate(2015, m, 1)), QString::fromUtf8(months[m - 1])) << m;
}

TEST(ReportFunctions, SkippingConversions)
{
    // The first numeric run is taken and surrounding text is dropped, with thousands separators
    // removed ("1,234.50" becomes "1234.50"). An exponent letter stays even when no digits follow
    // it.
    EXPECT_EQ(StringFloatSkipping(QStringLiteral("RMB 1,234.50")), QStringLiteral("1234.50"));
    EXPECT_EQ(StringFloatSkipping(QStringLiteral("1.5e3 kg")), QStringLiteral("1.5e3"));
    EXPECT_EQ(StringFloatSkipping(QStringLiteral("得分：9.35E")), QStringLiteral("9.35E"));
    EXPECT_DOUBLE_EQ(StringToFloatSkipping(QStringLiteral("约 -2.5 分")), -2.5);
    EXPECT_DOUBLE_EQ(StringToFloatSkipping(QStringLiteral("1.5e3 kg")), 1500);
    // With no number, the throwing form raises ConversionError and the Def form returns its
    // default. "1-2" also falls back to the default, -1.
    EXPECT_THROW(StringToFloatSkipping(QStringLiteral("无")), ConversionError);
    EXPECT_DOUBLE_EQ(StringToFloatDefSkipping(QStringLiteral("无"), 7), 7);
    EXPECT_DOUBLE_EQ(StringToFloatDefSkipping(QStringLiteral("1-2"), -1), -1);
    // Called from a template the conversion error is a message, not a crash.
    EXPECT_TRUE(eval(QStringLiteral("StringToFloatSkipping('abc')")).startsWith(QStringLiteral("error:")));
    EXPECT_EQ(eval(QStringLiteral("StringToFloatDefSkipping('abc', 3) + 1")), QStringLiteral("4"));
}

TEST_F(ChineseMoneyTexts, TemplatesCallTheFunctionsByName)
{
    Ctx ctx;
    ctx.vars.insert(QStringLiteral("amount"), 1234.56);
    // Function names resolve case-insensitively (moneytocncapital), and <amount> is found through
    // the lowercase key in vars.
    EXPECT_EQ(eval(QStringLiteral("moneytocncapital(<amount>)"), &ctx), QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
    EXPECT_EQ(eval(QStringLiteral("DateToCStr(Date)"), &ctx), QStringLiteral("贰零壹伍年零壹拾月零壹拾日"));
    EXPECT_EQ(eval(QStringLiteral("MoneyToENCapitalEx(12, 'EURO')"), &ctx), QStringLiteral("TWELVE EURO ONLY"));
    // The system declares exactly ten script functions.
    EXPECT_EQ(SystemFunctionDeclarations().size(), 10);
}

// Amounts of nineteen integer digits are worded; larger ones (and values
// that are not numbers) are refused with the function's error, not
// printed as zero.
TEST_F(ChineseMoneyTexts, AmountsBeyondNineteenDigitsAreRefused)
{
    // 9e18 is still below 10^19, so both languages word it; the Chinese result begins with 玖.
    EXPECT_EQ(MoneyToENCapital(9e18), QStringLiteral("SAY NINE MILLION MILLION MILLION DOLLARS ONLY"));
    EXPECT_TRUE(MoneyToCNCapital(9e18).startsWith(QStringLiteral("玖"))) << MoneyToCNCapital(9e18).toStdString();
    Ctx ctx;
    // Each refusal names the function and prints the amount in exponent form. The 20-digit literal
    // becomes the double 1.2345678901234567e+19, and 1e308 * 10 overflows to inf, which is also
    // refused.
    struct Case { const char* expression; const char* error; } cases[] = {
        {"MoneyToENCapital(1e19)", "error: MoneyToENCapital: the amount 1e+19 is out of range; amounts below 10^19 can be written out"},
        {"MoneyToENCapital(-1e19)", "error: MoneyToENCapital: the amount -1e+19 is out of range; amounts below 10^19 can be written out"},
        {"MoneyToENCapitalEx(2e20, 'EURO')", "error: MoneyToENCapitalEx: the amount 2e+20 is out of range; amounts below 10^19 can be written out"},
        {"MoneyToCNCapital(12345678901234567890)", "error: MoneyToCNCapital: the amount 1.2345678901234567e+19 is out of range; amounts below 10^19 can be written out"},
        {"MoneyToCNCapital(1e308 * 10)", "error: MoneyToCNCapital: the amount inf is out of range; amounts below 10^19 can be written out"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(QLatin1String(c.expression), &ctx), QString::fromUtf8(c.error)) << c.expression;
}

TEST(ReportExpressions, Evaluation)
{
    Ctx ctx;
    // The key is lowercase so that both the bare name DBD and the bracketed <dbd> find it.
    ctx.vars.insert(QStringLiteral("dbd"), QStringLiteral("北京队"));
    // Notes on the table: div truncates (7 div 2 is 3) while / gives a float (3.5). '' inside
    // quotes is one quote, and #65 joins a character code between texts. Round(2.5) gives 3 and
    // Round(-1.4) gives -1, so their sum prints 2. FormatFloat drops the sign when -0.001 rounds
    // to 0.00.
    struct Case { const char* expr; const char* result; } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 div 2", "3"},
        {"7 mod 2", "1"},
        {"7 / 2", "3.5"},
        {"'a' + 'b'", "ab"},
        {"'It''s'", "It's"},
        {"'x'#65'y'", "xAy"},
        {"<frxDBDataset1.\"XM\">", "长拳"},
        {"frxDBDataset1.\"XM\" + '项目'", "长拳项目"},
        {"<frxDBDataset1.\"Score\"> >= 9", "True"},
        {"<frxDBDataset1.\"Score\"> < 9", "False"},
        {"1 < 2 and 3 > 2", "True"},
        {"not (1 = 1) or 2 <> 2", "False"},
        {"IIF(<frxDBDataset1.\"Score\"> > 9, '优', '良')", "优"},
        {"DBD", "北京队"},
        {"<dbd>", "北京队"},
        {"FormatFloat('0.00', <frxDBDataset1.\"Score\">)", "9.25"},
        {"FormatFloat('#,##0.0', 1234567.89)", "1,234,567.9"},
        {"FormatFloat('000', 7)", "007"},
        {"FormatFloat('0.##', 2.5)", "2.5"},
        {"FormatFloat('0.00', -0.001)", "0.00"},
        {"FormatDateTime('yyyy-mm-dd hh:nn:ss', Now)", "2015-10-10 08:05:09"},
        {"FormatDateTime('YYYY-MM-DD', Date)", "2015-10-10"},
        {"FormatDateTime('yyyy\"年\"m\"月\"d\"日\"', Date)", "2015年10月10日"},
        {"Copy('长拳南拳', 3, 2)", "南拳"},
        {"Length('长拳')", "2"},
        {"Trim('  a b  ')", "a b"},
        {"UpperCase('abc')", "ABC"},
        {"IntToStr(3) + '名'", "3名"},
        {"FloatToStr(9.5)", "9.5"},
        {"StrToFloat('2.5') * 2", "5"},
        {"DateToStr(Date)", "2015-10-10"},
        {"Round(2.5) + Round(-1.4)", "2"},
        {"Format('%2.2n', 1234.5)", "1,234.50"},
        {"Format('%.3d', 7)", "007"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(QString::fromUtf8(c.expr), &ctx), QString::fromUtf8(c.result)) << c.expr;
}

// Numbers at the ends of the range: integers that overflow become floats,
// huge widths are held at 1000 characters, no undefined arithmetic.
TEST(ReportExpressions, ArithmeticAtTheEndsOfTheRange)
{
    Ctx ctx;
    // Traced results: 9e15 * 9e15 overflows the integer range and becomes the float 8.1E+31. 9e15
    // * 1000 = 9e18 still fits in 64 bits, but the sum 1.8e19 does not, so it turns to float.
    // Round(1e300) is held at the largest 64-bit integer 9223372036854775807, and div 7 of that is
    // 1317624576693539401. A width of 2e9 is held at 1000 characters; a huge precision gives "1."
    // plus 1000 digits, 1002 in all.
    struct Case { const char* expr; const char* result; } cases[] = {
        {"9000000000000000 * 9000000000000000", "8.1E+31"},
        {"9000000000000000 * 1000 + 9000000000000000 * 1000", "1.8E+19"},
        {"-9000000000000000 * 1000 - 9000000000000000 * 1000", "-1.8E+19"},
        {"Round(1e300)", "9223372036854775807"},
        {"1e300 div 7", "1317624576693539401"},
        {"7 div -1", "-7"},
        {"7 mod -1", "0"},
        {"IntToStr(-1e300)", "-9223372036854775808"},
        {"Length(Format('%2000000000d', 1))", "1000"},
        {"Length(Format('%.99999999999f', 1))", "1002"},
        {"Copy('abc', 1e300, 1e300)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(QString::fromUtf8(c.expr), &ctx), QString::fromUtf8(c.result)) << c.expr;
}

TEST(ReportExpressions, FaultsAreMessagesWithPositions)
{
    // Only the start of each message is checked. Unknown functions and arity errors show the name
    // lowered ('foo', 'copy'), while an unknown name keeps its original case.
    struct Case { const char* expr; const char* start; } cases[] = {
        {"1 +", "syntax: operand expected"},
        {"(1 + 2", "syntax: ')' expected"},
        {"'open", "syntax: unterminated text"},
        {"1 ? 2", "syntax: unexpected character '?'"},
        {"Foo(1)", "error: unknown function 'foo'"},
        {"Copy('a')", "error: 'copy' takes 2 to 3 argument(s), not 1"},
        {"1 / 0", "error: division by zero"},
        {"<frxDBDataset1.\"Nope\">", "error: no field frxDBDataset1.Nope"},
        {"UnknownVariable", "error: unknown name 'UnknownVariable'"},
    };
    // The expression is evaluated a second time so the failure output shows what it actually
    // returned.
    for (const auto& c : cases) EXPECT_TRUE(eval(QString::fromUtf8(c.expr)).startsWith(QString::fromUtf8(c.start))) << c.expr << " -> " << eval(QString::fromUtf8(c.expr)).toStdString();
}

TEST(ReportExpressions, MemoTextSplitsAtOuterBrackets)
{
    // Only outer brackets start expressions. Brackets inside quotes or nested brackets stay in one
    // part, and an unclosed "[" at the end stays literal. The seven parts are 第, Page#, 页, the IIF
    // call, a space, a[1] and " tail [".
    const auto parts = SplitMemoText(QStringLiteral("第[Page#]页 [IIF(1=1,'[x]','y')] [a[1]] tail ["));
    ASSERT_EQ(parts.size(), 7u);
    EXPECT_EQ(parts[0].text, QStringLiteral("第"));
    EXPECT_TRUE(parts[1].expression);
    EXPECT_EQ(parts[1].text, QStringLiteral("Page#"));
    EXPECT_EQ(parts[3].text, QStringLiteral("IIF(1=1,'[x]','y')"));
    EXPECT_EQ(parts[4].text, QStringLiteral(" "));
    EXPECT_EQ(parts[5].text, QStringLiteral("a[1]"));
    EXPECT_EQ(parts[6].text, QStringLiteral(" tail ["));
}
