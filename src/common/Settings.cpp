/*
 * Keeps one settings object for the whole run and fills it from stock.ini in the program folder.
 * The object holds the struct's defaults until LoadSettings runs, and each call re-reads the file
 * and overwrites every field.
 */
#include "common/Settings.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"

TAppSettings& AppSettings()
{
    static TAppSettings s;
    return s;
}

QString StockIniFileName() { return ProgramFolder() + QStringLiteral("stock.ini"); }

void LoadSettings()
{
    const IniFile ini(StockIniFileName());
    TAppSettings& s = AppSettings();
    // Text values are trimmed. The password stays in its scrambled stored form, to be unscrambled
    // where it is used.
    s.host = ini.ReadString(QStringLiteral("Database"), QStringLiteral("host")).trimmed();
    s.port = ini.ReadInteger(QStringLiteral("Database"), QStringLiteral("port"), 3306);
    s.userName = ini.ReadString(QStringLiteral("Database"), QStringLiteral("UserName"), QStringLiteral("root")).trimmed();
    s.password = ini.ReadString(QStringLiteral("Database"), QStringLiteral("Password")).trimmed();
    s.databaseName = ini.ReadString(QStringLiteral("Database"), QStringLiteral("DatabaseName")).trimmed();
    s.organisationName = ini.ReadString(QStringLiteral("cropinfo"), QStringLiteral("cropname")).trimmed();
    s.windowCaption = ini.ReadString(QStringLiteral("style"), QStringLiteral("windowcaption")).trimmed();
    s.hideMenuBar = ini.ReadBool(QStringLiteral("switch"), QStringLiteral("HideMenuBar"), false);
    s.hideNavToolBar = ini.ReadBool(QStringLiteral("switch"), QStringLiteral("HideNavToolBar"), false);
    // The defaults passed here are the same as the struct's own defaults.
    s.reprintPrompt = ini.ReadInteger(QStringLiteral("switch"), QStringLiteral("bReprint"), 1);
    s.autoRemindUpdate = ini.ReadInteger(QStringLiteral("switch"), QStringLiteral("bAutoRemindUpdate"), 1);
}
