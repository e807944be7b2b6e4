#include "shell/StartU.h"
#include "common/MessageBoxes.h"
#include "shell/LoginU.h"
#include "shell/MainU.h"

#include "common/BusinessClock.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "data/DMU.h"
#include "i18n/Language.h"

#include <QApplication>
#include <QMessageBox>

bool DefaultLogin(TFrmMain* main, const std::function<bool()>& connectionProfiles)
{
    TFrmLogin dlg(main);
    dlg.setConnectionProfiles(connectionProfiles);
    dlg.setAfterLogin([main] {
        main->AfterLogin();
        main->OpenNavigationIfWanted();
    });
    return dlg.exec() == QDialog::Accepted;
}

bool ReportConnectFailure(const QString& failure)
{
    ShowErrorText(nullptr, failure + QStringLiteral("\n\n") + StockIniFileName());
    return false;
}

std::unique_ptr<TFrmMain> StartInteractive(TDM& dm, const StartHooks& hooks, QString* failure)
{
    auto fail = [&](const QString& why) -> std::unique_ptr<TFrmMain> {
        if (failure) *failure = why;
        return nullptr;
    };
    // 2. The application title from the main window's translated caption.
    qApp->setProperty("applicationTitle", GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("caption"), QString()));

    // 4. Connection profiles, only when exactly 1, and not again when the
    // operator chose one from the login of the program that started this one.
    const bool chosen = qEnvironmentVariable(kProfileChosenVariable) == QLatin1String("1");
    if (chosen) qunsetenv(kProfileChosenVariable);
    if (!chosen && ReadIniInteger(StockIniFileName(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 0) == 1) {
        if (!hooks.connectionProfiles || !hooks.connectionProfiles()) return fail(QString());
    }

    // 6. Connect and check the tables until both pass or the operator gives up.
    for (;;) {
        bool ok = dm.ConnectDatabase();
        QString why;
        if (!ok) why = dm.ConnectErrorText().isEmpty() ? GetMessageText(QStringLiteral("CannotConnectDB")) : dm.ConnectErrorText();
        else if (!dm.CheckTables()) {
            ok = false;
            why = GetMessageText(QStringLiteral("InvalidDB"));
        }
        if (ok) break;
        const bool retry = hooks.connectDialog ? hooks.connectDialog(why) : ReportConnectFailure(why);
        if (!retry) return fail(why);
    }

    // 7., 8.
    SetBusinessDateTime(QDateTime::currentDateTime());
    LoadSettings();

    // 9. The main window.
    auto main = std::make_unique<TFrmMain>();
    if (hooks.registerWindows) hooks.registerWindows(main.get());
    TFrmMain* m = main.get();
    main->setLoginHandler([login = hooks.login, profiles = hooks.connectionProfiles, m](QWidget*) {
        return login ? login(m) : DefaultLogin(m, profiles);
    });
    main->show();

    // 10. The calculator, created hidden.
    if (hooks.createCalculator) {
        if (QWidget* calc = hooks.createCalculator(main.get())) calc->hide();
    }

    // 11. Login; Cancel ends the program although the main window is up.
    const bool loggedIn = hooks.login ? hooks.login(main.get()) : DefaultLogin(main.get(), hooks.connectionProfiles);
    if (!loggedIn) {
        main->setAskOnClose(false);
        return fail(QString());
    }
    main->AfterLogin();

    // 12. The update check starts right after the first login.
    if (hooks.startUpdateCheck) hooks.startUpdateCheck();
    return main;
}

int RunInteractive(QApplication& app, StartHooks hooks)
{
    TDM dm;
    QString failure;
    std::unique_ptr<TFrmMain> main = StartInteractive(dm, hooks, &failure);
    if (!main) return 0;
    main->setAttribute(Qt::WA_QuitOnClose, true);
    // A desktop session that ends may stop the process without closing the
    // main window: the operator is marked as gone first.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, main.get(), [] { MarkLoggedOut(); });
    const int rc = app.exec(); // 13.
    MarkLoggedOut();
    if (hooks.stopUpdateCheck) hooks.stopUpdateCheck(); // 14.
    return rc;
}
