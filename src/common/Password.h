#pragma once
#include <QString>

// Stored form of database passwords in stock.ini: upper-case hexadecimal
// pairs, a random start byte then one byte per ANSI byte of the password.
// Every caller passes this key.
inline constexpr const char* PasswordKey = "47205136";

QString ScramblePassword(const QString& plain, const QString& key = QLatin1String(PasswordKey));
// A stored text that is not valid hexadecimal fails: returns false with the
// conversion error in *error.
bool UnscramblePassword(const QString& stored, QString* plain, QString* error = nullptr,
                        const QString& key = QLatin1String(PasswordKey));
// Deterministic variant for tools and tests.
QString ScramblePasswordWithStart(const QString& plain, int startByte, const QString& key = QLatin1String(PasswordKey));
