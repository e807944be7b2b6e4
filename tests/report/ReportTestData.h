#pragma once
// Rows and options the report tests share: athletes of three delegations,
// the window's variables, a fixed clock.
#include "report/DisplayList.h"
#include "report/ReportData.h"

#include <memory>

namespace reporttest {

std::unique_ptr<report::TableDataSource> Athletes(int rows);
// The Chinese texts of the money keys, as the language files give them.
void InstallChineseMoneyTexts();
QString TemplatePath(const QString& name);
QDateTime FixedNow();
bool AnswerVariable(const QString& name, QVariant* value);
bool RenderTemplate(const QString& name, const report::ReportDataSource& data, report::PreparedReport* out, QString* error);

} // namespace reporttest
