// Not a test: renders the pictures of the message platform and the operators
// windows kept in docs/ from a database of its own on this build tree's test
// server (start it with scripts/db):
//   build/bin/messages_screenshots docs
#include "TestDatabase.h"
#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"
#include "common/User.h"
#include "data/DMU.h"
#include "i18n/Language.h"
#include "messages/MailListModel.h"
#include "messages/MsgPlatformU.h"
#include "messages/SendMsgU.h"
#include "operators/ChangePasswdUnit.h"
#include "operators/UserManageU.h"
#include "operators/UserU.h"
#include "shell/LoginU.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTableView>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>

namespace {
// Shows the widget and lets pending events run so it is laid out and painted, then grabs its
// rendering into the file. It prints "wrote" or "FAILED" with the path and returns whether the
// save worked, so main can fold every picture's result into one exit code.
bool Save(QWidget& w, const QString& file)
{
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}
} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used only when the caller has not chosen one, so the program runs
    // without a display. It has to be set before QApplication is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Pictures go to the folder given as the first argument, else to "docs" relative to the
    // working directory.
    const QString docs = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    TestDatabase db(QStringLiteral("dorvex_screenshots_messages"));
    if (!db.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    // The program folder is a temporary directory holding a copy of the built Lang files and a
    // stock ini. The language is chosen and its message texts loaded only after SetProgramFolder
    // points there.
    QTemporaryDir folder;
    QDir().mkpath(folder.filePath(QStringLiteral("Lang")));
    const QDir lang(TestServer::binDir() + QStringLiteral("/Lang"));
    for (const QString& f : lang.entryList(QDir::Files))
        QFile::copy(lang.filePath(f), folder.filePath(QStringLiteral("Lang/") + f));
    db.writeStockIni(folder.path());
    SetProgramFolder(folder.path());
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    LoadMessageTexts();
    // Seeds users 2 to 4 with different flag combinations, four inbox mails for owner 1 (two
    // unread), two attachments on mail 2, and logged-in users 1 and 2 so the online users window
    // has rows. The SQL text goes through ToAnsi before exec.
    db.exec(ToAnsi(QStringLiteral(
        "insert into user (ID,UserName,PassWord,dbd,ydy,bsxm) values (2,'王五','w',1,1,1),(3,'赵六','z',1,0,0),(4,'裁判长','c',0,0,0);"
        "insert into inbox (ID,OwnerID,SenderID,title,datetime,`read`,body) values "
        "(1,1,2,'男子长拳赛程调整','2026-12-12 09:15:00',0,'男子长拳A组改到下午两点开始，请通知各代表队。'),"
        "(2,1,4,'裁判员名单','2026-12-12 08:40:12',0,'附件是明天的裁判员名单和评分表。'),"
        "(3,1,3,'成绩录入完成','2026-12-11 17:02:45',1,'女子太极拳成绩已全部录入。'),"
        "(4,1,2,'场地安排','2026-12-11 10:00:00',1,'二号场地用于集体项目。');"
        "insert into attachments_inbox values (2,'裁判员名单.xls','x'),(2,'评分表.pdf','y');"
        "update user set login=1,LoginDateTime='2026-12-12 08:01:00',Version='1.0.0' where ID in (1,2)")));
    // A failed connection or login ends the run with 1 before any picture is taken.
    TDM dm;
    if (!dm.ConnectDatabase()) return 1;
    QString error;
    if (!CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error)) return 1;

    TfrmMsgPlatform platform;
    // The window lives on the stack, so closing must not delete it.
    platform.setAttribute(Qt::WA_DeleteOnClose, false);
    platform.resize(900, 560);
    platform.show();
    QApplication::processEvents();
    // Selects row 1 of the shown model so the picture has a highlighted mail.
    platform.lstInBox()->setCurrentIndex(platform.shownModel()->index(1, 1));
    bool ok = Save(platform, docs + QStringLiteral("/screenshot-message-platform.png"));

    TFrmSendMsg send;
    // The receiver is picked by its "ID - name" entry text.
    send.cboReceiver()->setCurrentIndex(send.cboReceiver()->findText(QStringLiteral("2 - 王五")));
    send.chkSaveToOutBox()->setChecked(true);
    send.lbedtanswertitle()->setText(QStringLiteral("Re:男子长拳赛程调整"));
    send.Memo2()->setPlainText(QStringLiteral("收到，已通知各代表队。"));
    send.AddAttachmentFiles({QStringLiteral("/tmp/秩序册.pdf"), QStringLiteral("/tmp/分组名单.xls")});
    // Save is called before "&& ok", so a failed earlier picture does not short-circuit the later
    // ones.
    ok = Save(send, docs + QStringLiteral("/screenshot-send-message.png")) && ok;

    TFrmUser users;
    users.setAttribute(Qt::WA_DeleteOnClose, false);
    users.resize(900, 480);
    users.show();
    QApplication::processEvents();
    // Selects the second operator row, then runs the edit handler so the picture shows the window
    // in its editing state.
    users.DBGrid1()->setCurrentIndex(users.DBGrid1()->model()->index(1, 0));
    users.BtnEditClick();
    ok = Save(users, docs + QStringLiteral("/screenshot-operators.png")) && ok;

    TFrmChangePasswd password(QStringLiteral("w"));
    password.edtOldPassword()->setText(QStringLiteral("w"));
    password.edtNewPassword()->setText(QStringLiteral("secret"));
    password.edtConfirmPassword()->setText(QStringLiteral("secret"));
    ok = Save(password, docs + QStringLiteral("/screenshot-change-password.png")) && ok;

    TFrmUserManage online;
    ok = Save(online, docs + QStringLiteral("/screenshot-online-users.png")) && ok;
    // Exits with 0 only if all five pictures were saved.
    return ok ? 0 : 1;
}
