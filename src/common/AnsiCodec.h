#pragma once
#include <QByteArray>
#include <QString>

// The installation's "ANSI code page": the one encoding of database text
// columns (latin1 columns holding these bytes), INI and language files, map
// files, CSV export and HostList.txt. Default GBK (code page 936).
// Set with [system] AnsiCodePage= in stock.ini (an encoding name Qt knows:
// GBK, GB18030, Big5, windows-1252, UTF-8 ...).
QString AnsiCodePageName();
void SetAnsiCodePage(const QString& name); // empty restores the default
// Reads [system] AnsiCodePage from ProgramFolder()/stock.ini (plain ASCII key).
void InitAnsiCodePageFromStockIni();

QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* data, qsizetype size);
QByteArray ToAnsi(const QString& text);
