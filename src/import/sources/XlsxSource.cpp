// .xlsx workbooks: the zip archive read with libzip, its XML parts pulled
// through QXmlStreamReader in chunks so that a sheet is never held whole.
#include "import/sources/CellText.h"
#include "import/sources/Readers.h"
#include "import/sources/SheetXml.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <charconv>
#include <cmath>

namespace {

// The main SpreadsheetML namespace, transitional or strict (or none, as
// some writers leave it).
bool IsSpreadsheetNamespace(QStringView ns)
{
    return ns.isEmpty() || ns == u"http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           ns == u"http://purl.oclc.org/ooxml/spreadsheetml/main";
}

// Releases an archive opened read-only; zip_discard closes it without writing anything back.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

class ZipArchive {
public:
    // With bytes, the archive is read from a copy held in m_bytes; with none, libzip opens the
    // file at the path. Either way a failure to open becomes an ImportError naming the file.
    ZipArchive(const QString& file, const QByteArray* bytes)
        : m_file(file)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_t* z = nullptr;
        if (bytes) {
            m_bytes = *bytes;
            // The last-but-one argument 0 tells libzip not to free the buffer, so m_bytes must
            // outlive the archive. It does, because m_bytes is declared before m_zip and is
            // therefore destroyed after it.
            zip_source_t* src = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
            if (src) {
                z = zip_open_from_source(src, ZIP_RDONLY, &error);
                // The source is freed here only when opening failed; once opened, the archive owns
                // it.
                if (!z) zip_source_free(src);
            }
        } else {
            z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, nullptr);
        }
        zip_error_fini(&error);
        if (!z) throw ImportError(QStringLiteral("%1: not an .xlsx workbook (the file is not a readable zip archive)").arg(file));
        m_zip.reset(z);
    }

    bool has(const QString& part) const { return index(part) >= 0; }

    // Returns the entry index of a part, or a negative value when absent. A leading '/' is dropped
    // because zip entry names have none. An exact, raw-byte match is tried first, then a
    // case-insensitive one, so "XL/Workbook.xml" still finds "xl/workbook.xml".
    zip_int64_t index(const QString& part) const
    {
        QString p = part;
        if (p.startsWith(u'/')) p.remove(0, 1);
        zip_int64_t i = zip_name_locate(m_zip.get(), p.toUtf8().constData(), ZIP_FL_ENC_RAW);
        if (i < 0) i = zip_name_locate(m_zip.get(), p.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
        return i;
    }

    // Opens a part for reading; the caller pulls chunks through read().
    std::unique_ptr<zip_file_t, ZipFileCloser> open(const QString& part) const
    {
        const zip_int64_t i = index(part);
        if (i < 0) throw ImportError(QStringLiteral("%1: the workbook lacks the part %2").arg(m_file, part));
        zip_file_t* f = zip_fopen_index(m_zip.get(), zip_uint64_t(i), 0);
        if (!f) throw ImportError(QStringLiteral("%1: the part %2 cannot be unpacked (%3)").arg(m_file, part, QString::fromUtf8(zip_strerror(m_zip.get()))));
        return std::unique_ptr<zip_file_t, ZipFileCloser>(f);
    }

    const QString& file() const { return m_file; }

    // Size the zip directory claims for a part, or -1 when the part is missing or the size is not
    // recorded. Sizes beyond INT64_MAX are clamped so the comparison with the limit stays valid.
    qint64 declaredSize(const QString& part) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        const zip_int64_t i = index(part);
        if (i < 0 || zip_stat_index(m_zip.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return -1;
        return st.size > zip_uint64_t(INT64_MAX) ? INT64_MAX : qint64(st.size);
    }

private:
    // Used only in error messages.
    QString m_file;
    QByteArray m_bytes;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

// Pulls XML tokens from a zip part, unpacking 64 KiB at a time and counting
// what was unpacked: a part that unpacks beyond the limit is refused, which
// stops zip bombs whatever the archive's directory claims.
class PartReader {
public:
    // m_file is initialised by open(), so a missing part throws before the size check. The
    // initialiser order follows the declaration order of m_zip, m_part and m_file.
    PartReader(const ZipArchive& zip, const QString& part)
        : m_zip(zip)
        , m_part(part)
        , m_file(zip.open(part))
    {
        // The directory's word is checked first (cheap); the count in feed()
        // catches an archive that lies about it.
        const qint64 declared = zip.declaredSize(part);
        if (declared > ImportLimits::MaxPartBytes)
            throw ImportError(QStringLiteral("%1: the part %2 unpacks to %3 MiB, more than %4 MiB; refusing it as a zip bomb")
                                  .arg(zip.file(), part)
                                  .arg(declared / (1024 * 1024))
                                  .arg(ImportLimits::MaxPartBytes / (1024 * 1024)));
    }

    // Returns the next token, feeding more unpacked bytes whenever the reader runs dry
    // mid-document. Once feed() has hit the end of the part, a further premature end is a real
    // truncation and goes to fail(). Because fail() never returns, the loop ends only by returning
    // a token or throwing.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto t = m_xml.readNext();
            if (t != QXmlStreamReader::Invalid) return t;
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_eof) {
                feed();
                continue;
            }
            fail(m_xml.errorString());
        }
    }
    QXmlStreamReader& xml() { return m_xml; }
    [[noreturn]] void fail(const QString& what) const
    {
        throw ImportError(QStringLiteral("%1: %2 is damaged (%3)").arg(m_zip.file(), m_part, what));
    }

private:
    // Unpacks at most 64 KiB into a stack buffer and hands it to the XML reader. A read of zero
    // bytes marks the end of the part instead of adding data.
    void feed()
    {
        char buf[65536];
        const zip_int64_t got = zip_fread(m_file.get(), buf, sizeof buf);
        if (got < 0) fail(QStringLiteral("unpacking failed"));
        if (got == 0) {
            m_eof = true;
            return;
        }
        // The total counts bytes actually unpacked, so a part whose directory entry understates
        // its size is still stopped once the real output passes the limit.
        m_total += got;
        if (m_total > ImportLimits::MaxPartBytes)
            throw ImportError(QStringLiteral("%1: the part %2 unpacks to more than %3 MiB; refusing it as a zip bomb")
                                  .arg(m_zip.file(), m_part)
                                  .arg(ImportLimits::MaxPartBytes / (1024 * 1024)));
        m_xml.addData(QByteArray(buf, qsizetype(got)));
    }

    const ZipArchive& m_zip;
    QString m_part;
    std::unique_ptr<zip_file_t, ZipFileCloser> m_file;
    QXmlStreamReader m_xml;
    // Set once zip_fread reports the end, so next() stops asking for more data.
    bool m_eof = false;
    qint64 m_total = 0;
};

// Turns a relationship target into a zip part name relative to baseFolder. With base
// "xl/worksheets/" and target "../media/a.png", the segments xl, worksheets, .. and media collapse
// to "xl/media/a.png". A target starting with '/' is taken from the package root. A ".." past the
// root is dropped.
QString resolveTarget(const QString& baseFolder, const QString& target)
{
    if (target.startsWith(u'/')) return target.mid(1);
    QStringList parts = (baseFolder + target).split(u'/', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& p : parts) {
        if (p == u"..") {
            if (!out.isEmpty()) out.removeLast();
        } else if (p != u".") {
            out << p;
        }
    }
    return out.join(u'/');
}

// Maps each relationship Id to its resolved part name, and fills types with Id to Type when it is
// given. A missing .rels part yields an empty map rather than an error. Elements are matched by
// local name only, and a repeated Id keeps its last entry.
QHash<QString, QString> readRelationships(const ZipArchive& zip, const QString& part, const QString& baseFolder,
                                          QHash<QString, QString>* types = nullptr)
{
    QHash<QString, QString> out;
    if (!zip.has(part)) return out;
    PartReader r(zip, part);
    for (;;) {
        const auto t = r.next();
        if (t == QXmlStreamReader::EndDocument) break;
        if (t == QXmlStreamReader::StartElement && r.xml().name() == u"Relationship") {
            const auto a = r.xml().attributes();
            const QString id = a.value(QLatin1String("Id")).toString();
            out.insert(id, resolveTarget(baseFolder, a.value(QLatin1String("Target")).toString()));
            if (types) types->insert(id, a.value(QLatin1String("Type")).toString());
        }
    }
    return out;
}

class XlsxSource : public ImportSource {
public:
    // Finds the workbook part, reads its relationships and sheet list, and records where the
    // shared strings and styles live. Sheet contents and shared parts are read later, on demand.
    XlsxSource(const QString& file, const QByteArray* bytes, bool header)
        : ImportSource(file)
        , m_zip(file, bytes)
        , m_header(header)
    {
        // The workbook part is named by the package relationships.
        QString workbook = QStringLiteral("xl/workbook.xml");
        QHash<QString, QString> rootTypes;
        const auto root = readRelationships(m_zip, QStringLiteral("_rels/.rels"), QString(), &rootTypes);
        for (auto it = root.begin(); it != root.end(); ++it)
            if (rootTypes.value(it.key()).endsWith(u"/officeDocument")) workbook = it.value();
        if (!m_zip.has(workbook))
            throw ImportError(QStringLiteral("%1: not an .xlsx workbook (a zip archive without a workbook part)").arg(file));
        // Folder of the workbook part, with its trailing slash, e.g. "xl/" for "xl/workbook.xml".
        // It is empty for a part at the root.
        const QString folder = workbook.contains(u'/') ? workbook.left(workbook.lastIndexOf(u'/') + 1) : QString();
        // For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels", the rels part that sits
        // beside it.
        const QString relsPart = folder + QStringLiteral("_rels/") + workbook.mid(folder.size()) + QStringLiteral(".rels");
        QHash<QString, QString> types;
        const auto rels = readRelationships(m_zip, relsPart, folder, &types);

        PartReader r(m_zip, workbook);
        for (;;) {
            const auto t = r.next();
            if (t == QXmlStreamReader::EndDocument) break;
            if (t != QXmlStreamReader::StartElement) continue;
            // Extension elements of later Excel versions reuse these local
            // names in their own namespaces (x15ac etc.): only the
            // spreadsheet namespace counts.
            if (!IsSpreadsheetNamespace(r.xml().namespaceUri())) continue;
            const auto name = r.xml().name();
            if (name == u"workbookPr") {
                const QString v = r.xml().attributes().value(QLatin1String("date1904")).toString();
                // The 1904 date system shifts every date serial, so this flag goes to SerialToText
                // for every date cell.
                m_date1904 = v == u"1" || v == u"true";
            } else if (name == u"sheet") {
                const auto a = r.xml().attributes();
                QString id;
                // The relationship id attribute carries a namespace prefix (r:id), so it is found
                // by local name instead of a qualified lookup.
                for (const auto& attr : a)
                    if (attr.name() == u"id") id = attr.value().toString();
                // Chart and dialog sheets hold no cell grid and are not offered as tables.
                if (types.value(id).endsWith(u"/chartsheet") || types.value(id).endsWith(u"/dialogsheet")) continue;
                const QString target = rels.value(id);
                if (target.isEmpty()) continue;
                // m_tables and m_sheetParts are appended together, so a table's index in one gives
                // its part in the other. Each sheet name gets a '$' suffix.
                m_tables << a.value(QLatin1String("name")).toString() + u'$';
                m_sheetParts << target;
            }
        }
        // The shared strings and styles parts are found by relationship type rather than by a
        // fixed path.
        for (auto it = rels.begin(); it != rels.end(); ++it) {
            const QString type = types.value(it.key());
            if (type.endsWith(u"/sharedStrings")) m_sharedStringsPart = it.value();
            else if (type.endsWith(u"/styles")) m_stylesPart = it.value();
        }
    }

    QStringList tableNames() const override { return m_tables; }
    QString readerName() const override { return QStringLiteral("xlsx"); }

protected:
    // Shared strings and styles load on the first table request. The sheet is then scanned element
    // by element: each row sets the current row and resets the column, and each cell goes to
    // readCell, which advances the position.
    std::unique_ptr<ImportTable> loadTable(const QString& name) override
    {
        loadSharedParts();
        const QString part = m_sheetParts.value(m_tables.indexOf(name));
        // Worksheets hold nearly all the bytes: they are unpacked whole and
        // walked by the small scanner instead of the general XML reader.
        const QByteArray xml = readPart(part);
        SheetXmlScanner x(xml);
        SheetGrid grid;
        // For example, 4,000,000 bytes of sheet XML reserves room for about 100,000 cells.
        grid.reserve(xml.size() / 40); // a cell takes some 30 to 60 bytes of XML
        qint64 row = -1;
        int col = -1;
        try {
            for (;;) {
                const auto t = x.next();
                if (t == SheetXmlScanner::End) break;
                if (t == SheetXmlScanner::EndTag) continue;
                const QByteArrayView el = x.name();
                if (el == "row") {
                    bool ok = false;
                    const qint64 n = x.attribute("r").toLongLong(&ok);
                    // The r attribute is 1-based. When it is missing or not a number, the row
                    // follows the previous one, so the first row without r after the start becomes
                    // row 0.
                    row = ok ? n - 1 : row + 1;
                    // -1 so that a first cell without a reference lands in column 0.
                    col = -1;
                } else if (el == "c") {
                    readCell(x, t == SheetXmlScanner::EmptyTag, grid, row, col);
                }
            }
            if (!x.error().isEmpty()) throw ImportError(QStringLiteral("%1 is damaged (%2)").arg(part, x.error()));
        } catch (const ImportError& e) {
            const QString text = e.text();
            // Messages that already start with the source location, such as those from readPart,
            // pass through unchanged. Others, such as the shared-string error from readCell, get
            // the location and sheet name added in front.
            if (text.startsWith(location())) throw;
            throw ImportError(QStringLiteral("%1: sheet %2: %3").arg(location(), name, text));
        }
        return std::move(grid).toTable(name, m_header, location());
    }

private:
    // Unpacks a whole part into memory, refusing it as a zip bomb if either the declared size or
    // the running count of unpacked bytes exceeds the part limit.
    QByteArray readPart(const QString& part) const
    {
        const qint64 declared = m_zip.declaredSize(part);
        auto refuse = [&](qint64 size) {
            return ImportError(QStringLiteral("%1: the part %2 unpacks to %3 MiB, more than %4 MiB; refusing it as a zip bomb")
                                   .arg(location(), part)
                                   .arg(size / (1024 * 1024))
                                   .arg(ImportLimits::MaxPartBytes / (1024 * 1024)));
        };
        if (declared > ImportLimits::MaxPartBytes) throw refuse(declared);
        auto f = m_zip.open(part);
        QByteArray out;
        // With an unknown size (-1) or zero, nothing is reserved and the buffer grows as chunks
        // arrive.
        if (declared > 0) out.reserve(qsizetype(declared));
        char buf[65536];
        for (;;) {
            const zip_int64_t got = zip_fread(f.get(), buf, sizeof buf);
            if (got < 0) throw ImportError(QStringLiteral("%1: the part %2 cannot be unpacked").arg(location(), part));
            if (got == 0) break;
            // counted as read: the directory may lie about the size
            if (out.size() + got > ImportLimits::MaxPartBytes) throw refuse(out.size() + got);
            out.append(buf, qsizetype(got));
        }
        return out;
    }

    // Column (0-based) and row (0-based) of a reference like "AB12"; -1 for a missing part.
    static void parseRef(QByteArrayView ref, int* col, qint64* row)
    {
        qsizetype i = 0;
        int c = 0;
        for (; i < ref.size(); ++i) {
            char ch = ref[i];
            if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
            if (ch < 'A' || ch > 'Z') break;
            // Growth stops once c passes 16384, and the row stops growing at 2^40, so a very long
            // reference cannot overflow.
            if (c <= 16384) c = c * 26 + (ch - 'A' + 1);
        }
        *col = i == 0 ? -1 : c - 1;
        qint64 r = 0;
        const qsizetype digits = i;
        for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i)
            if (r < (qint64(1) << 40)) r = r * 10 + (ref[i] - '0');
        *row = (i == digits || i != ref.size()) ? -1 : r - 1;
    }

    // Accepts a number only if the whole text parses once surrounding whitespace is trimmed. An
    // empty or whitespace-only value returns false. A leading '+' is skipped because
    // std::from_chars does not accept one.
    static bool parseNumber(QByteArrayView raw, double* value)
    {
        while (!raw.isEmpty() && (raw.front() == ' ' || raw.front() == '\n' || raw.front() == '\t' || raw.front() == '\r')) raw = raw.sliced(1);
        while (!raw.isEmpty() && (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\t' || raw.back() == '\r')) raw.chop(1);
        if (raw.isEmpty()) return false;
        const char* b = raw.data();
        if (*b == '+') ++b;
        const auto r = std::from_chars(b, raw.data() + raw.size(), *value);
        return r.ec == std::errc() && r.ptr == raw.data() + raw.size();
    }

    // Reads one cell at the scanner's position and stores its text in the grid. row and col are
    // updated even for empty or valueless cells, so later cells without a reference land in the
    // right place.
    void readCell(SheetXmlScanner& x, bool empty, SheetGrid& grid, qint64& row, int& col)
    {
        QByteArrayView ref, type, styleText;
        x.attributes("r", &ref, "t", &type, "s", &styleText);
        if (!ref.isEmpty()) {
            int c;
            qint64 rr;
            parseRef(ref, &c, &rr);
            // A ref with no column part falls back to the next column, and one with no row part
            // keeps the current row.
            col = c >= 0 ? c : col + 1;
            if (rr >= 0) row = rr;
        } else {
            ++col;
        }
        // A cell before any row element goes into row 0.
        if (row < 0) row = 0;
        if (empty) return;
        int style = 0;
        for (char ch : styleText) {
            // The style index stops at the first non-digit, and the size check prevents overflow.
            // An absent s leaves style 0.
            if (ch < '0' || ch > '9' || style > 1000000) break;
            style = style * 10 + (ch - '0');
        }
        QString value;
        QByteArrayView rawValue;
        bool hasValue = false;
        bool inPhonetic = false;
        // These types carry their value as text, so v is decoded. Other types keep the raw bytes
        // of v so they can be parsed as numbers or indices.
        const bool textual = type == "str" || type == "inlineStr" || type == "e" || type == "d";
        for (;;) {
            const auto t = x.next();
            // A document ending inside a cell stores nothing for it.
            if (t == SheetXmlScanner::End) return;
            const QByteArrayView el = x.name();
            if (t == SheetXmlScanner::EndTag) {
                if (el == "c") break;
                // Text inside rPh is phonetic guidance, not part of the value, so t elements there
                // are skipped.
                if (el == "rPh") inPhonetic = false;
                continue;
            }
            if (t == SheetXmlScanner::EmptyTag) continue;
            if (el == "v") {
                if (textual) value = x.text();
                else rawValue = x.rawText();
                hasValue = true;
            } else if (el == "t") {
                if (!inPhonetic) {
                    value += x.text();
                    hasValue = true;
                }
            } else if (el == "rPh") {
                inPhonetic = true;
            }
        }
        if (!hasValue) return;
        QString text;
        // The second case covers inline text in t elements with no v, whatever the type attribute
        // says.
        if (textual || (rawValue.isNull() && !value.isNull())) {
            text = value;
        } else if (type == "s") {
            double d = -1;
            // The index must be a whole number within the list. For example, "2" with only two
            // shared strings, or "1.5", throws.
            if (!parseNumber(rawValue, &d) || d < 0 || d >= double(m_sharedStrings.size()) || d != std::floor(d))
                throw ImportError(QStringLiteral("cell %1 refers to shared string %2 that does not exist")
                                      .arg(QString::fromLatin1(ref), QString::fromUtf8(rawValue)));
            text = m_sharedStrings[qsizetype(d)];
        } else if (type == "b") {
            const QByteArray b = rawValue.trimmed().toByteArray();
            // Any value other than "1" or "true" reads as FALSE.
            text = b == "1" || b == "true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else {
            double d = 0;
            if (!parseNumber(rawValue, &d)) {
                // A value that does not parse as a number is kept as its decoded text.
                text = DecodeXmlText(rawValue);
            } else {
                // The style's position in cellXfs picks the number kind. A style index with no
                // entry is treated as a plain number.
                const NumberKind kind = style >= 0 && style < m_styleKinds.size() ? m_styleKinds[style] : NumberKind::Number;
                if (kind == NumberKind::Number || kind == NumberKind::Text)
                    text = IsPlainDecimal(rawValue) ? QString::fromLatin1(rawValue) : GeneralNumberText(d);
                else
                    text = SerialToText(d, kind, m_date1904);
            }
        }
        // A cell that has a value but empty text is stored as empty rather than null text.
        if (text.isNull()) text = QStringLiteral("");
        grid.set(row, col, std::move(text));
    }

    // Loads the shared strings and the number kind of each cell style, once per source.
    void loadSharedParts()
    {
        if (m_sharedLoaded) return;
        // Set before any parsing, so if loading throws, a later loadTable does not try again.
        m_sharedLoaded = true;
        if (!m_sharedStringsPart.isEmpty() && m_zip.has(m_sharedStringsPart)) {
            // As large as the sheets in many workbooks: the small scanner again.
            const QByteArray xml = readPart(m_sharedStringsPart);
            SheetXmlScanner x(xml);
            qint64 total = 0;
            QString item;
            bool inItem = false, inPhonetic = false;
            for (;;) {
                const auto t = x.next();
                if (t == SheetXmlScanner::End) break;
                const QByteArrayView el = x.name();
                if (t == SheetXmlScanner::StartTag) {
                    if (el == "si") {
                        inItem = true;
                        // Each si is one shared string and its index is its position. Its t runs,
                        // including rich-text runs, are joined.
                        item = QStringLiteral("");
                    } else if (el == "rPh") {
                        inPhonetic = true;
                    } else if (el == "t" && inItem && !inPhonetic) {
                        item += x.text();
                    }
                } else if (t == SheetXmlScanner::EmptyTag) {
                    // An empty si still takes an index, keeping the positions of later strings
                    // aligned.
                    if (el == "si") m_sharedStrings << QStringLiteral("");
                } else if (el == "rPh") {
                    inPhonetic = false;
                } else if (el == "si") {
                    inItem = false;
                    total += item.size();
                    m_sharedStrings << item;
                    // Both the count of strings and their total characters are capped, so a small
                    // part cannot expand into an unbounded list.
                    if (m_sharedStrings.size() > ImportLimits::MaxCells || total > ImportLimits::MaxPartBytes)
                        throw ImportError(QStringLiteral("%1: %2 holds too many shared strings").arg(location(), m_sharedStringsPart));
                }
            }
            if (!x.error().isEmpty())
                throw ImportError(QStringLiteral("%1: %2 is damaged (%3)").arg(location(), m_sharedStringsPart, x.error()));
        }
        if (!m_stylesPart.isEmpty() && m_zip.has(m_stylesPart)) {
            PartReader r(m_zip, m_stylesPart);
            QHash<int, NumberKind> custom;
            bool inCellXfs = false;
            for (;;) {
                const auto t = r.next();
                if (t == QXmlStreamReader::EndDocument) break;
                // Only xf elements inside cellXfs are cell styles. Those in cellStyleXfs would
                // shift the indices that cells' s attributes refer to.
                if (t == QXmlStreamReader::EndElement && r.xml().name() == u"cellXfs") inCellXfs = false;
                if (t != QXmlStreamReader::StartElement) continue;
                const auto el = r.xml().name();
                const auto a = r.xml().attributes();
                if (el == u"numFmt") {
                    // Maps a custom format id to its kind. An xf can only see the custom formats
                    // read before it.
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt(), ClassifyNumberFormat(a.value(QLatin1String("formatCode")).toString()));
                } else if (el == u"cellXfs") {
                    inCellXfs = true;
                } else if (el == u"xf" && inCellXfs) {
                    const int id = a.value(QLatin1String("numFmtId")).toInt();
                    // Appending in document order makes the list position equal to the s value on
                    // cells. Ids with no custom format use the built-in table.
                    m_styleKinds << (custom.contains(id) ? custom.value(id) : ClassifyBuiltinFormat(id));
                    if (m_styleKinds.size() > 65536) r.fail(QStringLiteral("too many cell styles"));
                }
            }
        }
    }

    ZipArchive m_zip;
    bool m_header;
    // True when the workbook uses the 1904 date system.
    bool m_date1904 = false;
    QStringList m_tables;
    QStringList m_sheetParts;
    QString m_sharedStringsPart;
    QString m_stylesPart;
    // Guards loadSharedParts so it runs at most once.
    bool m_sharedLoaded = false;
    QStringList m_sharedStrings;
    // Number kind for each cellXfs entry, indexed by a cell's s attribute.
    QList<NumberKind> m_styleKinds;
};

} // namespace

std::unique_ptr<ImportSource> OpenXlsx(const QString& file, bool header)
{
    // The existence check gives a clearer message than a failed zip open would. Passing nullptr
    // makes the archive open the file by path.
    if (!QFileInfo(file).isFile()) throw ImportError(QStringLiteral("%1: the file does not exist").arg(file));
    return std::make_unique<XlsxSource>(file, nullptr, header);
}

std::unique_ptr<ImportSource> OpenXlsxBytes(const QByteArray& bytes, const QString& name, bool header)
{
    // name is used only in messages. The archive keeps its own copy of bytes, so the caller's
    // array need not outlive the source.
    return std::make_unique<XlsxSource>(name, &bytes, header);
}
