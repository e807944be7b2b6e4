#pragma once
#include "import/sources/ImportSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Connection strings exactly as the import wizard's data-source page builds them.
QString WizardConnectionString(const QString& file);

// Every row of a table as "a|b|<null>" lines, for compact expectations.
QStringList TableLines(ImportTable& table);
QString NullMark();

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// A small .xlsx written by hand: parts given as (name, content).
QByteArray MakeZip(const QList<QPair<QString, QByteArray>>& parts, bool deflate = true);
