#pragma once
#include <QString>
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

    bool isAdministrator() const { return UserName == QLatin1String("Administrator"); }
};

RecUSER& CurrentUser();

class QWidget;
// When the right is 0, tells the operator "NoRightPlsContactAdmin"; returns
// the value in any case so the caller goes on only when it is non-zero.
int CheckRight(int right, QWidget* parent = nullptr);
