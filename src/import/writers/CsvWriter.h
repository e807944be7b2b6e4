#pragma once
// Comma-separated text of the export: one line of column titles, one line
// per row, values joined by ",", CR LF line ends, the ANSI code page (or
// UTF-8 with a byte-order mark, for names the code page cannot hold).
#include <QFile>
#include <QString>
#include <QStringList>

// A value as it stands in the file: unchanged, or between double quotes when
// it holds a comma. Inside quotes a double quote is doubled, and a value with
// a line break or a leading double quote is quoted too, so that every value
// reads back as it was written.
QString CsvField(const QString& value);
// The values of one line joined by ",".
QString CsvLine(const QStringList& values);

class CsvWriter {
public:
    explicit CsvWriter(QString fileName);
    // Lines are collected and written by save(); a cancelled export saves the
    // lines added so far.
    void addLine(const QStringList& values);
    qint64 lineCount() const { return m_lines; }
    // UTF-8 with a byte-order mark instead of the ANSI code page.
    void setUtf8(bool on) { m_utf8 = on; }
    bool utf8() const { return m_utf8; }
    // The distinct characters of the lines so far that the ANSI code page
    // cannot hold (they would be written as "?").
    QString charactersLostInAnsi() const;
    bool save();
    QString errorText() const { return m_error; }

private:
    QString m_file;
    QString m_text;
    bool m_utf8 = false;
    qint64 m_lines = 0;
    QString m_error;
};
