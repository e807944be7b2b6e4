/*
 * Writes the daily log file, escapes text for SQL, and tests and converts number texts. The number
 * routines share numberCore, which keeps only the characters a number may hold, and convert, which
 * reads the result in the C locale. Because of this, TextToNumber, NumberCharsOf and IsNumericText
 * agree on what a text means.
 */
#include "common/PublicU.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QLocale>

QString LogFileName(const QDate& day)
{
    return ProgramFolder() + QStringLiteral("log/") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

void WriteLog(const QString& text)
{
    try {
        const QDateTime now = QDateTime::currentDateTime();
        const QString folder = ProgramFolder() + QStringLiteral("log");
        // A missing log folder is created; when that fails, or when the file does not open,
        // nothing is written.
        if (!QDir(folder).exists() && !QDir().mkpath(folder)) return;
        QFile f(LogFileName(now.date()));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        const QByteArray bytes = ToAnsi(text);
        QByteArray out = ToAnsi(QLocale::system().toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                QLocale::system().toString(now.time(), QLocale::LongFormat)) + '\t';
        // 500-byte pieces; a piece may end inside a double-byte character,
        // exactly as the stored bytes are cut.
        qsizetype pos = 0;
        // The first piece is written even for an empty text, so each call adds at least the
        // time-stamp line. For example, 1200 bytes give lines of 500, 500 and 200 bytes, and only
        // the first is time-stamped.
        out += bytes.mid(0, 500) + "\r\n";
        pos = 500;
        while (pos < bytes.size()) {
            out += bytes.mid(pos, 500) + "\r\n";
            pos += 500;
        }
        f.write(out);
    } catch (...) {
        // logging never disturbs the caller
    }
}

QString SqlEscape(const QString& text)
{
    QString s = text;
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    s.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return s;
}

QChar SystemDecimalSeparator() { return QLatin1Char('.'); }
QChar SystemThousandSeparator() { return QLatin1Char(','); }

ConversionError::ConversionError(const QString& text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString())
{
}

namespace {
QString numberCore(const QString& text)
{
    QString rest;
    rest.reserve(text.size());
    // Thousands separators and all other characters are dropped: "1,234.5" keeps "1234.5".
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128) rest += c;
        else if (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('E') || c == QLatin1Char('e') ||
                 c == SystemDecimalSeparator())
            rest += c;
    return rest;
}
std::optional<double> convert(const QString& core)
{
    if (core.isEmpty()) return std::nullopt;
    bool ok = false;
    double v = QLocale::c().toDouble(core, &ok);
    if (!ok) return std::nullopt;
    return v;
}
} // namespace

bool IsNumericText(const QString& text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text) {
        const bool okChar = (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('+') || c == QLatin1Char('-') ||
                            c == SystemThousandSeparator() || c == SystemDecimalSeparator();
        // 'E' and 'e' are missing from this list, so exponent forms fail here even though
        // TextToNumber converts them.
        if (!okChar) return false;
    }
    return convert(numberCore(text)).has_value();
}

QString NumberCharsOf(const QString& text) { return numberCore(text); }

double TextToNumber(const QString& text)
{
    auto v = convert(numberCore(text));
    // The error carries the kept characters, not the original text.
    if (!v) throw ConversionError(numberCore(text));
    return *v;
}

double TextToNumber(const QString& text, double def)
{
    auto v = convert(numberCore(text));
    return v ? *v : def;
}

bool IsDigitsOnly(const QString& text)
{
    // A text of spaces is false, and " 12" is false as well because the space is not a digit.
    if (text.trimmed().isEmpty()) return false;
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128)) return false;
    return true;
}

QDateTime CombineDateAndTime(const QDateTime& date, const QDateTime& time)
{
    return QDateTime(date.date(), time.time());
}
