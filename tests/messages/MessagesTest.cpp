// The message platform driven offscreen against the test server: sending with
// attachments (also empty and binary files), reading, icons and bold unread
// rows, reply, broadcast, deleting ticked rows, export, search, sorting,
// refused attachments, and the main window's count, button and notice.
#include "RegistryTestSupport.h"

#include "common/AnsiCodec.h"
#include "common/User.h"
#include "forms/ExportToExcelProcU.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "messages/MailListModel.h"
#include "messages/Mailbox.h"
#include "messages/MessageNotice.h"
#include "messages/MessageWiring.h"
#include "messages/MsgPlatformU.h"
#include "messages/SendMsgU.h"
#include "shell/MainU.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

// Records every file the platform hands to the desktop to open.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Registers this object as the handler for file URLs, so QDesktopServices::openUrl calls
    // open() instead of starting a desktop program. The destructor removes the handler, so an
    // instance must only live for the span of a test that opens files.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    // Paths are in the order they were opened, and tests compare the last one after each open.
    QStringList paths;
public Q_SLOTS:
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};

// An unreadable file gives the marker bytes instead of an empty array, so it can never match an
// expected empty attachment.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// All 256 byte values once each, including NUL and backslash, to prove binary content survives
// storage and retrieval unchanged.
QByteArray AllBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(char(i));
    return b;
}

// A title with quotes, a backslash and GBK characters whose second byte is a
// backslash.
const QString kNastyTitle = QStringLiteral("引号\"和'与\\反斜杠 乗俓");

// The environment is set up once for the suite, and each test starts from cleared mail tables.
class Messages : public RegistryEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_messages")); }
    static void TearDownTestSuite() { TearDownEnv(); }

    void SetUp() override
    {
        RegistryEnv::SetUp();
        // Leaves user 1 and adds users 2 to 4, which the dialogs list as "id - name". Broadcast
        // and count expectations rely on exactly these four users.
        Exec(QStringLiteral("delete from inbox; delete from outbox; delete from attachments_inbox; delete from attachments_outbox;"
                            "delete from user where ID<>1;"
                            "insert into user (ID,UserName,PassWord) values (2,'王五','w'),(3,'赵六','z'),(4,'钱七','q')"));
        // Every test starts out acting as user 1.
        As(1);
    }
    void TearDown() override
    {
        // The choosers and the export dialog are static hooks that tests replace with lambdas
        // capturing their own locals. Resetting them here stops a later test from calling into a
        // finished one.
        TFrmSendMsg::SetFileChooser(nullptr);
        TfrmMsgPlatform::SetSaveFileChooser(nullptr);
        SetExportFileDialog(nullptr);
        RegistryEnv::TearDown();
    }

    static void As(int id)
    {
        // Only ID and UserName are filled, and every other field of the current user keeps its
        // default.
        RecUSER u;
        u.ID = id;
        u.UserName = Value(QStringLiteral("select UserName from user where ID=%1").arg(id));
        CurrentUser() = u;
    }

    static std::unique_ptr<TfrmMsgPlatform> OpenPlatform()
    {
        auto w = std::make_unique<TfrmMsgPlatform>(nullptr);
        // The unique_ptr owns the window, and delete-on-close would destroy it under that pointer
        // when a test closes it, as the Escape check does.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_TRUE(ShowActive(w.get()));
        return w;
    }

    // Sends through the compose dialog of the platform; `fill` fills it.
    static void SendWith(TfrmMsgPlatform& w, const std::function<void(TFrmSendMsg*)>& fill, bool reply = false)
    {
        // Message boxes are answered OK and counted, and the script step runs once when the
        // compose dialog becomes modal. After fill, OK is clicked. If validation kept the dialog
        // open, it is rejected so the modal loop ends instead of hanging, and the box count then
        // shows why.
        BoxAnswerer boxes(QMessageBox::Ok);
        ModalScript script({[&](QWidget* d) {
            auto* dlg = qobject_cast<TFrmSendMsg*>(d);
            ASSERT_NE(dlg, nullptr);
            fill(dlg);
            dlg->BitBtn1()->click();
            if (dlg->isVisible()) dlg->reject();
        }});
        // A reply goes through the Reply menu item on the current message rather than the Send
        // button.
        if (reply) w.MenuItemReply()->trigger();
        else w.btnMsg_Send()->click();
        EXPECT_EQ(script.stepsRun(), 1);
        EXPECT_EQ(boxes.count(), 0) << boxes.text().toStdString();
    }

    static void Choose(QComboBox* c, const QString& text)
    {
        const int i = c->findText(text);
        // Stopping here avoids setCurrentIndex(-1), which would quietly clear the combo and let a
        // send fail for the wrong reason.
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
    }

    // Reads the display text of one column for every row of the view's model, in the order shown.
    static QStringList Column(const QTreeView* v, int column)
    {
        QStringList out;
        for (int r = 0; r < v->model()->rowCount(); ++r) out << v->model()->index(r, column).data().toString();
        return out;
    }
};

// User 1 sends to user 2 a title with quotes, backslashes and GBK characters, plus an empty file
// and a binary file. The test then checks the stored rows, then as user 2 opens and saves each
// file.
TEST_F(Messages, SentMessageArrivesWithItsFilesEachOpenedAndSavedWithItsOwnContent)
{
    QTemporaryDir dir;
    // WriteFile creates the file in the temporary folder and returns its path.
    const QString empty = WriteFile(dir, QStringLiteral("空文件.txt"), QByteArray());
    const QString binary = WriteFile(dir, QStringLiteral("数据 \"1\".bin"), AllBytes());
    {
        auto w = OpenPlatform();
        SendWith(*w, [&](TFrmSendMsg* d) {
            Choose(d->cboReceiver(), QStringLiteral("2 - 王五"));
            d->chkSaveToOutBox()->setChecked(true);
            Type(d->lbedtanswertitle(), kNastyTitle);
            d->Memo2()->setPlainText(QStringLiteral("正文\\第二行\n\"引号\" 乗"));
            d->AddAttachmentFiles({empty, binary});
        });
    }
    // Stored byte for byte: the title in the code page, the files as bytes,
    // the empty one as an empty byte string.
    EXPECT_EQ(db->value("select title from inbox"), ToAnsi(kNastyTitle));
    // Owner 2, sender 1, and still unread right after sending.
    EXPECT_EQ(Value(QStringLiteral("select concat(OwnerID,'/',SenderID,'/',`read`) from inbox")), QStringLiteral("2/1/0"));
    // The last column is the null test on the body, returned as "0" or "1" text.
    const auto files = db->rows("select ID,FileName,FileBody,FileBody is null from attachments_inbox order by FileName");
    ASSERT_EQ(files.size(), 2);
    // The attachment rows have no key of their own, and the shared ID ties them to the inbox row.
    EXPECT_EQ(files[0][0], files[1][0]) << "both files carry the message's number";
    EXPECT_EQ(files[0][0], db->value("select ID from inbox"));
    EXPECT_EQ(FromAnsi(files[0][1]), QStringLiteral("数据 \"1\".bin"));
    EXPECT_EQ(files[0][2], AllBytes());
    EXPECT_EQ(FromAnsi(files[1][1]), QStringLiteral("空文件.txt"));
    EXPECT_EQ(files[1][3], QByteArray("0")) << "an empty file is an empty byte string, not NULL";
    // Ticking the outbox box also copies both files under the outbox row's ID.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from attachments_outbox a join outbox o on o.ID=a.ID")), QStringLiteral("2"));

    // The receiver: the first row is opened and thereby read.
    As(2);
    // Opening the platform selects the first row, which shows the body and sets the read flag
    // checked below.
    auto w = OpenPlatform();
    QTreeView* in = w->lstInBox();
    ASSERT_EQ(in->model()->rowCount(), 1);
    EXPECT_EQ(Column(in, MailListModel::ColWho), QStringList{QStringLiteral("1 - Administrator")});
    EXPECT_EQ(Column(in, MailListModel::ColTitle), QStringList{kNastyTitle});
    EXPECT_EQ(w->MemoMsgView()->toPlainText(), QStringLiteral("正文\\第二行\n\"引号\" 乗"));
    EXPECT_EQ(Value(QStringLiteral("select `read` from inbox")), QStringLiteral("1"));
    EXPECT_EQ(w->shownModel()->Icon(0), int(IconReadAttach));
    EXPECT_TRUE(w->PanelAttachments()->isVisible());
    EXPECT_EQ(w->PanelAttachHeader()->text(), Msg("attach", {2}));

    OpenedFiles opened;
    QStringList saved;
    // Records the name the platform proposes and saves under that name with a "saved-" prefix in
    // the temporary folder, so no dialog opens.
    TfrmMsgPlatform::SetSaveFileChooser([&](QWidget*, const QString& proposed) {
        saved << proposed;
        return dir.filePath(QStringLiteral("saved-") + proposed);
    });
    for (int i = 0; i < w->lvAttachments()->count(); ++i) {
        QListWidgetItem* item = w->lvAttachments()->item(i);
        w->lvAttachments()->setCurrentItem(item);
        // The expected content follows from the item's name, since the list order is not asserted.
        const QByteArray expected = item->text() == QStringLiteral("空文件.txt") ? QByteArray() : AllBytes();
        ASSERT_TRUE(w->OpenAttachment()) << item->text().toStdString();
        ASSERT_FALSE(opened.paths.isEmpty());
        // The file handed to the desktop carries the attachment's own name, so the desktop program
        // can open it by its type.
        EXPECT_EQ(QFileInfo(opened.paths.last()).fileName(), item->text());
        EXPECT_EQ(ReadAll(opened.paths.last()), expected) << item->text().toStdString();
        ASSERT_TRUE(w->SaveAttachment());
        EXPECT_EQ(saved.last(), item->text());
        EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("saved-") + item->text())), expected);
    }
    // Checked on the first opened file against the program folder of the test environment.
    EXPECT_FALSE(opened.paths.first().startsWith(folder->path())) << "attachments never land among the program's files";

    // The outbox copy names the receiver.
    As(1);
    // Back as the sender, btnMsg_Out switches the list to the outbox.
    auto sender = OpenPlatform();
    sender->btnMsg_Out()->click();
    EXPECT_EQ(Column(sender->lstOutBox(), MailListModel::ColWho), QStringList{QStringLiteral("2 - 王五")});
    EXPECT_EQ(sender->shownModel()->Icon(0), int(IconReadAttach));
}

// The other workstation is a separate process started by RunPeer, with its own connection. In
// receive mode it copies each opened file into `got` and prints the title line.
TEST_F(Messages, TwoWorkstationsExchangeMessagesWithTwoFilesEachOpenedWithItsOwnContent)
{
    QTemporaryDir dir, got;
    const QString first = WriteFile(dir, QStringLiteral("甲.bin"), AllBytes());
    const QString second = WriteFile(dir, QStringLiteral("乙 说明.txt"), QByteArray("second file\r\n"));
    auto w = OpenPlatform();
    SendWith(*w, [&](TFrmSendMsg* d) {
        Choose(d->cboReceiver(), QStringLiteral("2 - 王五"));
        Type(d->lbedtanswertitle(), QStringLiteral("交换\"附件\""));
        d->AddAttachmentFiles({first, second});
    });
    // 王五's workstation opens the message and both files.
    const QString out = RunPeer(folder->path(), {QStringLiteral("receive"), QStringLiteral("王五"), QStringLiteral("w"), got.path()});
    EXPECT_TRUE(out.contains(QStringLiteral("title 交换\"附件\""))) << out.toStdString();
    EXPECT_EQ(ReadAll(got.filePath(QStringLiteral("甲.bin"))), AllBytes());
    EXPECT_EQ(ReadAll(got.filePath(QStringLiteral("乙 说明.txt"))), QByteArray("second file\r\n"));
    // Opening the message on the peer sets the read flag in the shared database.
    EXPECT_EQ(Value(QStringLiteral("select `read` from inbox where OwnerID=2")), QStringLiteral("1"));

    // ... and answers with two files of its own, which open here.
    const QString third = WriteFile(dir, QStringLiteral("丙.dat"), QByteArray(3000, '\\'));
    const QString fourth = WriteFile(dir, QStringLiteral("丁.txt"), QByteArray());
    // The peer's send mode picks the receiver by its list text and clicks OK in its own compose
    // dialog.
    RunPeer(folder->path(), {QStringLiteral("send"), QStringLiteral("王五"), QStringLiteral("w"), QStringLiteral("1 - Administrator"),
                             QStringLiteral("回复"), third, fourth});
    // Switching back to the inbox reloads it, so the peer's reply appears as the newest row 0.
    w->btnMsg_In()->click();
    ASSERT_GE(w->shownModel()->rowCount(), 1);
    EXPECT_EQ(w->shownModel()->Title(0), QStringLiteral("回复"));
    EXPECT_EQ(w->shownModel()->Correspondent(0), QStringLiteral("2 - 王五"));
    ASSERT_EQ(w->lvAttachments()->count(), 2);
    OpenedFiles opened;
    // Keyed by name because the order of the two items is not asserted.
    const QMap<QString, QByteArray> expected{{QStringLiteral("丙.dat"), QByteArray(3000, '\\')}, {QStringLiteral("丁.txt"), QByteArray()}};
    for (int i = 0; i < 2; ++i) {
        w->lvAttachments()->setCurrentRow(i);
        ASSERT_TRUE(w->OpenAttachment());
        const QString name = w->lvAttachments()->item(i)->text();
        EXPECT_EQ(ReadAll(opened.paths.last()), expected.value(name, "<unexpected>")) << name.toStdString();
    }
}

TEST_F(Messages, InboxShowsIconsAndBoldUnreadRowsAndOpeningMarksRead)
{
    // Row 15 comes from a sender id with no user row, and row 16 belongs to user 2. Neither may be
    // listed for user 1.
    Exec(QStringLiteral(
        "insert into inbox (ID,OwnerID,SenderID,title,datetime,`read`,body) values "
        "(11,1,2,'新的','2026-01-04 00:00:00',0,'a'),(12,1,3,'带附件未读','2026-01-03 08:05:09',0,'b'),"
        "(13,1,2,'已读','2026-01-02 10:00:00',1,'c'),(14,1,3,'已读带附件','2026-01-01 10:00:00',1,'d'),"
        "(15,1,99,'发件人已删除','2026-01-05 10:00:00',0,'e'),(16,2,1,'别人的','2026-01-05 10:00:00',0,'f');"
        "insert into attachments_inbox values (12,'a.txt','x'),(14,'b.txt','y')"));
    // Opening selects the newest row 11, so it is read before any assertion.
    auto w = OpenPlatform();
    MailListModel* m = w->shownModel();
    // Newest first; the message of a deleted sender and other owners' mail are not listed.
    EXPECT_EQ(Column(w->lstInBox(), MailListModel::ColTitle),
              (QStringList{QStringLiteral("新的"), QStringLiteral("带附件未读"), QStringLiteral("已读"), QStringLiteral("已读带附件")}));
    // A midnight time is shown as the date alone, and the hour has no leading zero ("8:05:09").
    EXPECT_EQ(Column(w->lstInBox(), MailListModel::ColDate),
              (QStringList{QStringLiteral("2026-01-04"), QStringLiteral("2026-01-03 8:05:09"), QStringLiteral("2026-01-02 10:00:00"),
                           QStringLiteral("2026-01-01 10:00:00")}));
    // The first row was opened: read now, no longer bold.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(ID order by ID) from inbox where `read`=1")), QStringLiteral("11,13,14"));
    // Row 0 shows as read because opening the platform opened it, and only row 1 is still unread.
    const int icons[] = {IconRead, IconUnreadAttach, IconRead, IconReadAttach};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(m->Icon(r), icons[r]) << r;
        EXPECT_EQ(m->index(r, MailListModel::ColTitle).data(Qt::FontRole).value<QFont>().bold(), r == 1) << r;
    }
    // Row 0 has no files, so the attachment panel stays hidden until a row with files is selected.
    EXPECT_FALSE(w->PanelAttachments()->isVisible());
    // Selecting row 1 opens it: read icon, normal font, panel shown and body "b".
    w->lstInBox()->setCurrentIndex(m->index(1, 1));
    EXPECT_EQ(m->Icon(1), int(IconReadAttach));
    EXPECT_FALSE(m->index(1, MailListModel::ColTitle).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(w->PanelAttachments()->isVisible());
    EXPECT_EQ(w->MemoMsgView()->toPlainText(), QStringLiteral("b"));

    // Sorting: every header click reverses the previous direction.
    QHeaderView* h = w->lstInBox()->header();
    // The header signal is emitted directly, with no mouse click.
    h->sectionClicked(MailListModel::ColTitle);
    const QStringList once = Column(w->lstInBox(), MailListModel::ColTitle);
    h->sectionClicked(MailListModel::ColTitle);
    QStringList reversed = Column(w->lstInBox(), MailListModel::ColTitle);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(once, reversed);
    // The first date click after sorting by title ends with the oldest row, so it sorts newest
    // first. The second click reverses it.
    h->sectionClicked(MailListModel::ColDate);
    EXPECT_EQ(Column(w->lstInBox(), MailListModel::ColDate).last(), QStringLiteral("2026-01-01 10:00:00"));
    h->sectionClicked(MailListModel::ColDate);
    EXPECT_EQ(Column(w->lstInBox(), MailListModel::ColDate).first(), QStringLiteral("2026-01-01 10:00:00"));
    EXPECT_EQ(Column(w->lstInBox(), MailListModel::ColDate).last(), QStringLiteral("2026-01-04"));
}

// Ticking send-to-everybody disables the receiver and the outbox box and unticks it, so the
// earlier tick has no effect.
TEST_F(Messages, BroadcastReachesEveryOtherOperatorAndKeepsNoOutboxCopy)
{
    auto w = OpenPlatform();
    SendWith(*w, [&](TFrmSendMsg* d) {
        d->chkSaveToOutBox()->setChecked(true);
        d->chkSendToEveryBody()->setChecked(true);
        EXPECT_FALSE(d->cboReceiver()->isEnabled());
        EXPECT_FALSE(d->chkSaveToOutBox()->isEnabled());
        EXPECT_FALSE(d->chkSaveToOutBox()->isChecked());
        Type(d->lbedtanswertitle(), QStringLiteral("通知"));
    });
    // One inbox row per other user, none for the sender.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(OwnerID order by OwnerID) from inbox")), QStringLiteral("2,3,4"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from outbox")), QStringLiteral("0"));
}

TEST_F(Messages, ReplyPresetsSenderAndAsksForReceiverWhenSenderIsGone)
{
    // Sender 3 is still a user here, so the reply can preset them.
    Exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,datetime,`read`,body) values (1,3,'问题','2026-01-01',0,'?')"));
    auto w = OpenPlatform();
    SendWith(*w, [&](TFrmSendMsg* d) {
        // The receiver comes from the selected message's sender, and the title gets the "Re:"
        // prefix.
        EXPECT_EQ(d->cboReceiver()->currentText(), QStringLiteral("3 - 赵六"));
        EXPECT_EQ(d->lbedtanswertitle()->text(), QStringLiteral("Re:问题"));
        EXPECT_FALSE(d->chkSendToEveryBody()->isEnabled());
    }, true);
    // The reply lands in sender 3's inbox, sent by user 1.
    EXPECT_EQ(Value(QStringLiteral("select concat(OwnerID,':',title) from inbox where SenderID=1")), QStringLiteral("3:Re:问题"));

    // The sender was deleted after the list was shown: no receiver preset,
    // OK asks for one and the dialog stays open; an empty title gets a balloon.
    Exec(QStringLiteral("delete from user where ID=3"));
    BoxAnswerer boxes(QMessageBox::Ok);
    bool checked = false;
    ModalScript script({[&](QWidget* d) {
        auto* dlg = qobject_cast<TFrmSendMsg*>(d);
        ASSERT_NE(dlg, nullptr);
        // Sender 3 was deleted, so no receiver is preset.
        EXPECT_EQ(dlg->cboReceiver()->currentIndex(), -1);
        dlg->BitBtn1()->click();
        // Without a receiver, OK brings up a message box and the dialog stays open.
        EXPECT_EQ(boxes.text(), Msg("plsinputreceiver"));
        EXPECT_TRUE(dlg->isVisible());
        Choose(dlg->cboReceiver(), QStringLiteral("2 - 王五"));
        // A title of spaces counts as empty, and it is reported in a balloon rather than a message
        // box.
        dlg->lbedtanswertitle()->setText(QStringLiteral("   "));
        dlg->BitBtn1()->click();
        EXPECT_EQ(BalloonText(), Msg("plsinputtitle"));
        EXPECT_TRUE(dlg->isVisible());
        checked = true;
        dlg->reject();
    }});
    // Reply is called directly on the selected row instead of through the menu item.
    w->lstInBox()->setCurrentIndex(w->shownModel()->index(0, 1));
    w->Reply();
    EXPECT_TRUE(checked);
}

TEST_F(Messages, DeleteRemovesTickedRowsWithTheirFilesWithoutAsking)
{
    Exec(QStringLiteral("insert into inbox (ID,OwnerID,SenderID,title,datetime,`read`,body) values "
                        "(21,1,2,'一','2026-01-03',0,''),(22,1,2,'二','2026-01-02',0,''),(23,1,2,'三','2026-01-01',0,'');"
                        "insert into attachments_inbox values (21,'a','1'),(23,'b','2')"));
    auto w = OpenPlatform();
    MailListModel* m = w->shownModel();
    // The list is newest first, so ticked rows 0 and 2 are IDs 21 and 23, both of which have
    // files.
    m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    w->lstInBox()->setCurrentIndex(m->index(1, 1)); // selected but not ticked
    // Answering No would cancel any question, so a count of zero shows none was asked.
    BoxAnswerer boxes(QMessageBox::No);
    w->btnDelete()->click();
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(Column(w->lstInBox(), MailListModel::ColTitle), QStringList{QStringLiteral("二")});
    EXPECT_EQ(Value(QStringLiteral("select group_concat(ID) from inbox")), QStringLiteral("22"));
    // The files of the deleted messages go with them, and the selected but unticked message 22
    // stays.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from attachments_inbox")), QStringLiteral("0"));

    // Select all ticks the remaining row.
    w->btnSelectAll()->click();
    EXPECT_TRUE(m->IsChecked(0));
}

TEST_F(Messages, RefusedAttachmentsNameThePathAndTheLimitAndNothingIsSent)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("不存在.doc"));
    const QString big = WriteFile(dir, QStringLiteral("big.bin"), QByteArray(40 * 1024, 'x'));
    const QString empty = WriteFile(dir, QStringLiteral("空.txt"), QByteArray());
    QList<MailAttachmentFile> files;
    QString error;
    // The server's limit of 64 KB takes files of a bit under 32 KB.
    EXPECT_FALSE(ReadAttachmentFiles({big}, 64 * 1024, &files, &error));
    EXPECT_EQ(error, FormatText(GetMessageText(QStringLiteral("AttachTooLarge")),
                                {big, 40, int(MaxAttachmentBytes(64 * 1024, QStringLiteral("big.bin")) / 1024), 64}));
    // Doubling the limit lets the same file through, and its bytes are read.
    EXPECT_TRUE(ReadAttachmentFiles({big}, 128 * 1024, &files, &error));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].bytes.size(), 40 * 1024);

    // Through the dialog: files that cannot be read, and a file just above
    // half of the server's own max_allowed_packet (a sparse file, nothing is
    // written or read). Each time the dialog stays open and nothing is sent.
    const qlonglong packet = Value(QStringLiteral("select @@max_allowed_packet")).toLongLong();
    ASSERT_GT(packet, 0);
    const QString huge = dir.filePath(QStringLiteral("录像 \"大\".mp4"));
    {
        QFile f(huge);
        // resize makes a sparse file just over half the packet, so no data is written.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(packet / 2 + 1024));
    }
    // Computed for this file's name, matching how the dialog computes it.
    const qint64 max = MaxAttachmentBytes(static_cast<unsigned long>(packet), QFileInfo(huge).fileName());
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {missing, FormatText(GetMessageText(QStringLiteral("AttachCannotRead")), {missing})},
        {dir.path(), FormatText(GetMessageText(QStringLiteral("AttachCannotRead")), {dir.path()})},
        {huge, FormatText(GetMessageText(QStringLiteral("AttachTooLarge")),
                          {huge, int((packet / 2 + 1024) / 1024), int(max / 1024), int(packet / 1024)})},
    };
    auto w = OpenPlatform();
    // In each case the dialog must stay open after OK, and the box text must match the case's
    // error.
    for (const auto& c : cases) {
        BoxAnswerer boxes(QMessageBox::Ok);
        bool stayed = false;
        ModalScript script({[&](QWidget* d) {
            auto* dlg = qobject_cast<TFrmSendMsg*>(d);
            ASSERT_NE(dlg, nullptr);
            Choose(dlg->cboReceiver(), QStringLiteral("2 - 王五"));
            dlg->lbedtanswertitle()->setText(QStringLiteral("带附件"));
            // A good empty file is added first, so one bad file is enough to stop the whole send.
            dlg->AddAttachmentFiles({empty, c.path});
            dlg->BitBtn1()->click();
            stayed = dlg->isVisible();
            dlg->reject();
        }});
        w->btnMsg_Send()->click();
        EXPECT_TRUE(stayed) << c.path.toStdString();
        EXPECT_EQ(boxes.text(), c.error);
    }
    // The third error includes the server limit in KB.
    EXPECT_TRUE(cases[2].error.contains(QString::number(packet / 1024))) << "the limit is named";
    // No inbox or attachment row may be written by any refused send.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from inbox")), QStringLiteral("0"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from attachments_inbox")), QStringLiteral("0"));
}

TEST_F(Messages, AttachmentThatCannotBeWrittenNamesThePath)
{
    // Message 31 has one file, stored with its bytes.
    Exec(QStringLiteral("insert into inbox (ID,OwnerID,SenderID,title,datetime,`read`,body) values (31,1,2,'附件','2026-01-01',0,'');"
                        "insert into attachments_inbox values (31,'名单.xls','abc')"));
    QTemporaryDir dir;
    // A folder that does not exist, and a target that is a folder.
    const QString cases[] = {dir.filePath(QStringLiteral("没有/名单.xls")), dir.path()};
    auto w = OpenPlatform();
    ASSERT_EQ(w->lvAttachments()->count(), 1);
    w->lvAttachments()->setCurrentRow(0);
    // Both targets fail, the save returns false and the box names the target in native separators.
    for (const QString& target : cases) {
        TfrmMsgPlatform::SetSaveFileChooser([&](QWidget*, const QString&) { return target; });
        BoxAnswerer boxes(QMessageBox::Ok);
        EXPECT_FALSE(w->SaveAttachment());
        EXPECT_EQ(boxes.text(), FormatText(GetMessageText(QStringLiteral("AttachCannotWrite")), {QDir::toNativeSeparators(target)}));
    }
    // A writable path succeeds and gets exactly the stored bytes.
    TfrmMsgPlatform::SetSaveFileChooser([&](QWidget*, const QString&) { return dir.filePath(QStringLiteral("名单.xls")); });
    EXPECT_TRUE(w->SaveAttachment());
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("名单.xls"))), QByteArray("abc"));
}

TEST_F(Messages, InboxSearchFindsSenderTitleAndTextAsCharacters)
{
    // The text with a two-byte character ending in a backslash byte goes in
    // as a byte string, so the fixture itself cannot bend it.
    Exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,datetime,`read`,body) values "
                        "(1,2,'赛程安排','2026-01-05',1,'明天九点'),(1,3,'成绩 100%','2026-01-04',1,") +
         QString::fromLatin1(SqlHexLiteral(ToAnsi(QStringLiteral("乗俓 x")))) +
         QStringLiteral("),(1,4,'Hello','2026-01-03',1,'c:\\\\temp')"));
    // Each case sets the keyword, runs Search and compares the listed titles. The keyword matches
    // the sender's list text, the title or the body.
    auto w = OpenPlatform();
    const struct {
        const char* keyword;
        QStringList titles;
    } cases[] = {
        {"王五", {QStringLiteral("赛程安排")}},                   // sender
        {"赛程", {QStringLiteral("赛程安排")}},                   // title
        {"九点", {QStringLiteral("赛程安排")}},                   // text
        {"%", {QStringLiteral("成绩 100%")}},                     // like's own character
        {"俓", {QStringLiteral("成绩 100%")}},                    // second byte is a backslash
        {"\\temp", {QStringLiteral("Hello")}},                    // backslash
        {"hello", {QStringLiteral("Hello")}},                     // any letter case
        {"", {QStringLiteral("赛程安排"), QStringLiteral("成绩 100%"), QStringLiteral("Hello")}},
    };
    for (const auto& c : cases) {
        w->edtSearch()->setText(QString::fromUtf8(c.keyword));
        w->Search();
        EXPECT_EQ(Column(w->lstInBox(), MailListModel::ColTitle), c.titles) << c.keyword;
    }
}

TEST_F(Messages, ExportWritesTheShownListThroughTheExportRoutine)
{
    // The title has a comma, so the export must quote it.
    Exec(QStringLiteral("insert into outbox (OwnerID,ReceiverID,title,datetime,body) values (1,2,'甲,乙','2026-01-02 09:30:00','')"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.csv"));
    // Returns a fixed path in place of the file dialog.
    SetExportFileDialog([&](QWidget*, const QString&, const QString&) { return file; });
    auto w = OpenPlatform();
    w->btnMsg_Out()->click();
    {
        // Records message keys shown while exporting, and only the written notice is expected.
        MessageBoxCatcher notice;
        w->MenuItemExportOut()->trigger();
        EXPECT_EQ(notice.keys(), QStringList{QStringLiteral("ExportWritten")});
    }
    const QString text = FromAnsi(ReadAll(file));
    // Read back through FromAnsi, so the file is written in the code page. The first column is
    // empty, and the comma title is quoted.
    EXPECT_EQ(text, QStringLiteral(",收件人,标题,日期\r\n,2 - 王五,\"甲,乙\",2026-01-02 9:30:00\r\n"));
    QTest::keyClick(w->lstOutBox(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible()) << "Escape closes the platform";
}

TEST_F(Messages, MainWindowCountsUnreadOpensThePlatformAndNoticesNewMessages)
{
    // No question on close, so the window can be torn down in the test.
    TFrmMain main;
    main.setAskOnClose(false);
    // Wiring adds the message button behaviour and the NewMessageWatch child that is looked up
    // below.
    WireMessagePlatform(&main);
    main.AfterLogin();
    EXPECT_EQ(main.messageButton()->text(), Msg("messagealarm1"));
    auto* watch = main.findChild<TNewMessageWatch*>(QStringLiteral("NewMessageWatch"));
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->notice()->isVisible());

    Exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,datetime,`read`,body) values "
                        "(1,2,'一','2026-01-01',0,''),(1,2,'二','2026-01-01',0,''),(1,3,'比赛\"改期\"','2026-01-02',0,'')"));
    // Three unread rows now, so the notice shows the newest one, sent by user 3 on the later date.
    main.RefreshMessageButton();
    EXPECT_EQ(main.messageButton()->text(), Msg("messagealarm", {3}));
    EXPECT_TRUE(watch->notice()->isVisible());
    EXPECT_EQ(watch->notice()->senderText(), QStringLiteral("3 - 赵六"));
    EXPECT_EQ(watch->notice()->titleText(), QStringLiteral("比赛\"改期\""));
    EXPECT_TRUE(watch->flashing());
    EXPECT_FALSE(QApplication::activeModalWidget()) << "the notice never stops the operator's work";
    // Without a notification area (offscreen) the balloon is the window's own.
    EXPECT_FALSE(watch->usesDesktopBalloon());

    // A second count without anything new raises nothing.
    watch->notice()->hide();
    // The same unread rows again raise no notice after it was hidden.
    main.RefreshMessageButton();
    EXPECT_FALSE(watch->notice()->isVisible());

    // A click on the balloon opens the platform; reading there updates the
    // count at once; the button brings the same window back.
    main.show();
    // A fourth unread message, newer than the rest.
    Exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,datetime,`read`,body) values (1,2,'四','2026-01-03',0,'')"));
    main.RefreshMessageButton();
    ASSERT_TRUE(watch->notice()->isVisible());
    EXPECT_EQ(watch->notice()->titleText(), QStringLiteral("四"));
    // Clicking the notice hides it and opens the platform as the main window's active document.
    QTest::mouseClick(watch->notice(), Qt::LeftButton);
    EXPECT_FALSE(watch->notice()->isVisible());
    auto* platform = qobject_cast<TfrmMsgPlatform*>(main.activeDocument());
    ASSERT_NE(platform, nullptr);
    // The button returns the platform already open, not a second one.
    main.messageButton()->click();
    EXPECT_EQ(main.activeDocument(), platform);
    // Four unread, and opening the platform read the newest, so three remain.
    EXPECT_EQ(main.messageButton()->text(), Msg("messagealarm", {3}));
    // Newest first puts one of the two 2026-01-01 messages at row 3, and reading it leaves two.
    platform->lstInBox()->setCurrentIndex(platform->shownModel()->index(3, 1));
    EXPECT_EQ(main.messageButton()->text(), Msg("messagealarm", {2}));
    platform->lstInBox()->setCurrentIndex(platform->shownModel()->index(1, 1));
    platform->lstInBox()->setCurrentIndex(platform->shownModel()->index(2, 1));
    // With rows 1 and 2 read too, nothing is unread and the button shows the same text as after
    // login.
    EXPECT_EQ(main.messageButton()->text(), Msg("messagealarm1"));
    // Closes the platform while the main window still exists.
    main.CloseAllDocuments();
}

TEST_F(Messages, LanguageSectionsOfTheNewWindowsAreComplete)
{
    std::vector<std::unique_ptr<QWidget>> windows;
    // Both new windows are built without a parent, and each must have every language entry it
    // uses.
    windows.push_back(std::make_unique<TfrmMsgPlatform>());
    windows.push_back(std::make_unique<TFrmSendMsg>());
    ExpectLanguageSectionsComplete(windows);
}

} // namespace

#include "MessagesTest.moc"
