/*
 * Keeps the logged-in operator as one shared record and a table of rights, indexed by the Right
 * enum, that links each right to its column name, its RecUSER member, whether it forbids, and the
 * main window action it enables. Lookups by column or action scan that table. Granted reads the
 * member through the pointer and inverts it for prohibitions. CheckRight adds the message to the
 * operator when a right is refused. Administrator status depends on the name alone, at three
 * levels of strictness.
 */
#include "common/User.h"
#include "common/MessageBoxes.h"

RecUSER& CurrentUser()
{
    // Starts with every right at zero: no permission is granted, and no prohibition is set, so
    // every prohibition counts as granted.
    static RecUSER u;
    return u;
}

bool RecUSER::isAdministrator() const { return IsAdministratorName(UserName, AdminMatch::Exact); }

const std::array<RightInfo, RightCount>& Rights()
{
    // Entries must stay in enum order, because RightOf indexes by the enum value:
    // Right::CannotPrint is 2, so entry 2 must be CannotPrint.
    static const std::array<RightInfo, RightCount> table{{
        {Right::UserManagement, "UserManagement", &RecUSER::UserManagement, false, nullptr, "",
         "kept with the operator; nothing depends on it"},
        {Right::SystemSetup, "SystemSetup", &RecUSER::SystemSetup, false, "setup", "系统设置",
         "the settings action and navigation item"},
        {Right::CannotPrint, "CannotPrint", &RecUSER::CannotPrint, true, nullptr, "禁止打印",
         "printing and previewing a register's report"},
        {Right::NoImporting, "NoImporting", &RecUSER::NoImporting, true, nullptr, "禁止导入",
         "importing into any register"},
        {Right::NoExporting, "NoExporting", &RecUSER::NoExporting, true, nullptr, "禁止导出",
         "exporting a grid to a spreadsheet or text file"},
        {Right::zhu, "zhu", &RecUSER::zhu, false, nullptr, "分组清单",
         "kept with the operator; nothing depends on it"},
        {Right::bsxm, "bsxm", &RecUSER::bsxm, false, "bsxm", "比赛项目清单",
         "the events window; changes in the event picker"},
        {Right::dbd, "dbd", &RecUSER::dbd, false, "dbd", "代表队清单",
         "the delegations window; delegation dialog, picker and the athletes window's delegation actions"},
        {Right::ydy, "ydy", &RecUSER::ydy, false, "ydy", "参赛运动员",
         "the athletes window; add, delete, import of athletes, athlete pickers and input dialog"},
        {Right::tuan, "tuan", &RecUSER::tuan, false, "tuan", "参赛集体",
         "the collectives window; the collective picker"},
        {Right::tuanyuan, "tuanyuan", &RecUSER::tuanyuan, false, "tuanyuan", "集体成员",
         "the collective members window"},
        {Right::grbs, "grbs", &RecUSER::grbs, false, "grbs", "个人参赛及成绩",
         "the individual entries and results window"},
        {Right::ttbs, "ttbs", &RecUSER::ttbs, false, "ttbs", "集体参赛及成绩",
         "the collective entries and results window"},
        {Right::NoReportDesign, "NoReportDesign", &RecUSER::NoReportDesign, true, nullptr, "禁止报表设计",
         "designing a register's report template"},
    }};
    return table;
}

const RightInfo& RightOf(Right right) { return Rights()[size_t(right)]; }

const RightInfo* FindRight(const QString& column)
{
    for (const RightInfo& r : Rights())
        if (column.compare(QLatin1String(r.column), Qt::CaseInsensitive) == 0) return &r;
    return nullptr;
}

const RightInfo* RightOfAction(const QString& action)
{
    for (const RightInfo& r : Rights())
        if (r.action && action == QLatin1String(r.action)) return &r;
    return nullptr;
}

bool Granted(Right right, const RecUSER& user)
{
    const RightInfo& r = RightOf(right);
    // Any non-zero byte counts as set. CannotPrint = 2 means set, and since it is a prohibition it
    // is refused. CannotPrint = 0 is granted.
    const bool set = user.*(r.member) != 0;
    return r.prohibition ? !set : set;
}

bool IsAdministratorName(const QString& name, AdminMatch match)
{
    static const QString admin = QStringLiteral("Administrator");
    switch (match) {
    case AdminMatch::Exact: return name == admin;
    case AdminMatch::IgnoreCase: return name.compare(admin, Qt::CaseInsensitive) == 0;
    // " administrator " passes only here; Exact and IgnoreCase reject it for its spaces.
    case AdminMatch::TrimmedIgnoreCase: return name.trimmed().compare(admin, Qt::CaseInsensitive) == 0;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

bool CheckRight(Right right, QWidget* parent)
{
    // Tests the current operator through Granted's default argument.
    if (Granted(right)) return true;
    InformKey(parent, QStringLiteral("NoRightPlsContactAdmin"));
    return false;
}
