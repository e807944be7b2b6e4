#pragma once
// The interactive start of the program, in its fixed order: language texts,
// connection profiles, the data module's connection and table check (looping
// through the connect dialog), business clock, settings, main window,
// calculator, login, update check, message loop, orderly end.
#include <QString>
#include <functional>
#include <memory>

class QApplication;
class QWidget;
class TDM;
class TFrmMain;

struct StartHooks {
    // [Database] MoreConnections = 1: the connection profiles dialog; true = OK.
    std::function<bool()> connectionProfiles;
    // Connection or table check failed: the connect dialog; true = OK, try again.
    std::function<bool(const QString& failure)> connectDialog;
    // The login over the main window; true = logged in.
    std::function<bool(TFrmMain* main)> login;
    // Wires the register actions and other windows into the main window.
    std::function<void(TFrmMain* main)> registerWindows;
    // Creates the hidden calculator window (lives until the end).
    std::function<QWidget*(TFrmMain* main)> createCalculator;
    // Started after the first login; joined at the end.
    std::function<void()> startUpdateCheck;
    std::function<void()> stopUpdateCheck;
};

// Steps up to and including the login. On success the main window is shown
// and returned; on any refusal nullptr and *failure says why (empty when the
// operator simply gave up).
std::unique_ptr<TFrmMain> StartInteractive(TDM& dm, const StartHooks& hooks, QString* failure = nullptr);

// The whole interactive run: StartInteractive, message loop, end.
int RunInteractive(QApplication& app, StartHooks hooks);

// Defaults used by RunInteractive for hooks left empty.
// The login dialog; its multi-connection button shows the profiles.
bool DefaultLogin(TFrmMain* main, const std::function<bool()>& connectionProfiles = {});
bool ReportConnectFailure(const QString& failure);
