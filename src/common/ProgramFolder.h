#pragma once
#include <QString>

// Folder of the executable with a trailing '/'. Every file the program names
// relatively (stock.ini, ColWidth.ini, Lang/, log/, report/, dbSQL/) lies under it.
QString ProgramFolder();
// Tests and tools point the program at another folder.
void SetProgramFolder(const QString& folder);

// Fixed formats for values written into or read from SQL text; never the
// operating system's regional settings.
struct TSqlFormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('-');
    QChar timeSeparator = QLatin1Char(':');
    QString dateFormat = QStringLiteral("yyyy-MM-dd"); // Qt spelling of yyyy-mm-dd
    QString timeFormat = QStringLiteral("H:mm:ss");
};
const TSqlFormatSettings& SqlFormatSettings();

class QDate;
class QTime;
class QDateTime;
QString SqlDateText(const QDate& d);
QString SqlTimeText(const QTime& t);
QString SqlDateTimeText(const QDateTime& dt);
QString SqlFloatText(double v);
