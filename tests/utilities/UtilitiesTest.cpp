// The calculator, business-date, setup and About windows driven as real
// windows on the offscreen platform.
#include "common/BusinessClock.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestDatabase.h"
#include "utilities/AboutU.h"
#include "common/SupportAddress.h"
#include "utilities/AdjustDateTimeU.h"
#include "utilities/ExpU.h"
#include "utilities/SetupU.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Points the program at a temporary folder for one test.
class TempProgramFolder {
public:
    // Saves the current program folder and switches to a fresh temporary directory, written with a
    // trailing slash. The destructor restores the old folder, and only then does the QTemporaryDir
    // member delete the directory.
    TempProgramFolder()
        : m_old(ProgramFolder())
    {
        SetProgramFolder(m_dir.path() + QLatin1Char('/'));
    }
    ~TempProgramFolder() { SetProgramFolder(m_old); }
    // Same trailing-slash form as the folder set in the constructor, so callers can append file
    // names directly.
    QString path() const { return m_dir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// Puts the shipped language files into the temporary program folder and
// makes `language` the current one.
bool installLanguages(const TempProgramFolder& folder, const QString& language)
{
    // The two shipped language files are copied from the source tree's dist/Lang, not from the
    // build. Files already present are kept, and any failed copy returns false before the language
    // is switched.
    QDir().mkpath(folder.path() + QStringLiteral("Lang"));
    for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        const QString name = QLatin1String(lang) + QStringLiteral(".ini");
        const QString target = folder.path() + QStringLiteral("Lang/") + name;
        if (!QFileInfo::exists(target)
            && !QFile::copy(TestServer::sourceDir() + QStringLiteral("/dist/Lang/") + name, target))
            return false;
    }
    // The result is whatever SetCurrentLanguage reports for language.
    return SetCurrentLanguage(language);
}

template <typename T>
T* child(QWidget* w, const char* name)
{
    // A missing child records a non-fatal failure under its name. The caller still receives null
    // and must check it before use, as the ASSERT_TRUE lines do.
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// ---- calculator -------------------------------------------------------------

TEST(Calculator, KeepsOnlyTheCharactersOfAnExpression)
{
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"1 + 2 * (4 - 3)", "1+2*(4-3)"},
        {"1e3 + 2E-1", "1e3+2E-1"},
        {"2x3abc^2", "23^2"},
        {"１+2，3.5元", "+23.5"}, // wide digits, Chinese comma and text dropped
        {"", ""},
    };
    // As these cases show, spaces, letters other than e/E, full-width digits, the Chinese comma
    // and other text are dropped. For example, 2x3abc^2 keeps 23^2.
    for (const auto& c : cases)
        EXPECT_EQ(TfrmExp::FilterExpression(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

TEST(Calculator, EvaluatesOnEnterAndCopiesTheAnswer)
{
    TfrmExp exp;
    EXPECT_EQ(exp.windowTitle(), QStringLiteral("表达式计算器"));
    // The calculator stays above other windows and is modeless.
    EXPECT_TRUE(exp.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(exp.isModal());
    exp.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&exp));
    auto* edtExp = child<QLineEdit>(&exp, "edtExp");
    auto* edtResult = child<QLineEdit>(&exp, "edtResult");
    auto* chkAutoCopy = child<QCheckBox>(&exp, "chkAutoCopy");
    ASSERT_TRUE(edtExp && edtResult && chkAutoCopy);
    EXPECT_TRUE(chkAutoCopy->isChecked());

    const struct {
        const char* typed;
        const char* answer;
    } cases[] = {
        {"1 + 2 * (4 - 3) + 6/5", "4.2"},
        {"1 2 + 1", "13"},        // the blank is dropped before the library sees it
        {"3abc+1", "4"},          // letters other than E/e dropped
        {"1e3", "1000"},
        {"1/0", "Error: division by zero"},
        {"(1+", "Error: unexpected end of expression"},
    };
    // Answers come from the library after filtering, so 1 2 + 1 reaches it as 12+1 and gives 13.
    for (const auto& c : cases) {
        edtExp->clear();
        edtExp->setFocus();
        QTest::keyClicks(edtExp, QString::fromUtf8(c.typed));
        // Enter evaluates the expression, leaves the answer selected and focused in edtResult,
        // and, with auto-copy on by default, puts it on the clipboard. The window stays open.
        QTest::keyClick(edtExp, Qt::Key_Return);
        EXPECT_EQ(edtResult->text(), QString::fromUtf8(c.answer)) << c.typed;
        EXPECT_EQ(edtResult->selectedText(), edtResult->text());
        EXPECT_TRUE(edtResult->hasFocus());
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.answer));
        EXPECT_TRUE(exp.isVisible());
    }

    // Without auto-copy the clipboard keeps what it had.
    QApplication::clipboard()->setText(QStringLiteral("operator's text"));
    chkAutoCopy->setChecked(false);
    edtExp->setText(QStringLiteral("2^10"));
    QTest::mouseClick(child<QPushButton>(&exp, "btnEqual"), Qt::LeftButton);
    EXPECT_EQ(edtResult->text(), QStringLiteral("1024"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("operator's text"));

    // A blank expression does nothing at all.
    edtExp->setText(QStringLiteral("   "));
    // btnEqualClick is called directly. A blank expression must leave the previous answer, 1024,
    // in place.
    exp.btnEqualClick();
    EXPECT_EQ(edtResult->text(), QStringLiteral("1024"));

    // Escape and the cancel button only hide the window; it lives on.
    edtExp->setFocus();
    QTest::keyClick(edtExp, Qt::Key_Escape);
    EXPECT_FALSE(exp.isVisible());
    exp.show();
    // Button1 is expected to hide the window just as Escape did.
    QTest::mouseClick(child<QPushButton>(&exp, "Button1"), Qt::LeftButton);
    EXPECT_FALSE(exp.isVisible());
}

TEST(Calculator, ReportsAMissingLibraryOrFunction)
{
    const struct {
        QString folder; // program folder to search
        const char* key;
    } cases[] = {
        {QString(), "MydllNotFound"}, // an empty temporary folder
        {ProgramFolder() + QStringLiteral("test-nopostfix/"), "PostfixNotFound"},
    };
    // Message texts of the installed (Chinese) language files beside the tests.
    LoadMessageTexts();
    // c.folder was built from the program folder in effect before TempProgramFolder changed it, so
    // test-nopostfix/ sits beside the tests. It holds a library without postfix, while the empty
    // temporary folder holds no library at all.
    for (const auto& c : cases) {
        TempProgramFolder temp;
        if (!c.folder.isEmpty())
            SetProgramFolder(c.folder);
        TfrmExp exp;
        exp.show();
        auto* edtExp = child<QLineEdit>(&exp, "edtExp");
        auto* edtResult = child<QLineEdit>(&exp, "edtResult");
        edtResult->setText(QStringLiteral("old answer"));
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        edtExp->setText(QStringLiteral("1+1"));
        MessageBoxCatcher catcher;
        // Either case shows exactly one critical box, keyed by its message name, titled 错误 and
        // carrying the loaded text. The result field is cleared, and the clipboard keeps its
        // earlier text.
        exp.btnEqualClick();
        EXPECT_EQ(catcher.count, 1);
        EXPECT_EQ(catcher.keys(), QStringList{QLatin1String(c.key)});
        EXPECT_EQ(catcher.text, GetMessageText(QLatin1String(c.key)));
        EXPECT_FALSE(catcher.text.isEmpty());
        EXPECT_EQ(catcher.icon, QMessageBox::Critical);
        EXPECT_EQ(catcher.title, QStringLiteral("错误"));
        EXPECT_EQ(edtResult->text(), QString());
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }
}

// ---- business date ----------------------------------------------------------

TEST(AdjustDateTime, OpensOnTheComputerClockAndSetsTheBusinessClockOnOk)
{
    // previous lies far from the current time, so it cannot be confused with the clock the dialog
    // shows.
    const QDateTime previous = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    struct Case {
        const char* how;
        bool confirm;
    } cases[] = {{"ok", true}, {"cancel", false}, {"escape", false}};
    for (const Case& c : cases) {
        SetBusinessDateTime(previous);
        TFrmAdjustDateTime dlg;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("调整业务日期"));
        // A one-second margin on each side of open() brackets the time the dialog reads from the
        // computer's clock.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        auto* date = child<QDateEdit>(&dlg, "dtpDate");
        auto* time = child<QTimeEdit>(&dlg, "dtpTime");
        ASSERT_TRUE(date && time);
        const QDateTime shown(date->date(), time->time());
        EXPECT_GE(shown, before) << c.how; // the computer's clock, not the business date
        EXPECT_LE(shown, after) << c.how;

        date->setDate(QDate(2020, 5, 6));
        time->setTime(QTime(7, 8, 9));
        // Only OK stores the edited 2020-05-06 07:08:09 as the business clock. Cancel and Escape
        // leave previous in place.
        if (std::string(c.how) == "ok")
            QTest::mouseClick(dlg.BitBtn1(), Qt::LeftButton);
        else if (std::string(c.how) == "cancel")
            QTest::mouseClick(dlg.BitBtn2(), Qt::LeftButton);
        else
            QTest::keyClick(time, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible()) << c.how;
        EXPECT_EQ(BusinessDateTime(), c.confirm ? QDateTime(QDate(2020, 5, 6), QTime(7, 8, 9)) : previous) << c.how;
    }
}

// ---- setup -----------------------------------------------------------------

class Setup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from a stock.ini in its own temporary folder. It holds a database host
        // the dialog must not touch, a crop name padded with spaces, reprint off, and an
        // update-reminder value of 2.
        IniFile ini(StockIniFileName());
        ini.WriteString(QStringLiteral("Database"), QStringLiteral("host"), QStringLiteral("db.example"));
        ini.WriteString(QStringLiteral("CROPINFO"), QStringLiteral("CropName"), QStringLiteral("  市武术协会  "));
        ini.WriteString(QStringLiteral("style"), QStringLiteral("windowcaption"), QStringLiteral("旧标题"));
        ini.WriteString(QStringLiteral("switch"), QStringLiteral("bReprint"), QStringLiteral("0"));
        ini.WriteString(QStringLiteral("switch"), QStringLiteral("bAutoRemindUpdate"), QStringLiteral("2"));
        // UpdateFile writes the values to disk. A failure stops the test before any dialog opens.
        ASSERT_TRUE(ini.UpdateFile());
        // The object name FrmMain and a known caption let the tests see whether the dialog changes
        // the main window's title.
        mainWindow.setObjectName(QStringLiteral("FrmMain"));
        mainWindow.setWindowTitle(QStringLiteral("主窗口"));
    }
    QByteArray fileBytes() const
    {
        // Returns the raw bytes of stock.ini, or empty when it cannot be opened. Comparing two
        // snapshots shows whether a dialog rewrote anything.
        QFile f(StockIniFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TempProgramFolder folder;
    QMainWindow mainWindow;
};

TEST_F(Setup, ShowsTheFileAndWritesTheFourValuesOnOk)
{
    TFrmSetup dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("系统设置"));
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* crop = child<QLineEdit>(&dlg, "lbedtCropName");
    auto* caption = child<QLineEdit>(&dlg, "lbedtWindowCaption");
    auto* reprint = child<QCheckBox>(&dlg, "CheckBoxReprint");
    auto* remind = child<QCheckBox>(&dlg, "chkAutoRemindUpdate");
    ASSERT_TRUE(crop && caption && reprint && remind);
    EXPECT_EQ(child<QTabWidget>(&dlg, "PageControl1")->currentIndex(), 0);
    // The crop name is shown trimmed of its spaces, and the stored 2 counts as ticked.
    EXPECT_EQ(crop->text(), QStringLiteral("市武术协会"));
    EXPECT_EQ(caption->text(), QStringLiteral("旧标题"));
    EXPECT_FALSE(reprint->isChecked());
    EXPECT_TRUE(remind->isChecked()); // any non-zero value is true

    crop->setText(QStringLiteral("省武术队"));
    caption->setText(QStringLiteral("新标题"));
    reprint->setChecked(true);
    remind->setChecked(false);
    QSignalSpy changed(&dlg, &TFrmSetup::WindowCaptionChanged);
    QTest::mouseClick(child<QPushButton>(&dlg, "OKBtn"), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    const IniFile ini(StockIniFileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("cropinfo"), QStringLiteral("cropname")), QStringLiteral("省武术队"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("style"), QStringLiteral("windowcaption")), QStringLiteral("新标题"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("switch"), QStringLiteral("bReprint")), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("switch"), QStringLiteral("bAutoRemindUpdate")), QStringLiteral("0"));
    // The Database host set in SetUp must survive; only the four edited values change.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Database"), QStringLiteral("host")), QStringLiteral("db.example"));
    // The settings in memory were re-read and the main window took the caption.
    EXPECT_EQ(AppSettings().organisationName, QStringLiteral("省武术队"));
    EXPECT_EQ(AppSettings().reprintPrompt, 1);
    EXPECT_EQ(AppSettings().autoRemindUpdate, 0);
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("新标题"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("新标题"));
}

TEST_F(Setup, ClearedCaptionLeavesTheMainWindowAndCancelWritesNothing)
{
    {
        TFrmSetup dlg;
        dlg.open();
        // An emptied caption is saved as empty. It neither emits WindowCaptionChanged nor changes
        // the main window's title.
        child<QLineEdit>(&dlg, "lbedtWindowCaption")->clear();
        QSignalSpy changed(&dlg, &TFrmSetup::WindowCaptionChanged);
        QTest::mouseClick(child<QPushButton>(&dlg, "OKBtn"), Qt::LeftButton);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("主窗口"));
        EXPECT_EQ(ReadIniString(StockIniFileName(), QStringLiteral("style"), QStringLiteral("windowcaption")),
                  QString());
    }
    // Snapshot after the first dialog's save. Cancel and Escape must each leave the file byte for
    // byte the same.
    const QByteArray saved = fileBytes();
    for (bool escape : {false, true}) {
        TFrmSetup dlg;
        dlg.open();
        auto* crop = child<QLineEdit>(&dlg, "lbedtCropName");
        crop->setText(QStringLiteral("不要保存"));
        child<QCheckBox>(&dlg, "CheckBoxReprint")->setChecked(true);
        if (escape)
            QTest::keyClick(crop, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(&dlg, "CancelBtn"), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(fileBytes(), saved);
    }
}

TEST_F(Setup, UnwritableFileIsReportedAndTheDialogStaysOpen)
{
    TFrmSetup dlg;
    dlg.open();
    child<QLineEdit>(&dlg, "lbedtCropName")->setText(QStringLiteral("x"));
    // The program folder is moved to a folder that does not exist, so stock.ini cannot be written.
    // OK must then show one message, keep the dialog open and leave the caption alone.
    SetProgramFolder(folder.path() + QStringLiteral("missing/folder/"));
    MessageBoxCatcher catcher;
    QTest::mouseClick(child<QPushButton>(&dlg, "OKBtn"), Qt::LeftButton);
    EXPECT_EQ(catcher.count, 1);
    EXPECT_FALSE(catcher.text.isEmpty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(mainWindow.windowTitle(), QStringLiteral("主窗口"));
    // Closes the dialog that the failed OK left open.
    dlg.reject();
}

// ---- About box --------------------------------------------------------------

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Collects every URL handed to QDesktopServices for the schemes it is registered for, so no
    // browser or mail client starts.
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

TEST(About, ShowsTheBuildVersionAndOpensItsLinks)
{
    TempProgramFolder folder;
    TFrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于本系统"));
    auto* ver = child<QLabel>(&about, "lbVer");
    ASSERT_NE(ver, nullptr);
    // EXPECTED_VERSION is a build macro. The label must equal it and consist of four numeric
    // parts.
    EXPECT_EQ(ver->text(), QStringLiteral(EXPECTED_VERSION));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(ver->text()).hasMatch());
    EXPECT_EQ(child<QLabel>(&about, "lbTitle")->text(), QStringLiteral("Qelmar(TM)武术比赛管理系统"));

    UrlCatcher catcher;
    // Handlers are registered only for https and mailto, and removed right after the clicks,
    // before the catcher goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    auto* web = child<QLabel>(&about, "lbWeb");
    auto* mail = child<QLabel>(&about, "lbEmail");
    QTest::mouseClick(web, Qt::LeftButton);
    QTest::mouseClick(mail, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(web->text()));
    // The label shows the bare address, and clicking it opens the address with mailto: prepended.
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("mailto:") + mail->text()));
    // The addresses the main window's support actions open.
    EXPECT_EQ(web->text(), SupportHomePage());
    EXPECT_EQ(mail->text(), SupportMailAddress());
    QTest::mouseClick(child<QPushButton>(&about, "OKButton"), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

TEST(About, TitleFollowsTheLanguageFile)
{
    TempProgramFolder folder;
    QDir(folder.path()).mkpath(QStringLiteral("Lang"));
    QFile lang(folder.path() + QStringLiteral("Lang/Lang.ini"));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    // Lang/Lang.ini selects ENGLISH, and ENGLISH.ini lies in the program folder itself. The About
    // title then comes from that file's FrmMain Caption.
    lang.write("[Default]\r\nLanguage=ENGLISH\r\n");
    lang.close();
    QFile local(folder.path() + QStringLiteral("ENGLISH.ini"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.write("[strings]\r\n[FrmMain]\r\nCaption=Wushu Competition Manager\r\n");
    local.close();
    TFrmAbout about;
    EXPECT_EQ(child<QLabel>(&about, "lbTitle")->text(), QStringLiteral("Wushu Competition Manager"));
}

// ---- look ---------------------------------------------------------------------

// Every caption of the four windows is shown whole at their opening size:
// no label, button or check box narrower than its text needs, none reaching
// outside the window. With DORVEX_SCREENSHOT_DIR set the windows are also
// saved as pictures there (run under xvfb with a CJK font to look at them).
TEST(Look, NothingIsClippedAtTheOpeningSize)
{
  // Each language gets its own temporary folder and a fresh set of the four windows.
  for (const QString& language : {QStringLiteral("CHINESE_SIMPLIFIED"), QStringLiteral("ENGLISH")}) {
    TempProgramFolder folder;
    ASSERT_TRUE(installLanguages(folder, language));
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TfrmExp>());
    windows.push_back(std::make_unique<TFrmAdjustDateTime>());
    windows.push_back(std::make_unique<TFrmSetup>());
    windows.push_back(std::make_unique<TFrmAbout>());
    const QString shots = qEnvironmentVariable("DORVEX_SCREENSHOT_DIR");
    for (auto& w : windows) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        const QRect inside = w->rect();
        const auto children = w->findChildren<QWidget*>();
        for (QWidget* c : children) {
            // Skips hidden widgets, unnamed ones, and Qt's internal children named qt_..., so only
            // the windows' own controls are measured.
            if (!c->isVisible() || c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const std::string name =
                language.toStdString() + ":" + w->objectName().toStdString() + "." + c->objectName().toStdString();
            if (auto* button = qobject_cast<QPushButton*>(c)) {
                // A push button's size hint has a minimum width; its caption needs less.
                const QString text = QString(button->text()).remove(QLatin1Char('&'));
                // The 8 pixels leave room for the button frame. The mnemonic '&' is removed
                // because it is not drawn.
                EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(text) + 8) << name;
            } else if (qobject_cast<QAbstractButton*>(c)) {
                EXPECT_GE(c->width(), c->sizeHint().width()) << name;
            } else if (auto* label = qobject_cast<QLabel*>(c); label && !label->wordWrap()) {
                EXPECT_GE(c->width(), c->sizeHint().width()) << name;
            }
            // The child's rectangle, in window coordinates, must lie wholly inside the window. For
            // example, a button at x=300 that is 120 wide fails in a 400-wide window.
            const QRect r(c->mapTo(w.get(), QPoint(0, 0)), c->size());
            EXPECT_TRUE(inside.contains(r)) << name;
        }
        if (!shots.isEmpty())
            w->grab().save(shots + QLatin1Char('/') + w->objectName() + QLatin1Char('-') + language + QStringLiteral(".png"));
        w->hide();
    }
  }
}

// ---- languages ----------------------------------------------------------------

TEST(Languages, ShippedFilesCarryEveryKeyOfTheWindows)
{
    TfrmExp exp;
    TFrmAdjustDateTime date;
    TFrmSetup setup;
    TFrmAbout about;
    for (QWidget* w : std::initializer_list<QWidget*>{&exp, &date, &setup, &about}) {
        TMultilanguage* ml = TMultilanguage::Of(w);
        ASSERT_NE(ml, nullptr) << w->objectName().toStdString();
        // MissingKeys lists the keys the window translates but the file lacks. An empty list for
        // both shipped files means every caption has a translation.
        for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"})
            EXPECT_EQ(ml->MissingKeys(TestServer::sourceDir() + QStringLiteral("/dist/Lang/") + QLatin1String(lang)
                                      + QStringLiteral(".ini")),
                      QStringList())
                << w->objectName().toStdString() << " " << lang;
    }
}

TEST(Languages, WindowsOpenInTheChosenLanguage)
{
    TempProgramFolder folder;
    ASSERT_TRUE(installLanguages(folder, QStringLiteral("ENGLISH")));
    TFrmSetup setup;
    EXPECT_EQ(setup.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(child<QCheckBox>(&setup, "CheckBoxReprint")->text(), QStringLiteral("Ask me before printing a document again."));
    EXPECT_EQ(child<QLabel>(&setup, "lbedtCropName_EditLabel")->text(), QStringLiteral("Organisation:"));
    TfrmExp exp;
    EXPECT_EQ(exp.windowTitle(), QStringLiteral("Expression Calculator"));
    TFrmAbout about;
    // The About box's title is the main window's caption of the language,
    // and its version is the build's whatever the language file says.
    EXPECT_EQ(child<QLabel>(&about, "lbTitle")->text(),
              GetLanguageText(QStringLiteral("FrmMain"), QStringLiteral("Caption"), QString()));
    // VersionText() comes from the build, whatever the language file contains.
    EXPECT_EQ(child<QLabel>(&about, "lbVer")->text(), TFrmAbout::VersionText());

    // Switching back in the same folder checks that a dialog created afterwards follows the new
    // language.
    ASSERT_TRUE(installLanguages(folder, QStringLiteral("CHINESE_SIMPLIFIED")));
    TFrmSetup chinese;
    EXPECT_EQ(chinese.windowTitle(), QStringLiteral("系统设置"));
}

} // namespace

#include "UtilitiesTest.moc"
