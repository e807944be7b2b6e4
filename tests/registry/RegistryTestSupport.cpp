/*
 * Test fixture and helpers for GUI tests that run against a test database. SetUpEnv builds a
 * temporary program folder holding the language files and a stock ini from the database, loads
 * message texts and connects a TDM. SetUp then checks that connection, installs an administrator
 * as current user and empties the tables the tests fill, and TearDownEnv undoes SetUpEnv. The free
 * helpers type into widgets, answer message boxes during tree renames, read balloon tips, write
 * files and padded PNGs, check language sections and run a peer program.
 */
#include "RegistryTestSupport.h"

#include "common/ProgramFolder.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

// Files go into the folder before SetProgramFolder and LoadMessageTexts run, and the TDM is
// created and connected only after the folder and language are set.
void RegistryEnv::SetUpEnv(const QString& database)
{
    db = new TestDatabase(database);
    folder = new QTemporaryDir;
    // The Lang subfolder is made first because QFile::copy does not create missing directories.
    QDir().mkpath(folder->filePath(QStringLiteral("Lang")));
    const QDir lang(TestServer::binDir() + QStringLiteral("/Lang"));
    for (const QString& f : lang.entryList(QDir::Files))
        QFile::copy(lang.filePath(f), folder->filePath(QStringLiteral("Lang/") + f));
    db->writeStockIni(folder->path());
    SetProgramFolder(folder->path());
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    LoadMessageTexts();
    dm = new TDM;
    dm->ConnectDatabase();
}

// Deletes in reverse order of creation and clears the program folder before its temporary
// directory is removed, so the setting never names a deleted path.
void RegistryEnv::TearDownEnv()
{
    delete dm;
    dm = nullptr;
    SetProgramFolder(QString());
    delete folder;
    folder = nullptr;
    delete db;
    db = nullptr;
}

void RegistryEnv::SetUp()
{
    // If SetUpEnv failed, each test stops here with the database error instead of using a null
    // pointer.
    ASSERT_TRUE(db && db->ok()) << (db ? db->error().toStdString() : "no database");
    ASSERT_TRUE(dm && dm->dmglobal.IsOpen()) << dm->GetErrorText().toStdString();
    // Set again per test so a folder change made by an earlier test does not carry over.
    SetProgramFolder(folder->path());
    RecUSER admin;
    admin.ID = 1;
    admin.UserName = QStringLiteral("Administrator");
    admin.bsxm = admin.dbd = admin.ydy = admin.tuan = admin.tuanyuan = admin.grbs = admin.ttbs = admin.zhu = 1;
    CurrentUser() = admin;
    ClearRegisters();
}

void RegistryEnv::TearDown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QDialog*>(w)) w->close();
}

void RegistryEnv::ClearRegisters()
{
    // Rows in kf_zhu_bie and xmfl with the listed codes are kept across tests; all other rows in
    // these tables are removed.
    Exec(QStringLiteral("delete from kf_tuan_ti_bi_sai; delete from kf_tuan_ti_ren_yuan; delete from kf_tuan_ti;"
                        "delete from kf_ge_ren_bi_sai; delete from kf_yun_dong_yuan; delete from kf_dai_biao_dui;"
                        "delete from kf_bi_sai_xiang_mu; delete from kf_zhu_bie where ZID<>'0000000000';"
                        "delete from xmfl where ClassificationCode not in ('0000000000','0300000000','0400000000')"));
}

void RegistryEnv::Exec(const QString& sql)
{
    // SQL is converted with ToAnsi before running; any non-empty error string fails the test and
    // reports the statement as written.
    const QString e = db->exec(ToAnsi(sql));
    ASSERT_TRUE(e.isEmpty()) << e.toStdString() << " in " << sql.toStdString();
}

QList<QList<QString>> RegistryEnv::Rows(const QString& sql)
{
    QList<QList<QString>> out;
    for (const auto& row : db->rows(ToAnsi(sql))) {
        QList<QString> r;
        // A NULL cell gives a null QString, so tests can tell SQL NULL apart from an empty string.
        for (const QByteArray& cell : row) r << (cell.isNull() ? QString() : FromAnsi(cell));
        out << r;
    }
    return out;
}

QString RegistryEnv::Value(const QString& sql)
{
    const QByteArray v = db->value(ToAnsi(sql));
    return v.isNull() ? QString() : FromAnsi(v);
}

QString Msg(const char* key, const QVariantList& args)
{
    return FormatText(GetMessageText(QString::fromLatin1(key)), args);
}

// Clears the widget, then sends each character as a press and release carrying only text, so it
// arrives through the widget's own key handling rather than setText.
void Type(QWidget* edit, const QString& text)
{
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    // After selectAll this removes a line edit's whole text; other widgets get just one Delete
    // key.
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }
}

bool ShowActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    // Returns false if the window was not exposed in time, so callers should check the result.
    return QTest::qWaitForWindowExposed(w);
}

// Renames the current node twice, answering No and then Yes to the code page box. After No the
// stored value and node text stay unchanged, the editor reopens with the typed text and Escape
// leaves the node as it was. After Yes the unrepresentable character is stored as '?', so "Team"
// typed as "Team Nguyễn" ends as "Team Nguy?n".
void ExpectTreeNameAskedAbout(QTreeWidget* tree, const std::function<void()>& rename, const QString& field,
                              const std::function<QString()>& stored)
{
    QTreeWidgetItem* node = tree->currentItem();
    ASSERT_NE(node, nullptr);
    const QString before = stored();
    const QString typed = before + QStringLiteral(" Nguyễn");
    // Polls up to 100 times at 10 ms, about one second, for a focused line edit.
    const auto editor = [] {
        // The editor opens again once the one that delivered the name closed.
        for (int i = 0; i < 100; ++i) {
            if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) return e;
            QTest::qWait(10);
        }
        return static_cast<QLineEdit*>(nullptr);
    };
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::No ? "No" : "Yes");
        BoxAnswerer boxes(answer);
        tree->setCurrentItem(node);
        rename();
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr);
        e->setText(typed);
        QTest::keyClick(e, Qt::Key_Return);
        QApplication::processEvents(); // the delegate commits the edit queued
        // Each attempt must raise exactly one box.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.text(), Msg("NotInCodePage", {field, QStringLiteral("ễ (U+1EC5)")}));
        if (answer == QMessageBox::No) {
            EXPECT_EQ(stored(), before);
            e = editor();
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->text(), typed);
            EXPECT_EQ(node->text(0), before);
            QTest::keyClick(e, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(node->text(0), before);
        }
    }
    EXPECT_EQ(stored(), before + QStringLiteral(" Nguy?n"));
}

QString BalloonText()
{
    QWidget* tip = CurrentBalloonTip();
    // Empty when no tip is shown or it has no label named BalloonText.
    if (!tip) return {};
    auto* l = tip->findChild<QLabel*>(QStringLiteral("BalloonText"));
    return l ? l->text() : QString();
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // The path is returned whether or not the file could be written.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QByteArray PngOfSize(qsizetype size, QColor colour, QSize pixels)
{
    QImage img(pixels, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    // Readers stop at the end chunk; what follows only makes the file bigger.
    if (png.size() < size) png.append(QByteArray(size - png.size(), '\0'));
    return png;
}

void ExpectLanguageSectionsComplete(std::vector<std::unique_ptr<QWidget>>& windows)
{
    for (auto& w : windows) {
        // The unique_ptrs own the windows, so Qt must not delete them when they close.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        QApplication::processEvents();
        TMultilanguage* ml = TMultilanguage::Of(w.get());
        ASSERT_NE(ml, nullptr) << w->objectName().toStdString();
        for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
            // Compares the window's keys with each language ini in the source dist folder and
            // lists every missing key with its current text.
            const QStringList missing = ml->MissingKeys(TestServer::sourceDir() + QStringLiteral("/dist/Lang/") +
                                                        QString::fromLatin1(lang) + QStringLiteral(".ini"));
            QString listing;
            for (const auto& [key, text] : ml->KeyTexts())
                if (missing.contains(key)) listing += QStringLiteral("\n%1=%2").arg(key, text);
            EXPECT_TRUE(missing.isEmpty()) << lang << " [" << ml->section().toStdString() << "]" << listing.toStdString();
        }
        w->hide();
    }
}

QString RunPeer(const QString& folder, const QStringList& args)
{
    QProcess p;
    p.start(TestServer::binDir() + QStringLiteral("/test_messages_peer"), QStringList{folder} + args);
    // Waits up to 60 s; a timeout, crash or non-zero exit fails the test with the args and stderr,
    // but whatever output was produced is still returned.
    const bool done = p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << args.join(QLatin1Char(' ')).toStdString() << ": " << p.readAllStandardError().toStdString();
    return out;
}
