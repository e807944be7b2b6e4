// The dumps of other tools kept in the shared fixtures folder, restored in
// place through the data manager window; each must come out as the mariadb
// client restores it.
#include "DataManagerTestSupport.h"

#include <QDir>

namespace {

using DataManagerFixtures = DataManagerTest;

TEST_F(DataManagerFixtures, DumpsOfOtherToolsRestoreThroughTheWindow)
{
    if (TestServer::fixturesDir().isEmpty()) GTEST_SKIP() << "the shared fixtures folder is not present";
    const QDir dir(TestServer::fixturesDir() + QStringLiteral("/sqldump"));
    const QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    TFrmDataManager w;
    w.show();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TestDatabase client(QStringLiteral("dorvex_admin_dm_fix_client"), false);
        ASSERT_EQ(client.runScript(dir.filePath(name)), QString());
        TestDatabase ours(QStringLiteral("dorvex_admin_dm_fix"), false);
        chooseDatabase(w, ours.name());
        pickRestoreFile(w, dir.filePath(name));
        Answerer a({QMessageBox::Yes, QMessageBox::No});
        w.button("btnRestore")->click();
        ASSERT_FALSE(a.boxes.isEmpty());
        EXPECT_EQ(a.last().title, QStringLiteral("Information")) << a.last().text.toStdString();
        // The target had to be a competition database to be chosen: its own
        // tables stay beside the restored ones.
        const auto want = TableChecksums(client);
        auto got = TableChecksums(ours);
        for (auto it = got.begin(); it != got.end();) it = want.contains(it.key()) ? std::next(it) : got.erase(it);
        EXPECT_EQ(got, want);
    }
}

} // namespace
