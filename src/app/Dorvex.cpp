// Program entry of the competition system.
#include "app/Modes.h"
#include "common/AnsiCodec.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "data/DMU.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>

namespace {
// The interactive system until the main window takes over: connect, check,
// show where the program is connected.
int RunInteractiveStart(QApplication& app)
{
    TDM::SetInformationHandler([](const QString& key) {
        QMessageBox::information(nullptr, MessageText(QStringLiteral("MTInformation")), MessageText(key));
    });
    TDM dm;
    if (!ConnectAndCheck(dm, {})) return 0;
    LoadSettings();
    QMainWindow w;
    w.setObjectName(QStringLiteral("FrmMain"));
    w.setWindowTitle(AppSettings().windowCaption.isEmpty() ? QStringLiteral("武术比赛管理系统")
                                                           : AppSettings().windowCaption);
    auto* label = new QLabel(QStringLiteral("数据库: %1 @ %2").arg(AppSettings().databaseName, AppSettings().host), &w);
    label->setAlignment(Qt::AlignCenter);
    w.setCentralWidget(label);
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const ModeChoice mode = ChooseMode(args);
    (void)SqlFormatSettings();
    if (mode.mode == ProgramMode::Backup) {
        // No window at all: runs on machines without a display too.
        QCoreApplication app(argc, argv);
        InitAnsiCodePageFromStockIni();
        return RunProgramMode(mode, {});
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvex"));
    QApplication::setApplicationVersion(QStringLiteral(DORVEX_VERSION));
    InitAnsiCodePageFromStockIni();
    ModeHandlers handlers;
    handlers.interactive = [&app] { return RunInteractiveStart(app); };
    return RunProgramMode(mode, handlers);
}
