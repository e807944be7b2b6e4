// Program entry of the competition system.
#include "admin/ConnectMySQLDBU.h"
#include "common/MessageBoxes.h"
#include "admin/ConnectionsU.h"
#include "admin/DataManagerU.h"
#include "app/Modes.h"
#include "common/AnsiCodec.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "data/DMU.h"
#include "dserver/DServerU.h"
#include "i18n/Language.h"
#include "messages/MessageWiring.h"
#include "operators/OperatorsWiring.h"
#include "registry/TuanU.h"
#include "registry/TuanYuanU.h"
#include "registry/bsxmU.h"
#include "registry/dbdU.h"
#include "registry/grbsU.h"
#include "registry/ttbsU.h"
#include "registry/ydyU.h"
#include "shell/Application.h"
#include "shell/MainU.h"
#include "shell/StartU.h"
#include "shell/UpdateU.h"
#include "utilities/AboutU.h"
#include "utilities/AdjustDateTimeU.h"
#include "utilities/ExpU.h"
#include "utilities/SetupU.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

namespace {
// Wires the windows that exist in this build into the main window's actions.
// The calculator is created after the main window, hence the reference.
void RegisterWindows(TFrmMain* main, TfrmExp*& calculator)
{
    // The pointer is captured by reference so the handler sees the calculator that
    // createCalculator assigns later; until then the action does nothing. Raise and activate bring
    // an already open window to the front.
    main->setActionHandler(QStringLiteral("exp"), [&calculator] {
        if (!calculator) return;
        calculator->show();
        calculator->raise();
        calculator->activateWindow();
    });
    // Settings are reloaded after the dialog closes so its changes apply at once.
    main->setActionHandler(QStringLiteral("setup"), [main] {
        main->ShowModalDialog([main] { return new TFrmSetup(main); });
        LoadSettings();
    });
    main->setActionHandler(QStringLiteral("About"), [main] { main->ShowModalDialog([main] { return new TFrmAbout(main); }); });
    main->setActionHandler(QStringLiteral("AdjustDateTime"),
                           [main] { main->ShowModalDialog([main] { return new TFrmAdjustDateTime(main); }); });
    // The dynamic server is a mode of its own: the program starts itself again.
    main->setActionHandler(QStringLiteral("dserver"), [] {
        // The new process runs independently of this one; ChooseMode maps "-dserver" to the
        // dynamic server mode.
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-dserver")});
    });
    // Each factory, keyed by document name, returns a new window with no parent.
    main->setDocumentFactory(QStringLiteral("dbd"), [] { return new TFrmdbd(nullptr); });
    main->setDocumentFactory(QStringLiteral("ydy"), [] { return new TFrmydy(nullptr); });
    main->setDocumentFactory(QStringLiteral("bsxm"), [] { return new TFrmbsxm(nullptr); });
    main->setDocumentFactory(QStringLiteral("tuan"), [] { return new TFrmTuan(nullptr); });
    main->setDocumentFactory(QStringLiteral("tuanyuan"), [] { return new TFrmTuanYuan(nullptr); });
    WireMessagePlatform(main);
    main->setDocumentFactory(QStringLiteral("grbs"), [] { return new TFrmgrbs(nullptr); });
    main->setDocumentFactory(QStringLiteral("ttbs"), [] { return new TFrmttbs(nullptr); });
    WireOperators(main);
}

int RunInteractiveStart(QApplication& app)
{
    // Information requests from the data module appear as message boxes with no parent window.
    TDM::SetInformationHandler([](const QString& key) { InformKey(nullptr, key); });
    TfrmExp* calculator = nullptr;
    StartHooks hooks;
    // RunInteractive calls these hooks; the calculator and update pointers live in this function
    // so the hooks and RegisterWindows share them.
    hooks.connectionProfiles = [] { return ShowConnectionProfiles(); };
    hooks.connectDialog = [](const QString& failure) { return ShowConnectDialog(failure); };
    hooks.registerWindows = [&calculator](TFrmMain* main) { RegisterWindows(main, calculator); };
    hooks.createCalculator = [&calculator](TFrmMain* main) {
        calculator = new TfrmExp(main);
        // The calculator becomes a top-level window of its own while the main window stays its
        // parent.
        calculator->setWindowFlag(Qt::Window);
        return calculator;
    };
    // The update thread is owned here; stopUpdateCheck does nothing when no check was started.
    std::unique_ptr<TUpdateThread> update;
    hooks.startUpdateCheck = [&update] {
        update.reset(StartUpdateCheck(TFrmMain::instance(), QStringLiteral(DORVEX_VERSION)));
    };
    hooks.stopUpdateCheck = [&update] {
        if (update) update->Stop();
    };
    return RunInteractive(app, hooks);
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    // The program path stays at index 0, because ChooseMode reads the mode from index 1 and the
    // backup file from index 2.
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const ModeChoice mode = ChooseMode(args);
    (void)SqlFormatSettings();
    // Backup mode needs only a core application; no handlers are passed because RunProgramMode
    // handles Backup itself.
    if (mode.mode == ProgramMode::Backup) {
        // No window at all: runs on machines without a display too.
        QCoreApplication app(argc, argv);
        InitAnsiCodePageFromStockIni();
        return RunProgramMode(mode, {});
    }
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvex"));
    QApplication::setApplicationVersion(QStringLiteral(DORVEX_VERSION));
    InitAnsiCodePageFromStockIni();
    LoadMessageTexts(); // before any window exists
    // Only the handler of the chosen mode runs; a data manager or dynamic server mode without a
    // handler returns 0.
    ModeHandlers handlers;
    handlers.interactive = [&app] { return RunInteractiveStart(app); };
    handlers.dataManager = [] { return RunDataManager(); };
    handlers.dynamicServer = [] { return RunDynamicServer(); };
    return RunProgramMode(mode, handlers);
}
