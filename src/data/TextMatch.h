#pragma once
// Conditions that match text stored as ANSI bytes in latin1 columns. Read as
// latin1, the bytes of a multi-byte code page go wrong three ways: a second
// byte 0x5C escapes what follows, a second byte 0x25 or 0x5F acts as a
// wildcard, and latin1's case folding makes unrelated Chinese characters
// equal. Here the column's bytes are read in the code page's own character
// set and compared with the keyword given as bytes of that set.
#include <QString>

enum class TextMatch { Contains, BeginsWith, EndsWith, Equals };

// MariaDB's name of the installation's code page ("gbk" for GBK); empty when
// the server has no such character set (then latin1 rules apply).
QString ServerCharsetOfCodePage();

// A condition on `column` (a name or expression as it stands in SQL) that is
// true where its text matches `keyword` in the way asked: ASCII letters
// compare without regard to case unless `caseSensitive`, '%', '_' and the
// escape character in the keyword stand for themselves.
QString AnsiTextCondition(const QString& column, const QString& keyword, TextMatch how, bool caseSensitive = false);

// The characters of `text` that the installation's code page cannot hold
// (they would be stored as "?"), each once, in the order they appear.
QString CharactersOutsideCodePage(const QString& text);
