/*
 * Collects CSV lines in memory and writes them in one go: addLine quotes each value through
 * CsvField and ends the line with CR LF, and save encodes the whole text either as UTF-8 behind a
 * byte-order mark or through ToAnsi. charactersLostInAnsi checks beforehand which characters an
 * ANSI save would lose.
 */
#include "import/writers/CsvWriter.h"
#include "common/AnsiCodec.h"

#include <QSaveFile>
#include <QSet>

QString CsvField(const QString& value)
{
    // Example: 5"5 stays as it is, "x" becomes """x""" and a,b becomes "a,b".
    const bool quote = value.contains(u',') || value.contains(u'\n') || value.contains(u'\r') || value.startsWith(u'"');
    if (!quote) return value;
    QString v = value;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

QString CsvLine(const QStringList& values)
{
    QString line;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i) line += u',';
        line += CsvField(values[i]);
    }
    return line;
}

CsvWriter::CsvWriter(QString fileName)
    : m_file(std::move(fileName))
{
}

void CsvWriter::addLine(const QStringList& values)
{
    m_text += CsvLine(values);
    m_text += QStringLiteral("\r\n");
    ++m_lines;
}

bool CsvWriter::save()
{
    const QByteArray bytes = m_utf8 ? QByteArray("\xEF\xBB\xBF") + m_text.toUtf8() : ToAnsi(m_text);
    QSaveFile f(m_file);
    // QSaveFile replaces the target only on commit, so a failed open, a short write or a failed
    // commit leaves any earlier file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        m_error = QStringLiteral("%1: %2").arg(m_file, f.errorString());
        return false;
    }
    return true;
}

QString CsvWriter::charactersLostInAnsi() const
{
    QString lost;
    // Only characters outside ASCII can be lost; test each distinct one once.
    QSet<QChar> seen;
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        const QChar c = m_text[i];
        if (c.unicode() < 128 || seen.contains(c)) continue;
        seen.insert(c);
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < m_text.size()) one += m_text[++i];
        if (FromAnsi(ToAnsi(one)) != one) lost += one;
    }
    return lost;
}
