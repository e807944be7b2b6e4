/*
 * Decodes text of undeclared encoding: a byte order mark picks UTF-8, UTF-16LE or UTF-16BE and is
 * dropped from the result. Without a mark, a strict UTF-8 check decides between UTF-8 and the
 * installation's ANSI code page through FromAnsi.
 */
#include "import/sources/TextDecode.h"
#include "common/AnsiCodec.h"

#include <QStringDecoder>

// Each multi-byte sequence is checked for its lead byte, its continuation bytes and the code point
// they decode to; e.g. C0 80 decodes to 0 with one extra byte, an overlong form, and is refused.
bool IsValidUtf8(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        for (int k = 1; k <= extra; ++k) {
            // A sequence cut off by the end of the buffer makes the whole buffer invalid.
            if (i + k >= size) return false;
            const unsigned char d = p[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // overlong forms and surrogates are not UTF-8
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

QString DecodeText(const QByteArray& bytes)
{
    // The UTF-8 mark is tested before the UTF-16 ones; each mark is stripped before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    // Only bytes passing the strict check are read as UTF-8; any others go to FromAnsi.
    if (IsValidUtf8(bytes.constData(), bytes.size())) return QString::fromUtf8(bytes);
    return FromAnsi(bytes);
}
