#include "app/Modes.h"
#include "common/MessageBoxes.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Password.h"
#include "common/PublicU.h"
#include "common/Settings.h"
#include "data/Connection.h"
#include "data/DMU.h"
#include "data/Dump.h"
#include "data/ServerLookup.h"
#include "i18n/Language.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

ModeChoice ChooseMode(const QStringList& arguments)
{
    ModeChoice c;
    const QString first = arguments.value(1);
    if (first == QLatin1String("-dm")) c.mode = ProgramMode::DataManager;
    else if (first == QLatin1String("-dserver")) c.mode = ProgramMode::DynamicServer;
    else if (first == QLatin1String("-bak") && arguments.size() > 2) {
        c.mode = ProgramMode::Backup;
        c.backupFile = arguments.at(2);
    }
    return c;
}

bool RunUnattendedBackup(const QString& fileName, QString* error)
{
    const IniFile ini(StockIniFileName());
    const QString sec = QStringLiteral("Database");
    ConnectionParams p;
    p.compress = true;
    p.host = LookupServerAddress(ini.ReadString(sec, QStringLiteral("host")).trimmed());
    p.port = ini.ReadInteger(sec, QStringLiteral("port"), 3306);
    p.user = ini.ReadString(sec, QStringLiteral("UserName"), QStringLiteral("root"));
    QString password;
    UnscramblePassword(ini.ReadString(sec, QStringLiteral("Password")), &password);
    p.password = password;
    p.database = ini.ReadString(sec, QStringLiteral("DatabaseName")).trimmed();
    // Rows stream without pauses and lock waits end sooner on the server:
    // two minutes of silence mean the server no longer answers.
    p.readTimeout = p.writeTimeout = 120;
    Connection conn(p);
    auto fail = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    if (!conn.Open()) return fail(conn.ErrorText());
    bool ok = false;
    const QByteArray create = conn.QueryValue(QStringLiteral("show create database %1").arg(QuoteIdentifier(p.database)), &ok);
    if (!ok) return fail(conn.ErrorText());
    // The dump keeps the database's own character set so that text bytes
    // are written exactly as stored.
    const QString charset = CharsetFromCreateDatabase(QString::fromUtf8(create), true);
    if (!charset.isEmpty()) {
        conn.Close();
        conn.params().charset = charset;
        if (!conn.Open()) return fail(conn.ErrorText());
    }
    Dump dump(conn);
    if (!dump.Backup(fileName)) return fail(dump.ErrorText());
    return true;
}

void ShowNotAvailable(const QString& what)
{
    InformKey(nullptr, QStringLiteral("NotAvailableYet"), {what});
}

int RunProgramMode(const ModeChoice& choice, const ModeHandlers& handlers)
{
    switch (choice.mode) {
    case ProgramMode::Backup: {
        // Unattended (a scheduled task): no window. A failure is written to
        // the log and to standard error and ends the process with 1, so the
        // scheduler and whoever reads its mail learn that no backup was made.
        QString error;
        if (RunUnattendedBackup(choice.backupFile, &error)) {
            WriteLog(QStringLiteral("Backup written to %1").arg(choice.backupFile));
            return 0;
        }
        const QString text = QStringLiteral("Backup to %1 failed: %2").arg(choice.backupFile, error);
        WriteLog(text);
        fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        fflush(stderr);
        return 1;
    }
    case ProgramMode::DataManager: return handlers.dataManager ? handlers.dataManager() : 0;
    case ProgramMode::DynamicServer: return handlers.dynamicServer ? handlers.dynamicServer() : 0;
    case ProgramMode::Interactive: break;
    }
    if (handlers.interactive) return handlers.interactive();
    ShowNotAvailable(GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption"), QString()));
    return 0;
}
