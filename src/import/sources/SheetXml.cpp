/*
 * Walks an XML buffer tag by tag through views into bytes it does not own, so the buffer must
 * outlive the scanner and every name, attribute and raw-text view it hands out. next() moves to
 * each tag and keeps a stack of open element names to check that end tags match. Attribute lookups
 * reread the current tag's attribute bytes, and text() or rawText() read the character data that
 * follows the tag. Errors do not throw: fail() records a message and jumps to the end, so callers
 * see End and must check error().
 */
#include "import/sources/SheetXml.h"

#include <cstring>

namespace {
// Only the four XML whitespace bytes count as space.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// A name runs until whitespace or a markup byte, so any other byte, non-ASCII ones included, is
// part of the name.
bool isNameChar(char c) { return !isSpace(c) && c != '>' && c != '/' && c != '=' && c != '<'; }
// Drops everything up to the first colon, e.g. "x:row" gives "row"; a name without a colon is
// returned as is.
QByteArrayView localName(QByteArrayView n)
{
    const void* colon = memchr(n.data(), ':', size_t(n.size()));
    if (!colon) return n;
    return n.sliced(static_cast<const char*>(colon) - n.data() + 1);
}
} // namespace

bool SheetXmlScanner::fail(const char* what)
{
    m_error = QStringLiteral("%1 at byte %2").arg(QString::fromLatin1(what)).arg(m_pos);
    m_pos = m_xml.size();
    return false;
}

SheetXmlScanner::Token SheetXmlScanner::next()
{
    const char* d = m_xml.data();
    const qsizetype n = m_xml.size();
    for (;;) {
        // Character data before the next '<' is passed over; with no '<' left the scan ends.
        const void* lt = m_pos < n ? memchr(d + m_pos, '<', size_t(n - m_pos)) : nullptr;
        if (!lt) {
            m_pos = n;
            // Reaching the end with elements still open is an error, reported with the innermost
            // name unless an earlier error was already recorded.
            if (!m_open.empty() && m_error.isEmpty())
                m_error = QStringLiteral("the part ends inside <%1>").arg(QString::fromUtf8(m_open.back()));
            return End;
        }
        m_pos = static_cast<const char*>(lt) - d;
        // A '<' as the last byte leaves nothing to read as a tag.
        if (m_pos + 1 >= n) {
            fail("markup cut short");
            return End;
        }
        const char c = d[m_pos + 1];
        // For these the end mark depends on the form: "?>" after "<?", "-->" after "<!--", "]]>"
        // after "<![CDATA[", otherwise the first '>', e.g. "<!DOCTYPE x>". CDATA between tags is
        // skipped here; only text() returns it.
        if (c == '?' || c == '!') {
            // processing instruction, comment, CDATA, doctype: skip
            const char* endMark = c == '?' ? "?>" : (m_pos + 3 < n && d[m_pos + 2] == '-' && d[m_pos + 3] == '-') ? "-->"
                                                  : (m_pos + 8 < n && memcmp(d + m_pos + 2, "[CDATA[", 7) == 0) ? "]]>" : ">";
            const qsizetype e = m_xml.indexOf(QByteArrayView(endMark), m_pos + 2);
            if (e < 0) {
                fail("markup not closed");
                return End;
            }
            m_pos = e + qsizetype(strlen(endMark));
            continue;
        }
        const bool end = c == '/';
        qsizetype p = m_pos + (end ? 2 : 1);
        const qsizetype nameStart = p;
        while (p < n && isNameChar(d[p])) ++p;
        if (p == nameStart) {
            fail("a tag without a name");
            return End;
        }
        // End tags and start tags both store the local name, so "<x:a>" is closed by "</a>".
        m_name = localName(m_xml.sliced(nameStart, p - nameStart));
        // find the closing '>' outside attribute quotes
        const qsizetype attrStart = p;
        char quote = 0;
        // Quotes are tracked so a '>' inside a value, as in a="1>2", does not end the tag.
        while (p < n) {
            const char x = d[p];
            if (quote) {
                if (x == quote) quote = 0;
            } else if (x == '"' || x == '\'') {
                quote = x;
            } else if (x == '>') {
                break;
            }
            ++p;
        }
        if (p >= n) {
            fail("a tag not closed");
            return End;
        }
        // A '/' just before '>' in a start tag makes it empty, e.g. <c r="A1"/> gives EmptyTag and
        // the attribute bytes stop before the slash.
        const bool empty = !end && p > attrStart && d[p - 1] == '/';
        m_attrs = m_xml.sliced(attrStart, p - attrStart - (empty ? 1 : 0));
        m_pos = p + 1;
        if (end) {
            // Only the innermost open element may be closed; any other end tag is an error.
            if (m_open.empty() || m_open.back() != m_name) {
                fail("an end tag that closes no open element");
                return End;
            }
            m_open.pop_back();
            return EndTag;
        }
        if (!empty) {
            // A push happens only while 256 or fewer are open, so nesting stops at 257 levels.
            if (m_open.size() > 256) {
                fail("elements nested too deep");
                return End;
            }
            // Empty elements are never pushed, since no end tag will pop them.
            m_open.push_back(m_name);
        }
        return empty ? EmptyTag : StartTag;
    }
}

QByteArrayView SheetXmlScanner::attribute(QByteArrayView wanted) const
{
    QByteArrayView v, unused;
    attributes(wanted, &v, {}, &unused, {}, &unused);
    return v;
}

void SheetXmlScanner::attributes(QByteArrayView n1, QByteArrayView* v1, QByteArrayView n2, QByteArrayView* v2, QByteArrayView n3,
                                 QByteArrayView* v3) const
{
    *v1 = *v2 = *v3 = QByteArrayView();
    const char* d = m_attrs.data();
    const qsizetype n = m_attrs.size();
    qsizetype p = 0;
    // Each pass reads one name="value" pair; a later attribute with a wanted name overwrites an
    // earlier one.
    while (p < n) {
        while (p < n && isSpace(d[p])) ++p;
        const qsizetype ns = p;
        while (p < n && d[p] != '=' && !isSpace(d[p])) ++p;
        const QByteArrayView attrName = localName(m_attrs.sliced(ns, p - ns));
        while (p < n && isSpace(d[p])) ++p;
        // The first pair without '=' or without a quoted value ends parsing, keeping what was
        // already found.
        if (p >= n || d[p] != '=') return;
        ++p;
        while (p < n && isSpace(d[p])) ++p;
        if (p >= n || (d[p] != '"' && d[p] != '\'')) return;
        const char q = d[p++];
        const qsizetype vs = p;
        while (p < n && d[p] != q) ++p;
        if (!attrName.isEmpty()) {
            const QByteArrayView value = m_attrs.sliced(vs, p - vs);
            // A found attribute always yields a non-null view, even when empty, so callers can
            // tell a="" from an absent attribute.
            if (attrName == n1) *v1 = value.isNull() ? QByteArrayView("", 0) : value;
            else if (attrName == n2) *v2 = value.isNull() ? QByteArrayView("", 0) : value;
            else if (attrName == n3) *v3 = value.isNull() ? QByteArrayView("", 0) : value;
        }
        // Steps over the closing quote.
        ++p;
    }
}

// Decodes the text up to the next '<'; if that '<' opens CDATA, its content is appended undecoded
// and reading goes on. E.g. a&amp;<![CDATA[<b>]]>c< gives "a&<b>c". Any other tag stops the read
// without being consumed, so next() returns it.
QString SheetXmlScanner::text()
{
    QString out;
    const char* d = m_xml.data();
    const qsizetype n = m_xml.size();
    for (;;) {
        const void* lt = m_pos < n ? memchr(d + m_pos, '<', size_t(n - m_pos)) : nullptr;
        const qsizetype e = lt ? static_cast<const char*>(lt) - d : n;
        out += DecodeXmlText(m_xml.sliced(m_pos, e - m_pos));
        m_pos = e;
        if (e + 9 <= n && memcmp(d + e, "<![CDATA[", 9) == 0) {
            const qsizetype close = m_xml.indexOf(QByteArrayView("]]>"), e + 9);
            // Unclosed CDATA fails and returns the text gathered so far.
            if (close < 0) {
                fail("CDATA not closed");
                return out;
            }
            out += QString::fromUtf8(m_xml.sliced(e + 9, close - e - 9));
            m_pos = close + 3;
            continue;
        }
        return out;
    }
}

// Unlike text(), no entity decoding and no CDATA handling; the position stops at the next '<'.
QByteArrayView SheetXmlScanner::rawText()
{
    const char* d = m_xml.data();
    const qsizetype n = m_xml.size();
    const void* lt = m_pos < n ? memchr(d + m_pos, '<', size_t(n - m_pos)) : nullptr;
    const qsizetype e = lt ? static_cast<const char*>(lt) - d : n;
    const QByteArrayView out = m_xml.sliced(m_pos, e - m_pos);
    m_pos = e;
    // An empty run is returned as a non-null empty view.
    return out.isNull() ? QByteArrayView("", 0) : out;
}

QString DecodeXmlText(QByteArrayView raw)
{
    // Without '&' the bytes are decoded in one step.
    if (!raw.contains('&')) return QString::fromUtf8(raw);
    // Entities are replaced in bytes and the result decoded once, so multi-byte UTF-8 sequences in
    // the input stay whole.
    QByteArray bytes;
    bytes.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c != '&') {
            bytes += c;
            ++i;
            continue;
        }
        const qsizetype semi = raw.indexOf(';', i);
        // With no ';' or one more than 12 bytes on, the '&' is kept as a literal byte.
        if (semi < 0 || semi - i > 12) {
            bytes += c;
            ++i;
            continue;
        }
        const QByteArrayView ent = raw.sliced(i + 1, semi - i - 1);
        if (ent == "lt") bytes += '<';
        else if (ent == "gt") bytes += '>';
        else if (ent == "amp") bytes += '&';
        else if (ent == "quot") bytes += '"';
        else if (ent == "apos") bytes += '\'';
        else if (ent.startsWith('#')) {
            bool ok = false;
            // "#x" or "#X" reads hex, otherwise decimal, e.g. "&#65;" and "&#x41;" give the same
            // character.
            const uint cp = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X') ? ent.sliced(2).toByteArray().toUInt(&ok, 16)
                                                                                 : ent.sliced(1).toByteArray().toUInt(&ok, 10);
            // A reference that does not parse, is zero or is above 0x10FFFF is dropped entirely.
            if (ok && cp > 0 && cp <= 0x10FFFF) {
                const char32_t ch = char32_t(cp);
                bytes += QString::fromUcs4(&ch, 1).toUtf8();
            }
        } else {
            // Unknown named entities are kept verbatim, e.g. "&nbsp;" stays as written.
            bytes += raw.sliced(i, semi - i + 1).toByteArray();
        }
        i = semi + 1;
    }
    return QString::fromUtf8(bytes);
}
