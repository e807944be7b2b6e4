#pragma once
// Facts about the competition database that the program relies on.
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
