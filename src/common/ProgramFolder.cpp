/*
 * Resolves the program folder, which a non-empty SetProgramFolder override replaces. It also
 * writes dates, times and numbers for SQL text in fixed formats.
 */
#include "common/ProgramFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

namespace {
QString& folderOverride()
{
    static QString f;
    return f;
}
QString withSlash(QString f)
{
    f = QDir::fromNativeSeparators(f);
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f;
}
} // namespace

QString ProgramFolder()
{
    if (!folderOverride().isEmpty()) return folderOverride();
    if (QCoreApplication::instance()) return withSlash(QCoreApplication::applicationDirPath());
    // Before a QCoreApplication exists the executable's folder is unknown, so the current folder
    // is used instead.
    return withSlash(QDir::currentPath());
}

void SetProgramFolder(const QString& folder)
{
    folderOverride() = folder.isEmpty() ? QString() : withSlash(folder);
}

const TSqlFormatSettings& SqlFormatSettings()
{
    static const TSqlFormatSettings s;
    return s;
}

QString SqlDateText(const QDate& d) { return d.toString(SqlFormatSettings().dateFormat); }
QString SqlTimeText(const QTime& t) { return t.toString(SqlFormatSettings().timeFormat); }
// The date and the time are joined by one space. The hour has no leading zero, so 9:07:05 is
// written "9:07:05".
QString SqlDateTimeText(const QDateTime& dt)
{
    return SqlDateText(dt.date()) + QLatin1Char(' ') + SqlTimeText(dt.time());
}
// Example: 0.1 gives "0.1" rather than a long expansion.
QString SqlFloatText(double v)
{
    // Shortest text that reads back to the same double, always with '.'.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}
