#pragma once
// Reading and writing ".fr3" templates (the XML form of FastReport 4 to 6).
// The reader accepts the text encodings found in real templates: plain
// UTF-8, character references, the older "Memo.UTF8" byte form, decimal
// commas in numbers, and files that declare UTF-8 but hold bytes of the
// ANSI code page in some attributes. What it does not know it keeps; the
// writer puts it back and writes only values that differ from the
// defaults.
#include "report/ReportModel.h"

namespace report {

// False with a message naming the file and the fault when the bytes are not
// a report template.
bool ReadFr3(const QByteArray& bytes, Report* out, QString* error);
bool LoadFr3File(const QString& fileName, Report* out, QString* error);

QByteArray WriteFr3(const Report& report);
bool SaveFr3File(const Report& report, const QString& fileName, QString* error);

// Text of a template file as characters: valid UTF-8 runs decoded as UTF-8,
// other bytes through the ANSI code page.
QString DecodeTemplateText(const QByteArray& bytes);

// The picture bytes in a "Picture.PropData" value, and back.
QByteArray PictureFromPropData(const QString& hex);
QString PictureToPropData(const QByteArray& picture);

} // namespace report
