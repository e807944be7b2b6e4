// The import wizard on files written by other programs (../shared/fixtures,
// read in place): Access tables into the athletes through the file and
// through a typed ODBC string, and every fixture file either reaching the
// mapping page or refused with "failimportselfile" and the reader's text.
#include "WizardTestSupport.h"

#include "import/sources/ConnectionString.h"
#include "import/wizard/ImpStringgrid.h"
#include "registry/ydyU.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

class WizardFixtures : public RegistryEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_import_wizard_fixtures")); }
    static void TearDownTestSuite() { TearDownEnv(); }
    void SetUp() override
    {
        if (TestServer::fixturesDir().isEmpty()) GTEST_SKIP() << "../shared/fixtures is absent";
        RegistryEnv::SetUp();
    }
    static QString Fixture(const QString& name) { return TestServer::fixturesDir() + u'/' + name; }

    // Typed mode with `connection`, the two Access columns mapped by hand onto
    // code and name, the run; returns the report.
    QString ImportTable2(const QString& connection)
    {
        auto w = std::make_unique<TFrmydy0>(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_TRUE(ShowActive(w.get()));
        QString report;
        ModalScript script({[&](QWidget* d) {
            TFrmImportFromExcel* wiz = AsWizard(d);
            TypeConnection(wiz, connection);
            ClickNext(wiz);
            TFrameImport_FieldMap* page = wiz->FrameImport_FieldMap1();
            const int table2 = page->cboSheetList()->findText(QStringLiteral("Table2"));
            if (table2 >= 0 && page->cboSheetList()->currentIndex() != table2) {
                page->cboSheetList()->setCurrentIndex(table2);
                page->cboSheetListChange();
            }
            page->ImpStringgrid1()->SetCell(0, 2, QStringLiteral("id"));
            page->ImpStringgrid1()->SetCell(1, 2, QStringLiteral("data"));
            ClickNext(wiz);
            report = ReportText(wiz);
            wiz->reject();
        }});
        QTest::mouseClick(w->btnImport(), Qt::LeftButton);
        EXPECT_EQ(script.stepsRun(), 1);
        return report;
    }
};

TEST_F(WizardFixtures, AccessTableByFileAndByOdbc)
{
    const QString mdb = Fixture(QStringLiteral("mdb/indexTestV1997.mdb"));
    for (const QString& connection : {BuildConnectionString(mdb), QStringLiteral("Driver={MDBTools};DBQ=%1;").arg(mdb)}) {
        SCOPED_TRACE(connection.toStdString());
        ClearRegisters();
        const QString report = ImportTable2(connection);
        EXPECT_TRUE(report.contains(Msg("sumimp", {3, 3, 0, 0}))) << report.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("select YDYID,YDYName from kf_yun_dong_yuan order by YDYID")),
                  (QList<QList<QString>>{{QStringLiteral("0"), QStringLiteral("foo0")},
                                         {QStringLiteral("1"), QStringLiteral("foo1")},
                                         {QStringLiteral("2"), QStringLiteral("foo2")}}));
    }
}

// Every fixture of the kinds the wizard offers opens on the mapping page
// or is refused with the message and the reader's own text; none ends the
// program or leaves the wizard half-way.
TEST_F(WizardFixtures, EveryFileOpensOrIsRefusedWithTheReason)
{
    int opened = 0, refused = 0;
    for (const char* folder : {"csv", "xls", "xlsx", "dbf", "mdb"}) {
        QDirIterator it(Fixture(QString::fromLatin1(folder)), QDir::Files);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString cs = BuildConnectionString(file);
            if (cs.isEmpty()) continue; // .FPT memo files and the like
            SCOPED_TRACE(file.toStdString());
            TFrmImportFromExcel wiz;
            BoxAnswerer boxes(QMessageBox::Ok);
            wiz.show();
            TypeConnection(&wiz, cs);
            ClickNext(&wiz);
            if (wiz.Step() == 1) {
                ++opened;
                EXPECT_EQ(boxes.count(), 0);
                EXPECT_FALSE(wiz.FrameImport_FieldMap1()->SourceFields().isEmpty());
            } else {
                ++refused;
                ASSERT_EQ(boxes.count(), 1);
                EXPECT_TRUE(boxes.text().startsWith(Msg("failimportselfile")));
                EXPECT_GT(boxes.text().size(), Msg("failimportselfile").size());
            }
            wiz.reject();
        }
    }
    EXPECT_GT(opened, 10);
    std::printf("fixtures: %d opened, %d refused\n", opened, refused);
}

} // namespace

namespace {

QString RunTool(const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(TestServer::binDir() + QStringLiteral("/dorvex-import-dump"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The support tool prints what the wizard sees, and its check (which the
// Access reader runs in a child process) tells a damaged file by name.
TEST_F(WizardFixtures, DumpToolPrintsTablesAndChecksAccessFiles)
{
    const QString mdb = Fixture(QStringLiteral("mdb/indexTestV1997.mdb"));
    int code = -1;
    EXPECT_EQ(RunTool({mdb}, &code), QStringLiteral("Table1\nTable2\nTable3\n"));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(RunTool({mdb, QStringLiteral("Table2")}, &code), QStringLiteral("id\tdata\n0\tfoo0\n1\tfoo1\n2\tfoo2\n"));
    RunTool({QStringLiteral("--check"), mdb}, &code);
    EXPECT_EQ(code, 0);
    QTemporaryDir dir;
    QFile in(Fixture(QStringLiteral("mdb/testV1997.mdb")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString cut = dir.filePath(QStringLiteral("cut.mdb"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(in.read(4096));
    out.close();
    const QString said = RunTool({QStringLiteral("--check"), cut}, &code);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(said.contains(cut)) << said.toStdString();
}

} // namespace
