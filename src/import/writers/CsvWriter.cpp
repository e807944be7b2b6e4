#include "import/writers/CsvWriter.h"
#include "common/AnsiCodec.h"

#include <QSaveFile>

QString CsvField(const QString& value)
{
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
    m_bytes += ToAnsi(CsvLine(values));
    m_bytes += "\r\n";
    ++m_lines;
}

bool CsvWriter::save()
{
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_bytes) != m_bytes.size() || !f.commit()) {
        m_error = QStringLiteral("%1: %2").arg(m_file, f.errorString());
        return false;
    }
    return true;
}
