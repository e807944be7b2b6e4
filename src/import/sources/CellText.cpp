/*
 * Turns spreadsheet cell values into text and back. Number formats, given by built-in id or by
 * format text, are sorted into a NumberKind. SerialToText prints a serial day number as a date, a
 * time or both, and falls back to GeneralNumberText for other kinds. IsPlainDecimal tells whether
 * a number's stored text already has the form GeneralNumberText prints, and TextToSerial parses
 * dates and times back into 1900-system serials.
 */
#include "import/sources/CellText.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

NumberKind ClassifyBuiltinFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return NumberKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47)) return NumberKind::Time;
    if (id == 22) return NumberKind::DateTime;
    if (id == 49) return NumberKind::Text;
    return NumberKind::Number;
}

NumberKind ClassifyNumberFormat(const QString& format)
{
    bool date = false, time = false, text = false, any = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c == u';') break; // the first section decides
        // Quoted literal text is skipped up to its closing quote, so a "d" inside quotes does not
        // make a date.
        if (c == u'"') {
            ++i;
            while (i < n && format[i] != u'"') ++i;
            continue;
        }
        // After a backslash, underscore or asterisk, the next character is taken as a literal and
        // skipped.
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
            continue;
        }
        if (c == u'[') {
            // [h], [mm], [ss] are elapsed times; [Red], [$-804] and the like are not tokens
            qsizetype end = format.indexOf(u']', i);
            if (end < 0) break;
            const QString inner = format.mid(i + 1, end - i - 1).toLower();
            // A bracket holding a single letter h, m or s, repeated, is elapsed time: "[hh]" sets
            // time, "[Red]" does not.
            if (!inner.isEmpty() && (inner[0] == u'h' || inner[0] == u'm' || inner[0] == u's')
                && inner.count(inner[0]) == inner.size())
                time = true;
            i = end;
            continue;
        }
        const QChar l = c.toLower();
        if (l == u'y' || l == u'd' || l == u'e') date = true;
        else if (l == u'h' || l == u's') time = true;
        else if (l == u'm') any = true;
        else if (c == u'@') text = true;
        else if (format.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0 || format.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0)
            time = true;
    }
    // "General" holds an e, which the loop counts as a date letter, so the name is checked before
    // the flags.
    if (format.compare(u"General", Qt::CaseInsensitive) == 0) return NumberKind::Number;
    if (date && time) return NumberKind::DateTime;
    if (date) return NumberKind::Date;
    if (time) return NumberKind::Time;
    if (any) return NumberKind::Date; // "mmm" or "m" alone: a month
    if (text) return NumberKind::Text;
    return NumberKind::Number;
}

QString GeneralNumberText(double value)
{
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Whole values below 1e15 print through qint64 without a decimal point: 3.0 gives "3", and
    // -0.0 gives "0".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        if (value == 0) return QStringLiteral("0");
        return QString::number(static_cast<qint64>(value));
    }
    // The shortest text that reads back as the same double is usually short;
    // past 15 significant digits a spreadsheet shows the rounded form.
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    qsizetype digits = 0;
    for (QChar c : s) {
        if (c == u'e' || c == u'E') break;
        if (c.isDigit()) ++digits;
    }
    // 0.1 + 0.2 reads back shortest as 0.30000000000000004, 17 digits, so it is printed again with
    // 15 significant digits as 0.3.
    if (digits > 15) s = QString::number(value, 'g', 15);
    // -1e-05 style exponents read better the way a spreadsheet shows them
    if (s.contains(u'e')) s = s.toUpper();
    return s;
}

bool IsPlainDecimal(QByteArrayView t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && t[i] == '-') ++i;
    const qsizetype intStart = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    const qsizetype intLen = i - intStart;
    // The integer part must exist and have no leading zero: "012" and ".5" fail, "0" passes.
    if (intLen == 0 || (intLen > 1 && t[intStart] == '0')) return false;
    int significant = t[intStart] == '0' ? 0 : int(intLen);
    if (i < n) {
        if (t[i] != '.') return false;
        ++i;
        const qsizetype fracStart = i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
        // The fraction must run to the end, hold a digit and not end in 0: "1.50" and "1." fail.
        if (i != n || i == fracStart || t[n - 1] == '0') return false;
        // leading zeros of a fraction below 1 are not significant
        qsizetype k = fracStart;
        if (significant == 0)
            while (k < n && t[k] == '0') ++k;
        // For "0.05" the integer zero counts nothing and the fraction's leading zero is skipped,
        // leaving one significant digit.
        significant += int(n - k);
    } else if (intLen == 1 && t[intStart] == '0' && intStart > 0) {
        return false; // "-0"
    }
    return significant <= 15;
}

QString SerialToText(double serial, NumberKind kind, bool date1904)
{
    if (kind != NumberKind::Date && kind != NumberKind::Time && kind != NumberKind::DateTime)
        return GeneralNumberText(serial);
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0) return GeneralNumberText(serial);
    // Rounding to whole seconds first keeps date and time consistent: serial 45000.5 gives
    // 3888043200 seconds, day 45000 and 43200 seconds, 12:00:00.
    qint64 seconds = std::llround(serial * 86400.0);
    qint64 days = seconds / 86400;
    const int secOfDay = int(seconds % 86400);
    QDate date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days < 61) {
        // Serial 60 is the 29th February 1900 that never was; earlier serials
        // count from the 31st December 1899.
        date = days == 60 ? QDate(1900, 2, 28) : QDate(1899, 12, 31).addDays(days);
    } else {
        date = QDate(1899, 12, 30).addDays(days);
    }
    const QTime time = QTime(0, 0).addSecs(secOfDay);
    switch (kind) {
    case NumberKind::Date: return date.toString(QStringLiteral("yyyy-MM-dd"));
    case NumberKind::Time: return time.toString(QStringLiteral("hh:mm:ss"));
    default: return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("hh:mm:ss"));
    }
}

bool TextToSerial(const QString& text, double* serial)
{
    // The date is a four-digit year, then month and day split by -, / or .; the time follows
    // whitespace or T, or stands alone, and any fraction of its seconds is dropped.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{4})[-/.](\d{1,2})[-/.](\d{1,2}))?(?:(?:^|\s+|T)(\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0)) return false;
    double value = 0;
    if (m.capturedLength(1) > 0) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!d.isValid()) return false;
        const qint64 days = QDate(1899, 12, 30).daysTo(d);
        // Dates before 1899-12-31 are refused; below day 61 one day is taken off, so 1900-01-01 (2
        // days) gives serial 1, 1900-03-01 gives 61, and serial 60 is never produced.
        if (days < 1) return false;
        value = double(days < 61 ? days - 1 : days);
    }
    if (m.capturedLength(4) > 0) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59) return false;
        // A time alone gives only the fraction of a day: "12:00" gives 0.5.
        value += (h * 3600 + mi * 60 + s) / 86400.0;
    }
    *serial = value;
    return true;
}
