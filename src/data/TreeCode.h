#pragma once
// The codes of the two trees, the event classifications (xmfl) and the
// competition groups (kf_zhu_bie, kf_zhu_bie_tt): ten digits, five levels of
// two digits, "0000000000" the root, at most 99 children per node. And the
// rule that tells collective events from individual ones by their class.
#include <QString>

inline constexpr const char* RootClassCode = "0000000000";
inline constexpr int TreeCodeLength = 10;
inline constexpr int TreeCodeLevels = 5;

// Level of a code: 0 for the root, else the position (1..5) of its last
// pair that is not "00".
int ClassCodeLevel(const QString& code);
// The code with its last non-"00" pair replaced by "00"; empty for the root.
QString ParentClassCode(const QString& code);
// Some pair is still "00": the class can take sub-classes.
bool ClassCanHaveChildren(const QString& code);
// The code of the n-th child (1..99) of `parent`; empty when the parent is
// at the fifth level already.
QString ChildClassCode(const QString& parent, int n);

// Condition of a list for a selected tree node (empty: everything).
// Without sub-classes: exactly this code; with sub-classes: every code that
// begins with the node's non-zero levels. `column` names the code column
// (the competition groups filter entries by "a.ZID").
QString ClassFilter(const QString& code, bool includeChildren,
                    const QString& column = QStringLiteral("ClassificationCode"));

// An event is collective when its class code begins with "03" or "04".
bool IsCollectiveClass(const QString& classificationCode);
// The condition on `column` that keeps collective events (collective true)
// or individual ones (false).
QString CollectiveClassCondition(bool collective, const QString& column = QStringLiteral("ClassificationCode"));
