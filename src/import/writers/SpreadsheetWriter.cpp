/*
 * Format-independent helpers of the spreadsheet export. beginSheet records the base name that
 * continuationName numbers from, then hands over to the concrete writer's startSheet. The free
 * functions give a column format its format text, turn cell texts into numbers and make sheet
 * names Excel accepts.
 */
#include "import/writers/SpreadsheetWriter.h"
#include "import/sources/CellText.h"

#include <cmath>

SpreadsheetWriter::~SpreadsheetWriter() = default;

void SpreadsheetWriter::beginSheet(const QString& name, const QList<ExportColumn>& columns)
{
    m_baseName = name;
    m_part = 1;
    startSheet(name, columns);
}

QString ExportNumberFormat(ExportFormat format)
{
    switch (format) {
    // The argument pads 0 to two digits, giving "0.00_)".
    case ExportFormat::Number: return QStringLiteral("0.%1_)").arg(0, 2, 10, QLatin1Char('0'));
    case ExportFormat::Date: return QStringLiteral("yyyy-mm-dd;@");
    case ExportFormat::Time: return QStringLiteral("hh:mm:ss;@");
    case ExportFormat::DateTime: return QStringLiteral("yyyy-mm-dd hh:mm:ss;@");
    case ExportFormat::Text: return QStringLiteral("@");
    }
    return QStringLiteral("@");
}

bool ExportCellNumber(ExportFormat format, const QString& text, double* value)
{
    switch (format) {
    case ExportFormat::Number: {
        const QString t = text.trimmed();
        if (t.isEmpty()) return false;
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v)) return false;
        *value = v;
        return true;
    }
    case ExportFormat::Date:
    case ExportFormat::Time:
    case ExportFormat::DateTime: return TextToSerial(text, value);
    case ExportFormat::Text: return false;
    }
    return false;
}

QString SafeSheetName(const QString& name, const QStringList& taken)
{
    QString base;
    for (QChar c : name) base += QStringLiteral("[]:*?/\\").contains(c) ? QChar(u'_') : c;
    base = base.trimmed();
    if (base.startsWith(u'\'')) base.remove(0, 1);
    if (base.isEmpty()) base = QStringLiteral("Sheet");
    base = base.left(31);
    QString candidate = base;
    // Example: "Q1/Q2" becomes "Q1_Q2"; if "q1_q2" is taken (case ignored), the loop tries "Q1_Q2
    // (2)", then " (3)". A 31-character base is cut to 27 before " (2)" so the result stays within
    // 31.
    for (int n = 2; taken.contains(candidate, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        candidate = base.left(31 - suffix.size()) + suffix;
    }
    return candidate;
}
