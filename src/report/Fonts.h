#pragma once
// Which installed font prints a template's font. Templates name Windows
// faces ("Arial", "宋体", "Times New Roman"); fontconfig knows the installed
// faces that stand in for them (metric-compatible ones first, so Latin
// captions keep their widths). Characters the chosen face lacks come from
// the CJK face.
#include <QString>

namespace report {

// The installed family for a template's font name and character set
// (Font.Charset: 134 simplified, 136 traditional Chinese). Chinese names
// and character sets ask for a face that covers Chinese.
QString ResolveFontFamily(const QString& name, int charset = 1);

// The installed face for Chinese text, the fallback of every font.
QString CjkFontFamily();

} // namespace report
