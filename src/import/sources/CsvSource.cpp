// A folder of comma-separated text files, one table per .csv/.txt file.
#include "import/sources/Readers.h"
#include "import/sources/TextDecode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class TextFolderSource : public ImportSource {
public:
    // Lists readable files in name order, ignoring case, and keeps only .csv and .txt. The table
    // name replaces the last dot with '#', so `a.b.csv` → `a.b#csv`. m_files holds the full path
    // at the same index.
    explicit TextFolderSource(const QString& folder)
        : ImportSource(folder)
    {
        QDir dir(folder);
        const QStringList files = dir.entryList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QString& f : files) {
            const QString ext = QFileInfo(f).suffix().toLower();
            if (ext != u"csv" && ext != u"txt") continue;
            const qsizetype dot = f.lastIndexOf(u'.');
            m_tables << f.left(dot) + u'#' + f.mid(dot + 1);
            m_files << dir.filePath(f);
        }
    }
    QStringList tableNames() const override { return m_tables; }
    QString readerName() const override { return QStringLiteral("csv"); }

protected:
    std::unique_ptr<ImportTable> loadTable(const QString& name) override
    {
        // An unknown name gives index -1, so value() returns an empty path. Opening it then fails
        // and throws.
        const QString file = m_files.value(m_tables.indexOf(name));
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) throw ImportError(QStringLiteral("%1: the file cannot be opened").arg(file));
        // The size is checked after opening and before readAll, so an oversized file is never
        // loaded.
        if (f.size() > ImportLimits::MaxFileBytes) throw ImportError(QStringLiteral("%1: the file is too large to import").arg(file));
        return ParseCsvTable(f.readAll(), name, file);
    }

private:
    QStringList m_tables;
    QStringList m_files;
};

} // namespace

// Decodes the bytes, then splits them into records in one pass. A quote counts only at the very
// start of a field, so in `ab"c` it is plain text. The first record supplies the field names and
// every later record becomes a row.
std::unique_ptr<ImportTable> ParseCsvTable(const QByteArray& bytes, const QString& name, const QString& file)
{
    const QString text = DecodeText(bytes);
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quotedField = false;   // the current field began with a quote
    bool fieldStarted = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    qint64 cells = 0;
    auto endField = [&] {
        // An empty, unquoted field is a null; "" is an empty text.
        record << (field.isEmpty() ? (quotedField ? QStringLiteral("") : QString()) : field);
        field = QString();
        quotedField = false;
        fieldStarted = false;
        // Every field counts toward MaxCells, including the single field of a blank line that is
        // later skipped.
        if (++cells > ImportLimits::MaxCells) throw ImportError(QStringLiteral("%1: too many values to import").arg(file));
    };
    auto endRecord = [&] {
        endField();
        // A line with nothing on it separates nothing: skip it.
        if (!(record.size() == 1 && record[0].isNull())) records.push_back(record);
        record.clear();
    };
    while (i < n) {
        const QChar c = text[i];
        // Text after the closing quote, as in `"ab"cd`, joins the same field because fieldStarted
        // is now set, giving abcd.
        if (!fieldStarted && c == u'"') {
            quotedField = true;
            fieldStarted = true;
            const int startLine = line;
            ++i;
            for (;;) {
                if (i >= n)
                    throw ImportError(QStringLiteral("%1: the quoted value that begins on line %2 is not closed").arg(file).arg(startLine));
                const QChar q = text[i];
                if (q == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A line break inside quotes stays in the value and only advances the line number
                // used in messages.
                if (q == u'\n') ++line;
                field += q;
                ++i;
            }
            continue;
        }
        if (c == u',') {
            endField();
            ++i;
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            endRecord();
            // \r\n counts as one line break, and a lone \r or \n also ends a record.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            ++i;
            ++line;
            continue;
        }
        fieldStarted = true;
        field += c;
        ++i;
    }
    // Text after the last line break still forms a record. A final line break on its own adds
    // nothing, because fieldStarted and record are both clear by then.
    if (fieldStarted || !record.isEmpty()) endRecord();

    QStringList fields;
    if (!records.empty()) {
        const QStringList& head = records.front();
        for (int c = 0; c < head.size(); ++c) {
            QString title = head[c].trimmed();
            // Blank titles, and titles that repeat an earlier one without regard to case, become F
            // plus the 1-based column. For example, `a,,A` gives a, F2, F3.
            if (title.isEmpty() || fields.contains(title, Qt::CaseInsensitive)) title = QStringLiteral("F%1").arg(c + 1);
            fields << title;
        }
    }
    int width = int(fields.size());
    // The width is that of the widest record, so a row longer than the header adds F columns (a
    // 3-field row under a 2-field header adds F3). With no records at all the table has no fields
    // and no rows.
    for (size_t r = 1; r < records.size(); ++r) width = std::max(width, int(records[r].size()));
    while (fields.size() < width) fields << QStringLiteral("F%1").arg(fields.size() + 1);
    auto table = std::make_unique<ImportTable>(name, fields);
    for (size_t r = 1; r < records.size(); ++r) table->appendRow(records[r]);
    return table;
}

std::unique_ptr<ImportSource> OpenTextFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) throw ImportError(QStringLiteral("%1: the folder does not exist").arg(folder));
    return std::make_unique<TextFolderSource>(folder);
}
