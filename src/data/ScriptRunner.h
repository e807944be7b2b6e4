#pragma once
// Runs an SQL script (a dump or a creation script) statement by statement,
// splitting it the way the mariadb client does: quotes with backslash
// escapes, '#', '-- ' and /* */ comments, /*!...*/ and /*M!...*/ version
// comments (kept: the server runs them), the DELIMITER command, and
// multi-byte characters of GBK/Big5/SJIS texts after SET NAMES. The first
// failing statement stops the run.
#include <QByteArray>
#include <QString>
#include <functional>

class Connection;

// Splits a script held in memory. Statements are returned without their
// delimiter; the text must outlive the splitter.
class ScriptSplitter {
public:
    ScriptSplitter(const char* data, qsizetype size);
    // Next statement; false at the end of the script. *line: the line the
    // statement starts on (1-based).
    bool Next(QByteArray& statement, int* line = nullptr);
    // Character set of the text from here on (after SET NAMES / charset).
    void SetCharset(const QString& charset);
    const QByteArray& Delimiter() const { return m_delimiter; }
    // Bytes of the script consumed so far.
    qsizetype Position() const { return m_pos; }

private:
    bool atDelimiterCommand(qsizetype i) const;
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    int m_line = 1;
    QByteArray m_delimiter = ";";
    bool m_multiByte = false;
};

class ScriptRunner {
public:
    explicit ScriptRunner(Connection& connection);

    bool RunFile(const QString& fileName);
    bool RunText(const QByteArray& script);

    // Error of the failing statement ("ERROR <number>: <message>") followed
    // by its number and line; empty after success.
    const QString& ErrorText() const { return m_error; }
    // "ERROR <number>: <message>" alone.
    const QString& ServerErrorText() const { return m_serverError; }
    int FailedStatement() const { return m_failedStatement; } // 1-based, 0: none
    int FailedLine() const { return m_failedLine; }
    int StatementsRun() const { return m_statements; }
    // The beginning of the failing statement as the script holds it.
    const QByteArray& FailedStatementText() const { return m_failedText; }

    std::function<void(int statementsRun)> onProgress; // every 1000 statements
    // Before each statement: bytes of the script consumed and its size;
    // false stops the run as cancelled.
    std::function<bool(qint64 position, qint64 size)> onPosition;
    // Before each statement: a non-empty text refuses it, and the run stops
    // with that text, the statement's number and its line.
    std::function<QString(const QByteArray& statement)> check;

private:
    bool run(const char* data, qsizetype size);
    Connection& m_conn;
    QString m_error;
    QString m_serverError;
    int m_failedStatement = 0;
    int m_failedLine = 0;
    int m_statements = 0;
    QByteArray m_failedText;
};

// Runs ProgramFolder()/dbSQL/<language>/stock.sql on the connection. A
// missing script gives the text of "FileDoesNotExist" with its full path.
bool RunCreationScript(Connection& connection, const QString& language, QString* error);
