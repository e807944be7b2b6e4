/*
 * Implements the report script's built-in functions. Ten system functions strip non-number
 * characters from text or write amounts and dates in Chinese capital form or English words,
 * alongside number, text and date helpers. FormatFloat, FormatDateTime and FormatValue turn format
 * strings into text and also serve as script functions. A static table maps each lowercase
 * function name to its argument range and a lambda that reads its QVariant arguments through the
 * ValueTo helpers. CallFunction looks a name up case-insensitively, checks the argument count,
 * calls the lambda, and turns a thrown std::exception into error text.
 */
#include "report/ScriptFunctions.h"

#include "common/Messages.h"
#include "common/PublicU.h"
#include "report/Expression.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace report {

// ---------------------------------------------------------------- the system's ten

QString StringFloatSkipping(const QString& s) { return NumberCharsOf(s); }

// These wrappers pass the text straight to NumberCharsOf and TextToNumber; the Def form adds its
// default as TextToNumber's second argument.
double StringToFloatSkipping(const QString& s) { return TextToNumber(s); }

double StringToFloatDefSkipping(const QString& s, double def) { return TextToNumber(s, def); }

namespace {

// A message text, or nothing when the language files do not have the key
// (MessageText answers the key itself then).
QString piece(const char* key)
{
    const QString k = QLatin1String(key);
    const QString t = MessageText(k);
    // Comparing with the key turns a missing entry into an empty piece, so charAt on it yields
    // nothing and that part of the amount is left out rather than printed as the key.
    return t == k ? QString() : t;
}

// One-based character pick used to index the digit and unit pieces; 0, a negative index or one
// past the end gives an empty string, so a short piece drops characters instead of failing.
QString charAt(const QString& s, int oneBased)
{
    return oneBased >= 1 && oneBased <= s.size() ? QString(s[oneBased - 1]) : QString();
}

// Flat table in three runs: indexes 0 to 9 for single digits (CYearOf), 10 to 21 for months 1 to
// 12, and 22 to 52 for days 1 to 31; CMonthOf and CDayOf add 9 and 21 to reach their run.
const char* const kCapital[] = {
    // digits 0..9
    "零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖",
    // months 1..12
    "零壹", "零贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖", "零壹拾", "拾壹", "拾贰",
    // days 1..31
    "零壹", "零贰", "零叁", "零肆", "零伍", "零陆", "零柒", "零捌", "零玖", "零壹拾", "壹拾壹", "壹拾贰",
    "壹拾叁", "壹拾肆", "壹拾伍", "壹拾陆", "壹拾柒", "壹拾捌", "壹拾玖", "零贰拾", "贰拾壹", "贰拾贰",
    "贰拾叁", "贰拾肆", "贰拾伍", "贰拾陆", "贰拾柒", "贰拾捌", "贰拾玖", "零叁拾", "叁拾壹"};

QString capital(int index)
{
    // Out-of-range indexes, including the -1 that digitValue gives for a non-digit, return an
    // empty string.
    if (index < 0 || index >= int(std::size(kCapital))) return {};
    return QString::fromUtf8(kCapital[index]);
}

// kOnes covers 0 to 19 with an empty zero; kTens is indexed by the tens digit, with 0 and 1 empty
// because 10 to 19 come from kOnes.
const char* const kOnes[] = {"", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN",
                             "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN",
                             "EIGHTEEN", "NINETEEN"};
const char* const kTens[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};

// Words of a number of up to three digits; `join` stands between the
// hundreds and the rest.
QString groupWords(qint64 n, const QString& join)
{
    // Zero gives an empty string, which callers use to drop an all-zero group. Example 342 with
    // join " AND ": THREE HUNDRED, then 42 gives FORTY-TWO, so THREE HUNDRED AND FORTY-TWO.
    if (n <= 0) return {};
    if (n < 20) return QLatin1String(kOnes[n]);
    if (n < 100) {
        QString w = QLatin1String(kTens[n / 10]);
        if (n % 10) w += QLatin1Char('-') + QLatin1String(kOnes[n % 10]);
        return w;
    }
    // (n / 100) % 10 takes only the hundreds digit, so callers pass at most three digits.
    QString w = QLatin1String(kOnes[(n / 100) % 10]) + QStringLiteral(" HUNDRED");
    if (n % 100) w += join + groupWords(n % 100, join);
    return w;
}

// Words of the integer digits: groups of three with THOUSAND and MILLION.
// Larger leading parts are worded the same way again, and an all-zero
// thousands group adds no THOUSAND.
QString integerWords(const QString& digits, bool lowest)
{
    // Only the lowest call puts " AND " after HUNDRED; the leading parts recursed for millions use
    // a plain space.
    const QString join = lowest ? QStringLiteral(" AND ") : QStringLiteral(" ");
    const qsizetype len = digits.size();
    QString w = groupWords(digits.right(3).toLongLong(), join);
    if (len > 3) {
        // The thousands group is the up to three digits left of the last three: for "1234", mid(0,
        // 1) gives "1"; for "1234567", mid(1, 3) gives "234".
        const qint64 thousands = digits.mid(qMax<qsizetype>(0, len - 6), qMin<qsizetype>(3, len - 3)).toLongLong();
        // A zero thousands group, as in "5000123", adds nothing, so no stray THOUSAND appears.
        if (thousands) w = groupWords(thousands, QStringLiteral(" ")) + QStringLiteral(" THOUSAND ") + w;
    }
    // Everything left of the last six digits is worded recursively and followed by MILLION.
    // Example "1234567" gives ONE MILLION TWO HUNDRED THIRTY-FOUR THOUSAND FIVE HUNDRED AND
    // SIXTY-SEVEN. Spare spaces left by empty groups are trimmed by callers.
    if (len > 6) w = integerWords(digits.left(len - 6), false) + QStringLiteral(" MILLION ") + w;
    return w;
}

// Only the last " AND" of the text stays.
QString reduceAnd(QString text)
{
    const QString a = QStringLiteral(" AND");
    while (true) {
        // Each pass removes the first " AND" while a later one exists. Example: "ONE HUNDRED AND
        // ONE DOLLARS AND FIVE CENTS ONLY" loses the first and becomes ONE HUNDRED ONE DOLLARS AND
        // FIVE CENTS ONLY.
        const qsizetype first = text.indexOf(a);
        if (first < 0 || text.indexOf(a, first + a.size()) < 0) break;
        text.remove(first, a.size());
    }
    // simplified collapses the double and trailing spaces left by empty word groups.
    return text.simplified();
}

// The worded integer part and the worded two-digit cents; each stays empty when that part is zero.
struct EnglishParts {
    QString whole, cents;
};

// Amounts are worded from their decimal digits, which hold up to nineteen
// integer digits; a larger amount (or not a number at all) is refused with
// the function's name rather than worded as zero.
void checkAmount(const char* function, double x)
{
    // NaN, infinities and magnitudes of 10^19 or more throw; CallFunction turns the range_error
    // into its error text.
    if (!std::isfinite(x) || std::abs(x) >= 1e19)
        throw std::range_error(QStringLiteral("%1: the amount %2 is out of range; amounts below 10^19 can be written out")
                                   .arg(QLatin1String(function), QString::number(x, 'g', 17))
                                   .toStdString());
}

// Both parts come from the unsigned amount; callers add SAY, MINUS and the units.
EnglishParts englishParts(double x)
{
    const double a = std::abs(x);
    EnglishParts p;
    // Both parts from the amount rounded to cents, so that 0.999 is one dollar.
    const QString f = QString::asprintf("%.2f", a);
    // The %.2f text minus its ".cc" tail is the integer part after rounding, kept as text so up to
    // nineteen digits are worded exactly.
    const QString digits = f.left(f.size() - 3);
    // An all-zero integer part reads as 0 and leaves whole empty.
    if (digits.toULongLong()) p.whole = integerWords(digits, true).trimmed();
    // Cents are worded only when the amount has a fraction. For 0.999 the rounded cents are 00, so
    // groupWords(0) leaves cents empty and the result reads SAY ONE DOLLARS ONLY.
    if (a != std::floor(a)) p.cents = groupWords(f.right(2).toLongLong(), QStringLiteral(" AND "));
    return p;
}

} // namespace

// Writes the amount from language file pieces: digits come from szdx by value and place units from
// rmbdx by position from the right, then jiao and feng cents or zheng, and fu before a negative
// amount. A missing piece leaves its part out.
QString MoneyToCNCapital(double x)
{
    checkAmount("MoneyToCNCapital", x);
    const QString szdx = piece("szdx"), rmbdx = piece("rmbdx"), yuan = piece("yuan"), wy = piece("wy"),
                  wan = piece("wan"), lin = piece("lin"), linlin = piece("linlin"), jiao = piece("jiao"),
                  feng = piece("feng"), zheng = piece("zheng"), fu = piece("fu");
    const double a = std::abs(x);
    const QString f = QString::asprintf("%.2f", a);
    const QString digits = f.left(f.size() - 3); // the integer part as printed, so rounding carries over
    const int len = int(digits.size());
    QString out;
    // p walks the digits from the left (1-based) while n counts the places left, including this
    // one. Example 1500: szdx[1] rmbdx[4], then szdx[5] rmbdx[3], then the remaining "00" is all
    // zero, so yuan is written (wy when five or more places remain) and the loop stops.
    for (int p = 1, n = len; n > 0; ++p, --n) {
        if (digits.right(n).toULongLong() == 0) {
            out += n < 5 ? yuan : wy;
            break;
        }
        const int d = digits[p - 1].digitValue();
        // A zero digit inside the number writes wan at the fifth place from the right, yuan at the
        // last place, and lin elsewhere.
        if (d != 0) out += charAt(szdx, d) + charAt(rmbdx, n);
        else out += p == len ? yuan : (n == 5 ? wan : lin);
    }
    // Runs of zeros read as one zero.
    if (!linlin.isEmpty() && linlin != lin) {
        while (out.contains(linlin, Qt::CaseInsensitive)) out.replace(linlin, lin, Qt::CaseInsensitive);
    }
    // c1 is the jiao digit and c2 the other cent digit: "05" gives lin then szdx[5] feng, and "50"
    // gives szdx[5] jiao then zheng.
    const QString c = f.right(2);
    if (c.toInt() != 0) {
        const int c1 = c[0].digitValue(), c2 = c[1].digitValue();
        out += c1 ? charAt(szdx, c1) + jiao : lin;
        out += c2 ? charAt(szdx, c2) + feng : zheng;
    } else {
        out += zheng;
    }
    // The sign comes from x itself, not from the rounded text.
    if (x < 0) out.prepend(fu);
    return out;
}

// Builds SAY [MINUS] words DOLLARS AND cents CENTS ONLY, dropping whichever part is empty and
// writing ZERO DOLLAR ONLY when both are; reduceAnd then keeps only the last AND.
QString MoneyToENCapital(double x)
{
    checkAmount("MoneyToENCapital", x);
    const EnglishParts p = englishParts(x);
    QString text;
    if (!p.whole.isEmpty() && !p.cents.isEmpty()) text = p.whole + QStringLiteral(" DOLLARS AND ") + p.cents + QStringLiteral(" CENTS ONLY");
    else if (!p.whole.isEmpty()) text = p.whole + QStringLiteral(" DOLLARS ONLY");
    else if (!p.cents.isEmpty()) text = p.cents + QStringLiteral(" CENTS ONLY");
    else text = QStringLiteral("ZERO DOLLAR ONLY");
    text.prepend(x >= 0 ? QStringLiteral("SAY ") : QStringLiteral("SAY MINUS "));
    return reduceAnd(text);
}

// Works like MoneyToENCapital, but the caller's unit replaces DOLLARS, no SAY is written and MINUS
// leads negatives; the cents are still called CENTS.
QString MoneyToENCapitalEx(double x, const QString& unit)
{
    checkAmount("MoneyToENCapitalEx", x);
    const EnglishParts p = englishParts(x);
    QString text;
    if (!p.whole.isEmpty() && !p.cents.isEmpty()) text = p.whole + QLatin1Char(' ') + unit + QStringLiteral(" AND ") + p.cents + QStringLiteral(" CENTS ONLY");
    else if (!p.whole.isEmpty()) text = p.whole + QLatin1Char(' ') + unit + QStringLiteral(" ONLY");
    else if (!p.cents.isEmpty()) text = p.cents + QStringLiteral(" CENTS ONLY");
    else text = QStringLiteral("ZERO ") + unit + QStringLiteral(" ONLY");
    if (x < 0) text.prepend(QStringLiteral("MINUS "));
    return reduceAnd(text);
}

// Maps each of the four year digits through the digit run of kCapital; an invalid date formats to
// empty text and gives an empty result.
QString CYearOf(const QDate& date)
{
    QString out;
    for (QChar c : date.toString(QStringLiteral("yyyy"))) out += capital(c.digitValue());
    return out;
}

// Month 1 maps to index 10 and day 1 to index 22, the starts of their runs in kCapital.
QString CMonthOf(const QDate& date) { return capital(date.month() + 9); }
QString CDayOf(const QDate& date) { return capital(date.day() + 21); }

QString DateToCStr(const QDate& date)
{
    return CYearOf(date) + QStringLiteral("年") + CMonthOf(date) + QStringLiteral("月") + CDayOf(date) + QStringLiteral("日");
}

// Script-side signatures of the ten system functions, in the same order as the first ten table
// entries.
QStringList SystemFunctionDeclarations()
{
    return {
        QStringLiteral("function StringFloatSkipping(s: string): string"),
        QStringLiteral("function StringToFloatSkipping(s: string): Extended"),
        QStringLiteral("function StringToFloatDefSkipping(s: string; const Default: Extended): Extended"),
        QStringLiteral("function MoneyToCNCapital(nDhsj :double): string"),
        QStringLiteral("function MoneyToENCapital(nDigits: real): string"),
        QStringLiteral("function MoneyToENCapitalEx(nDigits: real; CurrencyUnit: string): string"),
        QStringLiteral("function CYearOf(ADateTime: TDateTime): string"),
        QStringLiteral("function CMonthOf(ADateTime: TDateTime): string"),
        QStringLiteral("function CDayOf(ADateTime: TDateTime): string"),
        QStringLiteral("function DateToCStr(ADateTime: TDateTime): string"),
    };
}

// ---------------------------------------------------------------- number and date texts

QString FloatToStr(double v)
{
    // NaN and infinities get fixed uppercase words before any number formatting.
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits, so 0.1 prints as 0.1; 'g' drops trailing zeros.
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // 1E+20, 1E-5 as the classic conversion writes them
        s = s.toUpper();
        // A leading exponent zero is removed once: 1e-05 becomes 1E-5, and 1e+20 becomes 1E+20.
        s.replace(QStringLiteral("E+0"), QStringLiteral("E+"));
        s.replace(QStringLiteral("E-0"), QStringLiteral("E-"));
    }
    return s;
}

namespace {

// Inserts a comma before each full group of three counted from the right: "1234567" gives
// 1,234,567. Expects bare digits with no sign or point.
QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i && (n - i) % 3 == 0) out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

// Splits a FormatFloat format on ';' into positive, negative and zero sections, ignoring ';'
// inside single or double quotes; the quote characters stay in the section for formatSection to
// read.
QStringList splitSections(const QString& fmt)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// Formats |v| with one section; the caller adds any sign.
QString formatSection(const QString& sec, double v)
{
    // Literal text before and after the digit placeholders stays as written.
    QString prefix, suffix, pattern;
    // Characters before the first placeholder are the prefix and the placeholder run is the
    // pattern. After the first other character, quote or sign, everything is suffix, so
    // placeholders there print literally.
    int state = 0; // 0 prefix, 1 pattern, 2 suffix
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        const QChar c = sec[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else (state == 0 ? prefix : suffix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            if (state == 1) state = 2;
            continue;
        }
        // E or e counts only inside the pattern and only before + or -; the sign and the following
        // zeros then join the pattern as its exponent part, as in 0.00E+00.
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',') ||
                                 ((c == QLatin1Char('E') || c == QLatin1Char('e')) && state == 1 && i + 1 < sec.size() &&
                                  (sec[i + 1] == QLatin1Char('+') || sec[i + 1] == QLatin1Char('-')));
        if (placeholder && state < 2) {
            state = 1;
            pattern += c;
            if (c == QLatin1Char('E') || c == QLatin1Char('e')) {
                pattern += sec[++i];
                while (i + 1 < sec.size() && sec[i + 1] == QLatin1Char('0')) pattern += sec[++i];
            }
        } else if (state == 1 && (c == QLatin1Char('+') || c == QLatin1Char('-'))) {
            state = 2;
            suffix += c;
        } else {
            if (state == 1) state = 2;
            (state == 0 ? prefix : suffix) += c;
        }
    }
    // A section with no placeholders prints only its literals, whatever the value.
    if (pattern.isEmpty()) return prefix + suffix;
    const qsizetype ePos = pattern.indexOf(QRegularExpression(QStringLiteral("[Ee][+-]")));
    const QString mantissa = ePos >= 0 ? pattern.left(ePos) : pattern;
    const qsizetype dot = mantissa.indexOf(QLatin1Char('.'));
    const QString intPart = dot >= 0 ? mantissa.left(dot) : mantissa;
    const QString decPart = dot >= 0 ? mantissa.mid(dot + 1) : QString();
    // Zeros set the minimum digits and # adds optional decimals; for "#,##0.00", minInt is 1,
    // minDec and maxDec are 2, and thousands grouping is on.
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minDec = int(decPart.count(QLatin1Char('0')));
    const int maxDec = minDec + int(decPart.count(QLatin1Char('#')));
    const bool thousands = intPart.contains(QLatin1Char(','));
    double a = std::abs(v);
    QString exponent;
    if (ePos >= 0) {
        // Scientific form shifts the value so that max(1, minInt) digits stay before the point:
        // 12345 with "0.00E+00" gives e = 4, a = 1.2345, exponent E+04 and text 1.23E+04.
        int e = a == 0 ? 0 : int(std::floor(std::log10(a)));
        const int intDigits = qMax(1, minInt);
        e -= intDigits - 1;
        a /= std::pow(10.0, e);
        const QString ePat = pattern.mid(ePos);
        const int eDigits = int(ePat.size()) - 2;
        QString es = QString::number(std::abs(e)).rightJustified(qMax(1, eDigits), QLatin1Char('0'));
        // A negative exponent always shows '-', a positive one '+' only when the pattern has E+.
        exponent = QString(ePat[0]) + (e < 0 ? QStringLiteral("-") : (ePat[1] == QLatin1Char('+') ? QStringLiteral("+") : QString())) + es;
    }
    // Rounds to maxDec places, then strips trailing zeros down to minDec: "0.##" turns 2.5 into
    // 2.5 and 2 into 2.
    QString s = QString::number(a, 'f', maxDec);
    QString ip = s.section(QLatin1Char('.'), 0, 0), dp = s.section(QLatin1Char('.'), 1, 1);
    while (dp.size() > minDec && dp.endsWith(QLatin1Char('0'))) dp.chop(1);
    // A lone 0 integer part is dropped when the pattern has no integer zeros, so 0.5 with "#.##"
    // gives .5; an empty result falls back to 0.
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    ip = ip.rightJustified(minInt, QLatin1Char('0'));
    if (thousands) ip = groupThousands(ip);
    QString out = ip;
    if (!dp.isEmpty()) out += QLatin1Char('.') + dp;
    if (out.isEmpty()) out = QStringLiteral("0");
    return prefix + out + exponent + suffix;
}

} // namespace

// An empty format falls back to FloatToStr. The third section handles a value of exactly zero and
// the second handles negatives, whose literals supply any sign; an empty or absent section falls
// back to the first.
QString FormatFloat(const QString& format, double v)
{
    if (format.isEmpty()) return FloatToStr(v);
    const QStringList sec = splitSections(format);
    if (v == 0 && sec.size() >= 3 && !sec[2].isEmpty()) return formatSection(sec[2], 0);
    if (v < 0 && sec.size() >= 2 && !sec[1].isEmpty()) return formatSection(sec[1], v);
    // The first section gets |v| and a '-' only if a nonzero digit shows: with "0.00", -1.5 gives
    // -1.50 and -0.001 gives 0.00.
    QString s = formatSection(sec[0], v);
    // A value that rounds to zero carries no minus sign.
    if (v < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")))) s.prepend(QLatin1Char('-'));
    return s;
}

// Reads the format left to right, matching quoted literals, AM/PM markers and letter runs; run
// counts the case-insensitive repeats of a letter starting at i.
QString FormatDateTime(const QString& format, const QDateTime& dt)
{
    const QDate d = dt.date();
    // An invalid time counts as midnight; an empty format means "c", the whole value as
    // ValueToText writes it.
    const QTime t = dt.time().isValid() ? dt.time() : QTime(0, 0);
    QString out;
    bool lastWasHour = false;
    const QString f = format.isEmpty() ? QStringLiteral("c") : format;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c) ++n;
        return n;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = int(f.indexOf(c, i + 1));
            out += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(f.size()) : end + 1;
            continue;
        }
        // The AM/PM markers are tested before the letter runs, so their a, m and p are not read as
        // month or minute letters.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            i += 3;
            continue;
        }
        if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
            continue;
        }
        // Only am/pm or ampm anywhere in the format switch h to the 12-hour clock, where 0 and 12
        // show as 12; a/p alone leaves it 24-hour.
        const bool twelve = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) || f.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
        int n = 0;
        if (lc == QLatin1Char('y')) {
            n = run(lc);
            // One or two y give the two-digit year, three or more the four-digit year.
            out += n <= 2 ? d.toString(QStringLiteral("yy")) : d.toString(QStringLiteral("yyyy"));
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            n = run(lc);
            // m or mm after an hour field means minutes; literals and z in between do not reset
            // lastWasHour, so "hh:mm" at 14:05 gives 14:05, while mm alone gives the month.
            if (lastWasHour && n <= 2) out += n == 1 ? QString::number(t.minute()) : t.toString(QStringLiteral("mm"));
            else if (n == 1) out += QString::number(d.month());
            else if (n == 2) out += d.toString(QStringLiteral("MM"));
            else if (n == 3) out += QLocale::c().monthName(d.month(), QLocale::ShortFormat);
            else out += QLocale::c().monthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            n = run(lc);
            // d to dddd give the day, the padded day, and the short and long weekday names from
            // the C locale; five or more d give the ISO date.
            if (n == 1) out += QString::number(d.day());
            else if (n == 2) out += d.toString(QStringLiteral("dd"));
            else if (n == 3) out += QLocale::c().dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 4) out += QLocale::c().dayName(d.dayOfWeek(), QLocale::LongFormat);
            else out += d.toString(QStringLiteral("yyyy-MM-dd"));
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            n = run(lc);
            int h = t.hour();
            if (twelve) h = h % 12 == 0 ? 12 : h % 12;
            out += n == 1 ? QString::number(h) : QString::number(h).rightJustified(2, QLatin1Char('0'));
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            n = run(lc);
            out += n == 1 ? QString::number(t.minute()) : t.toString(QStringLiteral("mm"));
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            n = run(lc);
            out += n == 1 ? QString::number(t.second()) : t.toString(QStringLiteral("ss"));
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            n = run(lc);
            out += n == 1 ? QString::number(t.msec()) : t.toString(QStringLiteral("zzz"));
        } else if (lc == QLatin1Char('c') && run(lc) == 1) {
            n = 1;
            // A single c writes the whole date and time through ValueToText; a c that starts a
            // longer run is copied as a literal.
            out += ValueToText(QDateTime(d, t));
        } else {
            n = 1;
            out += c;
        }
        i += n;
    }
    return out;
}

// printf-style formatting of the one value v: every % specifier formats that same value as
// %[-][width][.prec]type, and %% writes a percent sign.
QString FormatValue(const QString& format, const QVariant& v)
{
    QString out;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        int j = i + 1;
        bool left = false;
        if (j < format.size() && format[j] == QLatin1Char('-')) { left = true; ++j; }
        // Widths and precisions beyond any page are held at 1000.
        int width = 0, prec = -1;
        while (j < format.size() && format[j].isDigit()) width = qMin(1000, width * 10 + format[j++].digitValue());
        if (j < format.size() && format[j] == QLatin1Char('.')) {
            prec = 0;
            ++j;
            while (j < format.size() && format[j].isDigit()) prec = qMin(1000, prec * 10 + format[j++].digitValue());
        }
        // A % with no type letter before the end copies the rest of the format unchanged.
        if (j >= format.size()) { out += format.mid(i); break; }
        const QChar type = format[j].toLower();
        QString s;
        // The value is read as a number for numbers, dates and texts; a text that does not parse,
        // and any other type, count as 0.
        const double num = ValueIsNumber(v) || ValueIsDate(v) || v.typeId() == QMetaType::QString ? [&] {
            bool ok = false;
            const double d = v.typeId() == QMetaType::QString ? v.toString().toDouble(&ok) : ValueToNumber(v);
            return v.typeId() == QMetaType::QString && !ok ? 0.0 : d;
        }() : 0.0;
        switch (type.unicode()) {
        // d rounds, then a precision zero-pads the digits after any sign: -5 with %.3d gives -005.
        case 'd': s = QString::number(NumberToInteger(std::round(num))); if (prec > 0) { const bool neg = s.startsWith(QLatin1Char('-')); if (neg) s.remove(0, 1); s = s.rightJustified(prec, QLatin1Char('0')); if (neg) s.prepend(QLatin1Char('-')); } break;
        case 'f': s = QString::number(num, 'f', prec < 0 ? 2 : prec); break;
        case 'n':
        case 'm': {
            // n and m group thousands on |num| with two decimals by default and restore '-' only
            // when a nonzero digit shows: 1234567.891 with %n gives 1,234,567.89.
            s = QString::number(std::abs(num), 'f', prec < 0 ? 2 : prec);
            const QString ip = s.section(QLatin1Char('.'), 0, 0), dp = s.section(QLatin1Char('.'), 1, 1);
            s = groupThousands(ip) + (dp.isEmpty() ? QString() : QLatin1Char('.') + dp);
            if (num < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")))) s.prepend(QLatin1Char('-'));
            break;
        }
        // g and e default to fifteen digits and are uppercased; g uses at least one digit.
        case 'g': s = QString::number(num, 'g', prec < 0 ? 15 : qMax(1, prec)).toUpper(); break;
        case 'e': s = QString::number(num, 'e', prec < 0 ? 15 : prec).toUpper(); break;
        // x writes the integer value in uppercase hexadecimal, zero-padded to the precision.
        case 'x': s = QString::number(NumberToInteger(num), 16).toUpper(); if (prec > 0) s = s.rightJustified(prec, QLatin1Char('0')); break;
        // s uses the value's text, cut to the precision when one is given.
        case 's': s = ValueToText(v); if (prec >= 0) s = s.left(prec); break;
        // An unknown type letter copies its whole specifier as written.
        default: s = format.mid(i, j - i + 1); break;
        }
        // Width pads with spaces, on the right after '-' and otherwise on the left, and never cuts
        // longer text: 3.14159 with %8.2f gives "    3.14".
        if (s.size() < width) s = left ? s.leftJustified(width) : s.rightJustified(width);
        out += s;
        i = j + 1;
    }
    return out;
}

// ---------------------------------------------------------------- the function table

namespace {

// One script function: the inclusive argument-count range that CallFunction enforces, and the
// lambda it then calls with the arguments.
struct Fn {
    int minArgs;
    int maxArgs;
    std::function<QVariant(const QList<QVariant>&)> call;
};

// Short converters the lambdas use to read arguments through the ValueTo helpers.
QString text(const QVariant& v) { return ValueToText(v); }
double number(const QVariant& v) { return ValueToNumber(v); }
QDate dateOf(const QVariant& v) { return ValueToDateTime(v).date(); }

// Integer results of Round, Trunc and StrToIntDef's default all go through NumberToInteger here.
QVariant integer(double d)
{
    return NumberToInteger(d);
}

// Built once on first use and then only read; keys are lowercase because every lookup lowercases
// the name. Lambdas index only arguments that minArgs guarantees and guard optional ones with
// a.size().
const QHash<QString, Fn>& table()
{
    static const QHash<QString, Fn> t = {
        // the system's own
        {QStringLiteral("stringfloatskipping"), {1, 1, [](const auto& a) { return QVariant(StringFloatSkipping(text(a[0]))); }}},
        {QStringLiteral("stringtofloatskipping"), {1, 1, [](const auto& a) { return QVariant(StringToFloatSkipping(text(a[0]))); }}},
        {QStringLiteral("stringtofloatdefskipping"), {2, 2, [](const auto& a) { return QVariant(StringToFloatDefSkipping(text(a[0]), number(a[1]))); }}},
        {QStringLiteral("moneytocncapital"), {1, 1, [](const auto& a) { return QVariant(MoneyToCNCapital(number(a[0]))); }}},
        {QStringLiteral("moneytoencapital"), {1, 1, [](const auto& a) { return QVariant(MoneyToENCapital(number(a[0]))); }}},
        {QStringLiteral("moneytoencapitalex"), {2, 2, [](const auto& a) { return QVariant(MoneyToENCapitalEx(number(a[0]), text(a[1]))); }}},
        {QStringLiteral("cyearof"), {1, 1, [](const auto& a) { return QVariant(CYearOf(dateOf(a[0]))); }}},
        {QStringLiteral("cmonthof"), {1, 1, [](const auto& a) { return QVariant(CMonthOf(dateOf(a[0]))); }}},
        {QStringLiteral("cdayof"), {1, 1, [](const auto& a) { return QVariant(CDayOf(dateOf(a[0]))); }}},
        {QStringLiteral("datetocstr"), {1, 1, [](const auto& a) { return QVariant(DateToCStr(dateOf(a[0]))); }}},
        // numbers
        {QStringLiteral("inttostr"), {1, 1, [](const auto& a) { return QVariant(QString::number(NumberToInteger(std::round(number(a[0]))))); }}},
        {QStringLiteral("floattostr"), {1, 1, [](const auto& a) { return QVariant(FloatToStr(number(a[0]))); }}},
        {QStringLiteral("strtofloat"), {1, 1, [](const auto& a) {
             bool ok = false;
             const double d = text(a[0]).trimmed().toDouble(&ok);
             if (!ok) throw ConversionError(text(a[0]));
             return QVariant(d);
         }}},
        {QStringLiteral("strtoint"), {1, 1, [](const auto& a) {
             bool ok = false;
             const qlonglong d = text(a[0]).trimmed().toLongLong(&ok);
             if (!ok) throw ConversionError(text(a[0]));
             return QVariant(d);
         }}},
        {QStringLiteral("strtointdef"), {2, 2, [](const auto& a) {
             bool ok = false;
             const qlonglong d = text(a[0]).trimmed().toLongLong(&ok);
             // When the text does not parse, the default argument is returned instead of an error,
             // converted through integer().
             return ok ? QVariant(d) : integer(number(a[1]));
         }}},
        {QStringLiteral("strtofloatdef"), {2, 2, [](const auto& a) {
             bool ok = false;
             const double d = text(a[0]).trimmed().toDouble(&ok);
             // The float default is returned as the number it reads as, without rounding.
             return QVariant(ok ? d : number(a[1]));
         }}},
        {QStringLiteral("formatfloat"), {2, 2, [](const auto& a) { return QVariant(FormatFloat(text(a[0]), number(a[1]))); }}},
        {QStringLiteral("format"), {1, 2, [](const auto& a) { return QVariant(FormatValue(text(a[0]), a.size() > 1 ? a[1] : QVariant())); }}},
        {QStringLiteral("round"), {1, 1, [](const auto& a) { return integer(std::round(number(a[0]))); }}},
        {QStringLiteral("trunc"), {1, 1, [](const auto& a) { return integer(std::trunc(number(a[0]))); }}},
        {QStringLiteral("int"), {1, 1, [](const auto& a) { return QVariant(std::trunc(number(a[0]))); }}},
        {QStringLiteral("frac"), {1, 1, [](const auto& a) { const double d = number(a[0]); return QVariant(d - std::trunc(d)); }}},
        {QStringLiteral("abs"), {1, 1, [](const auto& a) { return QVariant(std::abs(number(a[0]))); }}},
        {QStringLiteral("sqrt"), {1, 1, [](const auto& a) { return QVariant(std::sqrt(number(a[0]))); }}},
        // texts
        {QStringLiteral("copy"), {2, 3, [](const auto& a) {
             const QString s = text(a[0]);
             // Positions are 1-based: the start is raised to 1, the count defaults to the rest,
             // and a start past the end or a count of 0 or less gives empty text. Copy("abcdef",
             // 2, 3) gives bcd.
             const qlonglong from = qMax<qlonglong>(1, NumberToInteger(number(a[1])));
             const qlonglong count = a.size() > 2 ? NumberToInteger(number(a[2])) : s.size();
             if (from > s.size() || count <= 0) return QVariant(QString());
             return QVariant(s.mid(from - 1, count));
         }}},
        {QStringLiteral("length"), {1, 1, [](const auto& a) { return QVariant(qlonglong(text(a[0]).size())); }}},
        {QStringLiteral("pos"), {2, 2, [](const auto& a) { return QVariant(qlonglong(text(a[1]).indexOf(text(a[0])) + 1)); }}},
        {QStringLiteral("trim"), {1, 1, [](const auto& a) { return QVariant(text(a[0]).trimmed()); }}},
        {QStringLiteral("trimleft"), {1, 1, [](const auto& a) {
             QString s = text(a[0]);
             // TrimLeft and TrimRight strip only one side, using QChar::isSpace, where Trim strips
             // both.
             qsizetype i = 0;
             while (i < s.size() && s[i].isSpace()) ++i;
             return QVariant(s.mid(i));
         }}},
        {QStringLiteral("trimright"), {1, 1, [](const auto& a) {
             QString s = text(a[0]);
             while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
             return QVariant(s);
         }}},
        {QStringLiteral("uppercase"), {1, 1, [](const auto& a) { return QVariant(text(a[0]).toUpper()); }}},
        {QStringLiteral("lowercase"), {1, 1, [](const auto& a) { return QVariant(text(a[0]).toLower()); }}},
        {QStringLiteral("chr"), {1, 1, [](const auto& a) { return QVariant(QString(QChar(int(number(a[0]))))); }}},
        {QStringLiteral("ord"), {1, 1, [](const auto& a) { const QString s = text(a[0]); return QVariant(qlonglong(s.isEmpty() ? 0 : s[0].unicode())); }}},
        // dates
        {QStringLiteral("date"), {0, 0, [](const auto&) { return QVariant(QDate::currentDate()); }}},
        {QStringLiteral("time"), {0, 0, [](const auto&) { return QVariant(QTime::currentTime()); }}},
        {QStringLiteral("now"), {0, 0, [](const auto&) { return QVariant(QDateTime::currentDateTime()); }}},
        {QStringLiteral("formatdatetime"), {2, 2, [](const auto& a) { return QVariant(FormatDateTime(text(a[0]), ValueToDateTime(a[1]))); }}},
        {QStringLiteral("datetostr"), {1, 1, [](const auto& a) { return QVariant(dateOf(a[0]).toString(QStringLiteral("yyyy-MM-dd"))); }}},
        {QStringLiteral("timetostr"), {1, 1, [](const auto& a) { return QVariant(ValueToDateTime(a[0]).time().toString(QStringLiteral("H:mm:ss"))); }}},
        {QStringLiteral("datetimetostr"), {1, 1, [](const auto& a) { return QVariant(ValueToText(ValueToDateTime(a[0]))); }}},
        {QStringLiteral("strtodate"), {1, 1, [](const auto& a) {
             // The text is read the way ValueToDateTime reads any text value; ConversionError is
             // thrown when that gives no valid date-time, and only the date part is kept.
             const QDateTime dt = ValueToDateTime(QVariant(text(a[0])));
             if (!dt.isValid()) throw ConversionError(text(a[0]));
             return QVariant(dt.date());
         }}},
        {QStringLiteral("yearof"), {1, 1, [](const auto& a) { return QVariant(qlonglong(dateOf(a[0]).year())); }}},
        {QStringLiteral("monthof"), {1, 1, [](const auto& a) { return QVariant(qlonglong(dateOf(a[0]).month())); }}},
        {QStringLiteral("dayof"), {1, 1, [](const auto& a) { return QVariant(qlonglong(dateOf(a[0]).day())); }}},
    };
    return t;
}

} // namespace

// Case-insensitive because the table keys are lowercase.
bool IsKnownFunction(const QString& name) { return table().contains(name.toLower()); }

// result and error must point to valid objects: error is written on every failure, result only on
// success.
bool CallFunction(const QString& name, const QList<QVariant>& args, QVariant* result, QString* error)
{
    const auto it = table().constFind(name.toLower());
    if (it == table().constEnd()) {
        *error = QStringLiteral("unknown function '%1'").arg(name);
        return false;
    }
    // A count outside the entry's range fails before the lambda runs, which lets the lambdas index
    // their required arguments unchecked. The message reads, for example, 'copy' takes 2 to 3
    // argument(s), not 1.
    if (args.size() < it->minArgs || args.size() > it->maxArgs) {
        *error = QStringLiteral("'%1' takes %2 argument(s), not %3")
                     .arg(name)
                     .arg(it->minArgs == it->maxArgs ? QString::number(it->minArgs)
                                                     : QStringLiteral("%1 to %2").arg(it->minArgs).arg(it->maxArgs))
                     .arg(args.size());
        return false;
    }
    // Anything derived from std::exception that is thrown while converting or computing, such as
    // checkAmount's range_error, becomes the error text and a false return.
    try {
        *result = it->call(args);
        return true;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace report
