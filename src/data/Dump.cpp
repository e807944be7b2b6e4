/*
 * Writes every base table of the connected database as a SQL text dump: a header, session
 * settings, then DROP/CREATE and multi-row INSERT statements per table, then the settings
 * restored. The rows are read inside one consistent snapshot. The rows are formatted into a Sink
 * buffer, and a writer thread writes that buffer in 1 MiB blocks, so reading and writing overlap.
 * Backup(fileName) wraps the stream version: it writes a ".part" file, syncs it to disk and
 * renames it over the target. The onRows and onTable callbacks report progress, and onRows can
 * cancel.
 */
#include "data/Dump.h"
#include "data/Connection.h"

#include <QDateTime>
#include <QLocale>
#include <QFile>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif
#include <mariadb/mysql.h>

namespace {
// A text-typed column whose charsetnr equals this value is written as hex instead of as quoted
// text.
constexpr unsigned BinaryCharset = 63;

// Collects output in large blocks and hands them to a writer thread, so that
// reading rows from the server and writing the file overlap. In Unicode mode
// the UTF-8 text is written as UTF-16LE after the FF FE mark.
class Sink {
public:
    // In Unicode mode the mark is written at once, before the writer thread starts. The buffer
    // reserves headroom beyond a block, because the row that crosses BlockSize is appended before
    // maybeFlush runs.
    Sink(QIODevice& out, bool unicode)
        : m_out(out)
        , m_unicode(unicode)
    {
        m_buf.reserve(BlockSize + 65536);
        if (unicode) m_ok = m_out.write("\xFF\xFE", 2) == 2;
        m_writer = std::thread([this] { writeLoop(); });
    }
    // Destruction drains the queue and joins the thread, so an early return from Backup still
    // stops the writer before the buffer and device go away.
    ~Sink() { finish(); }
    QByteArray& buffer() { return m_buf; }
    void maybeFlush()
    {
        if (m_buf.size() >= BlockSize) flush();
    }
    // Queues the collected bytes; false once a write has failed.
    bool flush()
    {
        // The decoder keeps state: a UTF-8 sequence cut at the end of the buffer is held back and
        // completed by the next flush. The decoded text is copied out, so m_buf is only emptied
        // and keeps its memory.
        if (m_buf.isEmpty()) return ok();
        QByteArray block;
        if (m_unicode) {
            const QString s = m_decoder.decode(m_buf);
            block = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
            m_buf.resize(0);
        } else {
            // In byte mode the filled buffer itself is queued without copying. A block the writer
            // has finished with is taken back as the new buffer.
            block.swap(m_buf);
            m_buf = takeSpare();
        }
        std::unique_lock lock(m_mutex);
        // At most MaxQueued blocks of about 1 MiB wait for the writer, so a slow disk stalls
        // reading from the server instead of growing memory. A failed write wakes this wait, and
        // the flush returns false.
        m_space.wait(lock, [this] { return m_queue.size() < MaxQueued || !m_ok; });
        if (!m_ok) return false;
        m_queue.push_back(std::move(block));
        m_ready.notify_one();
        return true;
    }
    // Writes what is queued and stops the writer; false when any write failed.
    bool finish()
    {
        if (m_writer.joinable()) {
            // The remainder below BlockSize is queued before m_done is set. The writer stops only
            // when done is set and the queue is empty, so nothing queued is dropped.
            flush();
            {
                std::lock_guard lock(m_mutex);
                m_done = true;
            }
            m_ready.notify_one();
            m_writer.join();
        }
        return ok();
    }
    bool ok()
    {
        // The writer thread sets m_ok, so it is read under the mutex.
        std::lock_guard lock(m_mutex);
        return m_ok;
    }
    QString errorText()
    {
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    static constexpr qsizetype BlockSize = 1 << 20;
    static constexpr size_t MaxQueued = 4;

    // A spare block is reused when one exists; otherwise a fresh buffer is reserved to BlockSize
    // plus headroom.
    QByteArray takeSpare()
    {
        std::lock_guard lock(m_mutex);
        QByteArray b;
        if (!m_spare.empty()) {
            b.swap(m_spare.back());
            m_spare.pop_back();
        }
        b.resize(0);
        if (b.capacity() < BlockSize) b.reserve(BlockSize + 65536);
        return b;
    }
    void writeLoop()
    {
        for (;;) {
            QByteArray block;
            {
                std::unique_lock lock(m_mutex);
                // Once done is set, the loop still writes every queued block and returns only on
                // an empty queue.
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_done; });
                if (m_queue.empty()) return;
                block.swap(m_queue.front());
                m_queue.pop_front();
            }
            // errno is cleared first, so a value left from an earlier call is not taken as this
            // write's reason.
            errno = 0;
            // After the first failure, later blocks are taken off the queue but not written. This
            // keeps freeing space, so flush never waits forever on a full queue.
            const bool written = !m_ok ? false : m_out.write(block) == block.size();
            const int err = errno;
            std::lock_guard lock(m_mutex);
            if (!written && m_ok) {
                m_ok = false;
                // A write cut short (a full disk after part of the block)
                // leaves the device without an error of its own.
                m_error = err ? QString::fromLocal8Bit(strerror(err)) : m_out.errorString();
            }
            // Only byte-mode blocks become spares, at most MaxQueued of them; in Unicode mode each
            // flush builds a new block.
            if (!m_unicode && m_spare.size() < MaxQueued) m_spare.push_back(std::move(block));
            m_space.notify_one();
        }
    }

    QIODevice& m_out;
    bool m_unicode;
    bool m_ok = true;
    QString m_error; // of the first write that failed
    bool m_done = false;
    QByteArray m_buf;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<QByteArray> m_queue;
    std::vector<QByteArray> m_spare; // written blocks reused as buffers
    std::thread m_writer;
};

// Example: a`b becomes `a``b`.
QByteArray quoteName(const QByteArray& name)
{
    QByteArray n = name;
    n.replace('`', "``");
    return '`' + n + '`';
}

// Holds two digit characters for each byte value, so writing a byte is one two-byte copy; for
// example, 165 gives "A5".
struct HexTable {
    char pairs[512];
    HexTable()
    {
        static const char digits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            pairs[2 * b] = digits[b >> 4];
            pairs[2 * b + 1] = digits[b & 15];
        }
    }
};

// 0x followed by two upper-case digits a byte; '' for no bytes.
char* writeHex(char* p, const char* data, unsigned long size)
{
    // Example: bytes 01 and FF give 0x01FF. The scratch buffer must hold 2 + 2*size bytes.
    static const HexTable hex;
    if (size == 0) {
        *p++ = '\'';
        *p++ = '\'';
        return p;
    }
    *p++ = '0';
    *p++ = 'x';
    for (unsigned long i = 0; i < size; ++i) {
        memcpy(p, hex.pairs + 2 * static_cast<unsigned char>(data[i]), 2);
        p += 2;
    }
    return p;
}

enum class ValueKind { Number, Hex, Text };

// Numeric types are copied as the server's text. BIT columns, and string or blob columns with the
// binary charset, become hex. Every other type, dates included, is quoted and escaped.
ValueKind kindOf(const MYSQL_FIELD& f)
{
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_YEAR: return ValueKind::Number;
    case MYSQL_TYPE_BIT: return ValueKind::Hex;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY: return f.charsetnr == BinaryCharset ? ValueKind::Hex : ValueKind::Text;
    default: return ValueKind::Text;
    }
}
} // namespace

// Forces the file's written data to the disk through the platform call on the open handle; returns
// true on success.
bool SyncToDisk(QFile& file)
{
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

Dump::Dump(Connection& connection)
    : m_conn(connection)
{
}

// Stores the reason and returns false, so callers can write return fail(...).
bool Dump::fail(const QString& e)
{
    m_error = e;
    return false;
}

bool Dump::Backup(const QString& fileName)
{
    // Written beside the target and renamed over it only when complete, so a
    // failed backup never destroys the previous one. The new file is on the
    // disk before the rename makes it the backup: a power cut right after
    // must not leave an empty file in place of the old one.
    const QString part = fileName + QStringLiteral(".part");
    QFile f(part);
    // Unbuffered: the writer thread hands over 1 MB blocks anyway, and a
    // failed write (a full disk) reports its reason at once.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    // On failure, the stream version has already stored its reason.
    bool ok = Backup(f);
    // Flushing and syncing come before the rename. If either fails, the part file is removed, so
    // no half-written file stays beside the backup.
    if (ok && (!f.flush() || !SyncToDisk(f))) {
        f.close();
        QFile::remove(part);
        return fail(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, QString::fromLocal8Bit(strerror(errno))));
    }
    f.close();
    // Closing can still report a device error, so the error is checked after close.
    if (ok && f.error() != QFileDevice::NoError) {
        QFile::remove(part);
        return fail(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
    }
    if (!ok) {
        QFile::remove(part);
        return false;
    }
    std::error_code ec;
    // Both paths go through UTF-16, so names that are not ASCII keep their characters. The rename
    // replaces an existing file of the target name.
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()), std::filesystem::path(fileName.toStdU16String()), ec);
    if (ec) {
        QFile::remove(part);
        return fail(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, QString::fromLocal8Bit(ec.message().c_str())));
    }
    return true;
}

bool Dump::Backup(QIODevice& out)
{
    m_error.clear();
    if (!m_conn.IsOpen()) return fail(QStringLiteral("ERROR 2006: not connected"));
    MYSQL* h = m_conn.handle();
    const bool unicode = m_conn.IsUnicode();
    // All output is appended to b, the sink's buffer, and leaves only through the sink's flushes.
    Sink sink(out, unicode);
    QByteArray& b = sink.buffer();
    const QByteArray crlf = "\r\n";
    // The database name, date and host are encoded by the connection, so they are in the same
    // character set as the dumped data.
    const QByteArray database = m_conn.Encode(m_conn.params().database);

    const QDateTime now = QDateTime::currentDateTime();
    const QLocale loc = QLocale::system();
    b += "# Qelmar(TM) Management System" + crlf;
    b += "# " + QByteArray(39, '-') + crlf;
    b += "# MySQL server version: " + m_conn.ServerVersion().toUtf8() + crlf;
    b += "# Dump date " + m_conn.Encode(loc.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                         loc.toString(now.time(), QLocale::LongFormat)) + crlf;
    b += "# " + QByteArray(40, '-') + crlf;
    b += "# Host     : " + m_conn.Encode(m_conn.HostDisplayName()) + crlf;
    b += "# Database : " + database + crlf;
    b += crlf;

    // The SET NAMES block, and its restore block at the end, are written only when the connection
    // names a character set.
    const QByteArray charset = m_conn.params().charset.trimmed().toLatin1();
    if (!charset.isEmpty()) {
        b += "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;" + crlf;
        b += "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;" + crlf;
        b += "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;" + crlf;
        b += "/*!40101 SET NAMES " + charset + " */;" + crlf;
    }
    b += "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;" + crlf;
    // Restored under a mode of its own, whatever the server's default: the
    // escaped texts need backslashes read as escapes, a stored 0 in an
    // auto-increment column stays 0.
    b += "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;" + crlf;
    b += crlf;

    // Every table as of one moment: a transaction committed while the
    // backup runs is in it entirely or not at all.
    const bool ownSnapshot = !m_conn.InTransaction();
    if (ownSnapshot && (!m_conn.ExecRaw("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ") ||
                        !m_conn.ExecRaw("START TRANSACTION WITH CONSISTENT SNAPSHOT")))
        return fail(m_conn.ErrorText());
    // Rolls back the snapshot on every return, including failures and cancellation; nothing was
    // written, so there is nothing to commit.
    struct EndSnapshot {
        Connection& c;
        bool own;
        ~EndSnapshot()
        {
            if (own && c.InTransaction()) c.Rollback();
        }
    } endSnapshot{m_conn, ownSnapshot};

    // Base tables in the server's order; views have no rows of their own.
    QList<QByteArray> tables;
    {
        ResultPtr r = m_conn.QueryRaw("SHOW FULL TABLES");
        if (!r) return fail(m_conn.ErrorText());
        while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
            unsigned long* len = mysql_fetch_lengths(r.get());
            // Views are skipped, as is any other type than BASE TABLE; names keep their byte
            // length.
            if (row[1] && qstrcmp(row[1], "BASE TABLE") == 0) tables << QByteArray(row[0], qsizetype(len[0]));
        }
    }

    // A positive m_maxStatement wins. Otherwise the limit is the server packet size minus 1024,
    // capped at 1 MiB, with a floor of 4096. For example, a 64 KiB packet gives 64512, 16 MiB
    // gives 1048576, and 2048 gives 1024, which is raised to 4096.
    qint64 limit = m_maxStatement;
    if (limit <= 0) limit = qMin<qint64>(qint64(m_conn.MaxAllowedPacket()) - 1024, 1 << 20);
    if (limit < 4096) limit = 4096;

    // The scratch row buffer grows to twice a row's worst case, so somewhat larger rows that
    // follow need no new growth.
    std::vector<char> rowBuf(1 << 16);
    qint64 rowsWritten = 0;
    for (const QByteArray& table : tables) {
        const QByteArray qt = quoteName(table);
        QByteArray create;
        {
            ResultPtr r = m_conn.QueryRaw("SHOW CREATE TABLE " + qt);
            if (!r) return fail(m_conn.ErrorText());
            MYSQL_ROW row = mysql_fetch_row(r.get());
            if (!row || mysql_num_fields(r.get()) < 2 || !row[1])
                return fail(QStringLiteral("no create statement for table %1").arg(QString::fromUtf8(table)));
            create = QByteArray(row[1], qsizetype(mysql_fetch_lengths(r.get())[1]));
        }
        b += "#" + crlf + "# Structure for the " + qt + " table : " + crlf + "#" + crlf + crlf;
        b += "DROP TABLE IF EXISTS " + qt + ";" + crlf + crlf;
        b += create + ";" + crlf + crlf;
        b += "#" + crlf + "# Data for the " + qt + " table" + crlf + "#" + crlf + crlf;

        // `*` leaves out invisible columns (the attachment tables' key):
        // they are named, so that the restore holds the same rows.
        QByteArray columns = "*";
        if (create.contains(" INVISIBLE")) {
            ResultPtr c = m_conn.QueryRaw("SHOW COLUMNS FROM " + qt);
            if (!c) return fail(m_conn.ErrorText());
            columns.clear();
            while (MYSQL_ROW row = mysql_fetch_row(c.get())) {
                if (!columns.isEmpty()) columns += ',';
                columns += quoteName(QByteArray(row[0], qsizetype(mysql_fetch_lengths(c.get())[0])));
            }
        }
        // The column names and value kinds come from this result's own fields, once per table.
        ResultPtr r = m_conn.QueryStreaming("SELECT " + columns + " FROM " + qt);
        if (!r) return fail(m_conn.ErrorText());
        const unsigned nf = mysql_num_fields(r.get());
        MYSQL_FIELD* fields = mysql_fetch_fields(r.get());
        std::vector<ValueKind> kinds(nf);
        QByteArray head = "INSERT INTO " + qt + " (";
        for (unsigned i = 0; i < nf; ++i) {
            kinds[i] = kindOf(fields[i]);
            if (i) head += ',';
            head += quoteName(QByteArray(fields[i].name, qsizetype(fields[i].name_length)));
        }
        head += ") VALUES ";
        qint64 statementSize = 0; // 0: no statement open
        while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
            const unsigned long* len = mysql_fetch_lengths(r.get());
            // The row is formatted into a scratch buffer large enough for
            // its worst case (every byte escaped or written as two hex digits).
            size_t worst = 3;
            // Each non-null value needs at most 2*len plus 4 bytes: escaped or hex digits, quotes
            // or 0x, and a comma. A NULL needs 5. Example: the values "abc" and NULL need 3 + 10 +
            // 5 = 18 bytes.
            for (unsigned i = 0; i < nf; ++i) worst += row[i] ? size_t(len[i]) * 2 + 4 : 5;
            if (rowBuf.size() < worst) rowBuf.resize(worst * 2);
            char* p = rowBuf.data();
            *p++ = '(';
            for (unsigned i = 0; i < nf; ++i) {
                if (i) *p++ = ',';
                if (!row[i]) {
                    memcpy(p, "NULL", 4);
                    p += 4;
                    continue;
                }
                switch (kinds[i]) {
                case ValueKind::Number:
                    memcpy(p, row[i], len[i]);
                    p += len[i];
                    break;
                case ValueKind::Hex: p = writeHex(p, row[i], len[i]); break;
                case ValueKind::Text:
                    *p++ = '\'';
                    // The returned length leaves out the terminating zero, which the closing quote
                    // then overwrites.
                    p += mysql_real_escape_string(h, p, row[i], len[i]);
                    *p++ = '\'';
                    break;
                }
            }
            *p++ = ')';
            const qint64 rowSize = p - rowBuf.data();
            // The row starts a new INSERT when the open statement plus the row plus a comma would
            // pass the limit. Example: with a limit of 4096, a statement at 4000 and a 100-byte
            // row give 4101, so a new statement starts. A single row larger than the limit still
            // forms a statement of its own.
            if (statementSize > 0 && statementSize + rowSize + 1 > limit) {
                b += ";" + crlf;
                statementSize = 0;
                // Flushing here hands over whole statements; in Unicode mode a cut inside a
                // character is still handled by the decoder.
                sink.maybeFlush();
            }
            if (statementSize == 0) {
                b += head;
                statementSize = head.size();
            } else {
                b += ',';
                ++statementSize;
            }
            b.append(rowBuf.data(), rowSize);
            statementSize += rowSize;
            // Progress is reported every 2048 rows (2048, 4096, …) and after each table; a false
            // return cancels.
            if (onRows && (++rowsWritten & 2047) == 0 && !onRows(rowsWritten))
                return fail(QStringLiteral("The backup was cancelled."));
        }
        // A null row means either the end of the rows or a read error; mysql_errno tells them
        // apart.
        if (mysql_errno(h)) {
            m_conn.TakeErrorFromHandle();
            return fail(m_conn.ErrorText());
        }
        // A table without rows gets no INSERT statement at all.
        if (statementSize > 0) b += ";" + crlf;
        b += crlf;
        sink.maybeFlush();
        // A write failure found by the writer thread ends the backup after the table in which it
        // showed up.
        if (!sink.ok()) return fail(QStringLiteral("Cannot write the dump: %1").arg(sink.errorText()));
        if (onTable) onTable(QString::fromUtf8(table));
        if (onRows && !onRows(rowsWritten)) return fail(QStringLiteral("The backup was cancelled."));
    }

    // The settings are restored in the reverse order of the header: SQL mode, then foreign-key
    // checks, then the character set.
    b += "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;" + crlf;
    b += "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;" + crlf;
    if (!charset.isEmpty()) {
        b += "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;" + crlf;
        b += "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;" + crlf;
        b += "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;" + crlf;
    }
    // Only finish queues the rest and waits for the writer, so only then is it known that every
    // byte was written.
    if (!sink.finish()) return fail(QStringLiteral("Cannot write the dump: %1").arg(sink.errorText()));
    return true;
}
