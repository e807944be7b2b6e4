/*
 * Lists the stock tables and keeps the attachment tables keyed. WithAttachmentKey rewrites the
 * CREATE TABLE statements that scripts and dumps run, and EnsureAttachmentKeys alters tables that
 * already exist in the database. Both add the same column definition and a primary key on that
 * column, so a table built either way ends up alike.
 */
#include "data/Schema.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "data/Connection.h"

#include <QRegularExpression>

QStringList StockTableNames()
{
    return {QStringLiteral("kf_dai_biao_dui"), QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("kf_bi_sai_xiang_mu"),
            QStringLiteral("xmfl"), QStringLiteral("kf_zhu_bie"), QStringLiteral("kf_zhu_bie_tt"),
            QStringLiteral("kf_tuan_ti"), QStringLiteral("kf_tuan_ti_ren_yuan"), QStringLiteral("kf_ge_ren_bi_sai"),
            QStringLiteral("kf_tuan_ti_bi_sai"), QStringLiteral("user"), QStringLiteral("inbox"),
            QStringLiteral("outbox"), QStringLiteral("attachments_inbox"), QStringLiteral("attachments_outbox")};
}

QString StockTableListText() { return CommaTextJoin(StockTableNames()); }

QString StockSqlFileName(const QString& language)
{
    return ProgramFolder() + QStringLiteral("dbSQL/") + language + QStringLiteral("/stock.sql");
}

QStringList AttachmentTableNames() { return {QStringLiteral("attachments_inbox"), QStringLiteral("attachments_outbox")}; }

namespace {
QByteArray attachmentKeyDefinition()
{
    // The default turns a fresh UUID's 32 hex digits into 16 bytes, so every inserted row gets its
    // own key without the insert naming the column.
    return QByteArrayLiteral("`") + AttachmentKeyColumn +
           "` binary(16) NOT NULL INVISIBLE DEFAULT (unhex(replace(uuid(),'-','')))";
}
} // namespace

QByteArray WithAttachmentKey(const QByteArray& statement)
{
    // The cheap byte tests run first, so long insert statements and statements for other tables
    // pass without the regular expression.
    if (statement.size() > 4096 || !statement.contains("attachments_")) return statement;
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?`?attachments_(?:inbox|outbox)`?\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(statement);
    const QRegularExpressionMatch m = create.match(text);
    // A statement that already declares a primary key is left as it is, even when that key is on
    // another column.
    if (!m.hasMatch() || text.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive)) return statement;
    // The column list ends at the last closing parenthesis (table options
    // follow it; column definitions have their own, balanced).
    const qsizetype close = statement.lastIndexOf(')');
    if (close < m.capturedEnd()) return statement;
    QByteArray out = statement.left(close);
    while (out.endsWith(' ') || out.endsWith('\n') || out.endsWith('\r')) out.chop(1);
    out += ",\n  PRIMARY KEY (`" + QByteArray(AttachmentKeyColumn) + "`)\n" + statement.mid(close);
    // The column is inserted only after the key clause was added: capturedEnd lies before close,
    // and inserting there first would shift close. Latin-1 decoding keeps one character per byte,
    // so the QString offset is also the byte offset.
    out.insert(m.capturedEnd(), "\n  " + attachmentKeyDefinition() + ",");
    return out;
}

bool EnsureAttachmentKeys(Connection& connection, QString* error)
{
    for (const QString& table : AttachmentTableNames()) {
        bool ok = false;
        const QByteArray exists = connection.QueryValue(
            QStringLiteral("select count(*) from information_schema.tables where table_schema=database() and table_name='%1'")
                .arg(table),
            &ok);
        // A table that does not exist is skipped without error; ok turns false only when a query
        // or the ALTER fails.
        if (ok && exists.toInt() > 0) {
            const QByteArray hasKey = connection.QueryValue(
                QStringLiteral("select count(*) from information_schema.columns where table_schema=database() "
                               "and table_name='%1' and column_name='%2'")
                    .arg(table, QLatin1String(AttachmentKeyColumn)),
                &ok);
            // The column is added as the first column, and the key in the same statement.
            if (ok && hasKey.toInt() == 0)
                ok = connection.ExecRaw("ALTER TABLE `" + table.toLatin1() + "` ADD COLUMN " + attachmentKeyDefinition() +
                                        " FIRST, ADD PRIMARY KEY (`" + AttachmentKeyColumn + "`)");
        }
        if (!ok) {
            if (error) *error = connection.ErrorText();
            return false;
        }
    }
    return true;
}
