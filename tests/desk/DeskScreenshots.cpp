// Renews the screenshots of every window in docs/screens/: the login, the
// main window with each register, the small dialogs and the register's
// input dialogs, at one screen size and in one language. It needs the test
// server of the build tree and a real window manager:
//   DORVEX_DB_DIR=build/test-db DORVEX_DB_PORT=<port from build/tests/support/TestConfig.h> scripts/db start
//   xvfb-run -a -s "-screen 0 1366x768x24" sh -c \
//     'openbox & sleep 1; QT_QPA_PLATFORM=xcb build/bin/desk_screenshots docs/screens ENGLISH'
// Files are named <language>-<width>x<height>-<window>.png.
#include "DeskWindows.h"

#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/BasicDataInputU.h"
#include "i18n/Language.h"
#include "shell/LoginU.h"
#include "shell/MainU.h"
#include "support/TestDatabase.h"
#include "utilities/AboutU.h"
#include "utilities/AdjustDateTimeU.h"
#include "utilities/ExpU.h"
#include "utilities/SetupU.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {
QString g_prefix;

void snap(const QString& name)
{
    // Give the window manager time to place and draw the window.
    QTest::qWait(700);
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_prefix + name + QStringLiteral(".png"));
}

// Shows a modal dialog started by `open`, takes its picture and cancels it.
void snapModal(const QString& name, const std::function<void()>& open)
{
    QTimer::singleShot(0, [name] {
        QWidget* modal = nullptr;
        for (int i = 0; i < 50 && !(modal = QApplication::activeModalWidget()); ++i) QTest::qWait(100);
        snap(name);
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
    open();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = app.arguments().value(1, QStringLiteral("."));
    const QString language = app.arguments().value(2, QStringLiteral("CHINESE_SIMPLIFIED"));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QDir().mkpath(out);
    g_prefix = QDir(out).filePath(QStringLiteral("%1-%2x%3-").arg(language).arg(screen.width()).arg(screen.height()));

    TestDatabase db(QStringLiteral("dorvex_screens"), true, language);
    if (!db.ok()) {
        qWarning("%s", qPrintable(db.error()));
        return 1;
    }
    db.exec(ToAnsi(QStringLiteral("insert into kf_dai_biao_dui (DBDID, DBDName, LingDuiName, JiaoLianName) values "
                           "('01','北京队','王明','李强'),('02','上海队','张华','陈刚'),('03','广东队','刘洋','黄磊')")));
    QTemporaryDir folder;
    CopyInstalledLanguageFiles(folder.path());
    db.writeStockIni(folder.path());
    SetProgramFolder(folder.path());
    SetCurrentLanguage(language);
    LoadMessageTexts();
    LoadSettings();
    TDM dm;
    if (!dm.ConnectDatabase()) {
        qWarning("cannot connect: %s", qPrintable(dm.GetErrorText()));
        return 1;
    }
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    snapModal(QStringLiteral("login"), [&] {
        TFrmLogin login(&main);
        login.exec();
    });
    QString error;
    CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error);
    main.AfterLogin();
    snap(QStringLiteral("main"));
    for (const DeskDocument& d : DeskDocuments()) {
        QWidget* w = d.open(main);
        snap(QString::fromLatin1(d.name));
        // The register's input dialog, as "增加(&N)" opens it (in a tree
        // window for the first node under the root).
        if (auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1")); tree && tree->topLevelItemCount() &&
                                                                                   tree->topLevelItem(0)->childCount())
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        if (auto* input = qobject_cast<TBasicDataInputForm*>(w); input && input->BtnAdd() && input->BtnAdd()->isEnabled())
            snapModal(QString::fromLatin1(d.name) + QStringLiteral("-add"), [input] { input->BtnAdd()->click(); });
    }
    main.CloseAllDocuments();
    snapModal(QStringLiteral("about"), [&] { TFrmAbout(&main).exec(); });
    snapModal(QStringLiteral("setup"), [&] { TFrmSetup(&main).exec(); });
    snapModal(QStringLiteral("business-date"), [&] { TFrmAdjustDateTime(&main).exec(); });
    {
        TfrmExp calculator(&main);
        calculator.setWindowFlag(Qt::Window);
        calculator.show();
        snap(QStringLiteral("calculator"));
    }
    return 0;
}
