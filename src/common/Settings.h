#pragma once
#include <QString>

// In-memory copy of the main stock.ini values, refreshed by LoadSettings().
struct TAppSettings {
    QString host;
    int port = 3306;
    QString userName = QStringLiteral("root");
    QString password; // stored (scrambled) form
    QString databaseName;
    QString organisationName;
    QString windowCaption;
    bool hideMenuBar = false;
    bool hideNavToolBar = false;
    int reprintPrompt = 1;
    int autoRemindUpdate = 1;
};

TAppSettings& AppSettings();
void LoadSettings();
QString StockIniFileName(); // ProgramFolder() + "stock.ini"
