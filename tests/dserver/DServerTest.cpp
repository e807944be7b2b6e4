// The dynamic server: server id, auto start entry, the registration thread
// and the window, against a small HTTP service on 127.0.0.1 that answers
// ip.asp, bindip.asp and dsip.asp well, badly, slowly or not at all.
#include "TestConfig.h"
#include "common/IniFile.h"
#include "common/PublicU.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "data/ServerLookup.h"
#include "dserver/AutoStart.h"
#include "dserver/DSThread.h"
#include "dserver/DServerU.h"
#include "dserver/ServerId.h"
#include "dserver/StatusLight.h"
#include "forms/controls/KeyComboBox.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "support/HttpTestService.h"
#include "support/MessageBoxCatcher.h"
#include "support/UrlCatcher.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray IpAnswer(const char* ip) { return QByteArray("<?xml version=\"1.0\"?><ipinfo><ip>") + ip + "</ip></ipinfo>"; }
QByteArray BindAnswer(const char* result)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><bind><sid>1</sid><result>") + result + "</result></bind>";
}

// Takes a copy of the process-wide list of service bases when it is built and puts it back when it
// is destroyed. Without it, a test's SetServiceBaseList call, or the window reordering the list,
// would carry over into the next test.
struct BaseListGuard {
    QStringList saved = ServiceBaseList();
    ~BaseListGuard() { SetServiceBaseList(saved); }
};

// The user's configuration folder in a temporary place, so the auto start
// entry of the person running the tests is never touched.
struct ConfigHome {
    // dir is declared before saved, so the temporary folder exists before the constructor body
    // points XDG_CONFIG_HOME at it. On destruction the variable is restored before dir deletes the
    // folder.
    QTemporaryDir dir;
    QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    ConfigHome() { qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit()); }
    ~ConfigHome()
    {
        // qgetenv gives an empty array both for an unset variable and for an empty one. Either
        // case ends up unset here, not set to an empty path.
        if (saved.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", saved);
    }
};

// Spins this thread's event loop (which serves the HTTP service) until cond holds.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 20000) { return QTest::qWaitFor(cond, timeoutMs); }

} // namespace

// ServerIdFromMachineId turns a machine id into a 32-bit number. The checks show that it hashes
// the id, ignores surrounding whitespace, and maps the empty id to 0. ServerId must be non-zero
// decimal digits and must give the same value on every call.
TEST(ServerId, StableDecimalNumberOfTheMachine)
{
    EXPECT_EQ(ServerIdFromMachineId(""), 0u);
    EXPECT_EQ(ServerIdFromMachineId("abc"), 0xba7816bfu); // SHA-256 of "abc" begins ba7816bf
    // A leading space and a trailing newline, as in a machine id read raw from a file, change
    // nothing.
    EXPECT_EQ(ServerIdFromMachineId(" abc\n"), 0xba7816bfu);
    const QString id = ServerId();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_TRUE(IsDigitsOnly(id)) << id.toStdString(); // what workstations type as host
    EXPECT_EQ(ServerId(), id);
    bool ok = false;
    EXPECT_GT(id.toUInt(&ok), 0u);
    EXPECT_TRUE(ok);
}

TEST(AutoStart, EntryWrittenReadAndRemoved)
{
    // Must come first, so that AutoStartLocation and every write below resolve under the temporary
    // configuration folder.
    ConfigHome home;
    EXPECT_FALSE(AutoStartExists());
    EXPECT_TRUE(AutoStartLocation().startsWith(home.dir.path())) << AutoStartLocation().toStdString();

    const std::pair<const char*, const char*> commands[] = {
        {"/opt/dorvex/dorvex", R"("/opt/dorvex/dorvex" -dserver)"},
        {"/home/li ming/比赛/dorvex", R"("/home/li ming/比赛/dorvex" -dserver)"},
        {R"(/opt/a"b$c`d\e%f/dorvex)", R"("/opt/a\"b\$c\`d\\e%%f/dorvex" -dserver)"},
    };
    for (const auto& [program, command] : commands) {
        const QString p = QString::fromUtf8(program);
        EXPECT_EQ(AutoStartCommand(p), QString::fromUtf8(command)) << program;
        QString error;
        // Each write replaces the one entry, so after every write AutoStartEntry reads back the
        // command for that program.
        ASSERT_TRUE(WriteAutoStart(p, QStringLiteral("Qelmar(TM)动态服务器"), &error)) << error.toStdString();
        EXPECT_TRUE(AutoStartExists());
        EXPECT_EQ(AutoStartEntry(), AutoStartCommand(p)) << program;
    }
    // The file holds the entry from the last write, for the third program.
    QFile f(AutoStartLocation());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Qelmar(TM)动态服务器\n")));
    f.close();

    EXPECT_TRUE(RemoveAutoStart());
    EXPECT_FALSE(AutoStartExists());
    EXPECT_EQ(AutoStartEntry(), QString());
    EXPECT_TRUE(RemoveAutoStart()); // nothing to remove is no error

    // A configuration folder that cannot hold the entry: the error names the file.
    ASSERT_TRUE(QDir(home.dir.filePath(QStringLiteral("autostart"))).removeRecursively());
    QFile blocker(home.dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    // The write must fail, leave no entry, and report the path it could not write.
    EXPECT_FALSE(WriteAutoStart(QStringLiteral("/opt/dorvex/dorvex"), QStringLiteral("x"), &error));
    EXPECT_TRUE(error.contains(AutoStartLocation())) << error.toStdString();
    EXPECT_FALSE(AutoStartExists());
}

TEST(DSThread, RegistersOnlyWhenThePublicAddressChanges)
{
    BaseListGuard guard;
    HttpTestService service;
    // Both paths are relative to a base. RegisterPath appends the server id as the sid query
    // value.
    const QString ip = TDSThread::AddressPath();
    const QString bind = TDSThread::RegisterPath(QStringLiteral("4242"));
    EXPECT_EQ(bind, QStringLiteral("/bindip.asp?sid=4242"));
    service.setAnswer(ip, IpAnswer("203.0.113.7"));
    service.setAnswer(bind, BindAnswer("SUCCESS")); // letter case does not matter
    SetServiceBaseList({service.base()});

    TDSThread t(QStringLiteral("4242"), 100, 2000);
    // The spies are connected before start, so no signal from the first cycle is missed.
    QSignalSpy cycles(&t, &TDSThread::cycleFinished);
    QSignalSpy results(&t, &TDSThread::registered);
    t.start();
    // Every cycle asks for the address, but only the first one registers, because the same address
    // comes back each time.
    ASSERT_TRUE(WaitFor([&] { return cycles.count() >= 3; }));
    EXPECT_EQ(service.count(bind), 1); // the address did not change again
    EXPECT_GE(service.count(ip), 3);
    // The registered signal carries the service's result text first and whether it was accepted
    // second.
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results[0][0].toString(), QStringLiteral("SUCCESS"));
    EXPECT_TRUE(results[0][1].toBool());
    EXPECT_EQ(t.lastRegisteredAddress(), QStringLiteral("203.0.113.7"));

    // A new address is registered; the service refuses, so every cycle tries again.
    service.setAnswer(ip, IpAnswer("203.0.113.8"));
    service.setAnswer(bind, BindAnswer("Server id unknown"));
    ASSERT_TRUE(WaitFor([&] { return service.count(bind) >= 3; }));
    // results[0] is the success from the first phase, so results[1] is the first refusal of the
    // new address.
    ASSERT_TRUE(WaitFor([&] { return results.count() >= 3; }));
    EXPECT_EQ(results[1][0].toString(), QStringLiteral("Server id unknown"));
    EXPECT_FALSE(results[1][1].toBool());
    EXPECT_TRUE(results[1][2].toBool());
    EXPECT_EQ(t.lastRegisteredAddress(), QStringLiteral("203.0.113.7"));

    // Accepted at last; then the service keeps silent about the address
    // (an empty answer): that differs from the registered one and is sent.
    service.setAnswer(bind, BindAnswer("success"));
    ASSERT_TRUE(WaitFor([&] { return t.lastRegisteredAddress() == QStringLiteral("203.0.113.8"); }));
    // An empty ip element is an answer that differs from 203.0.113.8. It is sent, accepted, and
    // becomes the registered address.
    service.setAnswer(ip, IpAnswer(""));
    ASSERT_TRUE(WaitFor([&] { return t.lastRegisteredAddress().isEmpty(); }));
    // The next line checks that Stop returns only once the thread has ended.
    t.Stop();
    EXPECT_TRUE(t.isFinished());
}

TEST(DSThread, NoAnsweringServiceMeansNoRegistration)
{
    BaseListGuard guard;
    HttpTestService bad;
    const QString ip = TDSThread::AddressPath();
    // Each bad base is a path prefix on the one service, and each fails differently. One answers
    // with HTML instead of XML. One sends XML without an ip element. One answers after 5000 ms,
    // past the 500 ms patience. One returns HTTP status 500. Nothing is set for /missing.
    bad.setAnswer(QStringLiteral("/malformed") + ip, QByteArray("<html><body>Service Unavailable"));
    bad.setAnswer(QStringLiteral("/nochild") + ip, QByteArray("<?xml version=\"1.0\"?><ipinfo><addr>1.2.3.4</addr></ipinfo>"));
    bad.setAnswer(QStringLiteral("/slow") + ip, HttpTestService::Slow(IpAnswer("1.2.3.4"), 5000));
    bad.setAnswer(QStringLiteral("/error") + ip, HttpTestService::Answer{IpAnswer("1.2.3.4"), 500});
    // DeadBase comes first and never reaches this service, which is why the first five requests
    // recorded below are exactly one cycle.
    SetServiceBaseList({HttpTestService::DeadBase(), bad.base(QStringLiteral("/malformed")), bad.base(QStringLiteral("/nochild")),
                        bad.base(QStringLiteral("/slow")), bad.base(QStringLiteral("/error")), bad.base(QStringLiteral("/missing"))});

    TDSThread t(QStringLiteral("4242"), 100, 500); // half a second's patience: the slow one is too slow
    QSignalSpy cycles(&t, &TDSThread::cycleFinished);
    QSignalSpy checked(&t, &TDSThread::addressChecked);
    QSignalSpy results(&t, &TDSThread::registered);
    t.start();
    // Two full cycles with no usable address. The checks show that nothing is registered and the
    // first check reports an empty address.
    ASSERT_TRUE(WaitFor([&] { return cycles.count() >= 2; }));
    t.Stop();
    EXPECT_EQ(results.count(), 0);
    ASSERT_GE(checked.count(), 2);
    EXPECT_EQ(checked[0][0].toString(), QString());
    EXPECT_FALSE(checked[0][1].toBool()); // nobody answered
    EXPECT_FALSE(checked[0][2].toBool()); // nothing changed
    // Every base was asked, in order.
    const QStringList firstCycle = bad.requests.mid(0, 5);
    EXPECT_EQ(firstCycle, (QStringList{QStringLiteral("/malformed") + ip, QStringLiteral("/nochild") + ip, QStringLiteral("/slow") + ip,
                                       QStringLiteral("/error") + ip, QStringLiteral("/missing") + ip}));
}

TEST(DSThread, StopsAtOnceWhileWaitingOrAsking)
{
    BaseListGuard guard;
    HttpTestService service;
    // Silent leaves the request unanswered, so the thread sits in a pending request.
    service.setAnswer(TDSThread::AddressPath(), HttpTestService::Silent());
    SetServiceBaseList({service.base()});
    {
        // A minute's patience with a silent service: Stop does not wait for it.
        TDSThread t(QStringLiteral("1"), TDSThread::DefaultIntervalMs, 60000);
        t.start();
        // Stop is only measured once a request is in flight. The test therefore interrupts a
        // pending request, not the pause between cycles.
        ASSERT_TRUE(WaitFor([&] { return !service.requests.isEmpty(); }));
        QElapsedTimer clock;
        clock.start();
        t.Stop();
        EXPECT_TRUE(t.isFinished());
        // Ten seconds is far below the 60 s patience, so Stop has to abandon the request rather
        // than wait for it to time out.
        EXPECT_LT(clock.elapsed(), 10000);
    }
    // In the two minutes between cycles.
    service.setAnswer(TDSThread::AddressPath(), IpAnswer(""));
    TDSThread t(QStringLiteral("1"));
    QSignalSpy cycles(&t, &TDSThread::cycleFinished);
    t.start();
    // Stop is measured right after the first cycle, well inside the default pause that the comment
    // above puts at two minutes.
    ASSERT_TRUE(WaitFor([&] { return cycles.count() == 1; }));
    QElapsedTimer clock;
    clock.start();
    t.Stop();
    EXPECT_TRUE(t.isFinished());
    EXPECT_LT(clock.elapsed(), 10000);
}

namespace {

// A desktop with a notification area, which offscreen and Xvfb sessions
// lack: the window takes the tray's road (the icon itself shows nowhere).
class TFrmDServerWithTray : public TFrmDServer {
public:
    using TFrmDServer::TFrmDServer;

protected:
    // Forces the window onto its notification area path, even where QSystemTrayIcon reports none.
    bool TrayAvailable() const override { return true; }
};

// Members are built in order and destroyed in reverse. The configuration home and the base list
// guard therefore outlive the window-facing service. Any auto start write from the window lands in
// the temporary folder, and any reordering of bases is undone.
class DServerWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ConfigHome home;
    BaseListGuard guard;
    HttpTestService service;
    // b0 and b1 are prefixes on the one HttpTestService. Only the paths set through Answer or
    // setAnswer get a reply.
    QStringList bases; // the four fixed bases: b0 and b1 answer, the others are dead

    void SetUp() override
    {
        // The program folder is pointed at a temporary folder holding a copy of the built language
        // files, so the window and message texts load from there.
        QDir().mkpath(dir.filePath(QStringLiteral("Lang")));
        const QDir lang(QStringLiteral(DORVEX_BIN_DIR "/Lang"));
        for (const QString& f : lang.entryList(QDir::Files))
            QFile::copy(lang.filePath(f), dir.filePath(QStringLiteral("Lang/") + f));
        SetProgramFolder(dir.path());
        UseLanguage("CHINESE_SIMPLIFIED");
        bases = {service.base(QStringLiteral("/b0")), service.base(QStringLiteral("/b1")), HttpTestService::DeadBase(),
                 HttpTestService::DeadBase()};
    }
    void TearDown() override
    {
        // Tests switch to English. This restores Simplified Chinese before the program folder is
        // cleared.
        UseLanguage("CHINESE_SIMPLIFIED");
        SetProgramFolder(QString());
    }
    // Reloads the message texts after changing language, so GetMessageText answers in the new
    // language.
    static void UseLanguage(const char* name)
    {
        SetCurrentLanguage(QString::fromLatin1(name));
        LoadMessageTexts();
    }
    // Sets both answers under one base. The registration path uses this machine's ServerId,
    // because that is the id the window registers with.
    void Answer(const QString& base, const QByteArray& ip, const QByteArray& result)
    {
        service.setAnswer(base + TDSThread::AddressPath(), ip);
        service.setAnswer(base + TDSThread::RegisterPath(ServerId()), result);
    }
    // Gives -1 when the key is absent, as it is before the window first closes.
    int ReadChoice() const { return ReadIniInteger(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("DefaultDServer"), -1); }
};

} // namespace

TEST_F(DServerWindow, ServiceChoiceServerIdAndSettings)
{
    struct Case {
        const char* language;
        int stored; // [switch] DefaultDServer, -2: none
        int selected;
    };
    // Traced cases. With nothing stored, Chinese selects 0 and English selects 1. A stored 0 or 1
    // wins in either language. An out-of-range 7 in Chinese and a -1 in English both fall back to
    // that language's default, 0 and 1 respectively.
    const Case cases[] = {
        {"CHINESE_SIMPLIFIED", -2, 0}, {"ENGLISH", -2, 1}, {"CHINESE_SIMPLIFIED", 1, 1},
        {"ENGLISH", 0, 0},             {"CHINESE_SIMPLIFIED", 7, 0}, {"ENGLISH", -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " stored " + std::to_string(c.stored));
        UseLanguage(c.language);
        // Each case starts from a settings file without the key, so only c.stored can decide the
        // choice.
        QFile::remove(StockIniFileName());
        if (c.stored != -2) WriteIniInteger(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("DefaultDServer"), c.stored);
        // Arguments are parent, bases, the thread's pause between cycles and its patience per
        // request.
        TFrmDServer w(nullptr, bases, 60000, 500);
        EXPECT_EQ(w.cboServer()->count(), 2);
        EXPECT_EQ(w.cboServer()->currentIndex(), c.selected);
        // The first item's words come from the FrmUpdate section's comma-separated
        // cboServer.Items, not from a section of this window.
        EXPECT_EQ(w.cboServer()->itemText(0), CommaTextSplit(GetLanguageText(QStringLiteral("FrmUpdate"), QStringLiteral("cboServer.Items"))).value(0));
        // Choice 1 swaps the first two bases and leaves the dead ones in place. For example,
        // {b0,b1,d,d} becomes {b1,b0,d,d}.
        const QStringList expected = c.selected == 0 ? bases : QStringList{bases[1], bases[0], bases[2], bases[3]};
        EXPECT_EQ(ServiceBaseList(), expected);
    }
    UseLanguage("CHINESE_SIMPLIFIED");
    QFile::remove(StockIniFileName());

    TFrmDServer w(nullptr, bases, 60000, 500);
    EXPECT_EQ(w.edtServerID()->text(), ServerId());
    EXPECT_TRUE(w.edtServerID()->isReadOnly());
    EXPECT_FALSE(w.chkAutoStart()->isChecked());
    EXPECT_FALSE(w.chkHideWhenStart()->isChecked());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(QApplication::focusWidget(), w.edtServerID());
    EXPECT_FALSE(w.ShapeConn()->lit());
    {
        // F1 opens the window's page: there is no main window in this mode.
        UrlCatcher urls;
        // The help page is copied into the temporary program folder so F1 has a file to open.
        // UrlCatcher records the opened path instead of launching anything.
        QDir().mkpath(dir.filePath(QStringLiteral("HELP/CHINESE_SIMPLIFIED")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(DORVEX_BIN_DIR "/HELP/CHINESE_SIMPLIFIED/15.html"),
                                dir.filePath(QStringLiteral("HELP/CHINESE_SIMPLIFIED/15.html"))));
        QTest::keyClick(w.edtServerID(), Qt::Key_F1);
        EXPECT_EQ(urls.opened, QStringList{dir.filePath(QStringLiteral("HELP/CHINESE_SIMPLIFIED/15.html"))});
    }

    // The choice reorders the list at once, while the thread may be reading it.
    w.cboServer()->setCurrentIndex(1);
    EXPECT_EQ(ServiceBaseList(), (QStringList{bases[1], bases[0], bases[2], bases[3]}));
    w.cboServer()->setCurrentIndex(0);
    EXPECT_EQ(ServiceBaseList(), bases);

    // Auto start: ticking writes the running program's path, unticking removes it.
    w.chkAutoStart()->click();
    EXPECT_TRUE(AutoStartExists());
    EXPECT_EQ(AutoStartEntry(), AutoStartCommand(QCoreApplication::applicationFilePath()));
    w.chkAutoStart()->click();
    EXPECT_FALSE(AutoStartExists());
    // Ticks the box a third time, so an entry exists when the next block starts.
    w.chkAutoStart()->click();
    EXPECT_EQ(AutoStartEntry(), AutoStartCommand(QCoreApplication::applicationFilePath()));
    {
        // An entry that cannot be written: the box says so, the tick goes back.
        RemoveAutoStart();
        ASSERT_TRUE(QDir(home.dir.filePath(QStringLiteral("autostart"))).removeRecursively());
        QFile blocker(home.dir.filePath(QStringLiteral("autostart")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Unticks the box without a click, so the next click is a tick that must write the entry.
        w.chkAutoStart()->setChecked(false);
        MessageBoxCatcher boxes;
        w.chkAutoStart()->click();
        // One box with the SettingNotSaved message, its text naming the file, and the tick taken
        // back.
        EXPECT_EQ(boxes.count, 1);
        EXPECT_EQ(boxes.keys(), QStringList{QStringLiteral("SettingNotSaved")});
        EXPECT_TRUE(boxes.text.contains(AutoStartLocation())) << boxes.text.toStdString();
        EXPECT_FALSE(w.chkAutoStart()->isChecked());
        QFile::remove(blocker.fileName());
    }

    // The setting is written to the [dserver] section as soon as the box is clicked, not when the
    // window closes.
    w.chkHideWhenStart()->click();
    EXPECT_TRUE(ReadIniBool(StockIniFileName(), QStringLiteral("dserver"), QStringLiteral("HideWhenStart"), false));
    w.chkHideWhenStart()->click();
    EXPECT_FALSE(ReadIniBool(StockIniFileName(), QStringLiteral("dserver"), QStringLiteral("HideWhenStart"), true));

    // Closing keeps the choice and ends the thread.
    w.cboServer()->setCurrentIndex(1);
    // The close button hides the window, saves the choice, and ends the thread. thread() stays
    // non-null afterwards, so the test can check that it finished.
    w.BitBtn2()->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ReadChoice(), 1);
    ASSERT_NE(w.thread(), nullptr);
    EXPECT_TRUE(w.thread()->isFinished());
}

TEST_F(DServerWindow, ShowsEveryRegistrationAnswer)
{
    // The first base refuses the registration, then accepts it.
    Answer(QStringLiteral("/b0"), IpAnswer("198.51.100.20"), BindAnswer("Server id not allowed"));
    // A 200 ms pause between cycles and a 1 s patience keep the cycles short.
    TFrmDServer w(nullptr, bases, 200, 1000);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(WaitFor([&] { return !w.lbResult()->text().isEmpty(); }));
    EXPECT_EQ(w.lbResult()->text(), QStringLiteral("Server id not allowed"));
    EXPECT_FALSE(w.ShapeConn()->lit());
    EXPECT_EQ(w.lblState()->text(), GetMessageText("DSRegisterFailed"));

    Answer(QStringLiteral("/b0"), IpAnswer("198.51.100.20"), BindAnswer("success"));
    ASSERT_TRUE(WaitFor([&] { return w.ShapeConn()->lit(); }));
    EXPECT_EQ(w.lbResult()->text(), QStringLiteral("success"));
    EXPECT_EQ(w.lblState()->text(), FormatText(GetMessageText("DSRegistered"), {QStringLiteral("198.51.100.20")}));
    // On the next cycle the address is unchanged. The state text moves from DSRegistered to
    // DSAddressUnchanged, both filled in with the address, and the wait holds out for that second
    // text.
    ASSERT_TRUE(WaitFor([&] { return w.lblState()->text().contains(QStringLiteral("198.51.100.20")) &&
                                     w.lblState()->text() != FormatText(GetMessageText("DSRegistered"), {QStringLiteral("198.51.100.20")}); }));
    EXPECT_EQ(w.lblState()->text(), FormatText(GetMessageText("DSAddressUnchanged"), {QStringLiteral("198.51.100.20")}));
    // Counts the registrations so far, so that exactly one more can be checked after the network
    // goes silent.
    const int binds = service.count(QStringLiteral("/b0") + TDSThread::RegisterPath(ServerId()));

    // The network goes away: the window says so in the language's words,
    // the address is registered empty once, refused... the light stays as
    // the last registration left it until then.
    service.setAnswer(QStringLiteral("/b0") + TDSThread::AddressPath(), HttpTestService::Silent());
    service.setAnswer(QStringLiteral("/b0") + TDSThread::RegisterPath(ServerId()), HttpTestService::Silent());
    ASSERT_TRUE(WaitFor([&] { return !w.ShapeConn()->lit(); }));
    EXPECT_EQ(w.lbResult()->text(), GetMessageText("DSRegisterNoAnswer"));
    EXPECT_FALSE(GetMessageText("DSRegisterNoAnswer").isEmpty());
    EXPECT_EQ(w.lblState()->text(), GetMessageText("DSNoAnswer"));
    EXPECT_EQ(service.count(QStringLiteral("/b0") + TDSThread::RegisterPath(ServerId())), binds + 1);

    // The language switch re-words what the window says.
    TMultilanguage::Of(&w)->ChooseLanguage(QStringLiteral("ENGLISH"));
    EXPECT_EQ(w.lbResult()->text(), GetMessageText("DSRegisterNoAnswer"));
    EXPECT_EQ(w.lblState()->text(), GetMessageText("DSNoAnswer"));
    EXPECT_EQ(w.cboServer()->count(), 2);
    EXPECT_EQ(w.cboServer()->itemText(0), CommaTextSplit(GetLanguageText(QStringLiteral("FrmUpdate"), QStringLiteral("cboServer.Items"))).value(0));
    EXPECT_NE(w.windowTitle(), QStringLiteral("Qelmar(TM)动态服务器"));
    w.BitBtn2()->click();
    EXPECT_TRUE(w.thread()->isFinished());
}

TEST_F(DServerWindow, NothingAnswersAtStart)
{
    // Nothing usable answers: one base is dead and /nothing has no answer set.
    TFrmDServer w(nullptr, {HttpTestService::DeadBase(), service.base(QStringLiteral("/nothing"))}, 200, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.lblState()->text(), GetMessageText("DSAsking"));
    ASSERT_TRUE(WaitFor([&] { return w.lblState()->text() == GetMessageText("DSNoAnswer"); }));
    // Waits a little longer, so that a late registration would show up in the checks below.
    QTest::qWait(500);
    EXPECT_FALSE(w.ShapeConn()->lit());
    EXPECT_EQ(w.lbResult()->text(), QString());
    // The registered address starts empty. An empty result is therefore no change, and nothing is
    // sent to bindip.
    for (const QString& r : service.requests) EXPECT_FALSE(r.contains(QStringLiteral("bindip"))) << r.toStdString();
    // The window keeps working meanwhile.
    w.chkHideWhenStart()->click();
    EXPECT_TRUE(w.chkHideWhenStart()->isChecked());
    w.reject();
}

TEST_F(DServerWindow, WithoutNotificationAreaTheWindowStaysAndSaysSo)
{
    // Asserts that the session really lacks a notification area. Otherwise this test would take
    // the tray path instead.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen and Xvfb offer none
    // Written before the window is constructed, because the window reads the setting when it is
    // built, as the first check shows.
    WriteIniBool(StockIniFileName(), QStringLiteral("dserver"), QStringLiteral("HideWhenStart"), true);
    TFrmDServer w(nullptr, bases, 60000, 500);
    EXPECT_TRUE(w.chkHideWhenStart()->isChecked());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.trayIcon(), nullptr);
    EXPECT_EQ(w.lblTray()->text(), GetMessageText("DSTrayUnavailable"));
    EXPECT_FALSE(w.lblTray()->text().isEmpty());
    // About a second after start it goes to the task bar instead of vanishing.
    EXPECT_FALSE(w.isMinimized());
    // Waits up to five seconds for the window to minimize after start.
    ASSERT_TRUE(WaitFor([&] { return w.isMinimized(); }, 5000));
    EXPECT_TRUE(w.isVisible());
    w.ShowFromTray();
    EXPECT_FALSE(w.isMinimized());
    // Without a tray, BitBtn1 minimizes the window instead of hiding it.
    w.BitBtn1()->click();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    w.BitBtn2()->click();
}

TEST_F(DServerWindow, WithNotificationAreaItHidesAndComesBack)
{
    WriteIniBool(StockIniFileName(), QStringLiteral("dserver"), QStringLiteral("HideWhenStart"), true);
    Answer(QStringLiteral("/b0"), IpAnswer("198.51.100.30"), BindAnswer("Success"));
    // The subclass makes TrayAvailable true, so an icon and its menu are created even offscreen.
    TFrmDServerWithTray w(nullptr, bases, 60000, 1000);
    QSignalSpy finished(&w, &QDialog::finished);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_NE(w.trayIcon(), nullptr);
    EXPECT_EQ(w.trayIcon()->toolTip(), w.windowTitle());
    EXPECT_TRUE(w.lblTray()->text().isEmpty());
    // HideWhenStart hides the window within a few seconds, while the registration thread keeps
    // running.
    ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); }, 5000));
    EXPECT_EQ(finished.count(), 0); // hidden, not closed
    ASSERT_TRUE(WaitFor([&] { return w.ShapeConn()->lit(); })); // the thread goes on

    // Finds a tray menu action by its object name, or null.
    auto item = [&](const char* name) { return w.trayMenu()->findChild<QAction*>(QString::fromLatin1(name)); };
    ASSERT_NE(item("MenuItemShow"), nullptr);
    item("MenuItemShow")->trigger();
    EXPECT_TRUE(w.isVisible());
    w.BitBtn1()->click();
    EXPECT_FALSE(w.isVisible());
    // Emitting the signal directly stands in for a click on the icon, which shows the window
    // again.
    emit w.trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());
    w.BitBtn1()->click();
    // Exit really closes: finished fires once, the thread ends, the icon is hidden, and the
    // default choice 0 is saved.
    item("MenuItemExit")->trigger();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(w.thread()->isFinished());
    EXPECT_FALSE(w.trayIcon()->isVisible());
    EXPECT_EQ(ReadChoice(), 0);
}

TEST_F(DServerWindow, ModeRunsUntilTheWindowCloses)
{
    // RunDynamicServer builds its own window and blocks in the event loop. This timer polls the
    // top-level widgets every 50 ms, stops on the first visible TFrmDServer that has a thread, and
    // closes it.
    QTimer closer;
    TFrmDServer* seen = nullptr;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<TFrmDServer*>(top); w && w->isVisible() && w->thread()) {
                seen = w;
                closer.stop();
                w->BitBtn2()->click();
            }
    });
    closer.start(50);
    EXPECT_EQ(RunDynamicServer(), 0);
    // Set back to true, Qt's default, once the mode has returned.
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(ReadChoice(), 0);
}

TEST_F(DServerWindow, LanguageSectionsAreComplete)
{
    TFrmDServer w(nullptr, bases, 60000, 500);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        // Checks the files in the source tree's dist/Lang, not the copies. The missing keys are
        // joined with spaces, so an empty string means none, and any missing keys are printed on
        // failure.
        const QString file = QStringLiteral(DORVEX_SOURCE_DIR "/dist/Lang/") + QString::fromLatin1(lang) + QStringLiteral(".ini");
        EXPECT_EQ(TMultilanguage::Of(&w)->MissingKeys(file).join(QLatin1Char(' ')).toStdString(), "") << lang;
    }
    // With DSERVER_DUMP_KEYS set, the window's keys and texts are printed as key=text lines.
    if (qEnvironmentVariableIsSet("DSERVER_DUMP_KEYS"))
        for (const auto& [k, v] : TMultilanguage::Of(&w)->KeyTexts()) printf("%s=%s\n", qPrintable(k), v.toUtf8().constData());
    const QByteArray shots = qgetenv("DORVEX_SCREENSHOT_DIR");
    // When a screenshot folder is given, the window is filled with a sample successful
    // registration before the grab.
    if (!shots.isEmpty()) {
        w.lbResult()->setText(QStringLiteral("Success"));
        w.lblState()->setText(FormatText(GetMessageText("DSRegistered"), {QStringLiteral("203.0.113.7")}));
        w.ShapeConn()->setLit(true);
        QTest::qWait(100); // the layout takes the new text
        w.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/screenshot-dserver.png"));
    }
    w.reject();
}

TEST_F(DServerWindow, WorkstationFindsTheServerByItsId)
{
    // An address service as the workstations meet it: it tells callers their
    // address, stores it for a server id on registration (answering a
    // little late), and gives it to anyone asking for that id.
    QHash<QString, QString> registered;
    // The answer set here is the one this very request receives, as the checks below rely on. Each
    // answer is built from the request itself.
    service.onRequest = [&](const QString& path, const QHostAddress& caller) {
        const QString ip = caller.toString().remove(QStringLiteral("::ffff:"));
        if (path == QStringLiteral("/b0/ip.asp")) service.setAnswer(path, IpAnswer(ip.toLatin1().constData()));
        if (path.startsWith(QStringLiteral("/b0/bindip.asp?sid="))) {
            // The text after '=' is the server id, and the caller's address is stored under it.
            registered.insert(path.section(QLatin1Char('='), 1), ip);
            // The 300 ms delay stays well inside the window's 2000 ms patience.
            service.setAnswer(path, HttpTestService::Slow(BindAnswer("Success"), 300));
        }
        if (path.startsWith(QStringLiteral("/b0/dsip.asp?sid="))) {
            // An id that was never registered gives an empty string and so an empty ip element.
            const QByteArray known = registered.value(path.section(QLatin1Char('='), 1)).toLatin1();
            service.setAnswer(path, IpAnswer(known.constData()));
        }
    };
    TFrmDServer w(nullptr, bases, 60000, 2000);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(WaitFor([&] { return w.ShapeConn()->lit(); }));
    EXPECT_EQ(w.lbResult()->text(), QStringLiteral("Success"));
    EXPECT_EQ(registered.value(w.edtServerID()->text()), QStringLiteral("127.0.0.1"));

    // A workstation types the id as host name.
    EXPECT_EQ(LookupServerAddress(w.edtServerID()->text()), QStringLiteral("127.0.0.1"));
    // With a leading space the host is not all digits. It is returned unchanged, and the test's
    // checks show no lookup for it.
    EXPECT_EQ(LookupServerAddress(QLatin1Char(' ') + w.edtServerID()->text()), QLatin1Char(' ') + w.edtServerID()->text());
    // An id nobody registered: the service answers an empty address; the digits stay.
    EXPECT_EQ(LookupServerAddress(QStringLiteral("12345")), QStringLiteral("12345"));
    EXPECT_EQ(service.count(QStringLiteral("/b0/dsip.asp?sid=12345")), 1);
    w.reject();
}
