#pragma once
// The child rows a record's dialog keeps as a check list: the entries of an
// athlete or a collective (one row per event) and the members of a
// collective (one row per athlete). No window here: the statements only, so
// that every dialog, the import and tests write child rows the same way.
#include <QList>
#include <QString>

class Connection;

struct ChildRows {
    QString table;       // e.g. kf_ge_ren_bi_sai
    QString ownerColumn; // YDYID or TTID
    QString keyColumn;   // XMID or YDYID
    // Extra condition a row must meet to be deleted when unticked (an entry
    // that already has its final score is kept); empty: always deleted.
    QString deletableWhen;
};

// The child rows of the registers.
// Entries of an athlete (kf_ge_ren_bi_sai by YDYID and XMID); an entry that
// already has its final score stays when unticked.
ChildRows IndividualEntryRows();
// Entries of a collective (kf_tuan_ti_bi_sai by TTID and XMID).
ChildRows CollectiveEntryRows();
// Members of a collective (kf_tuan_ti_ren_yuan by TTID and YDYID).
ChildRows CollectiveMemberRows();

struct ChildChoice {
    QString key;
    bool ticked = false;
};

// For every choice: unticked -> delete its row (when deletable), ticked ->
// insert it when missing. Runs in the caller's transaction; false with the
// server's text at the first failure.
bool SaveChildChoices(Connection& c, const ChildRows& rows, const QString& ownerCode, const QList<ChildChoice>& choices,
                      QString* error);
// Puts every child row of the owner into the competition group `groupCode`.
bool SetChildGroup(Connection& c, const ChildRows& rows, const QString& ownerCode, const QString& groupCode,
                   QString* error);
