/*
 * Tests how the program picks its mode from the command line, and its unattended backup. The
 * backup runs both in-process through RunUnattendedBackup and as a child process, by copying the
 * built program into a temporary folder next to its own stock.ini and starting it with -bak. The
 * child-process test checks one good backup, then failure cases: a missing folder, a connection
 * cut partway by Relay, no server, and a full disk. SmallDisk provides the tmpfs mount for the
 * disk case, RunBackup runs the child, and WriteIni changes the port stock.ini points to.
 */
#include "DataTestSupport.h"
#include "app/Modes.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "Relay.h"

#include <QDate>
#include <QRandomGenerator>
#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>


TEST(Modes, FirstArgumentChoosesTheMode)
{
    // Only an exact, lowercase flag in the first argument counts. -bak without a file falls back
    // to Interactive, and the file name keeps its spaces.
    struct Case {
        QStringList args;
        ProgramMode mode;
        const char* file;
    } cases[] = {
        {{}, ProgramMode::Interactive, ""},
        {{QStringLiteral("-dm")}, ProgramMode::DataManager, ""},
        {{QStringLiteral("-DM")}, ProgramMode::Interactive, ""},
        {{QStringLiteral("-dserver"), QStringLiteral("x")}, ProgramMode::DynamicServer, ""},
        {{QStringLiteral("-bak"), QStringLiteral("a b.sql")}, ProgramMode::Backup, "a b.sql"},
        {{QStringLiteral("-bak")}, ProgramMode::Interactive, ""},
        {{QStringLiteral("x"), QStringLiteral("-dm")}, ProgramMode::Interactive, ""},
    };
    for (const Case& c : cases) {
        // A program name is put in front as the first element, so each case's args start at index
        // 1.
        const ModeChoice m = ChooseMode(QStringList{QStringLiteral("dorvex")} + c.args);
        EXPECT_EQ(int(m.mode), int(c.mode)) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(m.backupFile, QString::fromUtf8(c.file));
    }
}

TEST(Modes, UnattendedBackupFromStockIni)
{
    TestDatabase src(QStringLiteral("dorvex_t_modes_src"));
    ASSERT_TRUE(src.ok()) << src.error().toStdString();
    ASSERT_EQ(src.exec("insert into kf_yun_dong_yuan (YDYID,YDYName,Photograph) values ('000001'," +
                       SqlTextLiteral(TrickyGbkText()) + ",0x00FF5C27)"),
              QString());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program folder is pointed at the temporary folder holding stock.ini so
    // RunUnattendedBackup reads its connection from there. It is cleared right after.
    src.writeStockIni(dir.path());
    SetProgramFolder(dir.path());
    const QString file = dir.filePath(QStringLiteral("backup.sql"));
    QString error;
    EXPECT_TRUE(RunUnattendedBackup(file, &error)) << error.toStdString();
    SetProgramFolder({});
    TestDatabase dst(QStringLiteral("dorvex_t_modes_dst"), false);
    ASSERT_EQ(dst.runScript(file), QString());
    EXPECT_EQ(TableChecksums(dst), TableChecksums(src));
}

namespace {
// A folder on a small file system of its own, to fill it; unmounted when done.
class SmallDisk {
public:
    // Mounting tmpfs needs privileges. A failure is not an error here: it sets m_why from standard
    // error and the process error string, so the caller can skip the test.
    explicit SmallDisk(const QString& path, const char* size)
        : m_path(path)
    {
        QDir().mkpath(path);
        QProcess p;
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1").arg(QLatin1String(size)), QStringLiteral("tmpfs"), path});
        m_mounted = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!m_mounted) m_why = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
    }
    ~SmallDisk()
    {
        // Unmounts only what was actually mounted.
        if (m_mounted) QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    bool mounted() const { return m_mounted; }
    const QString& why() const { return m_why; }

private:
    QString m_path;
    QString m_why;
    bool m_mounted = false;
};

struct BackupRun {
    int exitCode = -1;
    QString stderrText;
};

// If the child times out after 120 s or does not exit normally, exitCode stays -1 and stderrText
// stays empty, which fails every check on the result.
BackupRun RunBackup(const QString& exe, const QString& file)
{
    QProcess p;
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    p.start(exe, {QStringLiteral("-bak"), file});
    BackupRun r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.stderrText = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Writes the normal stock.ini, then replaces "port=" plus the test server's port with the given
// port. Callers use this to aim the program at Relay or at no server.
void WriteIni(const QString& folder, const TestDatabase& db, int port)
{
    db.writeStockIni(folder);
    QFile f(QDir(folder).filePath(QStringLiteral("stock.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray ini = f.readAll();
    ini.replace("port=" + QByteArray::number(TestServer::port()), "port=" + QByteArray::number(port));
    // Truncating and rewinding before writing means a shorter result cannot leave old text at the
    // end of the file.
    f.resize(0);
    f.seek(0);
    f.write(ini);
}

QByteArray ReadAll(const QString& file)
{
    QFile f(file);
    // A missing file reads as "<missing>", so comparing it with the older backup fails instead of
    // matching empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

TEST(Modes, ProgramWritesTheBackupOrSaysWhyNotAndKeepsTheOlderFile)
{
    TestDatabase src(QStringLiteral("dorvex_t_modes_prog"));
    ASSERT_TRUE(src.ok()) << src.error().toStdString();
    // Large enough that a server cut off mid-way or a small disk stops it;
    // random bytes, so that the compressed protocol does not shrink them.
    QByteArray photo(300000, Qt::Uninitialized);
    // 300000 random bytes, so the transfer is well past Relay's 150000-byte cut and larger than
    // the 200k disk.
    for (char& c : photo) c = char(QRandomGenerator::global()->bounded(256));
    ASSERT_EQ(src.exec("insert into kf_yun_dong_yuan (YDYID,YDYName,Photograph) values ('000001','a'," + SqlHexLiteral(photo) + ")"),
              QString());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program reads stock.ini beside itself: run a copy in its own folder.
    const QString exe = dir.filePath(QStringLiteral("dorvex"));
    ASSERT_TRUE(QFile::copy(TestServer::binDir() + QStringLiteral("/dorvex"), exe));
    src.writeStockIni(dir.path());
    SetProgramFolder(dir.path());
    // The log file name depends on the program folder, so it is computed while the folder points
    // at the copy, then the folder is cleared.
    const QString logFile = LogFileName(QDate::currentDate());
    SetProgramFolder({});

    const QString good = dir.filePath(QStringLiteral("out.sql"));
    BackupRun r = RunBackup(exe, good);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    EXPECT_TRUE(r.stderrText.isEmpty()) << r.stderrText.toStdString();
    TestDatabase dst(QStringLiteral("dorvex_t_modes_prog_dst"), false);
    ASSERT_EQ(dst.runScript(good), QString());
    EXPECT_EQ(TableChecksums(dst), TableChecksums(src));

    // Every failure: exit code 1, the reason on standard error and in the
    // log, the older backup untouched and no part file left behind.
    const QByteArray older = "# the backup of yesterday\r\n";
    auto expectFailure = [&](const char* what, const QString& file, const BackupRun& run) {
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_TRUE(run.stderrText.contains(QStringLiteral("failed"))) << what << ": " << run.stderrText.toStdString();
        const QString log = QString::fromLocal8Bit(ReadAll(logFile));
        EXPECT_TRUE(log.contains(QStringLiteral("Backup to %1 failed").arg(file))) << what << ": " << log.toStdString();
        // In the missing-folder case the folder does not exist, so there is no older file or part
        // file to check.
        if (QFile::exists(QFileInfo(file).path())) {
            EXPECT_EQ(ReadAll(file), older) << what;
            EXPECT_FALSE(QFile::exists(file + QStringLiteral(".part"))) << what;
        }
    };
    auto olderBackup = [&](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(older);
    };

    {
        const QString file = dir.filePath(QStringLiteral("no/such/out.sql"));
        expectFailure("folder missing", file, RunBackup(exe, file));
    }
    {
        // The server goes away in the middle of the backup.
        Relay relay;
        // Relay passes the connection on and cuts it after 150000 bytes. relay.cut() below
        // confirms the cut really happened during the backup.
        relay.cutAfter(150000);
        WriteIni(dir.path(), src, relay.port());
        const QString file = dir.filePath(QStringLiteral("cut.sql"));
        olderBackup(file);
        expectFailure("server gone", file, RunBackup(exe, file));
        EXPECT_TRUE(relay.cut());
    }
    {
        // No server at all.
        WriteIni(dir.path(), src, 1);
        const QString file = dir.filePath(QStringLiteral("none.sql"));
        olderBackup(file);
        expectFailure("no server", file, RunBackup(exe, file));
    }
    // Puts stock.ini back on the real server so the disk-full case fails only because of the disk.
    src.writeStockIni(dir.path());
    {
        // The disk fills up.
        const QString mountPoint = dir.filePath(QStringLiteral("small"));
        SmallDisk disk(mountPoint, "200k");
        if (!disk.mounted()) {
            // Skipping here keeps the results of the cases that already ran and leaves out only
            // the full-disk case.
            GTEST_SKIP() << "a small file system cannot be mounted here, so the full disk is not tried: "
                         << disk.why().toStdString();
        }
        const QString file = mountPoint + QStringLiteral("/full.sql");
        olderBackup(file);
        const BackupRun run = RunBackup(exe, file);
        expectFailure("disk full", file, run);
        // Besides the general failure message, the reason must mention space.
        EXPECT_TRUE(run.stderrText.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << run.stderrText.toStdString();
    }
}
