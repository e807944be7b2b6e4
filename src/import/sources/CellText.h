#pragma once
// How spreadsheet values read as text: numbers in the general form, dates
// and times from serial numbers as yyyy-MM-dd / hh:mm:ss.
#include <QByteArrayView>
#include <QString>

enum class NumberKind { Number, Date, Time, DateTime, Text };

// Number format text (Excel syntax) to what a value under it shows.
NumberKind ClassifyNumberFormat(const QString& format);
// Built-in format numbers of Excel (0..163 not written to the file).
NumberKind ClassifyBuiltinFormat(int id);

// Shortest text of a double: integers without a decimal point, at most 15
// significant digits, "." as decimal separator.
QString GeneralNumberText(double value);
// True when the text of a number is already in that form: an optional
// minus, an integer part without leading zeros, decimals without trailing
// zeros, at most 15 significant digits, no exponent.
bool IsPlainDecimal(QByteArrayView text);
// Excel serial day number (1900 or 1904 system) as text for a kind.
QString SerialToText(double serial, NumberKind kind, bool date1904 = false);
// Parses yyyy-MM-dd, yyyy/M/d, with an optional time, or a time alone, into
// an Excel serial number (1900 system). False when the text is no date/time.
bool TextToSerial(const QString& text, double* serial);
