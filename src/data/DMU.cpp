/*
 * Implements the data module: one process-wide TDM that owns the shared connection `dmglobal`, a
 * scratch DataSet, and query services that each open a temporary DataSet on that connection.
 * ConnectDatabase must succeed before any other service can reach the server; it reads the stock
 * ini settings, opens the connection with the required character set and checks the database's own
 * set. The scratch query is used by ConnectDatabase and CheckTables and is left closed after each
 * use. The code services (GetNewCode on top of GetFieldLength, GetNewChildCode, IncrementCode)
 * derive new keys from what the tables already hold. Failures are written to the log with a
 * "TDM.<service>" prefix or returned as text, and message boxes go through the optional
 * information handler.
 */
#include "data/DMU.h"
#include "data/TreeCode.h"
#include "data/Transaction.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Password.h"
#include "common/Pictures.h"
#include "common/PublicU.h"
#include "common/Settings.h"
#include "data/Schema.h"
#include "data/ServerLookup.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

namespace {
// Function-local static QPointer: it turns null by itself when the registered TDM is destroyed, so
// Instance() then returns nullptr instead of a dangling pointer.
QPointer<TDM>& instance()
{
    static QPointer<TDM> p;
    return p;
}
// Empty until SetInformationHandler is called; inform() tests it before each use.
TDM::InformationHandler& handler()
{
    static TDM::InformationHandler h;
    return h;
}
} // namespace

// Backquotes inside the name are doubled so they cannot end the identifier early: a`b becomes
// `a``b`.
QString QuoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

QString CharsetFromCreateDatabase(const QString& createText, bool stripCommentEnd)
{
    const QString phrase = QStringLiteral("DEFAULT CHARACTER SET");
    const int at = createText.indexOf(phrase, 0, Qt::CaseInsensitive);
    if (at < 0) return {};
    // The +1 skips the single blank that follows the phrase.
    QString rest = createText.mid(at + phrase.size() + 1);
    // Servers add " COLLATE ..." and the closing " */" after the name: the
    // set ends at the first blank in every case.
    if (stripCommentEnd) rest.remove(QStringLiteral(" */"), Qt::CaseInsensitive);
    rest = rest.trimmed();
    const int sp = rest.indexOf(QLatin1Char(' '));
    return sp < 0 ? rest : rest.left(sp);
}

// SQLQuery has this object as its QObject parent, so it is deleted with it. Registering in the
// constructor makes the most recently constructed live TDM the one returned by Instance().
TDM::TDM(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DM"));
    SQLQuery = new DataSet(&dmglobal, this);
    SQLQuery->setObjectName(QStringLiteral("SQLQuery"));
    instance() = this;
}

TDM::~TDM() = default;

TDM* TDM::Instance() { return instance().data(); }

void TDM::SetInformationHandler(InformationHandler h) { handler() = std::move(h); }

// Without a handler, only the message text is logged; the operator sees nothing.
void TDM::inform(const QString& key)
{
    if (handler()) handler()(key);
    else WriteLog(MessageText(key));
}

// Order matters: close, clear the previous reason, read the settings, and only contact the server
// once the stored password has been unscrambled. m_connectError is set only when the password
// fails, so in every other failure ConnectErrorText() falls back to the connection's own error.
bool TDM::ConnectDatabase()
{
    const IniFile ini(StockIniFileName());
    const QString sec = QStringLiteral("Database");
    dmglobal.Close();
    m_connectError.clear();
    ConnectionParams p;
    p.host = LookupServerAddress(ini.ReadString(sec, QStringLiteral("host")).trimmed());
    p.database = ini.ReadString(sec, QStringLiteral("DatabaseName")).trimmed();
    p.user = ini.ReadString(sec, QStringLiteral("UserName"));
    QString password;
    QString conversion;
    if (!UnscramblePassword(ini.ReadString(sec, QStringLiteral("Password")).trimmed(), &password, &conversion)) {
        // Connecting with a cut or empty password would hide the damage:
        // the operator types the password again in the connect dialog.
        m_connectError = MessageText(QStringLiteral("InvalidStoredPassword"));
        WriteLog(QStringLiteral("TDM.ConnectDatabase ") + conversion);
        return false;
    }
    p.password = password;
    // 3306 when the ini has no port key.
    p.port = ini.ReadInteger(sec, QStringLiteral("port"), 3306);
    // The client character set is fixed here rather than read from the ini, so it always matches
    // the set the database is checked against below.
    p.charset = QString::fromLatin1(RequiredCharset);
    dmglobal.setParams(p);
    if (!dmglobal.Open()) return false;
    SQLQuery->Close();
    // Asks the server for the database's CREATE text to learn its default character set; the name
    // is backquoted.
    bool ok = SQLQuery->Open(QStringLiteral("show create database %1").arg(QuoteIdentifier(p.database)));
    QString charset;
    if (ok) {
        const int col = SQLQuery->FieldIndex(QStringLiteral("Create Database"));
        // Both a missing "Create Database" column and an empty result count as failure.
        ok = col >= 0 && !SQLQuery->IsEmpty();
        if (ok) charset = CharsetFromCreateDatabase(SQLQuery->AsString(col));
    }
    SQLQuery->Close();
    // Clears the statement so the scratch query keeps no leftover SQL for its next user.
    SQLQuery->SetSQL({});
    if (!ok) {
        dmglobal.Close();
        return false;
    }
    // A database in any other set is refused and the connection closed, since its text bytes would
    // not pass through unchanged.
    if (charset != QLatin1String(RequiredCharset)) {
        dmglobal.Close();
        inform(QStringLiteral("isnotlatin1"));
        return false;
    }
    // The connection already uses latin1 without Unicode conversion: the
    // database's own set, so text bytes pass unchanged.
    return true;
}

bool TDM::CheckTables()
{
    QString text = MessageText(QStringLiteral("tablelist"));
    // No language text at all (the lookup echoes the key): the built-in list.
    if (text == QLatin1String("tablelist")) text = StockTableListText();
    return CheckTables(text);
}

// Counts the server's tables whose name appears in the list, ignoring case. The result is true
// only when that count equals the list length, so every listed name must be present as a table.
bool TDM::CheckTables(const QString& tableListText)
{
    const QStringList wanted = CommaTextSplit(tableListText);
    SQLQuery->Close();
    if (!SQLQuery->Open(QStringLiteral("show tables"))) {
        SQLQuery->Close();
        return false;
    }
    int count = 0;
    for (int r = 0; r < SQLQuery->RecordCount(); ++r)
        if (wanted.contains(SQLQuery->DisplayTextAt(r, 0), Qt::CaseInsensitive)) ++count;
    SQLQuery->Close();
    return count == wanted.size();
}

// Three paths: an empty statement fails without error text; inCallerTransaction runs it on the
// caller's open transaction; otherwise it runs in a transaction of its own.
bool TDM::ExecSQL(const QString& sql, QString* error, bool inCallerTransaction)
{
    if (sql.isEmpty()) return false;
    if (inCallerTransaction) {
        if (dmglobal.Exec(sql)) return true;
        if (error) *error = dmglobal.ErrorText();
        return false;
    }
    // A transaction already open that the caller did not declare is refused. Starting another one
    // here would interfere with the open one.
    if (dmglobal.InTransaction()) {
        if (error) *error = MessageText(QStringLiteral("InTransaction"));
        return false;
    }
    // Its own transaction, run again when another workstation's work on
    // the same rows made the server give it up.
    return RunInTransaction(dmglobal, [&](QString&) { return dmglobal.Exec(sql); }, error);
}

bool TDM::TryExecSQL(const QString& sql, bool inCallerTransaction)
{
    QString error;
    if (ExecSQL(sql, &error, inCallerTransaction)) return true;
    WriteLog(QStringLiteral("TDM.TryExecSQL ") + error);
    return false;
}

// The table name is quoted, but the condition is appended verbatim after "where", so the caller
// must build it correctly.
std::optional<qlonglong> TDM::CountRecords(const QString& table, const QString& condition, QString* error)
{
    DataSet q(&dmglobal);
    QString sql = QStringLiteral("select count(*) from ") + QuoteIdentifier(table);
    if (!condition.isEmpty()) sql += QStringLiteral("\nwhere ") + condition;
    if (!q.Open(sql) || q.IsEmpty()) {
        // The query can succeed yet return no row; a generated text then stands in for the empty
        // server error.
        const QString e = q.GetErrorText().isEmpty() ? QStringLiteral("no count from table %1").arg(table) : q.GetErrorText();
        WriteLog(QStringLiteral("TDM.GetRecCount ") + e);
        if (error) *error = e;
        return std::nullopt;
    }
    return q.Value(0).toLongLong();
}

// Maps a failed count to 0, so it cannot tell a failure from an empty table.
qlonglong TDM::GetRecCount(const QString& table, const QString& condition)
{
    return CountRecords(table, condition).value_or(0);
}

namespace {
// Four blanks for every pair of the code from `firstPair` on that is not "00".
QString indentByCode(const QString& name, const QString& code, int firstPair)
{
    // Example: code "0102000000" with firstPair 2 yields one indent (pair 2 is "02", pairs 3–5 are
    // "00"). With firstPair 1, "0100000000" also yields one. The size test keeps a short code's
    // partial pair from counting.
    QString prefix;
    for (int pair = firstPair; pair <= 5; ++pair)
        if (code.mid((pair - 1) * 2, 2) != QLatin1String("00") && code.size() >= pair * 2)
            prefix += QStringLiteral("    ");
    return prefix + name;
}
} // namespace

// kind selects the table (0 or 1); any other value returns false without a log line. names and
// codes stay parallel, index by index.
bool TDM::LoadGroupList(QStringList& names, QStringList& codes, int kind)
{
    names.clear();
    codes.clear();
    QString sql;
    if (kind == 0) sql = QStringLiteral("select * from kf_zhu_bie order by ZID");
    else if (kind == 1) sql = QStringLiteral("select * from kf_zhu_bie_tt order by ZID");
    else return false;
    DataSet q(&dmglobal);
    if (!q.Open(sql)) {
        WriteLog(QStringLiteral("TDM.LoadGroupList ") + q.GetErrorText());
        return false;
    }
    const int fz = q.FieldIndex(QStringLiteral("ZID")), fn = q.FieldIndex(QStringLiteral("ZName"));
    for (int r = 0; r < q.RecordCount(); ++r) {
        const QString zid = q.DisplayTextAt(r, fz);
        // The all-zero root row is not a selectable group, so it is left out of both lists.
        if (zid == QLatin1String("0000000000")) continue;
        names << indentByCode(q.DisplayTextAt(r, fn), zid, 2);
        codes << zid;
    }
    return true;
}

// firstPair 1 indents every level, top-level codes included, unlike the group list.
bool TDM::LoadClassificationList(QStringList& names, QStringList& codes)
{
    names.clear();
    codes.clear();
    DataSet q(&dmglobal);
    if (!q.Open(QStringLiteral("select * from xmfl order by ClassificationCode"))) {
        WriteLog(QStringLiteral("TDM.LoadClassificationList ") + q.GetErrorText());
        return false;
    }
    const int fc = q.FieldIndex(QStringLiteral("ClassificationCode"));
    const int fn = q.FieldIndex(QStringLiteral("ClassificationName"));
    for (int r = 0; r < q.RecordCount(); ++r) {
        const QString code = q.DisplayTextAt(r, fc);
        names << indentByCode(q.DisplayTextAt(r, fn), code, 1);
        codes << code;
    }
    return true;
}

// Each line is "id=id - name", e.g. "01=01 - Team" for id 01 and name Team. Failure is returned
// through *error and not logged.
bool TDM::LoadDelegationList(QStringList& list, QString* error)
{
    list.clear();
    DataSet q(&dmglobal);
    if (!q.Open(QStringLiteral("select * from kf_dai_biao_dui"))) {
        if (error) *error = q.GetErrorText();
        return false;
    }
    const int fi = q.FieldIndex(QStringLiteral("DBDID")), fn = q.FieldIndex(QStringLiteral("DBDName"));
    for (int r = 0; r < q.RecordCount(); ++r) {
        const QString id = q.DisplayTextAt(r, fi);
        list << QStringLiteral("%1=%2 - %3").arg(id, id, q.DisplayTextAt(r, fn));
    }
    return true;
}

// All names and the condition are inserted verbatim. items is cleared only after the query
// succeeds, so on failure the list keeps its previous contents.
void TDM::LoadFieldList(QStringList& items, const QString& table, const QString& orderColumn,
                        const QString& condition, const QString& column)
{
    QString sql = QStringLiteral("select ") + column + QStringLiteral(" from ") + table;
    if (!condition.isEmpty()) sql += QStringLiteral("\n where ") + condition;
    if (!orderColumn.isEmpty()) sql += QStringLiteral("\n order by ") + orderColumn;
    DataSet q(&dmglobal);
    if (!q.Open(sql)) {
        WriteLog(QStringLiteral("TDM.LoadFieldList ") + q.GetErrorText());
        return;
    }
    items.clear();
    for (int r = 0; r < q.RecordCount(); ++r) items << q.DisplayTextAt(r, 0);
}

void TDM::LoadKeyTextList(QStringList& items, const QString& table, const QString& condition,
                          const QString& textColumn, const QString& keyColumn)
{
    // Each item is "key - text", ordered by the key column.
    const QString sql =
        condition.isEmpty()
            ? QStringLiteral("select concat(%1,\" - \",%2) from %3 order by %4").arg(keyColumn, textColumn, table, keyColumn)
            : QStringLiteral("select concat(%1,\" - \",%2) from %3 where %4 order by %5")
                  .arg(keyColumn, textColumn, table, condition, keyColumn);
    DataSet q(&dmglobal);
    if (!q.Open(sql)) {
        WriteLog(QStringLiteral("TDM.LoadKeyTextList ") + q.GetErrorText());
        return;
    }
    items.clear();
    for (int r = 0; r < q.RecordCount(); ++r) items << q.DisplayTextAt(r, 0);
}

// Joins the athlete to its delegation through DBDID. If the query fails, rec is left as it was; if
// no row matches, every field is cleared to empty or null.
void TDM::GetAthlete(const QString& id, AthleteRecord& rec)
{
    // The id is escaped: it comes from an edit box.
    const QString sql = QStringLiteral("select a.*,b.DBDName from kf_yun_dong_yuan a,kf_dai_biao_dui b "
                                       "where a.DBDID=b.DBDID and YDYID=\"%1\"")
                            .arg(SqlEscape(id));
    DataSet q(&dmglobal);
    if (!q.Open(sql)) {
        WriteLog(QStringLiteral("TDM.GetAthlete ") + q.GetErrorText());
        return;
    }
    const bool has = !q.IsEmpty();
    auto text = [&](const char* name) { return has ? q.AsString(QString::fromLatin1(name)) : QString(); };
    rec.YDYID = text("YDYID");
    rec.YDYName = text("YDYName");
    rec.YDYSex = text("YDYSex");
    rec.YDYBirthDay = has ? q.AsDateTime(QStringLiteral("YDYBirthDay")) : QDateTime();
    rec.idcard = text("idcard");
    rec.phone = text("phone");
    rec.memberid = text("memberid");
    rec.address = text("address");
    rec.Memo = text("Memo");
    rec.DBDID = text("DBDID");
    rec.DBDName = text("DBDName");
}

// Reads every value of the column into a set before checking the parent's level, so a database
// error is reported ahead of ParentLevel5.
ChildCodeResult TDM::GetNewChildCode(const QString& table, const QString& column, QString& code,
                                     const QString& parent)
{
    code.clear();
    DataSet q(&dmglobal);
    if (!q.Open(QStringLiteral("select ") + column + QStringLiteral(" from ") + table)) {
        WriteLog(QStringLiteral("TDM.GetNewChildCode ") + q.GetErrorText());
        return ChildCodeResult::DatabaseError;
    }
    QSet<QString> codes;
    codes.reserve(q.RecordCount());
    for (int r = 0; r < q.RecordCount(); ++r) codes.insert(q.DisplayTextAt(r, 0));

    // The parent is padded with '0' (or cut) to the full tree length before its level is judged.
    if (!ClassCanHaveChildren(parent.leftJustified(TreeCodeLength, QLatin1Char('0'), true)))
        return ChildCodeResult::ParentLevel5;
    // Returns the lowest unused child number from 1 to 99, which fills gaps left by deleted codes.
    for (int i = 1; i <= 99; ++i) {
        const QString candidate = ChildClassCode(parent, i);
        if (!codes.contains(candidate)) {
            code = candidate;
            return ChildCodeResult::Ok;
        }
    }
    inform(QStringLiteral("MaxClassIs99"));
    return ChildCodeResult::ParentFull;
}

// Example: column char(6), largest six-character value 41 → "42", zero-filled to "000042"; with
// prefix "AB", the number is filled to 4 → "AB0042". With no row or a NULL max, the code ends in
// 1.
bool TDM::GetNewCode(const QString& table, const QString& column, QString& code, const QString& prefix,
                     bool fixedWidth, QString* error)
{
    code.clear();
    QString e;
    const int w = GetFieldLength(table, column, &e);
    if (w <= 0) {
        if (error) *error = e;
        return false;
    }
    const QString sql = QStringLiteral("select max(cast(%1 as unsigned)) from %2 where Length(%1)=%3")
                            .arg(column, table)
                            .arg(w);
    DataSet q(&dmglobal);
    qulonglong n = 0;
    if (!q.Open(sql)) {
        WriteLog(QStringLiteral("TDM.GetNewCode ") + q.GetErrorText());
        if (error) *error = q.GetErrorText();
        return false;
    }
    if (!q.IsEmpty() && !q.IsNull(0)) n = q.RawValue(0).toULongLong();
    QString number = QString::number(n + 1);
    const int width = w - int(prefix.size());
    // A number wider than the space left after the prefix is kept whole, not cut.
    if (fixedWidth && number.size() < width) number = number.rightJustified(width, QLatin1Char('0'));
    code = prefix + number;
    return true;
}

// Parses the length from SHOW COLUMNS' Type, e.g. "varchar(20)" → 20. A type with no parentheses,
// one like "decimal(10,2)" where toInt fails, or a missing column all give 0 plus an explanatory
// text.
int TDM::GetFieldLength(const QString& table, const QString& column, QString* error)
{
    DataSet q(&dmglobal);
    const QString sql = QStringLiteral("SHOW COLUMNS FROM %1 where field=\"%2\"").arg(QuoteIdentifier(table), SqlEscape(column));
    if (!q.Open(sql)) {
        WriteLog(QStringLiteral("TDM.GetFieldLength ") + q.GetErrorText());
        if (error) *error = q.GetErrorText();
        return 0;
    }
    const QString type = q.IsEmpty() ? QString() : q.AsString(QStringLiteral("Type"));
    const int open = type.indexOf(QLatin1Char('(')), close = type.indexOf(QLatin1Char(')'));
    bool ok = false;
    const int len = (open >= 0 && close > open) ? type.mid(open + 1, close - open - 1).toInt(&ok) : 0;
    if (!ok) {
        const QString e = QStringLiteral("'%1' is not a length in the type '%2' of %3.%4")
                              .arg(type.mid(open + 1, close - open - 1), type, table, column);
        WriteLog(QStringLiteral("TDM.GetFieldLength ") + e);
        if (error) *error = e;
        return 0;
    }
    return len;
}

// Increments the last run of digits and keeps the text around it: "AB099X" → "AB100X", "A99" →
// "A100". An empty code leaves next untouched; a code with no digit leaves next empty.
void TDM::IncrementCode(const QString& code, QString& next)
{
    if (code.isEmpty()) return;
    next.clear();
    int end = int(code.size()) - 1;
    while (end >= 0 && !code.at(end).isDigit()) --end;
    if (end < 0) return;
    int start = end;
    while (start > 0 && code.at(start - 1).isDigit()) --start;
    const QString run = code.mid(start, end - start + 1);
    // The run may be longer than any integer type: add one by hand.
    QString digits = run;
    int i = int(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            continue;
        }
        digits[i] = QChar(digits[i].unicode() + 1);
        break;
    }
    // All nines rolled over to zeros, so the run grows by one digit.
    if (i < 0) digits.prepend(QLatin1Char('1'));
    next = code.left(start) + digits + code.mid(end + 1);
}

// Both outputs are cleared first, so every false return leaves them empty or null.
bool TDM::LoadPictureFromTable(const QString& table, const QString& keyColumn, const QString& keyValue,
                               QImage* picture, const QString& pictureColumn, QByteArray* bytes)
{
    if (picture) *picture = QImage();
    if (bytes) bytes->clear();
    DataSet q(&dmglobal);
    const QString sql = QStringLiteral("select %1 from %2 where %3=\"%4\"").arg(pictureColumn, table, keyColumn, SqlEscape(keyValue));
    if (!q.Open(sql) || q.IsEmpty() || q.IsNull(0)) return false;
    const QByteArray raw = q.RawValue(0);
    qsizetype start = 0;
    // Gives the format and the offset where the picture data starts within the stored bytes;
    // everything before that offset is dropped.
    const QString format = DetectPictureFormat(raw, &start);
    if (format.isEmpty()) return false;
    const QByteArray pic = raw.mid(start);
    if (bytes) *bytes = pic;
    // Metafiles yield only the bytes; picture stays null but the result is true.
    if (format == QLatin1String("wmf") || format == QLatin1String("emf")) return true;
    QImage img;
    // Tries the detected format first, then lets QImage guess from the data.
    if (!img.loadFromData(pic, format.toLatin1().constData()) && !img.loadFromData(pic)) return false;
    if (picture) *picture = img;
    return true;
}
