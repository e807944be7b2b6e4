#pragma once
#include <QString>
#include <array>
#include <cstdint>

// The logged-in operator. Rights named No... or Cannot... forbid when set;
// all others allow when set. Any non-zero value counts as set.
struct RecUSER {
    int32_t ID = 0;
    QString UserName;
    QString PassWord;
    uint8_t UserManagement = 0;
    uint8_t SystemSetup = 0;
    uint8_t CannotPrint = 0;
    uint8_t NoImporting = 0;
    uint8_t NoExporting = 0;
    uint8_t zhu = 0;
    uint8_t bsxm = 0;
    uint8_t dbd = 0;
    uint8_t ydy = 0;
    uint8_t tuan = 0;
    uint8_t tuanyuan = 0;
    uint8_t grbs = 0;
    uint8_t ttbs = 0;
    uint8_t NoReportDesign = 0;

    // The administrator for the delete-all actions and the editing of the
    // operators window: the name exactly "Administrator".
    bool isAdministrator() const;
};

RecUSER& CurrentUser();

// The rights, in the order the login loads them and the operators window
// lists their columns. One entry per right; everything that reads, grants
// or tests a right goes through this table.
enum class Right {
    UserManagement,
    SystemSetup,
    CannotPrint,
    NoImporting,
    NoExporting,
    zhu,
    bsxm,
    dbd,
    ydy,
    tuan,
    tuanyuan,
    grbs,
    ttbs,
    NoReportDesign,
};

struct RightInfo {
    Right right;
    // Column of the table `user` and member of RecUSER of the same name.
    const char* column;
    uint8_t RecUSER::*member;
    // A prohibition forbids when set (No..., Cannot...); a permission
    // allows when set.
    bool prohibition;
    // The main window action it enables (nullptr: none).
    const char* action;
    // Caption of its box in the operators window; the key of that box's text
    // in the window's language section is the column name.
    const char* caption;
    // What it guards, for people reading the table.
    const char* enables;
};

inline constexpr int RightCount = 14;
const std::array<RightInfo, RightCount>& Rights();
const RightInfo& RightOf(Right right);
// The entry whose column is `column` (not case-sensitive), nullptr if none.
const RightInfo* FindRight(const QString& column);

// The right that enables a main window action (nullptr: always enabled).
const RightInfo* RightOfAction(const QString& action);

// True when the operator may do what the right guards: a permission that is
// set or a prohibition that is not.
bool Granted(Right right, const RecUSER& user = CurrentUser());

// Who counts as the administrator depends on the place asking:
//  - Exact: the delete-all actions and the operators window's editing;
//  - IgnoreCase: the main window's online-users action;
//  - TrimmedIgnoreCase: the operator row that can never be deleted.
enum class AdminMatch { Exact, IgnoreCase, TrimmedIgnoreCase };
bool IsAdministratorName(const QString& name, AdminMatch match = AdminMatch::Exact);

class QWidget;
// When the right is not granted, tells the operator "NoRightPlsContactAdmin"
// (caption "MTInformation") and returns false.
bool CheckRight(Right right, QWidget* parent = nullptr);
