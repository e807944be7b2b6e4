#pragma once
// Small routines many windows share: the program log, SQL text escaping,
// number tests and conversions.
#include <QDateTime>
#include <QString>
#include <optional>
#include <stdexcept>

// Appends to log/<yyyymmdd>.txt under ProgramFolder(): a time-stamped line of
// at most 500 bytes, the rest of a longer text on further lines of 500 bytes.
// Never fails the caller.
void WriteLog(const QString& text);
// Folder the log is written to (tests point it elsewhere through ProgramFolder).
QString LogFileName(const QDate& day);

// A backslash before every backslash, double quote and single quote; the
// result stands between double quotes in a statement.
QString SqlEscape(const QString& text);

// Digits, '+', '-', thousands and decimal separators only, and the rest
// converts to a number. Empty and exponent forms are false.
bool IsNumericText(const QString& text);

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);
    QString text() const { return QString::fromUtf8(what()); }
};
// Drops every character but digits, '+', '-', 'E', 'e' and the decimal
// separator and converts the rest. Throws ConversionError when it does not
// convert.
double TextToNumber(const QString& text);
// The characters TextToNumber keeps of a text.
QString NumberCharsOf(const QString& text);
double TextToNumber(const QString& text, double def);

// False when empty after trimming; otherwise true exactly when every
// character of the untrimmed text is a digit.
bool IsDigitsOnly(const QString& text);

QDateTime CombineDateAndTime(const QDateTime& date, const QDateTime& time);

// The separators IsNumericText and TextToNumber accept. The program keeps
// "." and "," (SqlFormatSettings' decimal separator and the usual grouping).
QChar SystemDecimalSeparator();
QChar SystemThousandSeparator();
