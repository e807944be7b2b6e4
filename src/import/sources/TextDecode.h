#pragma once
#include "import/sources/ImportSource.h"

#include <QByteArray>
#include <QString>

// Text of a file whose encoding is not declared: UTF-8 (with or without a
// byte order mark), UTF-16 with a byte order mark, otherwise the
// installation's ANSI code page.
QString DecodeText(const QByteArray& bytes);
// True when the bytes are valid UTF-8 (pure ASCII included).
bool IsValidUtf8(const char* data, qsizetype size);

// Comma-separated text with the first line as field names.
std::unique_ptr<ImportTable> ParseCsvTable(const QByteArray& bytes, const QString& name, const QString& file);
