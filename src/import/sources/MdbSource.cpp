// Access databases (Jet 3 and Jet 4) through libmdb of mdbtools.
#include "common/AnsiCodec.h"
#include "import/sources/CellText.h"
#include "import/sources/Readers.h"

#include <QFile>
#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QFileInfo>
#include <QTime>

#include <mdbtools.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

#include <vector>

namespace {

// These deleters let unique_ptr call mdb_close and mdb_free_tabledef when a handle or table
// definition leaves scope, including when an ImportError is thrown in the middle of a read.
struct MdbCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct TableDefCloser {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

// "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss" naming a day that exists.
bool IsPossibleDateText(const QString& text)
{
    // Only the forms produced by the formats set in the constructor pass: exactly 10 characters
    // for a day, or 19 with a space and a valid HH:mm:ss. A text with day "00" fails at QDate.
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) return false;
    if (text.size() == 10) return true;
    return text.size() == 19 && text[10] == u' ' && QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss")).isValid();
}

// Opens the file with libmdb once, keeps the handle for the source's lifetime and lists the user
// tables up front. Each loadTable call reads one table completely through bound column buffers.
class AccessSource : public ImportSource {
public:
    explicit AccessSource(const QString& file)
        : ImportSource(file)
    {
        QFile probe(file);
        if (!probe.open(QIODevice::ReadOnly)) throw ImportError(QStringLiteral("%1: the file cannot be opened").arg(file));
        // The signature is checked in the first 32 bytes before the library sees the file, so a
        // file that is not an Access database gets a plain message.
        const QByteArray head = probe.read(32);
        // "\0\1\0\0Standard Jet DB" / "Standard ACE DB"
        if (head.size() < 20 || !(head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB"))
            throw ImportError(QStringLiteral("%1: not an Access database").arg(file));
        // Jet 3 stores text in the code page of the machine that wrote it:
        // take the installation's. Jet 4 text is Unicode.
        qputenv("MDB_JET3_CHARSET", AnsiCodePageName().toLatin1());
        m_mdb.reset(mdb_open(QFile::encodeName(file).constData(), MDB_NOFLAGS));
        if (!m_mdb) throw ImportError(QStringLiteral("%1: the Access database cannot be opened").arg(file));
        // These formats must agree with IsPossibleDateText and with the " 00:00:00" stripping in
        // cellText, which both parse the library's output.
        mdb_set_date_fmt(m_mdb.get(), "%Y-%m-%d %H:%M:%S");
        mdb_set_shortdate_fmt(m_mdb.get(), "%Y-%m-%d");
        if (!mdb_read_catalog(m_mdb.get(), MDB_TABLE))
            throw ImportError(QStringLiteral("%1: the table list of the Access database cannot be read").arg(file));
        // Skips entries that are not tables, tables the library marks as system tables, names
        // starting with "MSys" in any case, and names starting with "~".
        for (unsigned int i = 0; i < m_mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(m_mdb->catalog, i));
            if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
            const QString name = QString::fromUtf8(entry->object_name);
            if (name.startsWith(u"MSys", Qt::CaseInsensitive) || name.startsWith(u"~")) continue;
            m_tables << name;
        }
    }
    QStringList tableNames() const override { return m_tables; }
    QString readerName() const override { return QStringLiteral("mdb"); }

protected:
    std::unique_ptr<ImportTable> loadTable(const QString& name) override
    {
        QByteArray n = name.toUtf8();
        std::unique_ptr<MdbTableDef, TableDefCloser> def(mdb_read_table_by_name(m_mdb.get(), n.data(), MDB_TABLE));
        if (!def) throw ImportError(QStringLiteral("%1: table %2 cannot be read").arg(location(), name));
        if (!mdb_read_columns(def.get())) throw ImportError(QStringLiteral("%1: the columns of %2 cannot be read").arg(location(), name));
        const unsigned int cols = def->num_cols;
        QStringList fields;
        std::vector<int> types(cols);
        for (unsigned int c = 0; c < cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            fields << QString::fromUtf8(col->name);
            types[c] = col->col_type;
        }
        mdb_rewind_table(def.get());
        // Each column gets its own zeroed buffer of the handle's bind size plus one byte, or
        // MDB_BIND_SIZE when the handle gives none. Columns are bound by 1-based number, and lens
        // receives the length of each fetched value.
        const size_t bindSize = m_mdb->bind_size ? m_mdb->bind_size : MDB_BIND_SIZE;
        std::vector<std::vector<char>> buffers(cols, std::vector<char>(bindSize + 1, '\0'));
        std::vector<int> lens(cols, 0);
        for (unsigned int c = 0; c < cols; ++c) mdb_bind_column(def.get(), int(c + 1), buffers[c].data(), &lens[c]);
        auto table = std::make_unique<ImportTable>(name, fields);
        std::vector<QString> values(cols);
        std::vector<bool> nulls(cols);
        qint64 cells = 0;
        while (mdb_fetch_row(def.get())) {
            for (unsigned int c = 0; c < cols; ++c) {
                const int len = lens[c];
                // A zero or negative length, and any OLE column, yields a null, so an empty text
                // also arrives as null. The values and nulls vectors are reused for every row, and
                // each entry is rewritten here.
                if (len <= 0 || types[c] == MDB_OLE) {
                    nulls[c] = true;
                    values[c].clear();
                    continue;
                }
                nulls[c] = false;
                const QString raw = QString::fromUtf8(buffers[c].data(), std::min<qsizetype>(len, qsizetype(bindSize)));
                values[c] = cellText(types[c], raw);
                // The library formats dates outside its range (year 9999,
                // before 1900) as impossible texts such as "1900-01-00":
                // refuse the cell rather than pass a wrong date on.
                if (types[c] == MDB_DATETIME && !IsPossibleDateText(values[c]))
                    throw ImportError(QStringLiteral("%1: table %2, row %3, column %4: the date cannot be read (it reads as \"%5\")")
                                          .arg(location(), name)
                                          .arg(table->rowCount() + 1)
                                          .arg(fields[int(c)], values[c]));
            }
            table->appendRow(values, nulls);
            // The limit is checked after each appended row. With 100 columns the error comes on
            // row 167773, the first row that pushes the count past 16777216.
            cells += cols;
            if (cells > ImportLimits::MaxCells) throw ImportError(QStringLiteral("%1: table %2 is too large to import").arg(location(), name));
        }
        return table;
    }

private:
    // Booleans become TRUE or FALSE, with "0" or "false" in any case read as FALSE. Floating,
    // money and numeric values are reformatted by GeneralNumberText when they parse as a double
    // and are kept as read otherwise.
    static QString cellText(int type, const QString& raw)
    {
        switch (type) {
        case MDB_BOOL: return raw == u"0" || raw.compare(u"false", Qt::CaseInsensitive) == 0 ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
        case MDB_NUMERIC: {
            bool ok = false;
            const double d = raw.toDouble(&ok);
            return ok ? GeneralNumberText(d) : raw;
        }
        case MDB_DATETIME:
            // A date without a time of day reads as the date alone.
            return raw.endsWith(u" 00:00:00") ? raw.left(raw.size() - 9) : raw;
        default: return raw;
        }
    }

    std::unique_ptr<MdbHandle, MdbCloser> m_mdb;
    QStringList m_tables;
};

} // namespace

namespace {
// Some damaged Access files make the library loop while its memory grows
// without bound. The whole file is therefore read once by
// dorvex-import-dump --check in a child process with a time and a memory
// limit; only a file that passed is read here. Without the tool beside the
// program (or inside that child) the file is read in this process.
void CheckAccessInChild(const QString& file)
{
    // Returns without a check, leaving the read to this process, when already running inside the
    // child (the variable is set) or when there is no application object to locate the tool. It
    // does the same further down when the tool is not executable or the child cannot start.
    if (qEnvironmentVariableIsSet("DORVEX_IMPORT_IN_PROCESS") || !QCoreApplication::instance()) return;
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/dorvex-import-dump");
    if (!QFileInfo(tool).isExecutable()) return;
    constexpr int kSeconds = 60;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DORVEX_IMPORT_IN_PROCESS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
#ifdef Q_OS_UNIX
    // On Unix the child's address space is capped at 2 GiB and its CPU time at 60 seconds. Going
    // over the CPU limit ends the child by a signal, which leads to the generic damaged-file
    // message below.
    p.setChildProcessModifier([] {
        const rlimit memory{rlim_t(2) << 30, rlim_t(2) << 30};
        setrlimit(RLIMIT_AS, &memory);
        const rlimit cpu{kSeconds, kSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
    });
#endif
    p.start(tool, {QStringLiteral("--check"), file});
    if (!p.waitForStarted()) return;
    // A wall-clock wait of the same 60 seconds catches a child that blocks without using CPU. The
    // child is killed and reaped before the error is thrown.
    if (!p.waitForFinished(kSeconds * 1000)) {
        p.kill();
        p.waitForFinished();
        throw ImportError(QStringLiteral("%1: the Access database is damaged (reading it did not end within %2 seconds)").arg(file).arg(kSeconds));
    }
    // Exit code 0 means the file passed. Exit code 1 with text on standard error passes the
    // child's own message on. Any other ending, such as a crash or a hit limit, gives the generic
    // message.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return;
    const QString said = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1 && !said.isEmpty()) throw ImportError(said);
    throw ImportError(QStringLiteral("%1: the Access database is damaged (reading it ran out of memory or time)").arg(file));
}
} // namespace

std::unique_ptr<ImportSource> OpenAccess(const QString& file)
{
    // Existence is checked before the child check, so a missing file is reported as missing and
    // not as damaged.
    if (!QFileInfo(file).isFile()) throw ImportError(QStringLiteral("%1: the file does not exist").arg(file));
    CheckAccessInChild(file);
    return std::make_unique<AccessSource>(file);
}
