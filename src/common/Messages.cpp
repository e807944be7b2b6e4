/*
 * Looks up message texts through a replaceable provider and formats them with FormatText, which
 * consumes a QVariantList in order. FormatText walks the format once, copying plain characters and
 * parsing each '%' specifier into an optional index, a left flag, a width, a precision and a type
 * letter; the matching argument is converted, padded by applyWidth and appended. Specifiers it
 * cannot finish or does not know are copied as text.
 */
#include "common/Messages.h"

#include <QLocale>

namespace {
MessageTextProvider& provider()
{
    static MessageTextProvider p;
    return p;
}
} // namespace

// Replaces the provider; an empty one makes MessageText echo keys again.
void SetMessageTextProvider(MessageTextProvider p) { provider() = std::move(p); }

QString MessageText(const QString& key)
{
    // Once the language files are loaded their answer stands, also when it is
    // empty: a key missing from the files shows no text rather than the key.
    if (provider()) return provider()(key);
    return key;
}

// ---------------------------------------------------------------------------
// Format

namespace {
QString applyWidth(QString text, int width, bool left)
{
    // Pads with spaces only; a longer piece is never cut. Example: "42" at width 5 gives "   42",
    // or "42   " when left.
    if (width > text.size()) {
        const QString pad(width - text.size(), QLatin1Char(' '));
        text = left ? text + pad : pad + text;
    }
    return text;
}

QString groupThousands(const QString& digits)
{
    // digits: optional '-', integer digits, optional fraction
    QString sign, intPart = digits, frac;
    if (intPart.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        intPart.remove(0, 1);
    }
    const int dot = intPart.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        frac = intPart.mid(dot);
        intPart.truncate(dot);
    }
    // Commas go in from the right every three digits, never before the first. Example:
    // "-1234567.50" gives "-1,234,567.50".
    for (int i = intPart.size() - 3; i > 0; i -= 3) intPart.insert(i, QLatin1Char(','));
    return sign + intPart + frac;
}
} // namespace

QString FormatText(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    int argIndex = 0;
    const int n = format.size();
    int i = 0;
    // A missing argument is a null QVariant, which converts to 0 or an empty string.
    auto nextArg = [&]() -> QVariant { return argIndex < args.size() ? args.at(argIndex++) : QVariant(); };
    auto readNumber = [&](int& value) -> bool {
        // A '*' takes the number from the next argument instead of the format.
        if (i < n && format[i] == QLatin1Char('*')) {
            ++i;
            value = nextArg().toInt();
            return true;
        }
        const int start = i;
        while (i < n && format[i].isDigit()) ++i;
        if (i == start) return false;
        value = format.mid(start, i - start).toInt();
        return true;
    };
    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const int specStart = i;
        ++i;
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int number = -1;
        bool hasNumber = readNumber(number);
        // A number followed by ':' is an argument index, not a width: "%1:s" uses args[1], and
        // later specifiers go on from args[2].
        if (hasNumber && i < n && format[i] == QLatin1Char(':')) {
            argIndex = number;
            ++i;
            hasNumber = false;
        }
        bool left = false;
        // A '-' right after '%' or after an index asks for left alignment.
        if (!hasNumber && i < n && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        if (hasNumber)
            width = number;
        else
            readNumber(width);
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            // A '.' with no digits means precision 0.
            if (!readNumber(precision)) precision = 0;
        }
        // Example: a format ending in "%5" copies "%5" to the output.
        if (i >= n) {
            out += format.mid(specStart); // unfinished specifier: keep it as text
            break;
        }
        // The type letter ignores case; the argument is taken before the switch, so even an
        // unknown letter uses one up.
        const QChar type = format[i].toLower();
        ++i;
        const QVariant arg = nextArg();
        QString piece;
        switch (type.unicode()) {
        case 'd': {
            const qlonglong v = arg.toLongLong();
            // The sign is split off so precision zero-pads only the digits: -42 with "%.4d" gives
            // "-0042".
            piece = QString::number(v < 0 ? -v : v);
            if (precision > piece.size()) piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            if (v < 0) piece.prepend(QLatin1Char('-'));
            break;
        }
        case 'u': piece = QString::number(arg.toULongLong()); break;
        case 'x': {
            piece = QString::number(arg.toULongLong(), 16).toUpper();
            if (precision > piece.size()) piece = QString(precision - piece.size(), QLatin1Char('0')) + piece;
            break;
        }
        // Example: 255 gives "000000FF".
        case 'p': piece = QString::number(arg.toULongLong(), 16).toUpper().rightJustified(8, QLatin1Char('0')); break;
        case 'f': piece = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision); break;
        case 'n':
        // Example: 1234.5 with "%n" gives "1,234.50".
        case 'm': piece = groupThousands(QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision)); break;
        // Precision p gives p-1 digits after the point, p significant digits in all; with none,
        // 15.
        case 'e': piece = QString::number(arg.toDouble(), 'E', precision < 0 ? 14 : qMax(0, precision - 1)); break;
        // With no precision 15 significant digits; 0 is raised to 1.
        case 'g': piece = QString::number(arg.toDouble(), 'g', precision < 0 ? 15 : qMax(1, precision)); break;
        case 's':
            piece = arg.toString();
            // Precision cuts a string to that many characters; width may then pad it.
            if (precision >= 0 && piece.size() > precision) piece.truncate(precision);
            break;
        default:
            // Example: "%5q" is copied as "%5q", having used one argument.
            out += format.mid(specStart, i - specStart); // not a specifier we know: keep it
            continue;
        }
        out += applyWidth(piece, width, left);
    }
    return out;
}
