/*
 * Splits an SQL script into statements the way the command-line client does, and runs them one by
 * one on the connection. ScriptSplitter walks the bytes once, tracking quotes, comments, the
 * DELIMITER command and, for some multi-byte character sets, two-byte characters; it hands out
 * each statement with the line it starts on. ScriptRunner feeds it a mapped or read file, converts
 * a UTF-16LE script to UTF-8 first, and switches the splitter's character set when the script sets
 * one. It passes over statements the server reports as empty and stops at the first one that the
 * server or the check callback refuses, keeping its number, line and opening text.
 */
#include "data/ScriptRunner.h"
#include "common/Messages.h"
#include "data/Connection.h"
#include "data/Schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <mariadb/mysqld_error.h>

namespace {
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Character sets whose second byte may be a quote or a backslash.
bool isMultiByteWithAsciiTrail(const QString& cs)
{
    static const QStringList sets{QStringLiteral("gbk"),  QStringLiteral("gb18030"), QStringLiteral("big5"),
                                  QStringLiteral("sjis"), QStringLiteral("cp932")};
    return sets.contains(cs.trimmed().toLower());
}

// In these sets, a byte from 0x81 to 0xFE followed by a byte in the trail ranges is one character.
// The trail ranges include the backslash and backtick bytes, which must then not be read as
// syntax.
inline bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool isTrail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE); }
} // namespace

ScriptSplitter::ScriptSplitter(const char* data, qsizetype size)
    : m_data(data)
    , m_size(size)
{
}

void ScriptSplitter::SetCharset(const QString& charset) { m_multiByte = isMultiByteWithAsciiTrail(charset); }

bool ScriptSplitter::atDelimiterCommand(qsizetype i) const
{
    static const char word[] = "delimiter";
    // The nine letters must be followed by a blank. OR-ing 0x20 lower-cases ASCII letters, so
    // DELIMITER and delimiter both match.
    if (m_size - i < 10) return false;
    for (int k = 0; k < 9; ++k)
        if ((m_data[i + k] | 0x20) != word[k]) return false;
    return m_data[i + 9] == ' ' || m_data[i + 9] == '\t';
}

// Returns the next statement without its delimiter and with plain comments removed, along with the
// line its first content is on, and returns false once only blanks and comments remain. A last
// statement without a delimiter is still returned. The text is copied from spanStart in pieces
// between the comments that are cut out.
bool ScriptSplitter::Next(QByteArray& statement, int* line)
{
    statement.clear();
    const char* d = m_data;
    const qsizetype n = m_size;
    qsizetype i = m_pos;
    bool content = false; // anything but blanks and plain comments
    qsizetype spanStart = i;
    int startLine = m_line;

    auto flushSpan = [&](qsizetype end) {
        if (end > spanStart) statement.append(d + spanStart, end - spanStart);
    };

    while (i < n) {
        const char c = d[i];
        if (!content) {
            // Blanks before a statement are dropped by moving spanStart past them, so a statement
            // never starts with whitespace.
            if (isSpace(c)) {
                if (c == '\n') ++m_line;
                ++i;
                spanStart = i;
                continue;
            }
            startLine = m_line;
            // The client's own command: DELIMITER <text>, up to the end of the line.
            if (atDelimiterCommand(i)) {
                qsizetype j = i + 10;
                while (j < n && (d[j] == ' ' || d[j] == '\t')) ++j;
                qsizetype k = j;
                while (k < n && !isSpace(d[k])) ++k;
                // DELIMITER ;; makes ;; the delimiter until the next such command, while a
                // DELIMITER with nothing after it keeps the current one. The command line itself
                // never becomes part of a statement.
                if (k > j) m_delimiter = QByteArray(d + j, k - j);
                while (k < n && d[k] != '\n') ++k;
                i = k;
                spanStart = i;
                continue;
            }
        }
        // Multi-byte characters are taken whole: their second byte may look like a quote.
        if (m_multiByte && isLead(static_cast<unsigned char>(c)) && i + 1 < n &&
            isTrail(static_cast<unsigned char>(d[i + 1]))) {
            content = true;
            i += 2;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            content = true;
            ++i;
            while (i < n) {
                const char q = d[i];
                if (m_multiByte && isLead(static_cast<unsigned char>(q)) && i + 1 < n &&
                    isTrail(static_cast<unsigned char>(d[i + 1]))) {
                    i += 2;
                    continue;
                }
                if (q == '\n') ++m_line;
                // A backslash escapes the next byte inside quoted strings but not inside
                // backquoted names. An unterminated quote runs to the end of the data.
                if (q == '\\' && c != '`') {
                    if (i + 1 < n && d[i + 1] == '\n') ++m_line;
                    i += 2;
                    continue;
                }
                ++i;
                if (q == c) break;
            }
            continue;
        }
        // # starts a comment anywhere, but -- only when a blank, a control byte or the end
        // follows, so 5--3 stays an expression. The comment text is cut out of the statement and
        // its newline is kept.
        if (c == '#' || (c == '-' && i + 1 < n && d[i + 1] == '-' && (i + 2 >= n || isSpace(d[i + 2]) ||
                                                                      static_cast<unsigned char>(d[i + 2]) < 0x20))) {
            flushSpan(i);
            while (i < n && d[i] != '\n') ++i;
            spanStart = i;
            continue;
        }
        if (c == '/' && i + 1 < n && d[i + 1] == '*') {
            const bool version = i + 2 < n && (d[i + 2] == '!' || (d[i + 2] == 'M' && i + 3 < n && d[i + 3] == '!'));
            qsizetype j = i + 2;
            while (j + 1 < n && !(d[j] == '*' && d[j + 1] == '/')) {
                if (d[j] == '\n') ++m_line;
                ++j;
            }
            j = qMin(n, j + 2);
            if (version) {
                content = true;
                i = j;
            } else {
                flushSpan(i);
                statement.append(' ');
                i = j;
                spanStart = i;
            }
            continue;
        }
        // Quotes and comments were consumed above, so only a delimiter outside them ends a
        // statement. A delimiter with no content before it, as the second ; of ;;, ends an empty
        // statement that is dropped, together with any space a block comment left.
        if (c == m_delimiter[0] && n - i >= m_delimiter.size() &&
            memcmp(d + i, m_delimiter.constData(), size_t(m_delimiter.size())) == 0) {
            flushSpan(i);
            i += m_delimiter.size();
            spanStart = i;
            if (content) {
                m_pos = i;
                if (line) *line = startLine;
                return true;
            }
            statement.clear();
            continue;
        }
        if (c == '\n') ++m_line;
        content = true;
        ++i;
    }
    // At the end of the data, whatever followed the last delimiter is the final statement if it
    // holds anything but blanks and comments.
    flushSpan(n);
    m_pos = n;
    if (line) *line = startLine;
    if (!content) {
        statement.clear();
        return false;
    }
    return true;
}

ScriptRunner::ScriptRunner(Connection& connection)
    : m_conn(connection)
{
}

bool ScriptRunner::RunFile(const QString& fileName)
{
    m_error.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = m_serverError = QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString());
        return false;
    }
    // An empty file runs nothing and succeeds without asking map() for zero bytes. A file that
    // cannot be mapped is read whole instead.
    if (f.size() == 0) return run("", 0);
    uchar* mapped = f.map(0, f.size());
    if (mapped) return run(reinterpret_cast<const char*>(mapped), f.size());
    const QByteArray all = f.readAll();
    return RunText(all);
}

bool ScriptRunner::RunText(const QByteArray& script) { return run(script.constData(), script.size()); }

bool ScriptRunner::run(const char* data, qsizetype size)
{
    m_error.clear();
    m_serverError.clear();
    m_failedStatement = m_failedLine = m_statements = 0;
    m_failedText.clear();
    QByteArray converted;
    // A dump written by a Unicode connection is UTF-16LE after FF FE.
    if (size >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) {
        converted = QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 2), (size - 2) / 2).toUtf8();
        data = converted.constData();
        size = converted.size();
    } else if (size >= 3 && uchar(data[0]) == 0xEF && uchar(data[1]) == 0xBB && uchar(data[2]) == 0xBF) {
        // A UTF-8 byte order mark is skipped so that it does not become part of the first
        // statement.
        data += 3;
        size -= 3;
    }
    ScriptSplitter splitter(data, size);
    // The connection's character set decides at first whether two-byte characters are taken whole.
    // A SET NAMES further on changes that for the rest of the script.
    splitter.SetCharset(m_conn.params().charset);
    static const QRegularExpression setNames(
        QStringLiteral("^\\s*(?:/\\*!\\d*\\s*)?SET\\s+(?:NAMES|CHARACTER\\s+SET|CHARSET)\\s+['\"`]?([A-Za-z0-9_]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QByteArray sql;
    int line = 0;
    // Records where the run stopped: the statement count is the failing statement's number, and
    // its first 300 bytes are kept.
    auto stop = [&](const QString& why) {
        m_serverError = why;
        m_failedStatement = m_statements;
        m_failedLine = line;
        m_failedText = sql.left(300);
        m_error = QStringLiteral("%1\nstatement %2 (line %3)").arg(m_serverError).arg(m_statements).arg(line);
        return false;
    };
    while (splitter.Next(sql, &line)) {
        ++m_statements;
        // The count is taken back because the cancelled statement was never sent. The splitter's
        // position lets the caller show progress in bytes.
        if (onPosition && !onPosition(splitter.Position(), size)) {
            --m_statements;
            m_error = m_serverError = QStringLiteral("The script was cancelled after %1 statements.").arg(m_statements);
            return false;
        }
        if (check) {
            const QString refusal = check(sql);
            // A non-empty text from check refuses the statement before it reaches the server and
            // ends the run like a server error.
            if (!refusal.isEmpty()) return stop(refusal);
        }
        // Older scripts create the attachment tables without the key that
        // servers requiring primary keys insist on.
        if (!m_conn.ExecRaw(WithAttachmentKey(sql)) && m_conn.ErrorNumber() != ER_EMPTY_QUERY)
            return stop(m_conn.ErrorText());
        // Only statements shorter than 200 bytes are tested, so the pattern never runs over long
        // inserts. The set named there applies from the next statement on.
        if (sql.size() < 200) {
            const auto m = setNames.match(QString::fromLatin1(sql));
            if (m.hasMatch()) splitter.SetCharset(m.captured(1));
        }
        // Called after statement 1000, 2000 and so on, with the number of statements run so far.
        if (onProgress && m_statements % 1000 == 0) onProgress(m_statements);
    }
    return true;
}

bool RunCreationScript(Connection& connection, const QString& language, QString* error)
{
    const QString file = StockSqlFileName(language);
    // A missing file is reported with its absolute path, so the operator sees where it was looked
    // for.
    if (!QFileInfo::exists(file)) {
        if (error) {
            // The language text carries the file name as %1 (or %s in older files).
            const QString path = QFileInfo(file).absoluteFilePath();
            QString text = MessageText(QStringLiteral("FileDoesNotExist"));
            // A text with neither placeholder gets the path appended after a colon.
            if (text.contains(QLatin1String("%1"))) text = text.arg(path);
            else if (text.contains(QLatin1String("%s"))) text.replace(QLatin1String("%s"), path);
            else text += QStringLiteral(": ") + path;
            *error = text;
        }
        return false;
    }
    ScriptRunner runner(connection);
    // A failed run reports the runner's text, which includes the statement number and line.
    if (!runner.RunFile(file)) {
        if (error) *error = runner.ErrorText();
        return false;
    }
    // Run over a database of an older version, the script leaves its
    // tables as they are.
    return EnsureAttachmentKeys(connection, error);
}
