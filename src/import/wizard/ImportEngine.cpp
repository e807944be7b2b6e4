#include "import/wizard/ImportEngine.h"

#include "common/PublicU.h"
#include "data/DMU.h"
#include "i18n/Language.h"
#include "import/sources/ImportSource.h"

#include <QLocale>
#include <mariadb/mysql.h>
#include <QMap>
#include <algorithm>
#include <optional>
#include <cmath>

namespace {
const QString kSeparator = QStringLiteral("-----------------------------");

QString Msg(const char* key, const QVariantList& args = {})
{
    const QString text = GetMessageText(QString::fromLatin1(key));
    return args.isEmpty() ? text : FormatText(text, args);
}

// Shortest general form: 12 stays 12, 12.5 stays 12.5.
QString GeneralNumber(double v)
{
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QLocale::c().toString(v, 'g', 15);
}

double SourceNumber(bool isNull, const QString& text)
{
    if (isNull || text.trimmed().isEmpty()) return 0;
    const double v = TextToNumber(text, 0.0);
    return std::isfinite(v) ? v : 0;
}
} // namespace

ImportValueClass ImportClassOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Boolean: return ImportValueClass::Integer;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD: return ImportValueClass::Decimal;
    default: return ImportValueClass::Text; // strings, memo, dates, and anything else written as its text
    }
}

QString FormatImportValue(FieldType type, bool isNull, const QString& text)
{
    switch (ImportClassOf(type)) {
    case ImportValueClass::Text:
        if (isNull || text.isEmpty()) return QStringLiteral("NULL");
        return u'"' + SqlEscape(text) + u'"';
    case ImportValueClass::Integer:
        if (type == FieldType::Boolean && !isNull) {
            // Spreadsheets and dBase give logical cells as TRUE/FALSE.
            const QString t = text.trimmed();
            if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) return QStringLiteral("1");
            if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) return QStringLiteral("0");
        }
        return GeneralNumber(SourceNumber(isNull, text));
    case ImportValueClass::Decimal: return QString::asprintf("%.*f", 2, SourceNumber(isNull, text));
    }
    return QStringLiteral("NULL");
}

bool IsConnectionLost(unsigned errorNumber)
{
    // CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR, CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_SERVER_LOST_EXTENDED
    return errorNumber == 2002 || errorNumber == 2003 || errorNumber == 2006 || errorNumber == 2013 ||
           errorNumber == 2055;
}

ImportRunner::ImportRunner(const ImportParams& params, TDM* dm)
    : m_params(params)
    , m_dm(dm)
{
}

void ImportRunner::prepare(const ImportTable& table, const QStringList& sourceCells)
{
    m_mapped.clear();
    m_whereColumns.clear();
    QStringList names;
    for (int i = 0; i < m_params.columns.size(); ++i) {
        const ImportColumn& c = m_params.columns[i];
        if (m_params.isExcluded(c.fieldName)) continue;
        // The register's fixed value wins over a mapped column of the same
        // name (the statement could not name the column twice).
        if (std::any_of(m_params.fixedValues.begin(), m_params.fixedValues.end(),
                        [&](const TFieldEx& fx) { return fx.FieldName.compare(c.fieldName, Qt::CaseInsensitive) == 0; }))
            continue;
        const QString source = sourceCells.value(i).trimmed();
        if (source.isEmpty()) continue;
        const int f = table.fieldIndex(source);
        if (f < 0) continue; // a name from a map made for another sheet: skipped without a word
        m_mapped.append({i, f});
        names << c.fieldName;
        if (m_params.isKey(c.fieldName)) m_whereColumns << c.fieldName;
    }
    for (const TFieldEx& fx : m_params.fixedValues) {
        names << fx.FieldName;
        if (!m_params.isExcluded(fx.FieldName)) m_whereColumns << fx.FieldName;
    }
    m_columnList = names.join(u',');
}

ImportRunner::RowStatements ImportRunner::buildRow(const ImportTable& table, bool overwrite) const
{
    const bool keyed = overwrite && !m_params.keyFields.isEmpty();
    QStringList values, set, where;
    for (const Mapped& m : m_mapped) {
        const ImportColumn& c = m_params.columns[m.column];
        const QString v = FormatImportValue(c.type, table.isNull(m.sourceField), table.value(m.sourceField));
        values << v;
        if (!keyed) continue;
        if (m_params.isKey(c.fieldName)) where << c.fieldName + u'=' + v;
        else set << c.fieldName + u'=' + v;
    }
    for (const TFieldEx& fx : m_params.fixedValues) {
        const QString v = u'"' + SqlEscape(fx.Value) + u'"';
        values << v;
        if (keyed && !m_params.isExcluded(fx.FieldName)) where << fx.FieldName + u'=' + v;
    }
    RowStatements s;
    s.values = u'(' + values.join(u',') + u')';
    s.insert = QStringLiteral("insert into %1 (%2) values ").arg(m_params.tableName, m_columnList) + s.values;
    if (keyed && !set.isEmpty() && !where.isEmpty()) {
        s.where = where.join(QStringLiteral(" and "));
        s.update = QStringLiteral("update ") + m_params.tableName + QStringLiteral(" set ") + set.join(u',') +
                   QStringLiteral(" where ") + s.where;
        if (m_upsert) s.upsert = s.insert + QStringLiteral(" on duplicate key update ") + set.join(u',');
    }
    return s;
}

bool ImportRunner::execute(const QString& sql, QString* error)
{
    Connection& c = m_dm->dmglobal;
    // With autocommit on and no transaction open a statement commits by
    // itself: the same effect as ExecSQL's own transaction, one round trip.
    if (m_autocommit && !c.InTransaction()) {
        if (c.Exec(sql)) return true;
        *error = c.ErrorText();
        return false;
    }
    return m_dm->ExecSQL(sql, error, false);
}

bool ImportRunner::connectionGone(ImportCounters* n, const std::function<void(const QString&)>& say)
{
    Connection& c = m_dm->dmglobal;
    if (!IsConnectionLost(c.ErrorNumber())) return false;
    if (!c.IsOpen()) {
        n->interrupted = true;
        return true;
    }
    // One more try decides: a connection that is really gone ends the run.
    bool alive = false;
    c.QueryValue(QStringLiteral("select 1"), &alive);
    if (alive) return false;
    say(m_dm->GetErrorText());
    n->interrupted = true;
    return true;
}

bool ImportRunner::conditionIsTheUniqueKey()
{
    // The count decides "exactly one match: update, else insert". An insert
    // that updates on a duplicate key decides the same only when a
    // duplicate key means exactly "the condition matches": the condition's
    // columns form the table's one unique key (whole columns, not a prefix),
    // and any other unique key is an auto-increment column the insert leaves
    // to the server. NULL in a key column matches nothing either way.
    if (m_whereColumns.isEmpty()) return false;
    Connection& c = m_dm->dmglobal;
    const QString table = QuoteIdentifier(m_params.tableName);
    ResultPtr columns = c.Query(QStringLiteral("show columns from ") + table);
    ResultPtr indexes = columns ? c.Query(QStringLiteral("show index from ") + table) : nullptr;
    if (!indexes) return false;
    QStringList autoIncrement;
    while (MYSQL_ROW r = mysql_fetch_row(columns.get()))
        if (r[0] && r[5] && QByteArray(r[5]).contains("auto_increment")) autoIncrement << c.Decode(r[0], qstrlen(r[0]));
    // Key_name (2), Non_unique (1), Column_name (4), Sub_part (7).
    QMap<QString, QStringList> unique;
    QStringList prefixed;
    while (MYSQL_ROW r = mysql_fetch_row(indexes.get())) {
        if (!r[1] || !r[2] || !r[4] || QByteArray(r[1]) != "0") continue;
        const QString key = c.Decode(r[2], qstrlen(r[2]));
        unique[key] << c.Decode(r[4], qstrlen(r[4]));
        if (r[7]) prefixed << key;
    }
    const QStringList inserted = m_columnList.split(u',');
    auto sameColumns = [](QStringList a, QStringList b) {
        for (QString& x : a) x = x.toLower();
        for (QString& x : b) x = x.toLower();
        a.sort();
        b.sort();
        a.removeDuplicates();
        b.removeDuplicates();
        return a == b;
    };
    int matching = 0;
    for (auto it = unique.cbegin(); it != unique.cend(); ++it) {
        if (sameColumns(it.value(), m_whereColumns)) {
            if (prefixed.contains(it.key())) return false;
            ++matching;
        } else if (!(it.value().size() == 1 && autoIncrement.contains(it.value()[0], Qt::CaseInsensitive) &&
                     !inserted.contains(it.value()[0], Qt::CaseInsensitive))) {
            return false;
        }
    }
    return matching == 1;
}

ImportCounters ImportRunner::run(ImportTable& table, const QStringList& sourceCells, bool overwrite)
{
    ImportCounters n;
    auto say = [this](const QString& line) {
        if (report) report(line);
    };
    say(Msg("startimport"));
    say(kSeparator);
    n.total = table.rowCount();
    Connection& c = m_dm->dmglobal;
    m_autocommit = false;
    m_batch = false;
    {
        // A multi-row insert is all or nothing only in a transactional table
        // under a strict mode; otherwise the server may keep part of a
        // refused statement, or adjust values a single insert would refuse.
        ResultPtr r = c.Query(QStringLiteral("select @@autocommit, @@sql_mode, (select engine from information_schema.tables "
                                             "where table_schema=database() and table_name='%1')")
                                  .arg(SqlEscape(m_params.tableName)));
        MYSQL_ROW row = r ? mysql_fetch_row(r.get()) : nullptr;
        if (row) {
            m_autocommit = row[0] && QByteArray(row[0]) == "1";
            const QByteArray mode = row[1] ? QByteArray(row[1]) : QByteArray();
            const bool strict = mode.contains("STRICT_TRANS_TABLES") || mode.contains("STRICT_ALL_TABLES");
            m_batch = m_autocommit && strict && row[2] && QByteArray(row[2]).compare("InnoDB", Qt::CaseInsensitive) == 0;
        }
    }
    prepare(table, sourceCells);
    // The affected-rows of the one statement tells inserted from updated only
    // when it commits by itself.
    m_upsert = overwrite && m_autocommit && !c.InTransaction() && conditionIsTheUniqueKey();
    const bool keyed = overwrite && !m_params.keyFields.isEmpty();
    if (keyed || c.InTransaction()) m_batch = false;
    const qsizetype batchBytes = qsizetype(qMin<unsigned long>(256 * 1024, c.MaxAllowedPacket() / 2));
    QList<qint64> skip = skipRows;
    std::sort(skip.begin(), skip.end());

    // One row's statement(s); false when the run must end.
    auto writeRow = [&](qint64 row, const RowStatements& s) {
        QString error;
        bool wrote = false;
        bool updated = false;
        if (s.update.isEmpty()) {
            wrote = execute(s.insert, &error);
        } else if (!s.upsert.isEmpty() && !c.InTransaction()) {
            // 1: inserted; 2: the matching row updated; 0: it matched and
            // already held these values, which counts as updated too.
            wrote = c.Exec(s.upsert);
            if (wrote) updated = c.AffectedRows() != 1;
            else error = c.ErrorText();
        } else {
            // Count first (an update that tests its own single match in a
            // subquery was measured far slower: the server scans the
            // table for every row). A count that failed is no answer, so
            // the row is reported rather than inserted as a second copy.
            const std::optional<qlonglong> matches = m_dm->CountRecords(m_params.tableName, s.where, &error);
            if (matches && *matches == 1) {
                wrote = execute(s.update, &error);
                updated = true;
            } else if (matches) {
                wrote = execute(s.insert, &error);
            }
        }
        if (wrote) {
            ++(updated ? n.updated : n.inserted);
            return true;
        }
        say(Msg("lineerr", {row + lineOffset, error}));
        return !connectionGone(&n, say);
    };

    // Rows waiting for their multi-row insert.
    QList<qint64> pendingRows;
    QList<RowStatements> pending;
    qsizetype pendingSize = 0;
    auto flush = [&]() {
        if (pending.isEmpty()) return true;
        bool goOn = true;
        if (pending.size() == 1) {
            goOn = writeRow(pendingRows[0], pending[0]);
        } else {
            QString sql = QStringLiteral("insert into %1 (%2) values ").arg(m_params.tableName, m_columnList);
            for (int i = 0; i < pending.size(); ++i) {
                if (i) sql += u',';
                sql += pending[i].values;
            }
            if (c.Exec(sql)) {
                n.inserted += pending.size();
            } else if (IsConnectionLost(c.ErrorNumber())) {
                // Cut off while the server ran it: whether it was written
                // cannot be known, and sending it again could write it
                // twice. Its rows are reported, as a single row would be.
                const QString error = c.ErrorText();
                for (qint64 row : pendingRows) say(Msg("lineerr", {row + lineOffset, error}));
                goOn = !connectionGone(&n, say);
            } else {
                // Refused as a whole, nothing written: row by row, so that
                // each refused row is reported and the others are written.
                for (int i = 0; goOn && i < pending.size(); ++i) goOn = writeRow(pendingRows[i], pending[i]);
            }
        }
        pending.clear();
        pendingRows.clear();
        pendingSize = 0;
        return goOn;
    };

    qint64 done = 0;
    for (table.first(); !table.eof(); table.next()) {
        const qint64 row = table.rowIndex();
        if (!std::binary_search(skip.begin(), skip.end(), row)) {
            RowStatements s = buildRow(table, overwrite);
            if (m_batch && s.update.isEmpty()) {
                pendingSize += s.values.size() + 1;
                pendingRows << row;
                pending << std::move(s);
                if ((pending.size() >= 200 || pendingSize >= batchBytes / 2) && !flush()) break;
            } else if (!writeRow(row, s)) {
                break;
            }
        }
        ++done;
        // The rows reported done are written before the run stops, so a
        // cancel keeps exactly them.
        if (progress && !progress(done) && done < n.total) {
            n.cancelled = true;
            break;
        }
    }
    flush();
    say(kSeparator);
    say(Msg("sumimp", {n.total, n.inserted, n.updated, n.failed()}));
    if (n.cancelled || n.interrupted)
        say(Msg(n.cancelled ? "importcancelled" : "importinterrupted", {n.inserted + n.updated}));
    say(Msg("Finished"));
    return n;
}

namespace {
int TitleMatches(const QStringList& cells, const QStringList& titles)
{
    int n = 0;
    for (const QString& c : cells) {
        const QString t = c.trimmed();
        if (!t.isEmpty() && titles.contains(t, Qt::CaseInsensitive)) ++n;
    }
    return n;
}
int Filled(const QStringList& cells)
{
    int n = 0;
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty()) ++n;
    return n;
}
// The field names the reader invents for empty titles.
bool IsMadeUpName(const QString& name, int index) { return name == QStringLiteral("F%1").arg(index + 1); }

QStringList RowCells(const ImportTable& t, qint64 row)
{
    QStringList out;
    for (int f = 0; f < t.fieldCount(); ++f) out << (t.cellIsNull(row, f) ? QString() : t.cell(row, f));
    return out;
}
} // namespace

int DetectHeaderLine(const ImportTable& table, const QStringList& titles, int scan)
{
    QStringList first;
    for (int f = 0; f < table.fieldCount(); ++f) first << (IsMadeUpName(table.fieldNames()[f], f) ? QString() : table.fieldNames()[f]);
    const qint64 rows = qMin<qint64>(scan, table.rowCount());
    int best = 1;
    int bestScore = TitleMatches(first, titles);
    for (qint64 r = 0; r < rows; ++r) {
        const int score = TitleMatches(RowCells(table, r), titles);
        if (score > bestScore) {
            best = int(r) + 2;
            bestScore = score;
        }
    }
    if (bestScore > 0) return best;
    // No titles to go by: a lone title line above a full header line.
    const int width = table.fieldCount();
    if (width < 2 || Filled(first) * 2 > width) return 1;
    for (qint64 r = 0; r < rows; ++r)
        if (Filled(RowCells(table, r)) * 2 > width) return int(r) + 2;
    return 1;
}

std::unique_ptr<ImportTable> WithHeaderLine(const ImportTable& table, int line)
{
    if (line <= 1 || line - 2 >= table.rowCount()) {
        auto copy = std::make_unique<ImportTable>(table.name(), table.fieldNames());
        for (qint64 r = 0; r < table.rowCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < table.fieldCount(); ++f) cells << (table.cellIsNull(r, f) ? QString() : table.cell(r, f));
            copy->appendRow(cells);
        }
        return copy;
    }
    const qint64 headerRow = line - 2;
    QStringList names;
    for (int f = 0; f < table.fieldCount(); ++f) {
        QString n = table.cellIsNull(headerRow, f) ? QString() : table.cell(headerRow, f).trimmed();
        if (n.isEmpty() || names.contains(n, Qt::CaseInsensitive)) n = QStringLiteral("F%1").arg(f + 1);
        names << n;
    }
    auto out = std::make_unique<ImportTable>(table.name(), names);
    for (qint64 r = headerRow + 1; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < table.fieldCount(); ++f) cells << (table.cellIsNull(r, f) ? QString() : table.cell(r, f));
        out->appendRow(cells);
    }
    return out;
}

bool IdentityCardValid(const QString& number)
{
    const QString n = number.trimmed().toUpper();
    auto digits = [](const QString& s) {
        for (QChar c : s)
            if (c < u'0' || c > u'9') return false;
        return true;
    };
    if (n.size() == 15) return digits(n);
    if (n.size() != 18 || !digits(n.left(17))) return false;
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (n[i].unicode() - u'0') * weights[i];
    static const char checks[] = "10X98765432";
    return n[17] == QChar::fromLatin1(checks[sum % 11]);
}
