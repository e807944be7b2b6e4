#include "data/TextMatch.h"
#include "common/AnsiCodec.h"

#include <QSet>

QString ServerCharsetOfCodePage()
{
    const QString cp = AnsiCodePageName().trimmed().toLower().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (cp == QLatin1String("gbk") || cp == QLatin1String("cp936") || cp == QLatin1String("gb2312") ||
        cp == QLatin1String("windows936"))
        return QStringLiteral("gbk");
    if (cp == QLatin1String("gb18030")) return QStringLiteral("gb18030");
    if (cp == QLatin1String("big5") || cp == QLatin1String("cp950") || cp == QLatin1String("big5hkscs"))
        return QStringLiteral("big5");
    if (cp == QLatin1String("shiftjis") || cp == QLatin1String("sjis") || cp == QLatin1String("cp932") ||
        cp == QLatin1String("windows31j"))
        return QStringLiteral("cp932");
    if (cp == QLatin1String("euckr") || cp == QLatin1String("cp949")) return QStringLiteral("euckr");
    return {};
}

namespace {
// '!' escapes LIKE's wildcards: unlike the backslash it is never the second
// byte of a character, and it needs no escaping inside a string literal.
constexpr char Escape = '!';

QString hexLiteral(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QStringLiteral("X''") : QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
}
} // namespace

QString AnsiTextCondition(const QString& column, const QString& keyword, TextMatch how, bool caseSensitive)
{
    const QString cs = ServerCharsetOfCodePage();
    const QString charset = cs.isEmpty() ? QStringLiteral("latin1") : cs;
    const QString collation = charset + (caseSensitive ? QStringLiteral("_bin") : QString());
    const QByteArray bytes = ToAnsi(keyword);
    // The column's bytes as text of the code page (a latin1 column converted
    // the usual way would turn every byte into its own character).
    QString lhs = QStringLiteral("convert(cast(%1 as binary) using %2)").arg(column, charset);
    if (caseSensitive) lhs += QStringLiteral(" collate ") + collation;
    const QString intro = QLatin1Char('_') + charset + QLatin1Char(' ');
    if (how == TextMatch::Equals) return lhs + QStringLiteral("=") + intro + hexLiteral(bytes);
    // A multi-byte character is one character of the pattern: only ASCII
    // bytes can be wildcards or the escape, and only those are escaped.
    QByteArray pattern;
    pattern.reserve(bytes.size() + 8);
    if (how != TextMatch::BeginsWith) pattern += '%';
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (static_cast<unsigned char>(b) >= 0x80 && !cs.isEmpty() && i + 1 < bytes.size()) {
            // Lead byte and its trail byte travel together.
            pattern += b;
            pattern += bytes[++i];
            continue;
        }
        if (b == '%' || b == '_' || b == Escape) pattern += Escape;
        pattern += b;
    }
    if (how != TextMatch::EndsWith) pattern += '%';
    return lhs + QStringLiteral(" like ") + intro + hexLiteral(pattern) + QStringLiteral(" escape '!'");
}

QString CharactersOutsideCodePage(const QString& text)
{
    QString out;
    QSet<QString> seen;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() < 0x80) continue;
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n - 1;
        if (seen.contains(ch)) continue;
        // A character survives when it comes back from its bytes unchanged.
        if (FromAnsi(ToAnsi(ch)) == ch) continue;
        seen.insert(ch);
        out += ch;
    }
    return out;
}
