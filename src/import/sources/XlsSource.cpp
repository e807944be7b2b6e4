// Excel 97-2003 (BIFF8) and Excel 5/95 (BIFF5) workbooks, also the .et files
// WPS writes in the same format. FreeXL reads what it can; our own reader over
// the compound-file code serves the files FreeXL cannot open or returns empty.
#include "common/AnsiCodec.h"
#include "import/sources/CellText.h"
#include "import/sources/CompoundFile.h"
#include "import/sources/Readers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <freexl.h>

#include <cmath>
#include <cstring>

namespace {

// ---------------------------------------------------------------- our reader

struct Record {
    // Record type read from the first two bytes of the record header.
    uint16_t id = 0;
    const char* data = nullptr;
    // Body length from the header's second 16-bit field; data points at the body and offset at the
    // header in the stream, for error messages.
    uint32_t size = 0;
    qsizetype offset = 0;
};

// Maps a CODEPAGE value to a QStringDecoder name; values not listed give an empty name, which
// bytesText treats as the ANSI code page.
QString codecForCodePage(uint16_t cp)
{
    switch (cp) {
    case 367: return QStringLiteral("US-ASCII");
    case 437: return QStringLiteral("IBM437");
    case 850: return QStringLiteral("IBM850");
    case 852: return QStringLiteral("IBM852");
    case 866: return QStringLiteral("IBM866");
    case 874: return QStringLiteral("windows-874");
    case 932: return QStringLiteral("Shift_JIS");
    case 936: return QStringLiteral("GBK");
    case 949: return QStringLiteral("windows-949");
    case 950: return QStringLiteral("Big5");
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
        // Covers 1250 to 1258, e.g. 1251 gives "windows-1251".
        return QStringLiteral("windows-%1").arg(cp);
    case 10000: return QStringLiteral("macintosh");
    case 0x8000: return QStringLiteral("macintosh");
    case 0x8001: return QStringLiteral("windows-1252");
    default: return {};
    }
}

// Reads a BIFF5/BIFF8 workbook stream in two steps: the constructor reads the global records once
// (code page, date mode, formats, shared strings, sheet list), then readSheet walks one sheet's
// records on demand against those tables. Every structural error goes through fail and throws
// ImportError prefixed with the label.
class BiffWorkbook {
public:
    struct Sheet {
        QString name;
        // Position of the sheet's BOF record within the workbook stream, taken from its BOUNDSHEET
        // record.
        uint32_t offset;
    };

    BiffWorkbook(const QByteArray& fileBytes, QString label)
        : m_label(std::move(label))
    {
        CompoundFileReader cf(fileBytes, m_label);
        // Workbook is tried before Book; with neither, the file is refused before any record is
        // read.
        if (cf.hasStream(QStringLiteral("Workbook"))) m_stream = cf.stream(QStringLiteral("Workbook"));
        else if (cf.hasStream(QStringLiteral("Book"))) m_stream = cf.stream(QStringLiteral("Book"));
        else
            throw ImportError(QStringLiteral("%1: a compound file without a workbook stream (not an Excel workbook)").arg(m_label));
        // Must run after m_stream is set: it reads from the start of the stream and fills the
        // tables readSheet relies on.
        readGlobals();
    }

    const std::vector<Sheet>& sheets() const { return m_sheets; }

    // Puts each cell value of one sheet into grid as text, stopping at the sheet's EOF or at the
    // end of the stream if none comes.
    void readSheet(const Sheet& sheet, SheetGrid& grid)
    {
        qsizetype pos = sheet.offset;
        Record r;
        // The sheet offset must land on a BOF record; otherwise the BOUNDSHEET offset is wrong and
        // nothing is read.
        if (!next(pos, r) || r.id != 0x0809) fail(QStringLiteral("sheet \"%1\" does not begin where the workbook says").arg(sheet.name));
        int pendingRow = -1, pendingCol = -1; // a string formula waits for its STRING record
        while (next(pos, r)) {
            switch (r.id) {
            case 0x000A: return; // EOF
            case 0x0203: { // NUMBER
                // Layout: row at 0, column at 2, XF index at 4 and the IEEE double at 6, hence 14
                // bytes.
                need(r, 14);
                double v;
                memcpy(&v, r.data + 6, 8);
                v = qFromLittleEndian<double>(&v);
                // The XF index picks the number format, so a date-formatted serial comes out as a
                // date.
                grid.set(u16(r.data), u16(r.data + 2), numberText(v, u16(r.data + 4)));
                break;
            }
            case 0x027E: // RK
                need(r, 10);
                // Same row, column and XF fields, with the packed 32-bit value at 6 decoded by
                // rk().
                grid.set(u16(r.data), u16(r.data + 2), numberText(rk(u32(r.data + 6)), u16(r.data + 4)));
                break;
            case 0x00BD: { // MULRK
                need(r, 6);
                const int row = u16(r.data);
                int col = u16(r.data + 2);
                // Pairs of XF and RK, 6 bytes each, run from offset 4 up to a 2-byte last-column
                // field, so the loop stops 2 bytes short; e.g. an 18-byte record has pairs at 4
                // and 10, giving two cells in columns col and col+1.
                for (uint32_t p = 4; p + 6 <= r.size - 2; p += 6, ++col)
                    grid.set(row, col, numberText(rk(u32(r.data + p + 2)), u16(r.data + p)));
                break;
            }
            case 0x00FD: { // LABELSST
                need(r, 10);
                const uint32_t i = u32(r.data + 6);
                // The index is checked against the table readSst built; an index past its end is
                // refused rather than read.
                if (i >= uint32_t(m_sst.size())) fail(QStringLiteral("a cell refers to shared string %1 of %2").arg(i).arg(m_sst.size()));
                grid.set(u16(r.data), u16(r.data + 2), m_sst[qsizetype(i)]);
                break;
            }
            case 0x0204: // LABEL
            case 0x00D6: { // RSTRING
                need(r, 8);
                qsizetype p = 6;
                // The string starts at offset 6 in the BIFF5 or BIFF8 layout cellString handles.
                grid.set(u16(r.data), u16(r.data + 2), cellString(r, p));
                break;
            }
            case 0x0205: { // BOOLERR
                need(r, 8);
                const uint8_t v = uint8_t(r.data[6]);
                QString text;
                // Byte 7 tells an error code in byte 6 from a boolean in byte 6.
                if (r.data[7]) text = errorText(v);
                else text = v ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                grid.set(u16(r.data), u16(r.data + 2), text);
                break;
            }
            case 0x0006: { // FORMULA: the cached result
                need(r, 20);
                const int row = u16(r.data), col = u16(r.data + 2);
                // A cached result with 0xFF in bytes 12 and 13 is not treated as a double; byte 6
                // gives its kind and byte 8 its value.
                if (uint8_t(r.data[12]) == 0xFF && uint8_t(r.data[13]) == 0xFF) {
                    switch (uint8_t(r.data[6])) {
                    // The text of a string result comes in the STRING record that follows, so the
                    // cell is remembered and filled there.
                    case 0: pendingRow = row; pendingCol = col; break;
                    case 1: grid.set(row, col, r.data[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); break;
                    case 2: grid.set(row, col, errorText(uint8_t(r.data[8]))); break;
                    default: break; // empty string result
                    }
                } else {
                    double v;
                    memcpy(&v, r.data + 6, 8);
                    v = qFromLittleEndian<double>(&v);
                    // Otherwise bytes 6 to 13 hold the double result, formatted through the XF
                    // index like a NUMBER cell.
                    grid.set(row, col, numberText(v, u16(r.data + 4)));
                }
                break;
            }
            case 0x0207: // STRING, result of the formula before it
                // A STRING with no string formula waiting is ignored; clearing pendingRow keeps a
                // later STRING from filling the same cell.
                if (pendingRow >= 0) {
                    qsizetype p = 0;
                    grid.set(pendingRow, pendingCol, cellString(r, p));
                    pendingRow = -1;
                }
                break;
            case 0x0809: { // an embedded substream (chart): skip to its EOF
                // depth counts nested BOFs so each inner EOF closes one level; none of the
                // substream's cells reach the grid.
                int depth = 1;
                while (depth > 0 && next(pos, r)) {
                    if (r.id == 0x0809) ++depth;
                    else if (r.id == 0x000A) --depth;
                }
                break;
            }
            default: break;
            }
        }
        // A sheet without EOF ends with the stream: keep what was read.
    }

    // Every message starts with the label, so errors from any sheet or from the globals name the
    // source.
    [[noreturn]] void fail(const QString& what) const { throw ImportError(QStringLiteral("%1: %2").arg(m_label, what)); }

private:
    static uint16_t u16(const char* p) { return qFromLittleEndian<uint16_t>(p); }
    static uint32_t u32(const char* p) { return qFromLittleEndian<uint32_t>(p); }

    // Reads the 4-byte header (id, size) at pos and moves pos past the body; returns false at the
    // end of the stream and throws when the size runs past it.
    bool next(qsizetype& pos, Record& r) const
    {
        if (pos + 4 > m_stream.size()) return false;
        r.offset = pos;
        r.id = u16(m_stream.constData() + pos);
        r.size = u16(m_stream.constData() + pos + 2);
        // An all-zero header ends reading like the stream end, except at offset 0.
        if (r.id == 0 && r.size == 0 && pos > 0) {
            // zero padding after the last record
            return false;
        }
        if (pos + 4 + qsizetype(r.size) > m_stream.size())
            fail(QStringLiteral("BIFF record 0x%1 at offset %2 claims %3 bytes but only %4 remain")
                     .arg(r.id, 4, 16, QLatin1Char('0'))
                     .arg(pos)
                     .arg(r.size)
                     .arg(m_stream.size() - pos - 4));
        r.data = m_stream.constData() + pos + 4;
        pos += 4 + qsizetype(r.size);
        return true;
    }

    // Called before fixed offsets are read, so every u16 or u32 at those offsets stays inside the
    // record body.
    void need(const Record& r, uint32_t n) const
    {
        if (r.size < n)
            fail(QStringLiteral("BIFF record 0x%1 at offset %2 is %3 bytes long, too short for its content")
                     .arg(r.id, 4, 16, QLatin1Char('0'))
                     .arg(r.offset)
                     .arg(r.size));
    }

    // With bit 1 set the upper 30 bits are a signed integer; clear, they are the top bits of a
    // double whose low 32 bits are zero. Bit 0 divides by 100. E.g. 403 (0x193) has both bits: 403
    // >> 2 = 100, then 100 / 100 = 1.
    static double rk(uint32_t v)
    {
        double d;
        if (v & 2) {
            d = double(int32_t(v) >> 2);
        } else {
            const uint64_t bits = uint64_t(v & 0xFFFFFFFCu) << 32;
            memcpy(&d, &bits, 8);
        }
        return (v & 1) ? d / 100.0 : d;
    }

    // Maps BIFF error codes to Excel's error texts; unknown codes give #ERR.
    static QString errorText(uint8_t code)
    {
        switch (code) {
        case 0x00: return QStringLiteral("#NULL!");
        case 0x07: return QStringLiteral("#DIV/0!");
        case 0x0F: return QStringLiteral("#VALUE!");
        case 0x17: return QStringLiteral("#REF!");
        case 0x1D: return QStringLiteral("#NAME?");
        case 0x24: return QStringLiteral("#NUM!");
        case 0x2A: return QStringLiteral("#N/A");
        default: return QStringLiteral("#ERR");
        }
    }

    // The XF index gives a format index through m_xfFormats, and that gives a kind from the
    // workbook's FORMAT records or, when absent, the built-in formats. An XF index beyond the XF
    // records read leaves the value a plain Number.
    QString numberText(double v, uint16_t xf) const
    {
        NumberKind kind = NumberKind::Number;
        if (xf < m_xfFormats.size()) {
            const uint16_t fmt = m_xfFormats[xf];
            kind = m_formats.contains(fmt) ? m_formats.value(fmt) : ClassifyBuiltinFormat(fmt);
        }
        // Text-formatted cells print the number in general form; the rest go through SerialToText
        // with the workbook's date mode.
        return kind == NumberKind::Text ? GeneralNumberText(v) : SerialToText(v, kind, m_date1904);
    }

    // Decodes 8-bit text in the workbook's CODEPAGE; with no code page, or one QStringDecoder does
    // not know, FromAnsi is used.
    QString bytesText(const char* p, qsizetype n) const
    {
        if (m_codec.isEmpty()) return FromAnsi(p, n);
        QStringDecoder dec(m_codec.toUtf8().constData());
        if (!dec.isValid()) return FromAnsi(p, n);
        return dec.decode(QByteArrayView(p, n));
    }

    // A string inside one record: BIFF8 with a 16-bit count and flags, BIFF5 bytes.
    QString cellString(const Record& r, qsizetype& p) const
    {
        auto needAt = [&](qsizetype n) {
            if (p + n > qsizetype(r.size)) fail(QStringLiteral("a string runs past the end of BIFF record 0x%1 at offset %2").arg(r.id, 4, 16, QLatin1Char('0')).arg(r.offset));
        };
        // p is advanced past everything read, so a caller can go on reading after the string.
        needAt(2);
        const uint16_t count = u16(r.data + p);
        p += 2;
        if (!m_biff8) {
            // BIFF5 strings are count bytes in the code page, with no flags byte.
            needAt(count);
            const QString s = bytesText(r.data + p, count);
            p += count;
            return s;
        }
        needAt(1);
        const uint8_t flags = uint8_t(r.data[p++]);
        // Flag 0x08 adds a 2-byte rich-text run count and 0x04 a 4-byte extension size; only these
        // fields are stepped over.
        if (flags & 0x08) { needAt(2); p += 2; }
        if (flags & 0x04) { needAt(4); p += 4; }
        if (flags & 0x01) {
            // The last record of a long string may be cut short by a writer: keep what is there.
            const qsizetype avail = std::min<qsizetype>(count, (qsizetype(r.size) - p) / 2);
            QString s(avail, Qt::Uninitialized);
            for (qsizetype k = 0; k < avail; ++k) s[k] = QChar(u16(r.data + p + 2 * k));
            p += 2 * avail;
            return s;
        }
        // Otherwise one byte per character, read as Latin-1 and cut to the bytes left.
        const qsizetype avail = std::min<qsizetype>(count, qsizetype(r.size) - p);
        const QString s = QString::fromLatin1(r.data + p, avail);
        p += avail;
        return s;
    }

    // Reads the shared string table, whose strings may continue across
    // CONTINUE records (each continuation restarts with a flags byte).
    void readSst(const std::vector<Record>& parts)
    {
        // seg is the record being read (0 is the SST itself, then each CONTINUE) and p the
        // position in its body; 8 steps over the two 32-bit counts at the start of the SST.
        size_t seg = 0;
        qsizetype p = 8;
        auto remaining = [&] { return qsizetype(parts[seg].size) - p; };
        // Moves on to the next record with data once the current one is used up; false when none
        // is left.
        auto advance = [&]() -> bool {
            while (seg < parts.size() && remaining() <= 0) {
                ++seg;
                p = 0;
            }
            return seg < parts.size();
        };
        // Skips n bytes that may span records, used for rich-text runs and extension data.
        auto skip = [&](qint64 n) {
            while (n > 0) {
                if (!advance()) fail(QStringLiteral("the shared string table ends early"));
                const qsizetype take = std::min<qint64>(n, remaining());
                p += take;
                n -= take;
            }
        };
        auto byte = [&]() -> uint8_t {
            if (!advance()) fail(QStringLiteral("the shared string table ends early"));
            return uint8_t(parts[seg].data[p++]);
        };
        // Multi-byte fields are built byte by byte because they may be split across records.
        auto word = [&]() -> uint16_t { const uint8_t lo = byte(); return uint16_t(lo | (uint16_t(byte()) << 8)); };
        auto dword = [&]() -> uint32_t { const uint16_t lo = word(); return lo | (uint32_t(word()) << 16); };

        // The number of strings to read is the 32-bit value at offset 4 of the first part.
        if (parts.empty() || parts[0].size < 8) fail(QStringLiteral("the shared string table is too short"));
        const uint32_t unique = u32(parts[0].data + 4);
        qint64 total = 0;
        for (const Record& part : parts) total += part.size;
        // Each string takes at least 3 bytes (count and flags), so more strings than bytes cannot
        // be read; the check also caps the reserve below.
        if (qint64(unique) > total) fail(QStringLiteral("the shared string table claims %1 strings in %2 bytes").arg(unique).arg(total));
        m_sst.reserve(qsizetype(unique));
        for (uint32_t i = 0; i < unique; ++i) {
            const uint16_t count = word();
            uint8_t flags = byte();
            const uint16_t runs = (flags & 0x08) ? word() : 0;
            const uint32_t ext = (flags & 0x04) ? dword() : 0;
            QString s;
            s.reserve(count);
            // charSeg is the record characters were last read from; when advance() reaches a new
            // record, that record opens with a fresh flags byte whose 0x01 bit may switch between
            // 8- and 16-bit characters mid-string.
            size_t charSeg = seg; // characters continued in a new record start with a flags byte
            while (s.size() < count) {
                if (!advance()) fail(QStringLiteral("the shared string table ends early"));
                if (seg != charSeg) {
                    flags = uint8_t(parts[seg].data[p++]);
                    charSeg = seg;
                    if (!advance()) fail(QStringLiteral("the shared string table ends early"));
                }
                if (flags & 0x01) {
                    while (s.size() < count && remaining() >= 2) {
                        s += QChar(u16(parts[seg].data + p));
                        p += 2;
                    }
                    // One byte left in 16-bit mode would be half a character, which is refused.
                    if (s.size() < count && remaining() == 1) fail(QStringLiteral("a shared string is split inside a character"));
                } else {
                    while (s.size() < count && remaining() >= 1) s += QChar(uchar(parts[seg].data[p++]));
                }
            }
            // Rich-text runs are 4 bytes each; they and the extension data follow the characters
            // and are skipped.
            skip(qint64(runs) * 4 + ext);
            m_sst << s;
        }
    }

    // Reads the global records from the stream's first BOF to its EOF, filling the code page, date
    // mode, XF and FORMAT tables, the sheet list and the shared strings that readSheet uses.
    void readGlobals()
    {
        qsizetype pos = 0;
        Record r;
        if (!next(pos, r) || r.id != 0x0809 || r.size < 4)
            fail(QStringLiteral("the workbook stream does not begin with a BIFF5/BIFF8 header"));
        // 0x0600 selects BIFF8 and 0x0500 BIFF5; the choice decides the string layouts in
        // cellString, FORMAT and BOUNDSHEET.
        const uint16_t version = u16(r.data);
        if (version == 0x0600) m_biff8 = true;
        else if (version == 0x0500) m_biff8 = false;
        else fail(QStringLiteral("BIFF version 0x%1 is not supported (only Excel 5.0 and later)").arg(version, 4, 16, QLatin1Char('0')));
        std::vector<Record> sst;
        bool inSst = false;
        while (next(pos, r)) {
            // Only CONTINUE records right after the SST belong to it; any other record ends the
            // run.
            if (r.id != 0x003C) inSst = false;
            switch (r.id) {
            // Moving pos to the end makes the next call to next() return false, ending the loop.
            case 0x000A: pos = m_stream.size(); break; // EOF of the globals
            // fail throws, so this case needs no break.
            case 0x002F: fail(QStringLiteral("the workbook is protected by a password"));
            case 0x0042: if (r.size >= 2) m_codec = codecForCodePage(u16(r.data)); break;
            case 0x0022: if (r.size >= 2) m_date1904 = u16(r.data) == 1; break;
            // XF records come in order, so the vector index is the XF index cells refer to; the
            // format index sits at offset 2.
            case 0x00E0: if (r.size >= 4) m_xfFormats.push_back(u16(r.data + 2)); break;
            case 0x041E: { // FORMAT
                need(r, 3);
                const uint16_t index = u16(r.data);
                QString code;
                if (m_biff8) {
                    qsizetype p = 2;
                    code = cellString(r, p);
                } else {
                    const uint8_t n = uint8_t(r.data[2]);
                    // BIFF5 layout: a one-byte length at 2 and code-page text from 3, cut to the
                    // record.
                    code = bytesText(r.data + 3, std::min<qsizetype>(n, qsizetype(r.size) - 3));
                }
                // A later FORMAT with the same index replaces the earlier one.
                m_formats.insert(index, ClassifyNumberFormat(code));
                break;
            }
            case 0x0085: { // BOUNDSHEET
                need(r, 8);
                // offset is the sheet's BOF position in the stream; byte 5 is the sheet type and
                // byte 6 the name length in characters.
                const uint32_t offset = u32(r.data);
                const uint8_t type = uint8_t(r.data[5]);
                const uint8_t n = uint8_t(r.data[6]);
                QString name;
                if (m_biff8) {
                    const uint8_t flags = uint8_t(r.data[7]);
                    if (flags & 1) {
                        // 16-bit name characters, cut to what the record holds.
                        const qsizetype avail = std::min<qsizetype>(n, (qsizetype(r.size) - 8) / 2);
                        for (qsizetype k = 0; k < avail; ++k) name += QChar(u16(r.data + 8 + 2 * k));
                    } else {
                        name = QString::fromLatin1(r.data + 8, std::min<qsizetype>(n, qsizetype(r.size) - 8));
                    }
                } else {
                    name = bytesText(r.data + 7, std::min<qsizetype>(n, qsizetype(r.size) - 7));
                }
                // Only type 0 sheets are listed; other types are left out.
                if (type == 0) m_sheets.push_back({name, offset});
                break;
            }
            // A new SST replaces any earlier one; its CONTINUE records are gathered after it.
            case 0x00FC: sst.clear(); sst.push_back(r); inSst = true; break;
            case 0x003C: if (inSst) sst.push_back(r); break;
            default: break;
            }
        }
        // Strings are read only after all records are gathered, since one string may span several
        // CONTINUE records.
        if (!sst.empty()) readSst(sst);
        // A bad offset is thus reported when the workbook opens rather than when the sheet is
        // read.
        for (const Sheet& s : m_sheets)
            if (qsizetype(s.offset) >= m_stream.size())
                fail(QStringLiteral("sheet \"%1\" begins at offset %2, beyond the workbook's %3 bytes").arg(s.name).arg(s.offset).arg(m_stream.size()));
    }

    QString m_label;
    QByteArray m_stream;
    // Set from the BOF version in readGlobals; false selects the BIFF5 string layouts.
    bool m_biff8 = true;
    bool m_date1904 = false;
    // Encoding name from the CODEPAGE record; empty means the ANSI code page.
    QString m_codec;
    // Number format index of each XF record, indexed by XF index.
    std::vector<uint16_t> m_xfFormats;
    QHash<uint16_t, NumberKind> m_formats;
    // Shared strings in table order, as LABELSST cells index them.
    QStringList m_sst;
    std::vector<Sheet> m_sheets;
};

// Exposes each worksheet of a BiffWorkbook as a table named after the sheet with '$' appended.
class BiffSource : public ImportSource {
public:
    BiffSource(const QByteArray& bytes, const QString& label, bool header)
        : ImportSource(label)
        , m_book(bytes, label)
        , m_header(header)
    {
    }
    QStringList tableNames() const override
    {
        QStringList names;
        for (const auto& s : m_book.sheets()) names << s.name + u'$';
        return names;
    }
    QString readerName() const override { return QStringLiteral("biff"); }

    // Reads every sheet once, so that damage anywhere is reported at open.
    void probe()
    {
        // Each table is read and a copy cached, so an error in any sheet throws here and later
        // loadTable calls are answered from the cache.
        for (const QString& t : tableNames()) m_cache.insert(t, *loadTable(t));
    }

protected:
    std::unique_ptr<ImportTable> loadTable(const QString& name) override
    {
        // The cached table is copied out, so the cache stays intact for later calls.
        if (auto it = m_cache.constFind(name); it != m_cache.constEnd()) return std::make_unique<ImportTable>(*it);
        const int i = int(tableNames().indexOf(name));
        SheetGrid grid;
        try {
            m_book.readSheet(m_book.sheets()[size_t(i)], grid);
        } catch (const ImportError& e) {
            // Messages already starting with location() pass unchanged; others get the location
            // and sheet name added, so the source is not named twice.
            if (e.text().startsWith(location())) throw;
            throw ImportError(QStringLiteral("%1: sheet %2: %3").arg(location(), name, e.text()));
        }
        return std::move(grid).toTable(name, m_header, location());
    }

private:
    BiffWorkbook m_book;
    bool m_header;
    QHash<QString, ImportTable> m_cache;
};

// ---------------------------------------------------------------- FreeXL

struct FreeXlHandle {
    // Owned FreeXL handle, closed on destruction, so a throw in the FreeXlSource constructor after
    // freexl_open still releases it.
    const void* handle = nullptr;
    ~FreeXlHandle()
    {
        if (handle) freexl_close(handle);
    }
};

// Reads .xls through FreeXL from the file path; each sheet is read cell by cell when asked for and
// becomes a table named with '$' appended.
class FreeXlSource : public ImportSource {
public:
    FreeXlSource(const QString& file, bool header)
        : ImportSource(file)
        , m_header(header)
    {
        // QFile::encodeName gives the path in the local 8-bit file name encoding.
        const int rc = freexl_open(QFile::encodeName(file).constData(), &m_xl.handle);
        if (rc != FREEXL_OK) throw ImportError(QStringLiteral("%1: FreeXL cannot open the workbook (error %2)").arg(file).arg(rc));
        unsigned int version = 0;
        // Only a successful query reporting BIFF5 sets m_biff5; any failure leaves it false.
        m_biff5 = freexl_get_info(m_xl.handle, FREEXL_BIFF_VERSION, &version) == FREEXL_OK && version == FREEXL_BIFF_VER_5;
        unsigned int count = 0;
        // A workbook without sheets is refused rather than opened empty.
        if (freexl_get_info(m_xl.handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
            throw ImportError(QStringLiteral("%1: FreeXL finds no worksheet").arg(file));
        // Sheet indices are passed as uint16_t, so at most 65535 sheets are named.
        for (unsigned int i = 0; i < count && i < 65535; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_xl.handle, uint16_t(i), &name) != FREEXL_OK || !name)
                throw ImportError(QStringLiteral("%1: FreeXL cannot name worksheet %2").arg(file).arg(i + 1));
            m_tables << QString::fromUtf8(name) + u'$';
        }
    }
    QStringList tableNames() const override { return m_tables; }
    QString readerName() const override { return QStringLiteral("freexl"); }

    // Reads every sheet once: FreeXL reports some damage only when cells are read.
    void probe()
    {
        for (const QString& t : m_tables) m_cache.insert(t, *loadTable(t));
    }

protected:
    std::unique_ptr<ImportTable> loadTable(const QString& name) override
    {
        if (auto it = m_cache.constFind(name); it != m_cache.constEnd()) return std::make_unique<ImportTable>(*it);
        const int i = int(m_tables.indexOf(name));
        // A sheet's place in m_tables is its FreeXL index, since names were added in index order.
        if (freexl_select_active_worksheet(m_xl.handle, uint16_t(i)) != FREEXL_OK)
            throw ImportError(QStringLiteral("%1: FreeXL cannot select sheet %2").arg(location(), name));
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(m_xl.handle, &rows, &cols) != FREEXL_OK)
            throw ImportError(QStringLiteral("%1: FreeXL cannot size sheet %2").arg(location(), name));
        SheetGrid grid;
        // Every cell in the reported rows and columns is fetched; types not listed below are
        // skipped.
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(m_xl.handle, r, c, &v) != FREEXL_OK)
                    throw ImportError(QStringLiteral("%1: FreeXL cannot read cell %2,%3 of sheet %4").arg(location()).arg(r + 1).arg(c + 1).arg(name));
                switch (v.type) {
                // Integers print as plain digits and doubles in general form, without the XF-based
                // date handling of the BIFF reader.
                case FREEXL_CELL_INT: grid.set(r, c, QString::number(v.value.int_value)); break;
                case FREEXL_CELL_DOUBLE: grid.set(r, c, GeneralNumberText(v.value.double_value)); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATETIME: {
                    // FreeXL gives BIFF5 date-only cells a midnight time; a
                    // date without a time of day reads as the date alone, as
                    // in our reader and the other sources.
                    QString t = QString::fromUtf8(v.value.text_value ? v.value.text_value : "");
                    // A text ending in " 00:00:00" loses those 9 characters, leaving the date
                    // alone.
                    if (m_biff5 && t.endsWith(u" 00:00:00")) t.chop(9);
                    grid.set(r, c, t);
                    break;
                }
                case FREEXL_CELL_DATE:
                // Date and time cells are kept as the text FreeXL gives; a null text gives an
                // empty cell.
                case FREEXL_CELL_TIME: grid.set(r, c, QString::fromUtf8(v.value.text_value ? v.value.text_value : "")); break;
                default: break;
                }
            }
        }
        return std::move(grid).toTable(name, m_header, location());
    }

private:
    FreeXlHandle m_xl;
    QStringList m_tables;
    bool m_header;
    bool m_biff5 = false; // FreeXL gives BIFF5 date-only cells a midnight time
    QHash<QString, ImportTable> m_cache;
};

// Reads the whole file for the compound-file reader; a file above ImportLimits::MaxFileBytes is
// refused before reading.
QByteArray readWhole(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) throw ImportError(QStringLiteral("%1: the file cannot be opened").arg(file));
    if (f.size() > ImportLimits::MaxFileBytes) throw ImportError(QStringLiteral("%1: the file is too large to import").arg(file));
    return f.readAll();
}

} // namespace

// Checks that the path is a file, then picks a reader by engine; Auto uses the BIFF reader and
// probes it.
std::unique_ptr<ImportSource> OpenXls(const QString& file, bool header, XlsEngine engine)
{
    if (!QFileInfo(file).isFile()) throw ImportError(QStringLiteral("%1: the file does not exist").arg(file));
    // The Biff and FreeXL engines return without probing, so damage may surface only when a sheet
    // is read.
    if (engine == XlsEngine::Biff) return std::make_unique<BiffSource>(readWhole(file), file, header);
    if (engine == XlsEngine::FreeXL) return std::make_unique<FreeXlSource>(file, header);
    // Our reader serves by default: it walks every record, so damage is
    // reported at open (FreeXL passes over some damage without an error and
    // returns partial sheets), and it is many times faster on large
    // workbooks. FreeXL stays selectable (XlsEngine::FreeXL) and is the
    // second reader the fixture tests check ours against.
    auto ours = std::make_unique<BiffSource>(readWhole(file), file, header);
    // Reads every sheet now, so a damaged sheet fails the open and later reads come from the
    // cache.
    ours->probe();
    return ours;
}

// No file checks and no probe: the globals are parsed at construction, the sheets only when asked
// for.
std::unique_ptr<ImportSource> OpenXlsBytes(const QByteArray& bytes, const QString& name, bool header)
{
    return std::make_unique<BiffSource>(bytes, name, header);
}
