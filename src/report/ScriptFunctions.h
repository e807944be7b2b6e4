#pragma once
// Functions templates call by name: the common string, number and date
// functions, and the system's own ten (amounts in Chinese capitals and in
// English words, dates in capital numerals, conversions that skip what is
// not part of a number).
#include <QDate>
#include <QList>
#include <QVariant>

namespace report {

// name in lower case. False with *error for an unknown function, a wrong
// number of arguments or a conversion error.
bool CallFunction(const QString& name, const QList<QVariant>& args, QVariant* result, QString* error);
bool IsKnownFunction(const QString& name);

// The declarations as templates see them, for a designer's function list.
QStringList SystemFunctionDeclarations();

QString StringFloatSkipping(const QString& s);
double StringToFloatSkipping(const QString& s); // throws ConversionError
double StringToFloatDefSkipping(const QString& s, double def);
// The three money functions throw std::range_error, naming the function,
// for amounts of 10^19 or more and for values that are not numbers.
QString MoneyToCNCapital(double amount);
QString MoneyToENCapital(double amount);
QString MoneyToENCapitalEx(double amount, const QString& currencyUnit);
QString CYearOf(const QDate& date);
QString CMonthOf(const QDate& date);
QString CDayOf(const QDate& date);
QString DateToCStr(const QDate& date);

// Number and date texts in the forms templates use.
QString FloatToStr(double v);                                   // up to 15 significant digits
QString FormatFloat(const QString& format, double v);           // 0 # . , E+ ; "literals"
QString FormatDateTime(const QString& format, const QDateTime& dt); // yyyy mm dd hh nn ss zzz am/pm
QString FormatValue(const QString& format, const QVariant& v);  // %d %f %n %g %e %m %s %x with width.precision

} // namespace report
