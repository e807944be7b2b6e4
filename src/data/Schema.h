#pragma once
// Facts about the competition database that the program relies on.
#include <QByteArray>
#include <QString>
#include <QStringList>

// The fifteen tables every competition database has.
QStringList StockTableNames();
// The same as the comma text the language files carry under "tablelist";
// used when no language text is available at all.
QString StockTableListText();
// ProgramFolder()/dbSQL/<language>/stock.sql
QString StockSqlFileName(const QString& language);
// The database character set the program accepts.
inline constexpr const char* RequiredCharset = "latin1";

class Connection;

// The attachment tables hold several files per message and had no primary
// key, which servers that require one (Galera clusters) refuse. They get a
// key of their own in an invisible column, filled by its default: `select *`,
// inserts without a column list and LAST_INSERT_ID() (no auto-increment)
// behave as they always did, for this program and older workstations.
inline constexpr const char* AttachmentKeyColumn = "AttachmentKey";
QStringList AttachmentTableNames();
// The statement with the key added when it creates an attachment table
// without one (a creation script or dump of an older version); any other
// statement unchanged.
QByteArray WithAttachmentKey(const QByteArray& statement);
// Adds the key to attachment tables of the connection's database that lack
// it. False with the server's text.
bool EnsureAttachmentKeys(Connection& connection, QString* error = nullptr);
