// Program entry of the competition system.
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvex"));
    QApplication::setApplicationVersion(QStringLiteral(DORVEX_VERSION));
    (void)SqlFormatSettings();
    InitAnsiCodePageFromStockIni();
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
