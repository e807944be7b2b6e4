// A folder of dBase III/IV and FoxPro tables, one table per .dbf file. The
// header and records come through shapelib; memo files (.FPT, .DBT), which
// shapelib does not read, and the value texts are handled here.
#include "common/AnsiCodec.h"
#include "import/sources/Readers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <shapefil.h>

#include <cmath>
#include <cstring>

namespace {

// Code page mark (language driver id, header byte 29) to an encoding name.
QString codecForLanguageDriver(int ldid)
{
    // Several marks map to the same encoding. An unknown mark gives an empty name, which
    // MemoFile::decode handles by falling back to FromAnsi.
    switch (ldid) {
    case 0x01: return QStringLiteral("IBM437");
    case 0x02: return QStringLiteral("IBM850");
    case 0x03: return QStringLiteral("windows-1252");
    case 0x04: return QStringLiteral("macintosh");
    case 0x13: case 0x7B: return QStringLiteral("Shift_JIS");
    case 0x26: case 0x65: return QStringLiteral("IBM866");
    case 0x4D: case 0x7A: return QStringLiteral("GBK");
    case 0x4E: case 0x79: return QStringLiteral("windows-949");
    case 0x4F: case 0x78: return QStringLiteral("Big5");
    case 0x57: case 0x58: case 0x59: return QStringLiteral("windows-1252");
    case 0x64: return QStringLiteral("IBM852");
    case 0x7C: return QStringLiteral("windows-874");
    case 0x7D: return QStringLiteral("windows-1255");
    case 0x7E: return QStringLiteral("windows-1256");
    case 0xC8: return QStringLiteral("windows-1250");
    case 0xC9: return QStringLiteral("windows-1251");
    case 0xCA: return QStringLiteral("windows-1254");
    case 0xCB: return QStringLiteral("windows-1253");
    case 0xCC: return QStringLiteral("windows-1257");
    default: return {}; // no mark: the installation's ANSI code page
    }
}

// Acts as the deleter for the shapelib handle, so the handle is closed on every exit, including
// the throws raised while reading records.
struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};

// Locates and loads a table's memo file and holds the table's code page. Through decode, the same
// codec also serves field names and C values. A missing or unreadable memo file leaves m_bytes
// empty, so present() is false.
class MemoFile {
public:
    MemoFile(const QString& dbf, int version, QString codec)
        : m_codec(std::move(codec))
    {
        const QFileInfo fi(dbf);
        const QDir dir = fi.absoluteDir();
        for (const QString& f : dir.entryList(QDir::Files)) {
            const QFileInfo mi(f);
            // The memo file is matched on the .dbf's complete base name, ignoring case, so `T.DBF`
            // finds `t.fpt`. The first .fpt or .dbt in the listing wins.
            if (mi.completeBaseName().compare(fi.completeBaseName(), Qt::CaseInsensitive) != 0) continue;
            const QString ext = mi.suffix().toLower();
            if (ext == u"fpt" || ext == u"dbt") {
                m_path = dir.filePath(f);
                m_fox = ext == u"fpt";
                break;
            }
        }
        if (m_path.isEmpty()) return;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly)) return;
        if (file.size() > ImportLimits::MaxFileBytes) throw ImportError(QStringLiteral("%1: the memo file is too large").arg(m_path));
        m_bytes = file.readAll();
        // A memo file shorter than 512 bytes is still kept, and present() is true, but it keeps
        // the default block size.
        if (m_bytes.size() < 512) return;
        // FoxPro stores a big-endian block size at offset 6. When m_dbase4 holds (low three
        // version bits equal to 3 and bit 0x08 set), a non-zero little-endian size at offset 20 is
        // used. Every other case uses 512.
        if (m_fox) {
            m_blockSize = qFromBigEndian<uint16_t>(m_bytes.constData() + 6);
        } else {
            m_dbase4 = (version & 0x07) == 0x03 && (version & 0x08);
            const uint16_t bs = qFromLittleEndian<uint16_t>(m_bytes.constData() + 20);
            m_blockSize = m_dbase4 && bs ? bs : 512;
        }
        // A zero block size would place every block at offset 0, so it falls back to 512.
        if (m_blockSize == 0) m_blockSize = 512;
    }

    bool present() const { return !m_bytes.isEmpty(); }
    const QString& path() const { return m_path; }

    // Text of a memo block; null for block 0 (no memo).
    QString read(quint64 block) const
    {
        if (block == 0) return {};
        // Blocks are counted from the start of the file in units of m_blockSize, so block 8 with
        // 64-byte blocks starts at byte 512.
        const quint64 off = block * m_blockSize;
        if (off >= quint64(m_bytes.size()))
            throw ImportError(QStringLiteral("%1: memo block %2 lies beyond the end of the memo file").arg(m_path).arg(block));
        const char* p = m_bytes.constData() + off;
        const quint64 avail = quint64(m_bytes.size()) - off;
        QByteArray data;
        // There are three layouts. FoxPro blocks carry a big-endian length at byte 4 with data
        // from byte 8. dBase IV blocks marked 0xFF 0xFF carry a little-endian length that includes
        // the 8-byte head. Any other block is read up to the first 0x1A or the end of the file.
        if (m_fox) {
            if (avail < 8) throw ImportError(QStringLiteral("%1: memo block %2 is cut short").arg(m_path).arg(block));
            const quint32 len = qFromBigEndian<quint32>(p + 4);
            // Comparing against avail - 8 only after checking avail >= 8 keeps the unsigned
            // subtraction from wrapping.
            if (len > avail - 8) throw ImportError(QStringLiteral("%1: memo block %2 claims %3 bytes, the file holds %4").arg(m_path).arg(block).arg(len).arg(avail - 8));
            data = QByteArray(p + 8, qsizetype(len));
        } else if (m_dbase4 && avail >= 8 && quint8(p[0]) == 0xFF && quint8(p[1]) == 0xFF) {
            const quint32 len = qFromLittleEndian<quint32>(p + 4);
            if (len < 8 || len - 8 > avail - 8) throw ImportError(QStringLiteral("%1: memo block %2 has a bad length").arg(m_path).arg(block));
            data = QByteArray(p + 8, qsizetype(len - 8));
        } else {
            qsizetype end = 0;
            while (quint64(end) < avail && p[end] != '\x1A') ++end;
            data = QByteArray(p, end);
        }
        return decode(data);
    }

    QString decode(const QByteArray& bytes) const
    {
        // An empty codec name, or a name that QStringDecoder does not know, falls back to
        // FromAnsi.
        if (m_codec.isEmpty()) return FromAnsi(bytes);
        QStringDecoder dec(m_codec.toUtf8().constData());
        return dec.isValid() ? dec.decode(bytes) : FromAnsi(bytes);
    }

private:
    QString m_path;
    QString m_codec;
    QByteArray m_bytes;
    bool m_fox = false;
    bool m_dbase4 = false;
    quint32 m_blockSize = 512;
};

class DbfFolderSource : public ImportSource {
public:
    explicit DbfFolderSource(const QString& folder)
        : ImportSource(folder)
    {
        QDir dir(folder);
        // Only readable .dbf files, in any letter case, become tables, each named by its complete
        // base name, so `a.b.DBF` → `a.b`.
        for (const QString& f : dir.entryList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase)) {
            if (QFileInfo(f).suffix().compare(u"dbf", Qt::CaseInsensitive) != 0) continue;
            m_tables << QFileInfo(f).completeBaseName();
            m_files << dir.filePath(f);
        }
    }
    QStringList tableNames() const override { return m_tables; }
    QString readerName() const override { return QStringLiteral("dbf"); }

protected:
    std::unique_ptr<ImportTable> loadTable(const QString& name) override
    {
        return ReadDbfTable(m_files.value(m_tables.indexOf(name)), name);
    }

public:
    // Checks the raw 32-byte header before handing the file to shapelib: the header length, the
    // record length and the claimed count must fit the file size. For example, a 1000-byte file
    // with a 200-byte header and 50-byte records has room for 16 records, so a claim of 17 throws.
    static std::unique_ptr<ImportTable> ReadDbfTable(const QString& file, const QString& name)
    {
        QFile raw(file);
        if (!raw.open(QIODevice::ReadOnly)) throw ImportError(QStringLiteral("%1: the file cannot be opened").arg(file));
        const QByteArray head = raw.read(32);
        const qint64 fileSize = raw.size();
        raw.close();
        if (head.size() < 32) throw ImportError(QStringLiteral("%1: not a dBase table (the header is cut short)").arg(file));
        const quint8 version = quint8(head[0]);
        const quint32 claimed = qFromLittleEndian<quint32>(head.constData() + 4);
        const quint16 headerLen = qFromLittleEndian<quint16>(head.constData() + 8);
        const quint16 recordLen = qFromLittleEndian<quint16>(head.constData() + 10);
        if (headerLen < 33 || recordLen < 1 || headerLen > fileSize)
            throw ImportError(QStringLiteral("%1: not a dBase table (header length %2, record length %3)").arg(file).arg(headerLen).arg(recordLen));
        const qint64 room = (fileSize - headerLen) / recordLen;
        if (qint64(claimed) > room)
            throw ImportError(QStringLiteral("%1: the header claims %2 records but the file holds only %3").arg(file).arg(claimed).arg(room));

        // QFile::encodeName produces the local 8-bit file name that shapelib's C API opens.
        std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFOpen(QFile::encodeName(file).constData(), "rb"));
        if (!dbf) throw ImportError(QStringLiteral("%1: not a readable dBase table").arg(file));
        // Byte 29 selects the code page used for field names, C values and memo texts, all decoded
        // through memo.decode.
        const QString codec = codecForLanguageDriver(quint8(head[29]));
        MemoFile memo(file, version, codec);

        QStringList fields;
        std::vector<int> use; // field numbers shown (system fields left out)
        const int n = DBFGetFieldCount(dbf.get());
        for (int i = 0; i < n; ++i) {
            char title[XBASE_FLDNAME_LEN_READ + 1] = {};
            int width = 0, decimals = 0;
            DBFGetFieldInfo(dbf.get(), i, title, &width, &decimals);
            // Reads shapelib's field-type array directly. Because type '0' fields are skipped,
            // `use` maps each shown column k to its file field i.
            const char type = dbf->pachFieldType[i];
            if (type == '0') continue; // FoxPro's _NullFlags
            QString fieldName = memo.decode(QByteArray(title)).trimmed();
            // A fallback name uses the 1-based file field number, which counts skipped fields, so
            // it can jump past a hidden column.
            if (fieldName.isEmpty() || fields.contains(fieldName, Qt::CaseInsensitive)) fieldName = QStringLiteral("F%1").arg(i + 1);
            fields << fieldName;
            use.push_back(i);
        }
        auto table = std::make_unique<ImportTable>(name, fields);
        const int records = DBFGetRecordCount(dbf.get());
        // Checked before any row is read, using the full record count including deleted records.
        if (qint64(records) * qint64(use.size()) > ImportLimits::MaxCells)
            throw ImportError(QStringLiteral("%1: too many values to import").arg(file));
        // Both buffers are reused for every row. A null leaves the previous text in values[k], but
        // nulls[k] marks it.
        std::vector<QString> values(use.size());
        std::vector<bool> nulls(use.size());
        for (int r = 0; r < records; ++r) {
            const char* rec = DBFReadTuple(dbf.get(), r);
            if (!rec) throw ImportError(QStringLiteral("%1: record %2 cannot be read").arg(file).arg(r + 1));
            if (rec[0] == '*') continue; // deleted
            for (size_t k = 0; k < use.size(); ++k) {
                const int i = use[k];
                const char* p = rec + dbf->panFieldOffset[i];
                const int w = dbf->panFieldSize[i];
                nulls[k] = !fieldText(dbf->pachFieldType[i], p, w, dbf->panFieldDecimals[i], memo, file, &values[k]);
            }
            table->appendRow(values, nulls);
        }
        return table;
    }

private:
    // False for a null (blank number or date, no memo).
    static bool fieldText(char type, const char* p, int w, int decimals, const MemoFile& memo, const QString& file, QString* out)
    {
        // Works on a copy of the field's w raw bytes. Number and date texts treat NUL bytes as
        // blanks before trimming.
        QByteArray raw(p, w);
        auto trimmedAscii = [&] {
            QByteArray t = raw;
            t.replace('\0', ' ');
            return t.trimmed();
        };
        switch (type) {
        case 'N':
        case 'F': {
            const QByteArray t = trimmedAscii();
            // A blank or '*'-filled number is null. Any other text is passed on as trimmed text,
            // not parsed, so ` -12.50` → `-12.50`.
            if (t.isEmpty() || t.startsWith('*')) return false;
            *out = QString::fromLatin1(t);
            return true;
        }
        case 'D': {
            const QByteArray t = trimmedAscii();
            const QDate d = QDate::fromString(QString::fromLatin1(t), QStringLiteral("yyyyMMdd"));
            // A blank or invalid date is null, and a valid date is rewritten with dashes between
            // its parts.
            if (!d.isValid()) return false;
            *out = d.toString(QStringLiteral("yyyy-MM-dd"));
            return true;
        }
        case 'L': {
            // Only the first byte is looked at. Any byte other than T/t/Y/y or F/f/N/n, such as
            // '?' or a blank, is null.
            const char c = w > 0 ? p[0] : ' ';
            if (c == 'T' || c == 't' || c == 'Y' || c == 'y') { *out = QStringLiteral("TRUE"); return true; }
            if (c == 'F' || c == 'f' || c == 'N' || c == 'n') { *out = QStringLiteral("FALSE"); return true; }
            return false;
        }
        case 'I':
            if (w != 4) return false;
            *out = QString::number(qFromLittleEndian<qint32>(p));
            return true;
        case 'B':
        case 'O': {
            // An 8-byte B or O is read as a little-endian double. Other widths go to memoText.
            if (w != 8) { // dBase IV stores B as a memo block number
                return memoText(raw, memo, file, out);
            }
            double v;
            memcpy(&v, p, 8);
            v = qFromLittleEndian<double>(&v);
            *out = QString::number(v, 'f', decimals > 0 ? decimals : 6);
            // With no decimals, the fixed form is replaced by 'g' with 15 significant digits, so
            // 0.1 gives `0.1` rather than `0.100000`.
            if (decimals <= 0) *out = QString::number(v, 'g', 15);
            return true;
        }
        case 'Y': {
            if (w != 8) return false;
            const qint64 v = qFromLittleEndian<qint64>(p);
            *out = QString::number(double(v) / 10000.0, 'f', 4);
            return true;
        }
        case 'T': {
            if (w != 8) return false;
            // T holds a Julian day number followed by milliseconds since midnight. Day 0 is null.
            const qint32 jd = qFromLittleEndian<qint32>(p);
            const qint32 ms = qFromLittleEndian<qint32>(p + 4);
            if (jd == 0) return false;
            const QDate d = QDate::fromJulianDay(jd);
            *out = d.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + QTime(0, 0).addMSecs(ms).toString(QStringLiteral("hh:mm:ss"));
            return true;
        }
        case 'M':
        case 'G':
        case 'P':
            // G and P are always null, and only M reads text from the memo file.
            if (type != 'M') return false;
            return memoText(raw, memo, file, out);
        default: { // C and anything else: text, trailing blanks dropped
            qsizetype end = raw.size();
            while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0')) --end;
            *out = memo.decode(raw.left(end));
            return true;
        }
        }
    }

    // A 4-byte field holds a little-endian binary block number. Wider fields hold the number as
    // ASCII digits, so `        12` → block 12. Blank text or block 0 is null, and text that is
    // not a number throws.
    static bool memoText(const QByteArray& raw, const MemoFile& memo, const QString& file, QString* out)
    {
        quint64 block = 0;
        if (raw.size() == 4) {
            block = qFromLittleEndian<quint32>(raw.constData());
        } else {
            const QByteArray t = QByteArray(raw).replace('\0', ' ').trimmed();
            if (t.isEmpty()) return false;
            bool ok = false;
            block = t.toULongLong(&ok);
            if (!ok) throw ImportError(QStringLiteral("%1: a memo field holds \"%2\" instead of a block number").arg(file, QString::fromLatin1(t)));
        }
        if (block == 0) return false;
        // A missing memo file becomes an error only once a non-zero block is actually referenced.
        if (!memo.present()) throw ImportError(QStringLiteral("%1: the table has memo fields but its memo file (.fpt/.dbt) is missing").arg(file));
        *out = memo.read(block);
        return true;
    }

    QStringList m_tables;
    QStringList m_files;
};

} // namespace

std::unique_ptr<ImportSource> OpenDbfFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) throw ImportError(QStringLiteral("%1: the folder does not exist").arg(folder));
    return std::make_unique<DbfFolderSource>(folder);
}

std::unique_ptr<ImportTable> ReadDbfFile(const QString& file)
{
    // Reads a single file outside any folder source, naming the table by the file's complete base
    // name.
    return DbfFolderSource::ReadDbfTable(file, QFileInfo(file).completeBaseName());
}
