// The templates the build installs beside the program, rendered with rows
// from the test server and read back from PDF with pdftotext: every window
// finds its standard template by the folders rule, and the score sheets,
// certificates and the team list print names, marks and places.
#include "RegistryTestSupport.h"

#include "common/ProgramFolder.h"
#include "common/User.h"
#include "forms/BaseDataForm.h"
#include "forms/RepSetupU.h"
#include "forms/controls/KeyComboBox.h"
#include "i18n/Language.h"
#include "registry/EntryWindow.h"
#include "registry/TuanU.h"
#include "registry/grbsU.h"
#include "registry/ttbsU.h"
#include "registry/TuanYuanU.h"
#include "registry/bsxmU.h"
#include "registry/dbdU.h"
#include "registry/ydyU.h"
#include "report/Exports.h"
#include "report/Fr3File.h"
#include "report/ReportEngine.h"
#include "report/ScriptFunctions.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/ReportDesigner.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The order matters: titles in EveryRegisterPreviewsItsStandardTemplate and perLanguage in the
// round trip test are indexed in step with it.
const QStringList kLanguages = {QStringLiteral("CHINESE_SIMPLIFIED"), QStringLiteral("ENGLISH")};

// On a failed export the returned text is an error string, so the callers' contains checks fail
// and print it. If pdftotext is absent or runs past 30 s, the output is empty and the checks fail
// as well.
QString PdfText(const report::PreparedReport& r, const QString& pdf)
{
    QString error;
    if (!report::ExportPdf(r, pdf, &error)) return QStringLiteral("export failed: ") + error;
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext drops the blanks between Chinese characters: compare without blanks.
QString Squeezed(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}

// QObject::inherits matches by meta-object class name, so every open preview window is closed,
// whichever window opened it.
void ClosePreviews()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("report::ReportPreview")) top->close();
}

class ShippedTemplates : public RegistryEnv {
protected:
    static void SetUpTestSuite()
    {
        SetUpEnv(QStringLiteral("dorvex_report_shipped"));
        // The installed report folder, as the build put it beside the program.
        const QString from = TestServer::binDir() + QStringLiteral("/report");
        // The build's report folder is copied file by file, keeping its relative paths. mkpath is
        // needed because QFile::copy does not create folders, and QFile::copy leaves an existing
        // target file in place.
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString to = folder->filePath(QStringLiteral("report/") + QDir(from).relativeFilePath(file));
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(file, to);
        }
    }
    static void TearDownTestSuite() { TearDownEnv(); }

    void SetUp() override
    {
        RegistryEnv::SetUp();
        // The collective tables and every collective group except '0000000000' are emptied before
        // the inserts, so the rows below are the only collective data. They describe two
        // delegations, three athletes, one event of each kind, one group of each kind, two
        // individual entries and one collective team of two members.
        Exec(QStringLiteral("delete from kf_tuan_ti_bi_sai; delete from kf_tuan_ti_ren_yuan; delete from kf_tuan_ti;"
                            "delete from kf_zhu_bie_tt where ZID<>'0000000000'"));
        Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName,LingDuiName,JiaoLianName) values "
                            "('0001','北京武术队','王领队','李教练'),('0002','上海武术队','赵领队','钱教练')"));
        Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,YDYSex,YDYBirthDay,DBDID,idcard) values "
                            "('000001','张伟','男','2008-03-05','0001','110101200803050011'),"
                            "('000002','李娜','女','2009-11-20','0002','310101200911200022'),"
                            "('000003','王芳','女','2009-01-02','0001','110101200901020044')"));
        Exec(QStringLiteral("insert into kf_bi_sai_xiang_mu (XMID,XMName,ClassificationCode) values "
                            "('0101','长拳','0100000000'),('0301','集体长拳','0300000000')"));
        Exec(QStringLiteral("insert into kf_zhu_bie (ZID,ZName) values ('0100000000','少年甲组')"));
        Exec(QStringLiteral("insert into kf_zhu_bie_tt (ZID,ZName) values ('0100000000','集体成年组')"));
        Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID,s1,s2,s3,s4,s5,s6,s7,s8,s9,s,Score,place) values "
                            "('000001','0101','0100000000','9.11','9.12','9.13','9.14','9.15','9.16','9.17','9.18','9.19',"
                            "'0.10','9.165','第一名'),"
                            "('000002','0101','0100000000','8.71','8.72','8.73','8.74','8.75','8.76','8.77','8.78','8.79',"
                            "'0.05','8.745','第二名')"));
        Exec(QStringLiteral("insert into kf_tuan_ti (TTID,TTName,DBDID) values ('0001','北京集体一队','0001')"));
        Exec(QStringLiteral("insert into kf_tuan_ti_ren_yuan (TTID,YDYID) values ('0001','000001'),('0001','000003')"));
        Exec(QStringLiteral("insert into kf_tuan_ti_bi_sai (TTID,XMID,ZID,s1,s2,s3,s4,s5,s6,s7,s8,s9,s,Score,place) values "
                            "('0001','0301','0100000000','9.51','9.52','9.53','9.54','9.55','9.56','9.57','9.58','9.59',"
                            "'0.20','9.555','第一名')"));
    }

    void TearDown() override
    {
        // Previews are closed first, then the language and message texts go back to simplified
        // Chinese, so a test that switched to English does not leak into the next.
        ClosePreviews();
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
        RegistryEnv::TearDown();
    }

    // The entry window of its kind, shown, listing every entry (the root of
    // the group tree with its children); the event filter of the individual
    // entries is set, so that the report receives "XM".
    static std::unique_ptr<TEntryWindow> OpenEntries(bool collective)
    {
        // The window is shown before the tree is used. chkContainChild is set before the root is
        // clicked, so the list takes in entries of every child group. If the root node is missing,
        // no group is clicked.
        std::unique_ptr<TEntryWindow> w;
        if (collective) w.reset(new TFrmttbs(nullptr));
        else w.reset(new TFrmgrbs(nullptr));
        // The unique_ptr owns the window, so closing it must not delete it as well.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_TRUE(ShowActive(w.get()));
        w->chkContainChild()->setChecked(true);
        if (QTreeWidgetItem* root = w->Zhu()->FindNode(QStringLiteral("0000000000"))) {
            w->TreeView1()->setCurrentItem(root);
            w->TreeView1Click();
        }
        if (!collective) {
            // Choosing event 0101 is what gives the report its "XM" value for the individual
            // entries.
            w->cboXM()->SetKeyText(QStringLiteral("0101"));
            w->cboXM()->DoChange();
        }
        return w;
    }

    // Preview of a template through the window; the text of its PDF.
    static QString Render(TEntryWindow* w, const QString& file, int* pages = nullptr)
    {
        // MessageBoxCatcher counts message boxes raised while printing. Any box at all fails the
        // check and shows its text.
        MessageBoxCatcher boxes;
        w->PrintReport(1, file);
        EXPECT_EQ(boxes.count, 0) << boxes.text.toStdString();
        // Without a prepared report, "no report" is returned so every expected-text check fails
        // and names the cause.
        if (!w->LastReport()) return QStringLiteral("no report");
        EXPECT_TRUE(w->LastReport()->messages.isEmpty()) << file.toStdString() << ": "
                                                         << w->LastReport()->messages.join('\n').toStdString();
        if (pages) *pages = int(w->LastReport()->pages.size());
        // QTemporaryDir deletes the PDF when it goes out of scope, after its text has been read.
        QTemporaryDir out;
        const QString text = PdfText(*w->LastReport(), out.filePath(QStringLiteral("r.pdf")));
        ClosePreviews();
        return text;
    }
};

struct RegisterCase {
    const char* section;
    // open returns a new window that the caller takes over.
    std::function<TBaseDataForm*()> open;
    QStringList expected;
};

// Every register window previews through its installed standard template,
// found by the folders rule for each language; the PDF holds the window's rows.
TEST_F(ShippedTemplates, EveryRegisterPreviewsItsStandardTemplate)
{
    const std::vector<RegisterCase> cases = {
        {"Frmdbd", [] { return new TFrmdbd(nullptr); },
         {QStringLiteral("北京武术队"), QStringLiteral("王领队"), QStringLiteral("钱教练")}},
        {"Frmydy", [] { return new TFrmydy(nullptr); },
         {QStringLiteral("张伟"), QStringLiteral("2009-11-20"), QStringLiteral("310101200911200022"),
          QStringLiteral("上海武术队")}},
        {"Frmbsxm", [] { return new TFrmbsxm(nullptr); }, {QStringLiteral("集体长拳"), QStringLiteral("0101")}},
        {"FrmTuan", [] { return new TFrmTuan(nullptr); }, {QStringLiteral("北京集体一队"), QStringLiteral("北京武术队")}},
        {"FrmTuanYuan", [] { return new TFrmTuanYuan(nullptr); },
         {QStringLiteral("北京集体一队"), QStringLiteral("王芳"), QStringLiteral("000003")}},
        {"Frmgrbs", [] { return OpenEntries(false).release(); }, {QStringLiteral("张伟"), QStringLiteral("9.165")}},
        {"Frmttbs", [] { return OpenEntries(true).release(); }, {QStringLiteral("北京集体一队"), QStringLiteral("9.555")}},
    };
    // The footer text of a one-page report in each language. It is compared with blanks removed on
    // both sides, because pdftotext may drop or add blanks.
    const QStringList titles = {QStringLiteral("第 1 页 共 1 页"), QStringLiteral("Page 1 of 1")};
    for (int l = 0; l < kLanguages.size(); ++l) {
        SetCurrentLanguage(kLanguages[l]);
        LoadMessageTexts();
        for (const RegisterCase& c : cases) {
            SCOPED_TRACE(kLanguages[l].toStdString() + " " + c.section);
            std::unique_ptr<TBaseDataForm> w(c.open());
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            ASSERT_TRUE(ShowActive(w.get()));
            // The folders rule: report/<language>/<section>.fr3 under the program folder that
            // SetUpTestSuite filled.
            EXPECT_EQ(w->StandardTemplate(),
                      folder->filePath(QStringLiteral("report/%1/%2.fr3").arg(kLanguages[l], QLatin1String(c.section))));
            ASSERT_TRUE(QFileInfo::exists(w->StandardTemplate()));
            MessageBoxCatcher boxes;
            QTest::mouseClick(w->BtnPreview(), Qt::LeftButton);
            EXPECT_EQ(boxes.count, 0) << boxes.text.toStdString();
            ASSERT_NE(w->LastReport(), nullptr);
            EXPECT_TRUE(w->LastReport()->messages.isEmpty()) << w->LastReport()->messages.join('\n').toStdString();
            QTemporaryDir out;
            const QString text = PdfText(*w->LastReport(), out.filePath(QStringLiteral("list.pdf")));
            for (const QString& e : c.expected) EXPECT_TRUE(text.contains(e)) << e.toStdString() << "\n" << text.toStdString();
            EXPECT_TRUE(Squeezed(text).contains(Squeezed(titles[l]))) << text.toStdString();
            ClosePreviews();

            // "设计(&I)" opens the designer on the same template, as does the
            // report manager's design button on the standard row.
            QTest::mouseClick(w->BtnReportDesign(), Qt::LeftButton);
            // The designer opens as a child of the window. It is deleted at once so the next
            // findChild cannot return a stale one.
            auto* designer = w->findChild<report::designer::TFrmReportDesigner*>();
            ASSERT_NE(designer, nullptr);
            EXPECT_EQ(designer->fileName(), w->StandardTemplate());
            EXPECT_FALSE(designer->document()->page()->bands.empty());
            EXPECT_TRUE(designer->isVisible());
            delete designer;
            {
                // Row 0 of the report manager is the standard row, so its design button must open
                // the same file as the window's own button.
                TFrmRepSetup manager(w.get());
                manager.ListView1()->setCurrentItem(manager.ListView1()->topLevelItem(0));
                manager.button("BtnReportDesign")->click();
                designer = w->findChild<report::designer::TFrmReportDesigner*>();
                ASSERT_NE(designer, nullptr);
                EXPECT_EQ(designer->fileName(), w->StandardTemplate());
                delete designer;
            }
        }
    }
}

struct EntryCase {
    const char* file; // under report/<language>/
    bool collective;
    QStringList expected;
};

// The entry windows' templates: lists, score sheets, certificates and the
// team list print the names, the nine marks, the chief judge's mark, the
// final score and the place as stored.
TEST_F(ShippedTemplates, EntryTemplatesPrintNamesMarksAndPlaces)
{
    const QStringList individualMarks = {QStringLiteral("9.11"), QStringLiteral("9.15"), QStringLiteral("9.19"),
                                         QStringLiteral("0.10"), QStringLiteral("9.165"), QStringLiteral("8.79"),
                                         QStringLiteral("8.745")};
    const QStringList collectiveMarks = {QStringLiteral("9.51"), QStringLiteral("9.59"), QStringLiteral("0.20"),
                                         QStringLiteral("9.555")};
    // The certificates print the current date, so the expected text is computed at run time with
    // the same formatting function.
    const QString today = report::DateToCStr(QDate::currentDate());
    const std::vector<EntryCase> cases = {
        {"CHINESE_SIMPLIFIED/Frmgrbs.fr3", false,
         individualMarks + QStringList{QStringLiteral("张伟"), QStringLiteral("李娜"), QStringLiteral("第一名"),
                                       QStringLiteral("第二名"), QStringLiteral("长拳"), QStringLiteral("0101 - 长拳"),
                                       QStringLiteral("第 1 页 共 1 页")}},
        {"CHINESE_SIMPLIFIED/Frmgrbs/成绩单.fr3", false,
         individualMarks + QStringList{QStringLiteral("组别：少年甲组"), QStringLiteral("项目：长拳"), QStringLiteral("张伟"),
                                       QStringLiteral("上海武术队"), QStringLiteral("第二名"), QStringLiteral("裁判长签字")}},
        {"CHINESE_SIMPLIFIED/Frmgrbs/获奖证书.fr3", false,
         {QStringLiteral("张伟："), QStringLiteral("李娜："), QStringLiteral("代表队：北京武术队"), QStringLiteral("第一名"),
          QStringLiteral("荣获第二名"), QStringLiteral("少年甲组"), today}},
        {"CHINESE_SIMPLIFIED/Frmttbs.fr3", true,
         collectiveMarks + QStringList{QStringLiteral("北京集体一队"), QStringLiteral("集体长拳"), QStringLiteral("第一名")}},
        {"CHINESE_SIMPLIFIED/Frmttbs/成绩单.fr3", true,
         collectiveMarks + QStringList{QStringLiteral("组别：集体成年组"), QStringLiteral("北京集体一队"),
                                       QStringLiteral("第一名")}},
        {"CHINESE_SIMPLIFIED/Frmttbs/获奖证书.fr3", true,
         {QStringLiteral("北京集体一队："), QStringLiteral("荣获第一名"), QStringLiteral("9.555"), today}},
        {"CHINESE_SIMPLIFIED/Frmttbs/参赛队员名单.fr3", true,
         {QStringLiteral("北京集体一队"), QStringLiteral("张伟"), QStringLiteral("王芳"), QStringLiteral("000003"),
          QStringLiteral("集体成年组"), QStringLiteral("9.555"), QStringLiteral("队员人数：2")}},
        {"ENGLISH/Frmgrbs.fr3", false, individualMarks + QStringList{QStringLiteral("张伟"), QStringLiteral("Page 1 of 1")}},
        {"ENGLISH/Frmgrbs/Score sheet.fr3", false,
         individualMarks + QStringList{QStringLiteral("Group: 少年甲组"), QStringLiteral("李娜")}},
        {"ENGLISH/Frmgrbs/Certificate.fr3", false,
         {QStringLiteral("CERTIFICATE"), QStringLiteral("张伟"), QStringLiteral("第二名")}},
        {"ENGLISH/Frmttbs.fr3", true, collectiveMarks + QStringList{QStringLiteral("北京集体一队")}},
        {"ENGLISH/Frmttbs/Score sheet.fr3", true, collectiveMarks + QStringList{QStringLiteral("北京集体一队")}},
        {"ENGLISH/Frmttbs/Certificate.fr3", true, {QStringLiteral("北京集体一队"), QStringLiteral("第一名")}},
        {"ENGLISH/Frmttbs/Team list.fr3", true,
         {QStringLiteral("王芳"), QStringLiteral("Members: 2"), QStringLiteral("集体成年组")}},
    };
    // Both entry windows are opened once and serve every case, each template rendered through the
    // window of its kind.
    auto individual = OpenEntries(false);
    auto collective = OpenEntries(true);
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString text = Render(c.collective ? collective.get() : individual.get(),
                                    folder->filePath(QStringLiteral("report/") + QString::fromUtf8(c.file)));
        // Both the PDF text and the expected text are squeezed, because pdftotext drops the blanks
        // between Chinese characters.
        for (const QString& e : c.expected)
            EXPECT_TRUE(Squeezed(text).contains(Squeezed(e))) << e.toStdString() << "\n" << text.toStdString();
    }
    // One certificate per entry, each on its own page.
    int pages = 0;
    // The individual entry window lists two entries, 张伟 and 李娜, so the certificate must run to two
    // pages.
    Render(individual.get(), folder->filePath(QStringLiteral("report/CHINESE_SIMPLIFIED/Frmgrbs/获奖证书.fr3")), &pages);
    EXPECT_EQ(pages, 2);
}

// Every installed template survives our writer: loading and saving again
// keeps the bytes of the model, and both languages ship the same files.
TEST_F(ShippedTemplates, BothLanguagesShipEveryTemplateAndTheyRoundTrip)
{
    QStringList perLanguage[2];
    for (int l = 0; l < 2; ++l) {
        const QDir root(folder->filePath(QStringLiteral("report/") + kLanguages[l]));
        QDirIterator it(root.path(), {QStringLiteral("*.fr3")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Only the first path component is kept, a top-level file or a window folder. So
            // English file names such as "Score sheet" and Chinese ones such as 成绩单 compare equal
            // once their folder matches, and a folder appears once per file in it.
            perLanguage[l] << root.relativeFilePath(file).section(QLatin1Char('/'), 0, 0);
            report::Report model;
            QString error;
            ASSERT_TRUE(report::LoadFr3File(file, &model, &error)) << error.toStdString();
            report::Report again;
            // The writer's output is read back and written again. The two writes must be
            // byte-identical, which checks the model survives a save, not that the original file's
            // bytes are reproduced.
            ASSERT_TRUE(report::ReadFr3(report::WriteFr3(model), &again, &error)) << error.toStdString();
            EXPECT_EQ(report::WriteFr3(again), report::WriteFr3(model)) << file.toStdString();
        }
        perLanguage[l].sort();
    }
    EXPECT_EQ(perLanguage[0], perLanguage[1]);
    // 13 entries per language, half of the 26 files both languages hold together.
    EXPECT_EQ(perLanguage[0].size(), 26 / 2);
}

// "复制报表" of the standard row copies the installed template into the
// window's folder, where the report menu lists it.
TEST_F(ShippedTemplates, CopyingTheStandardRowGivesAFurtherTemplate)
{
    std::unique_ptr<TFrmdbd> w(new TFrmdbd(nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(ShowActive(w.get()));
    // The window's template folder is emptied first, so the manager lists only the standard row
    // and the copy lands at index 1.
    QDir(w->TemplateFolder()).removeRecursively();
    TFrmRepSetup manager(w.get());
    ASSERT_TRUE(ShowActive(&manager));
    manager.ListView1()->setCurrentItem(manager.ListView1()->topLevelItem(0));
    // The proposed description: "copy" and the standard row's caption.
    const QString copy = GetMessageText(QStringLiteral("copy")) + QLatin1Char(' ') + GetMessageText(QStringLiteral("standartReport"));
    // ModalScript accepts the description dialog that BtnAdd opens. stepsRun confirms the dialog
    // appeared exactly once.
    ModalScript script({[](QWidget* d) { QMetaObject::invokeMethod(d, "accept"); }});
    manager.button("BtnAdd")->click();
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_EQ(manager.ListView1()->topLevelItemCount(), 2);
    EXPECT_TRUE(QFileInfo::exists(w->TemplateFolder() + copy + QStringLiteral(".fr3")));
    manager.reject();
    // Rebuilding the menu after the manager closes must list the copy, its caption being the
    // proposed description.
    w->BuildReportMenu();
    EXPECT_EQ(w->PopupMenuReport()->actions().at(1)->text(), copy);
}

// "打印(&P)" shows the platform's print dialog; on a machine without a
// printer it starts on a PDF file, which holds the window's rows.
TEST_F(ShippedTemplates, PrintingWithoutAPrinterWritesAPdfFile)
{
    // With a printer installed the dialog would not start on a PDF file, so the test refuses to
    // run there.
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty()) << "this test expects a machine without printers";
    std::unique_ptr<TFrmdbd> w(new TFrmdbd(nullptr));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_TRUE(ShowActive(w.get()));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("代表队.pdf"));
    QString proposed;
    int printDialogs = 0;
    // The render's progress window may come first; the print dialog is answered.
    QTimer answer;
    // mouseClick does not return while the print dialog runs its event loop, so a timer polls
    // every 10 ms. The cast skips other modal windows, such as the render's progress window, and
    // acts only on a visible QPrintDialog.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        ++printDialogs;
        proposed = dialog->printer()->outputFileName();
        // The file name is typed into the dialog's line edit named "filename". If it is not found,
        // the PDF is written to the proposed name and the exists check below fails.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) name->setText(pdf);
        dialog->accept();
    });
    answer.start();
    QTest::mouseClick(w->BtnPrint(), Qt::LeftButton);
    answer.stop();
    EXPECT_EQ(printDialogs, 1);
    // The proposed output file is named after the window's section, Frmdbd, with a .pdf suffix.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("Frmdbd.pdf"))) << proposed.toStdString();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    QProcess p;
    // Here pdftotext runs without -layout; only the presence of two cells is checked, not where
    // they stand.
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("北京武术队"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("钱教练"))) << text.toStdString();
}

} // namespace
