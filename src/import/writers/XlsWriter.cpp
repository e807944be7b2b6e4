// The classic .xls workbook (BIFF8 in a compound file), written directly:
// shared strings, a bold font for the header, XF records for the column
// alignments and number formats, column widths.
#include "import/sources/CompoundFile.h"
#include "import/writers/SpreadsheetWriter.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {

// Largest record body writeSst puts into one SST or CONTINUE record, and the size limit checked
// before writing EXTSST.
constexpr int MaxRecordData = 8224;
constexpr qint64 SheetRowLimit = 65536; // rows of a BIFF8 worksheet, header included

class Bytes {
public:
    void u8(uint8_t v) { m_data.append(char(v)); }
    void u16(uint16_t v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
    }
    void u32(uint32_t v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_data.append(b, 8);
    }
    void raw(const QByteArray& b) { m_data.append(b); }
    QByteArray& data() { return m_data; }

private:
    QByteArray m_data;
};

// Appends one record to a stream.
void record(QByteArray& out, uint16_t id, const QByteArray& body)
{
    // Each record is a 4-byte header (the id, then the body size in 16 bits) followed by the body.
    char h[4];
    qToLittleEndian(id, h);
    qToLittleEndian(uint16_t(body.size()), h + 2);
    out.append(h, 4);
    out.append(body);
}

bool isLatin1(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF) return false;
    return true;
}

// XLUnicodeString with a 16-bit count (cch, flags, characters).
QByteArray unicodeString16(const QString& s)
{
    Bytes b;
    // The count is of UTF-16 units, and the flag byte 0 or 1 tells whether one or two bytes per
    // character follow.
    b.u16(uint16_t(s.size()));
    if (isLatin1(s)) {
        b.u8(0);
        b.raw(s.toLatin1());
    } else {
        b.u8(1);
        for (QChar c : s) b.u16(c.unicode());
    }
    return b.data();
}

// ShortXLUnicodeString with an 8-bit count.
QByteArray unicodeString8(const QString& text)
{
    // The 8-bit count limits the string to 255 units; the flag is always 1, so characters are
    // always stored two bytes each.
    const QString s = text.left(255);
    Bytes b;
    b.u8(uint8_t(s.size()));
    b.u8(1);
    for (QChar c : s) b.u16(c.unicode());
    return b.data();
}

// One worksheet being built: columnXf and widths run parallel to columns, and cells collects
// finished cell records in the order rows arrive, so buildSheet only wraps them.
struct Sheet {
    QString name;
    QList<ExportColumn> columns;
    QList<int> columnXf;
    QList<int> widths; // in characters
    QByteArray cells;  // LABELSST / NUMBER records
    qint64 rows = 0;   // rows written, header included
};

// Writes rows into per-sheet record buffers as they arrive and keeps the shared strings and cell
// XFs for the whole workbook; save then builds the globals, the sheet substreams and the compound
// file.
class XlsWriter : public SpreadsheetWriter {
public:
    explicit XlsWriter(QString file)
        : m_file(std::move(file))
    {
    }

    // One of the 65536 rows goes to the header, leaving 65535 data rows per sheet.
    qint64 maxRowsPerSheet() const override { return SheetRowLimit - 1; }

    void addRow(const QStringList& cells) override
    {
        // Rows added before any beginSheet land in a sheet named Sheet1 without columns, so every
        // cell gets XF 15 and the Text format.
        if (m_sheets.empty()) beginSheet(QStringLiteral("Sheet1"), {});
        // rows counts the header, so a full sheet uses rows 0 to 65535; the next row opens a
        // continuation sheet with the same columns, e.g. "Staff (2)", whose header takes row 0
        // again.
        if (m_sheets.back().rows >= SheetRowLimit) {
            const QList<ExportColumn> columns = m_sheets.back().columns;
            startSheet(continuationName(), columns);
        }
        Sheet& sheet = m_sheets.back();
        const uint16_t row = uint16_t(sheet.rows);
        const int n = std::min<int>(int(cells.size()), 256);
        for (int c = 0; c < n; ++c) {
            const QString& text = cells[c];
            if (text.isEmpty()) continue;
            const ExportFormat format = c < sheet.columns.size() ? sheet.columns[c].format : ExportFormat::Text;
            const uint16_t xf = uint16_t(c < sheet.columnXf.size() ? sheet.columnXf[c] : 15);
            double number = 0;
            // Cell records are built in place: this loop runs once per cell.
            const bool isNumber = ExportCellNumber(format, text, &number);
            // Both record kinds share the first 10 bytes: id, body size, row, column, XF. NUMBER
            // (0x0203) then carries the 8-byte double, 18 bytes in all; LABELSST (0x00FD) carries
            // a 4-byte shared string index, 14 bytes in all.
            char r[18];
            qToLittleEndian<uint16_t>(isNumber ? 0x0203 : 0x00FD, r);
            qToLittleEndian<uint16_t>(isNumber ? 14 : 10, r + 2);
            qToLittleEndian<uint16_t>(row, r + 4);
            qToLittleEndian<uint16_t>(uint16_t(c), r + 6);
            qToLittleEndian<uint16_t>(xf, r + 8);
            if (isNumber) qToLittleEndian<double>(number, r + 10);
            else qToLittleEndian<uint32_t>(sharedString(text), r + 10);
            sheet.cells.append(r, isNumber ? 18 : 14);
            if (c < sheet.widths.size()) sheet.widths[c] = std::max(sheet.widths[c], displayWidth(text));
        }
        ++sheet.rows;
    }

    bool save() override
    {
        if (m_sheets.empty()) beginSheet(QStringLiteral("Sheet1"), {});
        QByteArray globals = buildGlobals();
        // Sheet offsets are known once the globals are complete; the BOUNDSHEET
        // records hold them at fixed places.
        std::vector<QByteArray> sheets;
        for (const Sheet& s : m_sheets) sheets.push_back(buildSheet(s));
        // Example: with globals of 2000 bytes and a first sheet of 500, sheet 1 starts at 2000 and
        // sheet 2 at 2500.
        uint32_t offset = uint32_t(globals.size());
        for (size_t i = 0; i < sheets.size(); ++i) {
            qToLittleEndian<uint32_t>(offset, globals.data() + m_boundSheetPos[i]);
            offset += uint32_t(sheets[i].size());
        }
        QByteArray stream = globals;
        for (const QByteArray& s : sheets) stream.append(s);
        // The record stream becomes the Workbook stream of a compound file; QSaveFile replaces the
        // target only when commit succeeds.
        CompoundFileWriter cf;
        cf.addStream(QStringLiteral("Workbook"), stream);
        QSaveFile f(m_file);
        if (!f.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("%1: %2").arg(m_file, f.errorString());
            return false;
        }
        f.write(cf.build());
        if (!f.commit()) {
            m_error = QStringLiteral("%1: %2").arg(m_file, f.errorString());
            return false;
        }
        return true;
    }

private:
    // Counts units from U+1100 up as two columns and the others as one, capped at 60; e.g. a
    // two-character Chinese title measures 4.
    static int displayWidth(const QString& text)
    {
        int w = 0;
        for (QChar c : text) w += c.unicode() >= 0x1100 ? 2 : 1;
        return std::min(w, 60);
    }

    void startSheet(const QString& name, const QList<ExportColumn>& columns) override
    {
        // The names of the existing sheets keep SafeSheetName from repeating one, which also lets
        // buildSheet find the first sheet by its name.
        QStringList taken;
        for (const Sheet& s : m_sheets) taken << s.name;
        Sheet sheet;
        sheet.name = SafeSheetName(name, taken);
        sheet.columns = columns.mid(0, 256);
        for (const ExportColumn& c : sheet.columns) {
            sheet.columnXf << cellXf(c.format, c.alignment, false);
            sheet.widths << std::max(8, displayWidth(c.title) + 2);
        }
        m_sheets.push_back(sheet);
        QStringList titles;
        for (const ExportColumn& c : sheet.columns) titles << c.title;
        // The header row: bold, centred text.
        Sheet& s = m_sheets.back();
        const uint16_t headerXf = uint16_t(cellXf(ExportFormat::Text, ExportAlignment::Center, true));
        for (int c = 0; c < titles.size(); ++c) {
            if (titles[c].isEmpty()) continue;
            Bytes b;
            b.u16(0);
            b.u16(uint16_t(c));
            b.u16(headerXf);
            b.u32(sharedString(titles[c]));
            record(s.cells, 0x00FD, b.data());
        }
        s.rows = 1;
    }

    uint32_t sharedString(const QString& text)
    {
        // m_sstTotal counts every reference, repeats included, while m_sst keeps each distinct
        // text once; indices follow first use, so the first distinct text gets 0.
        ++m_sstTotal;
        auto it = m_sstIndex.constFind(text);
        if (it != m_sstIndex.constEnd()) return *it;
        const uint32_t i = uint32_t(m_sst.size());
        m_sst << text;
        m_sstIndex.insert(text, i);
        return i;
    }

    // Cell XF for a format, alignment and weight; created on first use.
    int cellXf(ExportFormat format, ExportAlignment align, bool bold)
    {
        // Alignment adds at most 2*2 and bold adds 1, so each combination gets its own key; e.g.
        // Number, Right, not bold gives 0*16 + 1*2 + 0 = 2.
        const int key = int(format) * 16 + int(align) * 2 + (bold ? 1 : 0);
        auto it = m_xfIndex.constFind(key);
        if (it != m_xfIndex.constEnd()) return *it;
        // Indices 0-14 are the style XFs and 15 is the default cell XF written by buildGlobals, so
        // ours start at 16 in the order m_xfs holds them, which is the order buildGlobals writes
        // them.
        const int index = 16 + int(m_xfs.size());
        m_xfs.push_back({format, align, bold});
        m_xfIndex.insert(key, index);
        return index;
    }

    static uint16_t formatIndex(ExportFormat f)
    {
        switch (f) {
        // 164 to 167 are the numbers buildGlobals declares with their format texts; Text uses the
        // built-in 49 and gets no record of its own.
        case ExportFormat::Number: return 164;
        case ExportFormat::Date: return 165;
        case ExportFormat::Time: return 166;
        case ExportFormat::DateTime: return 167;
        case ExportFormat::Text: return 49; // built-in "@"
        }
        return 0;
    }

    static QByteArray xfRecord(uint16_t font, uint16_t format, bool style, uint8_t halign, uint8_t used)
    {
        Bytes b;
        b.u16(font);
        b.u16(format);
        b.u16(style ? 0xFFF5 : 0x0001); // style XF: locked + style, parent 0xFFF; cell XF: locked, parent 0
        b.u8(uint8_t(halign | 0x20));   // bottom aligned
        b.u8(0);
        b.u8(0);
        b.u8(uint8_t(used << 2));
        b.u32(0);
        b.u32(0);
        b.u16(0x20C0); // pattern colours: automatic
        return b.data();
    }

    // BIFF8 beginning of a substream: 0x0005 workbook globals, 0x0010 worksheet.
    static QByteArray bofRecord(uint16_t type)
    {
        Bytes b;
        b.u16(0x0600);
        b.u16(type);
        b.u16(0x0DBB); // build and year of the writing application, as Excel 97 wrote them
        b.u16(0x07CC);
        b.u32(0);
        b.u32(0x06); // lowest BIFF version that can read the file: BIFF8
        return b.data();
    }

    static QByteArray fontRecord(bool bold)
    {
        Bytes b;
        b.u16(220); // 11 points
        b.u16(0);
        b.u16(0x7FFF);
        b.u16(bold ? 700 : 400);
        b.u16(0);
        b.u8(0);
        b.u8(0);
        b.u8(0x86); // GB2312 character set: Chinese text renders with the Chinese face
        b.u8(0);
        b.raw(unicodeString8(QStringLiteral("宋体")));
        return b.data();
    }

    QByteArray buildGlobals()
    {
        // The order here fixes indices the rest of the writer relies on: font 1 is bold, XF 15 is
        // the default cell XF, and XF 16 onward are the cellXf ones.
        QByteArray out;
        record(out, 0x0809, bofRecord(0x0005));
        Bytes cp;
        cp.u16(1200);
        record(out, 0x0042, cp.data());
        Bytes win;
        win.u16(360);
        win.u16(270);
        win.u16(14940);
        win.u16(9150);
        win.u16(0x0038);
        win.u16(0);
        win.u16(0);
        win.u16(1);
        win.u16(600);
        record(out, 0x003D, win.data());
        Bytes dm;
        dm.u16(0);
        record(out, 0x0022, dm.data());
        // Fonts 0-3 (index 4 is never used in BIFF); font 1 is the bold one.
        record(out, 0x0031, fontRecord(false));
        record(out, 0x0031, fontRecord(true));
        record(out, 0x0031, fontRecord(false));
        record(out, 0x0031, fontRecord(false));
        // Only the four non-Text formats are declared, each under the number formatIndex gives and
        // with the text of ExportNumberFormat.
        for (ExportFormat f : {ExportFormat::Number, ExportFormat::Date, ExportFormat::Time, ExportFormat::DateTime}) {
            Bytes b;
            b.u16(formatIndex(f));
            b.raw(unicodeString16(ExportNumberFormat(f)));
            record(out, 0x041E, b.data());
        }
        // 15 style XFs, the default cell XF 15, then ours.
        for (int i = 0; i < 15; ++i) record(out, 0x00E0, xfRecord(0, 0, true, 0, 0));
        record(out, 0x00E0, xfRecord(0, 0, false, 0, 0));
        // buildGlobals runs in save after every header and row has been added, so m_xfs is
        // complete here; bold XFs take font 1, the others font 0.
        for (const Xf& xf : m_xfs) {
            const uint8_t h = xf.align == ExportAlignment::Left ? 1 : xf.align == ExportAlignment::Center ? 2 : 3;
            record(out, 0x00E0, xfRecord(xf.bold ? 1 : 0, formatIndex(xf.format), false, h, 0x07));
        }
        Bytes style;
        style.u16(0x8000);
        style.u8(0);
        style.u8(0xFF);
        record(out, 0x0293, style.data());
        m_boundSheetPos.clear();
        for (const Sheet& s : m_sheets) {
            Bytes b;
            b.u32(0); // patched with the sheet's offset
            b.u8(0);
            b.u8(0);
            b.raw(unicodeString8(s.name));
            // The offset field is the first 4 bytes of the body, so it sits 4 bytes (the record
            // header) past the record's start.
            m_boundSheetPos.push_back(out.size() + 4);
            record(out, 0x0085, b.data());
        }
        writeSst(out);
        // The empty record closes the globals; buildSheet closes each sheet the same way.
        record(out, 0x000A, {});
        return out;
    }

    // SST with CONTINUE records; a string's characters may continue in the
    // next record, which then begins with the string's flags again. EXTSST
    // gives the position of every eighth string.
    void writeSst(QByteArray& out)
    {
        QByteArray body;
        std::vector<QByteArray> records;
        std::vector<std::pair<uint32_t, uint16_t>> buckets; // (record index, offset in record)
        Bytes head;
        // The first word counts every reference, the second the distinct strings.
        head.u32(uint32_t(std::max<qint64>(m_sstTotal, m_sst.size())));
        head.u32(uint32_t(m_sst.size()));
        body = head.data();
        // flush closes the current body; the first one becomes the SST record 0x00FC and the rest
        // CONTINUE records 0x003C.
        auto flush = [&] {
            records.push_back(body);
            body.clear();
        };
        for (qsizetype i = 0; i < m_sst.size(); ++i) {
            const QString& s = m_sst[i];
            const bool wide = !isLatin1(s);
            const int charSize = wide ? 2 : 1;
            // header (3 bytes) and the first character must share a record
            if (body.size() + 3 + charSize > MaxRecordData) flush();
            // Every eighth string's start is noted as the record it begins in and its offset in
            // that record's body, for EXTSST.
            if (i % 8 == 0) buckets.emplace_back(uint32_t(records.size()), uint16_t(body.size()));
            char h[3];
            qToLittleEndian<uint16_t>(uint16_t(s.size()), h);
            h[2] = wide ? 1 : 0;
            body.append(h, 3);
            qsizetype k = 0;
            while (k < s.size()) {
                // Integer division keeps a two-byte character from being split across records;
                // e.g. with 8223 bytes used, a wide string has room 0 and moves on to the next
                // record.
                const qsizetype room = (MaxRecordData - body.size()) / charSize;
                if (room <= 0) {
                    flush();
                    // A continued string's new record begins with its flag byte again: 1 for
                    // two-byte characters, 0 for one-byte ones.
                    body.append(char(wide ? 1 : 0));
                    continue;
                }
                const qsizetype take = std::min<qsizetype>(room, s.size() - k);
                if (wide) {
                    for (qsizetype j = 0; j < take; ++j) {
                        char c[2];
                        qToLittleEndian<uint16_t>(s[k + j].unicode(), c);
                        body.append(c, 2);
                    }
                } else {
                    body.append(s.mid(k, take).toLatin1());
                }
                k += take;
            }
        }
        flush();
        std::vector<qsizetype> recordStart;
        for (size_t r = 0; r < records.size(); ++r) {
            recordStart.push_back(out.size());
            record(out, r == 0 ? 0x00FC : 0x003C, records[r]);
        }
        Bytes ext;
        ext.u16(8);
        for (const auto& [rec, off] : buckets) {
            // The string's absolute stream position is the record start plus the 4-byte record
            // header plus its offset in the body; the second field is that offset counted from the
            // record start.
            ext.u32(uint32_t(recordStart[rec] + 4 + off));
            ext.u16(uint16_t(off + 4));
            ext.u16(0);
        }
        // Each bucket takes 8 bytes after the 2-byte count, so more than 1027 buckets (over 8216
        // distinct strings) leave EXTSST out.
        if (ext.data().size() <= MaxRecordData) record(out, 0x00FF, ext.data());
    }

    QByteArray buildSheet(const Sheet& s) const
    {
        QByteArray out;
        record(out, 0x0809, bofRecord(0x0010));
        Bytes dim;
        dim.u32(0);
        // The row range runs from 0 up to rows, one past the last row used; the column range from
        // 0 up to the column count.
        dim.u32(uint32_t(s.rows));
        dim.u16(0);
        dim.u16(uint16_t(s.columns.size()));
        dim.u16(0);
        record(out, 0x0200, dim.data());
        for (int c = 0; c < s.columns.size(); ++c) {
            Bytes ci;
            ci.u16(uint16_t(c));
            ci.u16(uint16_t(c));
            // Width is in 1/256 of a character, with one character added and capped at 255; e.g. a
            // width of 10 gives 11*256 = 2816.
            ci.u16(uint16_t(std::min(255, s.widths[c] + 1) * 256));
            ci.u16(uint16_t(s.columnXf[c])); // the column's format and alignment
            ci.u16(0);
            ci.u16(0);
            record(out, 0x007D, ci.data());
        }
        out.append(s.cells);
        Bytes w2;
        // Only the first sheet gets the 0x06B6 option word, the others 0x00B6; sheet names are
        // unique, so comparing names finds the first sheet.
        w2.u16(m_sheets.front().name == s.name ? 0x06B6 : 0x00B6);
        w2.u16(0);
        w2.u16(0);
        w2.u16(64);
        w2.u16(0);
        w2.u16(0);
        w2.u16(0);
        w2.u32(0);
        record(out, 0x023E, w2.data());
        record(out, 0x000A, {});
        return out;
    }

    // The format, alignment and weight of one cell XF; its index is 16 plus its place in m_xfs.
    struct Xf {
        ExportFormat format;
        ExportAlignment align;
        bool bold;
    };

    QString m_file;
    std::vector<Sheet> m_sheets;
    QStringList m_sst;
    QHash<QString, uint32_t> m_sstIndex;
    qint64 m_sstTotal = 0;
    std::vector<Xf> m_xfs;
    QHash<int, int> m_xfIndex;
    // Byte positions in the globals of each BOUNDSHEET offset field, in sheet order; buildGlobals
    // fills them and save patches them.
    std::vector<qsizetype> m_boundSheetPos;
};

} // namespace

std::unique_ptr<SpreadsheetWriter> CreateXlsWriter(const QString& fileName) { return std::make_unique<XlsWriter>(fileName); }
