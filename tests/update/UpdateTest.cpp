// The update check against a small HTTP service on 127.0.0.1 that answers
// per base with a version file, a malformed answer, or silence.
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "data/ServerLookup.h"
#include "i18n/Language.h"
#include "shell/MainU.h"
#include "shell/UpdateU.h"
#include "support/HttpTestService.h"
#include "support/MessageBoxCatcher.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What one base answers.
enum class Reply { Version, Malformed, Silent, NotFound };
// One base's behaviour. version is used only with Reply::Version.
struct Base {
    Reply answer;
    const char* version = "";
};

// One HTTP service; base i lives under "/b<i>".
class VersionService : public HttpTestService {
public:
    // Base i is served under /b<i>, and the program's service list is replaced with these bases in
    // order, so the update thread tries /b0 first. NotFound sets no answer at all for that path.
    explicit VersionService(const QList<Base>& bases)
    {
        QStringList list;
        for (int i = 0; i < bases.size(); ++i) {
            const QString prefix = QStringLiteral("/b%1").arg(i);
            list << base(prefix);
            const Base& b = bases[i];
            const QString path = prefix + TUpdateThread::VersionFilePath();
            switch (b.answer) {
            case Reply::Silent: setAnswer(path, HttpTestService::Silent()); break;
            case Reply::NotFound: break;
            case Reply::Malformed: setAnswer(path, QByteArray("<html><body>Service unavailable")); break;
            case Reply::Version:
                // A decoy <version> 99.0 under another product comes before the dorvex element. A
                // reader that took the first <version> it met would therefore offer the wrong
                // number.
                setAnswer(path, QByteArray("<?xml version=\"1.0\"?><products><other><version>99.0</version></other><dorvex><version>") +
                                    b.version + "</version></dorvex></products>");
                break;
            }
        }
        // The base list is process-wide. The destructor puts the defaults back so that later tests
        // are unaffected.
        SetServiceBaseList(list);
    }
    ~VersionService() override { SetServiceBaseList(DefaultServiceBaseList()); }
};

// Runs the check to its end while this thread keeps serving.
bool RunCheck(TUpdateThread& t, QString* offered = nullptr)
{
    bool found = false;
    // The connection is queued, so found changes only when this thread processes events. That is
    // why processEvents runs after the loop.
    QObject::connect(&t, &TUpdateThread::newerVersionFound, &t, [&](const QString& v) {
        found = true;
        if (offered) *offered = v;
    }, Qt::QueuedConnection);
    QEventLoop loop;
    QObject::connect(&t, &QThread::finished, &loop, &QEventLoop::quit);
    t.start();
    // loop.exec also keeps this thread's event loop turning, which is what lets the HTTP service
    // living here answer the thread's requests. It is skipped when the thread has already
    // finished.
    if (!t.isFinished()) loop.exec();
    QCoreApplication::processEvents(); // the queued notice
    return found;
}

} // namespace

TEST(UpdateCheck, VersionNumbersAndVersionFiles)
{
    const std::pair<const char*, qlonglong> numbers[] = {
        {"1.0.2.3", 1023}, {"1.2.10.0", 12100}, {"1.0.10.0", 10100}, {"1.0.9.9", 1099}, {"abc", 0}, {"", 0}, {"1.x.0", 0}};
    for (const auto& [text, n] : numbers) EXPECT_EQ(VersionNumber(QString::fromLatin1(text)), n) << text;

    struct FileCase {
        const char* xml;
        bool ok;
        const char* version;
    };
    // The cases show the rules: dorvex must be a direct child of the root element, its version
    // text is trimmed, and truncated or non-XML input is rejected.
    const FileCase files[] = {
        {"<a><dorvex><version>1.0.2.4</version></dorvex></a>", true, "1.0.2.4"},
        {"<a><x/><dorvex><name>d</name><version> 2.0.0.0 </version></dorvex></a>", true, "2.0.0.0"},
        {"<a><dorvex><build>1</build></dorvex></a>", false, ""},           // no version
        {"<a><other><version>1.0</version></other></a>", false, ""},      // no dorvex
        {"<a><b><dorvex><version>1</version></dorvex></b></a>", false, ""}, // too deep
        {"<a><dorvex><version>1.0", false, ""},                           // cut off
        {"not xml at all", false, ""},
    };
    for (const FileCase& c : files) {
        QString v;
        EXPECT_EQ(ReadOfferedVersion(QByteArray(c.xml), &v), c.ok) << c.xml;
        if (c.ok) EXPECT_EQ(v, QString::fromLatin1(c.version)) << c.xml;
    }
}

TEST(UpdateCheck, FirstUsableBaseDecides)
{
    struct Case {
        const char* name;
        const char* program;
        QList<Base> bases;
        bool newer;
        int asked; // bases that saw a request
    };
    const Case cases[] = {
        {"one build newer", "1.0.2.3", {{Reply::Version, "1.0.2.4"}}, true, 1},
        {"same version", "1.0.2.3", {{Reply::Version, "1.0.2.3"}}, false, 1},
        {"10100 beats 1099", "1.0.9.9", {{Reply::Version, "1.0.10.0"}}, true, 1},
        {"1100 loses to 10100", "1.0.10.0", {{Reply::Version, "1.1.0.0"}}, false, 1},
        {"first answers older: the rest is not asked", "1.0.2.3", {{Reply::Version, "1.0.0.0"}, {Reply::Version, "9.0.0.0"}}, false, 1},
        {"malformed, then newer", "1.0.2.3", {{Reply::Malformed}, {Reply::Version, "1.0.2.4"}}, true, 2},
        {"missing file, then newer", "1.0.2.3", {{Reply::NotFound}, {Reply::Version, "1.0.2.4"}}, true, 2},
        {"silent, then newer", "1.0.2.3", {{Reply::Silent}, {Reply::Version, "1.0.2.4"}}, true, 2},
        {"offered text not a number", "1.0.2.3", {{Reply::Version, "new"}}, false, 1},
        {"nobody usable", "1.0.2.3", {{Reply::Malformed}, {Reply::Silent}}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionService service(c.bases);
        // true switches the check on. 500 is the wait for a silent base, which keeps the silent
        // cases short; compare the 60000 used for a minute's patience below.
        TUpdateThread t(QString::fromLatin1(c.program), true, 500);
        QString offered;
        EXPECT_EQ(RunCheck(t, &offered), c.newer);
        EXPECT_EQ(service.requests.size(), c.asked);
        // Requests must arrive in base order, /b0 then /b1, which shows the bases are asked one
        // after another and not in parallel.
        for (int i = 0; i < service.requests.size(); ++i)
            EXPECT_EQ(service.requests[i], QStringLiteral("/b%1/update/version.xml").arg(i));
    }
}

TEST(UpdateCheck, SwitchedOffSendsNothingAndStopWaitsForNoSilentServer)
{
    {
        VersionService service({{Reply::Version, "9.9.9.9"}});
        // With the check switched off (false), the thread must finish without contacting even a
        // base that offers 9.9.9.9.
        TUpdateThread t(QStringLiteral("1.0.0.0"), false);
        EXPECT_FALSE(RunCheck(t));
        EXPECT_TRUE(service.requests.isEmpty());
    }
    // The program ends while the only base keeps silent (a minute's patience):
    // stopping returns once the request is given up, long before that.
    VersionService service({{Reply::Silent}});
    // A 60000 ms wait would outlast the 20-second wait() below, so a passing wait() shows that
    // interruption cuts the request short.
    TUpdateThread t(QStringLiteral("1.0.0.0"), true, 60000);
    t.start();
    QEventLoop loop;
    QTimer poll;
    // Polls every 10 ms while the loop runs. The service lives in this thread and can only record
    // the request while events are processed.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!service.requests.isEmpty()) loop.quit();
    });
    poll.start(10);
    loop.exec(); // until the base has the request
    t.requestInterruption();
    EXPECT_TRUE(t.wait(20000));
    // answered() stays false because the silent base never replied.
    EXPECT_FALSE(t.answered());
}

TEST(UpdateCheck, NoticeBarAppearsAndYesStartsTheUpdaterAndCloses)
{
    QTemporaryDir dir;
    // Pointing the program folder at the temporary directory keeps stock.ini and the updater path
    // inside it. It is reset to empty at the end of the test.
    SetProgramFolder(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("Lang")));
    const QDir lang(QCoreApplication::applicationDirPath() + QStringLiteral("/Lang"));
    for (const QString& f : lang.entryList(QDir::Files)) QFile::copy(lang.filePath(f), dir.filePath(QStringLiteral("Lang/") + f));
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    LoadMessageTexts();
    LoadSettings();
    TFrmMain main;
    main.setAskOnClose(false);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The notice bar exists from the start but stays hidden until a newer version is reported.
    auto* bar = main.findChild<QFrame*>(QStringLiteral("PanelUpdateNotice"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());

    VersionService service({{Reply::Version, "99.0.0.0"}});
    std::unique_ptr<TUpdateThread> t(StartUpdateCheck(&main, QStringLiteral("1.0.0.0")));
    QEventLoop loop;
    QObject::connect(t.get(), &QThread::finished, &loop, &QEventLoop::quit);
    if (!t->isFinished()) loop.exec();
    // Delivers the queued notice that shows the bar.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());

    // The tick box keeps its choice in stock.ini.
    auto* chk = main.findChild<QCheckBox*>(QStringLiteral("chkAutoRemindUpdate"));
    chk->click();
    // Each click writes the box's state to switch/bAutoRemindUpdate straight away. The default -1
    // separates a missing key from a stored 0.
    EXPECT_EQ(ReadIniInteger(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("bAutoRemindUpdate"), -1), 0);
    chk->click();
    EXPECT_EQ(ReadIniInteger(StockIniFileName(), QStringLiteral("switch"), QStringLiteral("bAutoRemindUpdate"), -1), 1);

    // Without the updater the program says none is installed and stays,
    // whether asked from the notice bar or from the menu.
    main.setAskOnClose(true);
    const std::function<void()> askers[] = {
        [&] { main.findChild<QPushButton*>(QStringLiteral("btnUpdate"))->click(); },
        [&] { main.action(QStringLiteral("update"))->trigger(); },
    };
    for (const auto& ask : askers) {
        // The catcher answers Yes, so an exit question, if one appeared, would be accepted and the
        // window would close. Expecting only NoUpdaterInstalled and a visible window proves
        // neither happened.
        MessageBoxCatcher boxes(QMessageBox::Yes);
        ask();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.keys(), QStringList{QStringLiteral("NoUpdaterInstalled")}) << "no exit question either";
        // The message names the path where the updater is expected, <program folder>/qelmarup.
        EXPECT_TRUE(boxes.text.contains(dir.filePath(QStringLiteral("qelmarup")))) << boxes.text.toStdString();
        EXPECT_TRUE(main.isVisible());
    }
    main.setAskOnClose(false);
    // With it: the updater runs and the main window closes without the exit question.
    const QString marker = dir.filePath(QStringLiteral("updater-ran"));
    // The script at the updater's path only touches the marker file, which gives the test proof
    // that it ran.
    QFile script(dir.filePath(QStringLiteral("qelmarup")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    script.close();
    // Owner execute permission is needed for the script to be started as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    main.setAskOnClose(true);
    main.findChild<QPushButton*>(QStringLiteral("btnUpdate"))->click();
    // The window hides at once, even with askOnClose true, because starting the updater skips the
    // exit question.
    EXPECT_FALSE(main.isVisible());
    // The updater runs as a separate process, so its marker is polled for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    EXPECT_TRUE(QFile::exists(marker));
    SetProgramFolder(QString());
}
