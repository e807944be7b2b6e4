// The connection profiles dialog: the profile list read from and written to
// stock.ini, adding through the connect dialog, testing and OK.
#include "AdminTestSupport.h"
#include "admin/ConnectionsU.h"
#include "support/ModalScript.h"

#include <QCheckBox>
#include <QTreeWidget>

namespace {

// Helpers that seed numbered profile sections into stock.ini and read the dialog back; the tests
// expect a current profile named dorvex_admin_full, which they never write themselves.
class ProfilesEnv : public AdminEnv {
protected:
    // Writes one complete profile section with the test server's port, user and password, the
    // password stored scrambled as UnscramblePassword reads it back; UpdateFile comes after all
    // five keys so the section is on disk before the next dialog is built and reads the file.
    static void setProfile(const QString& section, const QString& database, const QString& host = TestServer::host())
    {
        IniFile f(StockIniFileName());
        f.WriteString(section, QStringLiteral("DatabaseName"), database);
        f.WriteString(section, QStringLiteral("host"), host);
        f.WriteString(section, QStringLiteral("port"), QString::number(TestServer::port()));
        f.WriteString(section, QStringLiteral("UserName"), TestServer::user());
        f.WriteString(section, QStringLiteral("Password"), ScramblePassword(TestServer::password()));
        f.UpdateFile();
    }
    // Database names in the dialog's own order; the order is what shows where the current profile
    // was placed.
    static QStringList names(const TFrmConnections& dlg)
    {
        QStringList out;
        for (const ConnectionProfile& p : dlg.Profiles()) out << p.databaseName;
        return out;
    }
    // Raw bytes of stock.ini, compared before and after an action that must not write; a file that
    // cannot be opened gives an empty array.
    static QByteArray fileBytes()
    {
        QFile f(StockIniFileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Runs `body` while the dialog is shown, then cancels it unless closed.
    static int run(TFrmConnections& dlg, const std::function<void()>& body)
    {
        // The zero-delay timer fires only once exec has started its event loop, so body runs while
        // the dialog is shown; the reject afterwards makes exec return even when body left the
        // dialog open, and exec's result goes back to the caller, e.g. Accepted when body's OK
        // click closed it.
        QTimer::singleShot(0, &dlg, [&] {
            body();
            if (dlg.isVisible()) dlg.reject();
        });
        return dlg.exec();
    }
};

TEST_F(ProfilesEnv, ListSkipsNamelessProfilesAndPlacesTheCurrentOne)
{
    struct Case {
        int defaultIndex;
        QStringList expected;
    };
    // With ConnCount 3, Database2 has no name and Database4 lies past the count, so only "one" and
    // "three" are listed; the current profile goes in at DefaultConnIndex: 0 before both, 1
    // between, 2 after, and 5, beyond the list, falls back to the front.
    const Case cases[] = {
        {0, {"dorvex_admin_full", "one", "three"}},
        {1, {"one", "dorvex_admin_full", "three"}},
        {2, {"one", "three", "dorvex_admin_full"}},
        {5, {"dorvex_admin_full", "one", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defaultIndex);
        setIni(QStringLiteral("ConnCount"), QStringLiteral("3"));
        setIni(QStringLiteral("DefaultConnIndex"), QString::number(c.defaultIndex));
        setProfile(QStringLiteral("Database1"), QStringLiteral("one"));
        setProfile(QStringLiteral("Database2"), QString());
        setProfile(QStringLiteral("Database3"), QStringLiteral("three"));
        setProfile(QStringLiteral("Database4"), QStringLiteral("beyond"));
        TFrmConnections dlg;
        run(dlg, [&] {
            EXPECT_EQ(names(dlg), c.expected);
            // Exactly one row starts selected, the current profile, whose database name is in
            // column 1.
            const auto sel = dlg.ConnLV()->selectedItems();
            ASSERT_EQ(sel.size(), 1);
            EXPECT_EQ(sel.first()->text(1), QStringLiteral("dorvex_admin_full"));
            EXPECT_TRUE(dlg.ConnLV()->isColumnHidden(5));
            EXPECT_TRUE(dlg.ConnLV()->isColumnHidden(4));
            // chkAsDefault starts unchecked whichever index placed the current profile.
            EXPECT_FALSE(dlg.chkAsDefault()->isChecked());
        });
    }
}

TEST_F(ProfilesEnv, DeleteRewritesTheNumberingAndTheOnlyProfileStays)
{
    setIni(QStringLiteral("ConnCount"), QStringLiteral("2"));
    setProfile(QStringLiteral("Database1"), QStringLiteral("one"));
    setProfile(QStringLiteral("Database2"), QStringLiteral("two"));
    TFrmConnections dlg;
    run(dlg, [&] {
        // Delete the current profile: the first remaining row becomes [Database].
        dlg.DeleteB()->click();
        EXPECT_EQ(names(dlg), (QStringList{"one", "two"}));
        // The file is rewritten at once: "one" moves into [Database] and "two" is renumbered to
        // Database1, so ConnCount drops to 1, DefaultConnIndex is 0 and MoreConnections reads 1.
        EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("one"));
        EXPECT_EQ(ini(QStringLiteral("ConnCount")), QStringLiteral("1"));
        EXPECT_EQ(ini(QStringLiteral("DefaultConnIndex")), QStringLiteral("0"));
        EXPECT_EQ(ini(QStringLiteral("MoreConnections")), QStringLiteral("1"));
        EXPECT_EQ(ini(QStringLiteral("DatabaseName"), QStringLiteral("Database1")), QStringLiteral("two"));
    });
    TFrmConnections again;
    run(again, [&] {
        EXPECT_EQ(names(again), (QStringList{"one", "two"}));
        // Deleting "one" leaves "two" as the only profile; the next delete removes its row but
        // must leave stock.ini byte for byte as it was.
        again.ConnLV()->topLevelItem(0)->setSelected(true);
        again.DeleteB()->click();
        again.ConnLV()->topLevelItem(0)->setSelected(true);
        const QByteArray before = fileBytes();
        again.DeleteB()->click();
        EXPECT_EQ(again.ConnLV()->topLevelItemCount(), 0);
        EXPECT_EQ(fileBytes(), before);
    });
}

TEST_F(ProfilesEnv, OkTestsTheChosenProfileBeforeSaving)
{
    setIni(QStringLiteral("ConnCount"), QStringLiteral("1"));
    // Database1 names a database that is dropped at once, so connecting through that profile fails
    // on the server.
    setProfile(QStringLiteral("Database1"), QStringLiteral("dorvex_admin_gone"));
    drop(QStringLiteral("dorvex_admin_gone"));
    TFrmConnections dlg;
    BoxClicker boxes;
    const int result = run(dlg, [&] {
        // Test applies to the row selected at start, the current profile, whose database exists.
        dlg.TestB()->click();
        EXPECT_EQ(boxes.text, Msg("testsucc"));
        EXPECT_EQ(boxes.icon, QMessageBox::Information);
        // The profile whose database is gone is refused; the dialog stays.
        dlg.ConnLV()->clearSelection();
        dlg.ConnLV()->topLevelItem(1)->setSelected(true);
        dlg.BitBtn1()->click();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(boxes.text.startsWith(QStringLiteral("ERROR 1049"))) << boxes.text.toStdString();
        // The refused OK leaves [Database] on the current profile.
        EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("dorvex_admin_full"));
        dlg.ConnLV()->clearSelection();
        dlg.BitBtn1()->click();
        EXPECT_EQ(boxes.text, Msg("PlsSelDB"));
        // Selecting the current profile with chkAsDefault checked lets OK close the dialog, so run
        // returns Accepted.
        dlg.ConnLV()->topLevelItem(0)->setSelected(true);
        dlg.chkAsDefault()->setChecked(true);
        dlg.BitBtn1()->click();
    });
    EXPECT_EQ(result, int(QDialog::Accepted));
    // After acceptance [Database] keeps the current profile, Database1 still holds the missing
    // one, and MoreConnections reads 0.
    EXPECT_EQ(ini(QStringLiteral("MoreConnections")), QStringLiteral("0"));
    EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("dorvex_admin_full"));
    EXPECT_EQ(ini(QStringLiteral("DatabaseName"), QStringLiteral("Database1")), QStringLiteral("dorvex_admin_gone"));
}

TEST_F(ProfilesEnv, NewAndEditGoThroughTheConnectDialog)
{
    TFrmConnections dlg;
    BoxClicker boxes;
    run(dlg, [&] {
        // Cancel in the connect dialog: list and [Database] as before.
        {
            // Each ModalScript step handles one modal dialog opened while the script lives; when
            // ExpectDialog gives null the step returns without touching the dialog. The braces end
            // this script before the next one is built.
            ModalScript cancel({[](QWidget* d) {
                auto* c = ExpectDialog<TFrmConnectMySQLDB>(d);
                if (!c) return;
                c->reject();
            }});
            dlg.NewB()->click();
            EXPECT_EQ(cancel.stepsRun(), 1);
            EXPECT_EQ(cancel.unexpected, 0);
        }
        EXPECT_EQ(names(dlg), (QStringList{"dorvex_admin_full"}));
        EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("dorvex_admin_full"));
        EXPECT_EQ(ini(QStringLiteral("host")), TestServer::host());

        // OK: the connect dialog starts from the defaults of a new profile;
        // the operator types the server and chooses a database.
        TestDatabase second(QStringLiteral("dorvex_admin_second"));
        ASSERT_TRUE(second.ok());
        QString startUser;
        {
            ModalScript ok({[&](QWidget* d) {
                auto* c = ExpectDialog<TFrmConnectMySQLDB>(d);
                if (!c) return;
                TFrameConnect* f = c->FrameConnect1();
                // Read before any field is set, so startUser shows what a new profile starts from,
                // checked below as root.
                startUser = f->EdtUserName()->text();
                f->cboHostName()->setCurrentText(TestServer::host());
                f->EdtPort()->setText(QString::number(TestServer::port()));
                f->EdtUserName()->setText(TestServer::user());
                f->EdtPassword()->setText(TestServer::password());
                f->ListDatabases();
                choose(*f, QStringLiteral("dorvex_admin_second"));
                c->BitBtn1()->click();
                if (c->isVisible()) c->reject(); // refused: the expectations below tell
            }});
            dlg.NewB()->click();
            EXPECT_EQ(ok.stepsRun(), 1);
        }
        EXPECT_EQ(startUser, QStringLiteral("root"));
        // The new profile is appended and becomes current: [Database] holds it, DefaultConnIndex 1
        // is its row, and the former current profile moves to Database1.
        EXPECT_EQ(names(dlg), (QStringList{"dorvex_admin_full", "dorvex_admin_second"}));
        EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("dorvex_admin_second"));
        EXPECT_EQ(ini(QStringLiteral("DefaultConnIndex")), QStringLiteral("1"));
        EXPECT_EQ(ini(QStringLiteral("DatabaseName"), QStringLiteral("Database1")), QStringLiteral("dorvex_admin_full"));
        QString plain;
        // Unscrambling the stored password must succeed and give back the typed one.
        EXPECT_TRUE(UnscramblePassword(ini(QStringLiteral("Password")), &plain));
        EXPECT_EQ(plain, TestServer::password());

        // Edit the first row: the connect dialog opens on its values.
        dlg.ConnLV()->clearSelection();
        dlg.ConnLV()->topLevelItem(0)->setSelected(true);
        QString shownDatabase;
        {
            ModalScript edit({[&](QWidget* d) {
                auto* c = ExpectDialog<TFrmConnectMySQLDB>(d);
                if (!c) return;
                TFrameConnect* f = c->FrameConnect1();
                shownDatabase = f->SelectedDatabase();
                f->EdtUserName()->setText(QStringLiteral("someone"));
                c->BitBtn1()->click();
                if (c->isVisible()) c->reject();
            }});
            dlg.EditB()->click();
            EXPECT_EQ(edit.stepsRun(), 1);
        }
        EXPECT_EQ(shownDatabase, QStringLiteral("dorvex_admin_full"));
        // The edit changes only the user name; the edited profile becomes current again, so
        // [Database] holds it with DefaultConnIndex 0 and dorvex_admin_second moves back to
        // Database1.
        EXPECT_EQ(dlg.Profiles().value(0).userName, QStringLiteral("someone"));
        EXPECT_EQ(ini(QStringLiteral("UserName")), QStringLiteral("someone"));
        EXPECT_EQ(ini(QStringLiteral("DatabaseName")), QStringLiteral("dorvex_admin_full"));
        EXPECT_EQ(ini(QStringLiteral("DefaultConnIndex")), QStringLiteral("0"));
        EXPECT_EQ(ini(QStringLiteral("DatabaseName"), QStringLiteral("Database1")), QStringLiteral("dorvex_admin_second"));
    });
}

TEST_F(ProfilesEnv, LanguageSectionsAreComplete)
{
    TFrmConnections dlg;
    // The empty body only lets the dialog be shown and cancelled before its texts are checked.
    run(dlg, [] {});
    ExpectLanguageSectionsComplete(&dlg);
}

} // namespace
