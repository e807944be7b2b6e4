#include "DataTestSupport.h"
#include "app/Modes.h"
#include "common/ProgramFolder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>


TEST(Modes, FirstArgumentChoosesTheMode)
{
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

TEST(Modes, ProgramWritesTheBackupAndSwallowsErrors)
{
    TestDatabase src(QStringLiteral("dorvex_t_modes_prog"));
    ASSERT_TRUE(src.ok()) << src.error().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The program reads stock.ini beside itself: run a copy in its own folder.
    const QString exe = dir.filePath(QStringLiteral("dorvex"));
    ASSERT_TRUE(QFile::copy(TestServer::binDir() + QStringLiteral("/dorvex"), exe));
    src.writeStockIni(dir.path());
    struct Case {
        const char* what;
        QString file;
        bool written;
    } cases[] = {
        {"backup", dir.filePath(QStringLiteral("out.sql")), true},
        {"folder missing", dir.filePath(QStringLiteral("no/such/out.sql")), false},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        p.start(exe, {QStringLiteral("-bak"), c.file});
        ASSERT_TRUE(p.waitForFinished(60000)) << c.what;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(p.exitCode(), 0) << c.what;
        EXPECT_EQ(QFile::exists(c.file), c.written) << c.what;
    }
    TestDatabase dst(QStringLiteral("dorvex_t_modes_prog_dst"), false);
    ASSERT_EQ(dst.runScript(cases[0].file), QString());
    EXPECT_EQ(TableChecksums(dst), TableChecksums(src));
    // An unreachable server: the process still ends normally, no file.
    QFile ini(dir.filePath(QStringLiteral("stock.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Database]\r\nhost=127.0.0.1\r\nport=1\r\nDatabaseName=x\r\n");
    ini.close();
    QProcess p;
    p.start(exe, {QStringLiteral("-bak"), dir.filePath(QStringLiteral("none.sql"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.sql"))));
}
