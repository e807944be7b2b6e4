// The import wizard driven offscreen from the registers' import buttons
// against the test server: every generated source kind into the athletes,
// the individual entries of a group, overwrite import, the step rules, map
// files, header lines, identity-card checks, refused rows, cancel and a
// dropped connection.
#include "WizardTestSupport.h"

#include "common/User.h"
#include "data/DataSetModel.h"
#include "forms/controls/DBGridH.h"
#include "i18n/Language.h"
#include "import/sources/ConnectionString.h"
#include "import/sources/ImportSource.h"
#include "import/wizard/DataLinkU.h"
#include "import/wizard/ImpStringgrid.h"
#include "import/wizard/ImportWizard.h"
#include "registry/ttbsU.h"
#include "registry/ydyU.h"

#include <mariadb/mysql.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

const QStringList kAthleteTitles = {QStringLiteral("运动员编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                    QStringLiteral("出生年月"), QStringLiteral("身份证号"), QStringLiteral("代表队编号")};

// Three athletes as a delegation sends them; one name carries the characters
// a statement must escape.
SourceSheet Athletes()
{
    SourceSheet s;
    s.titles = kAthleteTitles;
    s.rows = {{QStringLiteral("000101"), QStringLiteral("张三"), QStringLiteral("男"), QStringLiteral("2001-02-03"),
               QStringLiteral("11010519491231002X"), QStringLiteral("0001")},
              {QStringLiteral("000102"), QStringLiteral("O'Brien \"Li\" \\"), QStringLiteral("女"), QString(),
               QStringLiteral("110105194912310038"), QStringLiteral("0001")},
              {QStringLiteral("000103"), QStringLiteral("李四"), QStringLiteral("男"), QStringLiteral("1999-12-31"), QString(),
               QStringLiteral("0002")}};
    return s;
}

// The runner's tests: source fields "id" and "name" onto the athletes' code
// and name.
ImportParams CodeAndNameIntoAthletes()
{
    ImportParams p;
    p.tableName = QStringLiteral("kf_yun_dong_yuan");
    p.columns = {{QStringLiteral("YDYID"), QStringLiteral("id"), FieldType::String},
                 {QStringLiteral("YDYName"), QStringLiteral("name"), FieldType::String}};
    return p;
}

class ImportWizard : public RegistryEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_import_wizard")); }
    static void TearDownTestSuite() { TearDownEnv(); }
    void SetUp() override
    {
        RegistryEnv::SetUp();
        Exec(QStringLiteral("delete from kf_tuan_ti_ren_yuan; delete from kf_tuan_ti"));
        SetImportFileDialog([this](QWidget*, bool save, const QString& filter) {
            ++fileDialogs;
            lastFilter = filter;
            return save ? saveAnswer : openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        });
    }
    void TearDown() override
    {
        SetImportFileDialog(nullptr);
        SetImportDataLinkDialog(nullptr);
        RegistryEnv::TearDown();
    }

    template <class W> std::unique_ptr<W> Open()
    {
        auto w = std::make_unique<W>(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1000, 640);
        EXPECT_TRUE(ShowActive(w.get()));
        return w;
    }

    // One wizard pass from the plain athlete list: open-file mode with `file`,
    // Next, the mapping as found (changed by `adjust`), Next, Finished.
    WizardRun ImportAthletes(const QString& file, const std::function<void(TFrmImportFromExcel*)>& adjust = {},
                             bool boxesExpected = false)
    {
        auto w = Open<TFrmydy0>();
        // A message nobody expects fails the test instead of waiting forever.
        std::unique_ptr<BoxAnswerer> unexpected;
        if (!boxesExpected) unexpected = std::make_unique<BoxAnswerer>(QMessageBox::Cancel);
        openAnswers = {file};
        WizardRun run;
        ModalScript script({[&](QWidget* d) {
            TFrmImportFromExcel* wiz = AsWizard(d);
            if (!wiz) return;
            run.shown = true;
            ClickNext(wiz); // the empty box runs the file dialog
            run.mapping = SourceCells(wiz);
            if (adjust) adjust(wiz);
            if (wiz->Step() == 1) ClickNext(wiz);
            run.step = wiz->Step();
            run.report = ReportText(wiz);
            QTest::mouseClick(wiz->btnFinished(), Qt::LeftButton);
            if (wiz->isVisible()) wiz->reject(); // stopped early: the test fails on what it saw
        }});
        QTest::mouseClick(w->btnImport(), Qt::LeftButton);
        EXPECT_EQ(script.unexpected, 0);
        if (unexpected) EXPECT_EQ(unexpected->count(), 0) << unexpected->text().toStdString();
        return run;
    }

    QTemporaryDir dir;
    QStringList openAnswers;
    QString saveAnswer;
    QString lastFilter;
    int fileDialogs = 0;
};

QStringList ReportLines(const QString& report) { return report.split(u'\n', Qt::SkipEmptyParts); }

// Every generated source kind reaches the athletes' table the same way:
// titles map themselves, text is escaped, empty text is NULL, the report
// has its four parts.
TEST_F(ImportWizard, EachSourceKindIntoTheAthletes)
{
    for (const QString ext : {QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("csv"), QStringLiteral("dbf")}) {
        SCOPED_TRACE(ext.toStdString());
        ClearRegisters();
        QDir().mkpath(dir.filePath(ext));
        const QString file = WriteSource(dir.filePath(ext), QStringLiteral("athletes"), ext, Athletes());
        const WizardRun run = ImportAthletes(file);
        ASSERT_TRUE(run.shown);
        EXPECT_EQ(run.step, 2);
        // Joined display columns are never mapped, even where a title matches.
        EXPECT_EQ(run.mapping, (QStringList{QStringLiteral("运动员编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                            QStringLiteral("出生年月"), QStringLiteral("身份证号"), QString(), QString(),
                                            QStringLiteral("代表队编号"), QString()}));
        const QStringList lines = ReportLines(run.report);
        ASSERT_EQ(lines.size(), 5) << run.report.toStdString();
        EXPECT_EQ(lines[0], Msg("startimport"));
        EXPECT_EQ(lines[1], QStringLiteral("-----------------------------"));
        EXPECT_EQ(lines[2], lines[1]);
        EXPECT_EQ(lines[3], Msg("sumimp", {3, 3, 0, 0}));
        EXPECT_EQ(lines[4], Msg("Finished"));
        const auto rows = Rows(QStringLiteral("select YDYID,YDYName,YDYSex,YDYBirthDay,idcard,DBDID from kf_yun_dong_yuan order by YDYID"));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0], (QList<QString>{QStringLiteral("000101"), QStringLiteral("张三"), QStringLiteral("男"),
                                           QStringLiteral("2001-02-03"), QStringLiteral("11010519491231002X"), QStringLiteral("0001")}));
        EXPECT_EQ(rows[1][1], QStringLiteral("O'Brien \"Li\" \\"));
        EXPECT_TRUE(rows[1][3].isNull()) << "an empty date cell is NULL";
        EXPECT_TRUE(rows[2][4].isNull());
        EXPECT_EQ(rows[2][5], QStringLiteral("0002"));
    }
    EXPECT_TRUE(lastFilter.contains(QStringLiteral("*.dbf")));
}

// Into the individual entries of a group: the group is a fixed value, the
// athlete's joined columns are excluded and marked "*".
TEST_F(ImportWizard, EntriesOfAGroupTakeTheGroupCode)
{
    Exec(QStringLiteral("insert into kf_zhu_bie (ZID,ZName) values ('0100000000','成年组')"));
    DataSet q(&dm->dmglobal);
    ASSERT_TRUE(q.Open(QStringLiteral("select a.*,b.YDYName,b.YDYSex,b.YDYBirthDay,b.DBDID,c.DBDName,d.XMName from kf_ge_ren_bi_sai a "
                                      "left join kf_yun_dong_yuan b on a.YDYID=b.YDYID left join kf_dai_biao_dui c on b.DBDID=c.DBDID "
                                      "left join kf_bi_sai_xiang_mu d on a.XMID=d.XMID")))
        << q.GetErrorText().toStdString();
    DataSetModel model(&q);
    model.SetFieldTitle(QStringLiteral("YDYID"), QStringLiteral("运动员编号"));
    model.SetFieldTitle(QStringLiteral("XMID"), QStringLiteral("项目编号"));
    model.SetFieldTitle(QStringLiteral("YDYName"), QStringLiteral("姓名"));
    model.SetFieldTitle(QStringLiteral("Score"), QStringLiteral("成绩"));
    TDBGridH grid;
    grid.setModel(&model);
    SourceSheet s;
    s.titles = {QStringLiteral("运动员编号"), QStringLiteral("姓名"), QStringLiteral("项目编号"), QStringLiteral("成绩")};
    s.rows = {{QStringLiteral("000101"), QStringLiteral("张三"), QStringLiteral("0101"), QStringLiteral("9.5")},
              {QStringLiteral("000102"), QStringLiteral("王五"), QStringLiteral("0102"), QString()}};
    openAnswers = {WriteSource(dir.path(), QStringLiteral("entries"), QStringLiteral("xlsx"), s)};
    QStringList numbers;
    QString report;
    ModalScript script({[&](QWidget* d) {
        TFrmImportFromExcel* wiz = AsWizard(d);
        ClickNext(wiz);
        TImpStringgrid* g = wiz->FrameImport_FieldMap1()->ImpStringgrid1();
        for (int r = 0; r < g->RowCount(); ++r) numbers << g->Cell(r, 0);
        ClickNext(wiz);
        report = ReportText(wiz);
        QTest::mouseClick(wiz->btnFinished(), Qt::LeftButton);
    }});
    ShowImportWizard(QStringLiteral("kf_ge_ren_bi_sai"), &grid, {{QStringLiteral("ZID"), QStringLiteral("0100000000")}}, {},
                     {QStringLiteral("YDYName"), QStringLiteral("YDYSex"), QStringLiteral("YDYBirthDay"), QStringLiteral("DBDID"),
                      QStringLiteral("DBDName"), QStringLiteral("XMName")});
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_TRUE(numbers.contains(QStringLiteral("*%1").arg(q.FieldIndex(QStringLiteral("YDYName")) + 1)));
    EXPECT_TRUE(report.contains(Msg("sumimp", {2, 2, 0, 0}))) << report.toStdString();
    const auto rows = Rows(QStringLiteral("select YDYID,XMID,ZID,Score from kf_ge_ren_bi_sai order by YDYID"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QList<QString>{QStringLiteral("000101"), QStringLiteral("0101"), QStringLiteral("0100000000"),
                                       QStringLiteral("9.5")}));
    EXPECT_EQ(rows[1][2], QStringLiteral("0100000000"));
    EXPECT_TRUE(rows[1][3].isNull());
}

// Collective entries from the entry window's button: refused on the root
// of the groups, then imported into the selected group, which wins over a
// group column of the source; the collective's joined name is never
// written.
TEST_F(ImportWizard, CollectiveEntriesFromTheWindowsButton)
{
    Exec(QStringLiteral("delete from kf_zhu_bie_tt where ZID<>'0000000000';"
                        "insert into kf_zhu_bie_tt (ZID,ZName) values ('0100000000','集体成年组'),('0200000000','集体少年组');"
                        "insert into kf_tuan_ti (TTID,TTName,DBDID) values ('T1','北京集体','0001'),('T\"3','京\"三','0001')"));
    auto w = Open<TFrmttbs>();
    auto select = [&](const QString& code) {
        QTreeWidgetItem* node = w->Zhu()->FindNode(code);
        ASSERT_NE(node, nullptr) << code.toStdString();
        w->TreeView1()->setCurrentItem(node);
        w->TreeView1Click();
    };
    select(QStringLiteral("0000000000"));
    {
        BoxAnswerer boxes(QMessageBox::Ok);
        ModalScript none({});
        QTest::mouseClick(w->btnImport(), Qt::LeftButton);
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.text(), Msg("plsselzhu"));
        EXPECT_EQ(none.unexpected, 0);
    }
    select(QStringLiteral("0200000000"));
    SourceSheet s;
    s.titles = {QStringLiteral("集体编号"), QStringLiteral("集体名称"), QStringLiteral("项目编号"), QStringLiteral("最后得分"),
                QStringLiteral("组别编号")};
    s.rows = {{QStringLiteral("T1"), QStringLiteral("改名"), QStringLiteral("C01"), QStringLiteral("9.35"), QStringLiteral("0100000000")},
              {QStringLiteral("T\"3"), QString(), QStringLiteral("C'02"), QString(), QString()}};
    openAnswers = {WriteSource(dir.path(), QStringLiteral("collective"), QStringLiteral("xls"), s)};
    QString report;
    QStringList mapping;
    std::unique_ptr<BoxAnswerer> unexpected = std::make_unique<BoxAnswerer>(QMessageBox::Cancel);
    ModalScript script({[&](QWidget* d) {
        TFrmImportFromExcel* wiz = AsWizard(d);
        ClickNext(wiz);
        mapping = SourceCells(wiz);
        ClickNext(wiz);
        report = ReportText(wiz);
        QTest::mouseClick(wiz->btnFinished(), Qt::LeftButton);
    }});
    QTest::mouseClick(w->btnImport(), Qt::LeftButton);
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_EQ(unexpected->count(), 0) << unexpected->text().toStdString();
    EXPECT_FALSE(mapping.contains(QStringLiteral("集体名称"))) << mapping.join(u',').toStdString();
    EXPECT_TRUE(report.contains(Msg("sumimp", {2, 2, 0, 0}))) << report.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select TTID,XMID,ZID,Score from kf_tuan_ti_bi_sai order by TTID")),
              (QList<QList<QString>>{{QStringLiteral("T\"3"), QStringLiteral("C'02"), QStringLiteral("0200000000"), QString()},
                                     {QStringLiteral("T1"), QStringLiteral("C01"), QStringLiteral("0200000000"), QStringLiteral("9.35")}}));
    EXPECT_EQ(Value(QStringLiteral("select TTName from kf_tuan_ti where TTID='T1'")), QStringLiteral("北京集体"));
    // The list shows what was imported into the group.
    EXPECT_EQ(w->Query1()->RecordCount(), 2);
}

// Overwrite import in a delegation: the one athlete with the key in this
// delegation is updated; a key of another delegation and a new key are
// inserted (the first refused by the primary key, reported, the run goes on).
TEST_F(ImportWizard, OverwriteUpdatesTheSingleMatchAndInsertsOtherwise)
{
    Exec(QStringLiteral("insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队'),('0002','上海队')"));
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,DBDID) values ('000101','旧名','0001'),('000103','别队','0002')"));
    auto w = Open<TFrmydy>();
    QTreeWidget* tree = w->TreeView1();
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(QStringLiteral("[0001]"))) node = *it;
    ASSERT_NE(node, nullptr);
    tree->setCurrentItem(node);
    openAnswers = {WriteSource(dir.path(), QStringLiteral("overwrite"), QStringLiteral("xlsx"), Athletes())};
    QString report;
    ModalScript script({[&](QWidget* d) {
        TFrmImportFromExcel* wiz = AsWizard(d);
        ClickNext(wiz);
        wiz->FrameImport_FieldMap1()->chkUpdate()->setChecked(true);
        ClickNext(wiz);
        report = ReportText(wiz);
        QTest::mouseClick(wiz->btnFinished(), Qt::LeftButton);
    }});
    QTest::mouseClick(w->btnImport(), Qt::LeftButton);
    EXPECT_EQ(script.stepsRun(), 1);
    const QStringList lines = ReportLines(report);
    EXPECT_TRUE(lines.contains(Msg("sumimp", {3, 1, 1, 1}))) << report.toStdString();
    EXPECT_EQ(lines.filter(Msg("lineerr", {4, QString()})).size(), 1) << report.toStdString();
    const auto rows = Rows(QStringLiteral("select YDYID,YDYName,DBDID from kf_yun_dong_yuan order by YDYID"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QList<QString>{QStringLiteral("000101"), QStringLiteral("张三"), QStringLiteral("0001")}));
    EXPECT_EQ(rows[1][2], QStringLiteral("0001")) << "the source's delegation column yields to the node's";
    EXPECT_EQ(rows[2], (QList<QString>{QStringLiteral("000103"), QStringLiteral("别队"), QStringLiteral("0002")}));
}

// Where the key is the table's own unique key, overwrite import sends one
// statement per row and still tells updated from inserted exactly: a row
// already holding the imported values counts as updated, a key repeated in
// the source updates the row its first line inserted, a refused row is
// reported and the run goes on.
TEST_F(ImportWizard, OverwriteByTheTablesUniqueKeyIsOneStatementPerRow)
{
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName) values ('000101','旧名'),('000102','同名')"));
    ImportTable table(QStringLiteral("t"), {QStringLiteral("id"), QStringLiteral("name")});
    for (const auto& [id, name] : std::vector<std::pair<QString, QString>>{{"000101", "新名"}, {"000102", "同名"}, {"000103", "初"},
                                                                           {"000103", "再改"}, {"000104", QString()}})
        table.appendRow(QStringList{id, name});
    ImportParams p = CodeAndNameIntoAthletes();
    p.keyFields = {QStringLiteral("YDYID")};
    // The run's own connection; SHOW is not counted as a select.
    auto status = [&](const char* name) -> qint64 {
        ResultPtr res = dm->dmglobal.Query(QStringLiteral("show session status like '%1'").arg(QLatin1String(name)));
        MYSQL_ROW row = res ? mysql_fetch_row(res.get()) : nullptr;
        return row && row[1] ? QByteArray(row[1]).toLongLong() : -1;
    };
    const qint64 selects = status("Com_select"), updates = status("Com_update");
    ImportRunner r(p, dm);
    QStringList lines;
    r.report = [&](const QString& l) { lines << l; };
    const ImportCounters n = r.run(table, {QStringLiteral("id"), QStringLiteral("name")}, true);
    EXPECT_EQ(status("Com_update"), updates) << "no separate update statements";
    EXPECT_LE(status("Com_select") - selects, 2) << "the run's own settings only, no count per row";
    EXPECT_EQ(n.inserted, 1);
    EXPECT_EQ(n.updated, 3);
    EXPECT_TRUE(lines.contains(Msg("sumimp", {5, 1, 3, 1}))) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(Msg("lineerr", {6, QString()})).size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select YDYID,YDYName from kf_yun_dong_yuan order by YDYID")),
              (QList<QList<QString>>{{QStringLiteral("000101"), QStringLiteral("新名")},
                                     {QStringLiteral("000102"), QStringLiteral("同名")},
                                     {QStringLiteral("000103"), QStringLiteral("再改")}}));
}

// Plain rows go to the server several at a time; a refused row refuses its
// whole statement, and the rows are then sent one by one: each refused row
// gets its own line, every other row is written once.
TEST_F(ImportWizard, RefusedRowsAmongManyAreReportedOneByOne)
{
    ImportTable table(QStringLiteral("t"), {QStringLiteral("id"), QStringLiteral("name")});
    for (int i = 1; i <= 450; ++i)
        table.appendRow(QStringList{QStringLiteral("%1").arg(i == 400 ? 7 : i, 6, 10, QLatin1Char('0')),
                                    i == 250 ? QString() : QStringLiteral("n%1").arg(i)});
    ImportParams p = CodeAndNameIntoAthletes();
    ImportRunner r(p, dm);
    QStringList lines;
    r.report = [&](const QString& l) { lines << l; };
    const ImportCounters n = r.run(table, {QStringLiteral("id"), QStringLiteral("name")}, false);
    EXPECT_EQ(n.inserted, 448);
    EXPECT_TRUE(lines.contains(Msg("sumimp", {450, 448, 0, 2})));
    const QStringList refused = lines.filter(QStringLiteral("ERROR"));
    ASSERT_EQ(refused.size(), 2) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(refused[0].startsWith(Msg("lineerr", {251, QString()}))) << refused[0].toStdString();
    EXPECT_TRUE(refused[1].startsWith(Msg("lineerr", {401, QString()}))) << refused[1].toStdString();
    EXPECT_TRUE(refused[1].contains(QStringLiteral("Duplicate"))) << refused[1].toStdString();
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan")), QStringLiteral("448"));
    EXPECT_EQ(Value(QStringLiteral("select YDYName from kf_yun_dong_yuan where YDYID='000007'")), QStringLiteral("n7"));
}

// The step rules of the first page.
TEST_F(ImportWizard, SourcePageStepRules)
{
    const QString file = WriteSource(dir.path(), QStringLiteral("rules"), QStringLiteral("csv"), Athletes());
    auto w = Open<TFrmydy0>();
    BoxAnswerer boxes(QMessageBox::Ok);
    ModalScript script({[&](QWidget* d) {
        TFrmImportFromExcel* wiz = AsWizard(d);
        // Cancelled file dialog twice: still on the first page, no message.
        ClickNext(wiz);
        EXPECT_EQ(wiz->Step(), 0);
        EXPECT_EQ(fileDialogs, 1);
        EXPECT_EQ(boxes.count(), 0);
        // A file of another kind leaves the box empty.
        openAnswers = {dir.filePath(QStringLiteral("notes.doc"))};
        QTest::mouseClick(wiz->FrameImport_SelectFile1()->btnSelect(), Qt::LeftButton);
        EXPECT_TRUE(wiz->FrameImport_SelectFile1()->MemoConnStr()->toPlainText().isEmpty());
        // Typed mode with nothing typed: the source cannot be opened.
        TypeConnection(wiz, QString());
        EXPECT_FALSE(wiz->FrameImport_SelectFile1()->MemoConnStr()->isReadOnly());
        ClickNext(wiz);
        EXPECT_EQ(wiz->Step(), 0);
        EXPECT_TRUE(boxes.text().startsWith(Msg("failimportselfile"))) << boxes.text().toStdString();
        // A typed string opens; Back and Next with the same text keep the mapping.
        TypeConnection(wiz, BuildConnectionString(file));
        ClickNext(wiz);
        ASSERT_EQ(wiz->Step(), 1);
        EXPECT_TRUE(wiz->btnBack()->isEnabled());
        TImpStringgrid* g = wiz->FrameImport_FieldMap1()->ImpStringgrid1();
        g->SetCell(0, 2, QStringLiteral("姓名"));
        ClickBack(wiz);
        EXPECT_EQ(wiz->Step(), 0);
        EXPECT_FALSE(wiz->btnBack()->isEnabled());
        ClickNext(wiz);
        EXPECT_EQ(g->Cell(0, 2), QStringLiteral("姓名"));
        // One character more forces a reconnect and a fresh mapping by titles.
        ClickBack(wiz);
        wiz->FrameImport_SelectFile1()->MemoConnStr()->setPlainText(BuildConnectionString(file) + u' ');
        ClickNext(wiz);
        EXPECT_EQ(g->Cell(0, 2), QStringLiteral("运动员编号"));
        // Nothing mapped: the instruction line, still on the mapping page.
        for (int r = 0; r < g->RowCount(); ++r) g->SetCell(r, 2, QStringLiteral("  "));
        const int before = boxes.count();
        ClickNext(wiz);
        EXPECT_EQ(wiz->Step(), 1);
        EXPECT_EQ(boxes.count(), before + 1);
        EXPECT_EQ(boxes.text(), wiz->FrameImport_FieldMap1()->InstructionText());
        wiz->reject();
    }});
    QTest::mouseClick(w->btnImport(), Qt::LeftButton);
    EXPECT_EQ(script.stepsRun(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan")), QStringLiteral("0"));
}

// Back from the report and Next again runs the import again; the report
// keeps both runs (the second refused by the keys, line by line).
TEST_F(ImportWizard, SecondRunAppendsToTheReport)
{
    const QString file = WriteSource(dir.path(), QStringLiteral("twice"), QStringLiteral("xls"), Athletes());
    // The second run meets its own athletes: "No" imports anyway.
    BoxAnswerer boxes(QMessageBox::No);
    const WizardRun run = ImportAthletes(
        file,
        [](TFrmImportFromExcel* wiz) {
            ClickNext(wiz);
            ClickBack(wiz);
            EXPECT_EQ(wiz->Step(), 1);
            EXPECT_FALSE(wiz->btnFinished()->isEnabled());
        },
        true);
    EXPECT_EQ(boxes.count(), 1);
    const QStringList lines = ReportLines(run.report);
    EXPECT_EQ(lines.filter(Msg("startimport")).size(), 2);
    EXPECT_TRUE(lines.contains(Msg("sumimp", {3, 3, 0, 0})));
    EXPECT_TRUE(lines.contains(Msg("sumimp", {3, 0, 0, 3})));
    for (int line : {2, 3, 4}) EXPECT_EQ(lines.filter(Msg("lineerr", {line, QString()})).size(), 1) << line;
}

// A map saved and loaded restores the source cells, row by row, as GBK lines.
TEST_F(ImportWizard, MapFileRestoresTheMapping)
{
    const QString file = WriteSource(dir.path(), QStringLiteral("map"), QStringLiteral("xlsx"), Athletes());
    saveAnswer = dir.filePath(QStringLiteral("athletes.map"));
    QStringList saved, restored;
    ImportAthletes(file, [&](TFrmImportFromExcel* wiz) {
        TFrameImport_FieldMap* page = wiz->FrameImport_FieldMap1();
        page->ImpStringgrid1()->SetCell(6, 2, QStringLiteral("姓名")); // phone <- name, by hand
        saved = page->SourceCells();
        QTest::mouseClick(page->btnSaveMap(), Qt::LeftButton);
        for (int r = 0; r < page->ImpStringgrid1()->RowCount(); ++r) page->ImpStringgrid1()->SetCell(r, 2, QString());
        openAnswers = {saveAnswer};
        QTest::mouseClick(page->btnLoadMap(), Qt::LeftButton);
        restored = page->SourceCells();
        wiz->reject();
    });
    EXPECT_EQ(restored, saved);
    QFile f(saveAnswer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith(ToAnsi(QStringLiteral("运动员编号\r\n姓名\r\n"))));
    EXPECT_EQ(bytes.count("\r\n"), saved.size());
}

// A registration sheet with title lines above its header: the header line
// is found, the preview shows the rows, and line numbers in the report
// count from the top of the sheet.
TEST_F(ImportWizard, TitleLinesAboveTheHeaderAreFound)
{
    SourceSheet s = Athletes();
    s.titleLines = {QStringLiteral("2026年全国武术套路锦标赛报名表"), QStringLiteral("填表日期：2026-05-01")};
    s.rows[2][0] = QStringLiteral("000101"); // the third athlete repeats the first key
    const QString file = WriteSource(dir.path(), QStringLiteral("titled"), QStringLiteral("xlsx"), s);
    int headerLine = 0, previewRows = 0;
    QString previewFirst;
    const WizardRun run = ImportAthletes(file, [&](TFrmImportFromExcel* wiz) {
        headerLine = wiz->FrameImport_FieldMap1()->spnHeaderRow()->value();
        QTableWidget* p = wiz->FrameImport_FieldMap1()->gridPreview();
        previewRows = p->rowCount();
        previewFirst = p->item(0, 1) ? p->item(0, 1)->text() : QString();
    });
    EXPECT_EQ(headerLine, 3);
    EXPECT_EQ(previewRows, 3);
    EXPECT_EQ(previewFirst, QStringLiteral("张三"));
    EXPECT_EQ(run.mapping.value(1), QStringLiteral("姓名"));
    const QStringList lines = ReportLines(run.report);
    EXPECT_TRUE(lines.contains(Msg("sumimp", {3, 2, 0, 1}))) << run.report.toStdString();
    EXPECT_EQ(lines.filter(Msg("lineerr", {6, QString()})).size(), 1) << run.report.toStdString();
}

// Identity cards with a wrong check digit or of an athlete already in the
// database are named before the run; Yes skips those lines.
TEST_F(ImportWizard, IdentityCardProblemsCanBeSkipped)
{
    Exec(QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName,idcard) values ('000900','已有','110105194912310038')"));
    SourceSheet s = Athletes();
    s.rows[0][4] = QStringLiteral("110105194912310021"); // wrong check digit
    const QString file = WriteSource(dir.path(), QStringLiteral("cards"), QStringLiteral("csv"), s);
    BoxAnswerer boxes(QMessageBox::Yes);
    const WizardRun run = ImportAthletes(file, {}, true);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.text().contains(Msg("idcardinvalid", {2, QStringLiteral("110105194912310021")}))) << boxes.text().toStdString();
    EXPECT_TRUE(boxes.text().contains(Msg("idcardrepeated", {3, QStringLiteral("110105194912310038")})));
    EXPECT_EQ(Rows(QStringLiteral("select YDYID from kf_yun_dong_yuan order by YDYID")),
              (QList<QList<QString>>{{QStringLiteral("000103")}, {QStringLiteral("000900")}}));
    EXPECT_TRUE(run.report.contains(Msg("skipped"))) << run.report.toStdString();
}

TEST(IdentityCards, CheckCharacter)
{
    const struct {
        const char* number;
        bool valid;
    } cases[] = {{"11010519491231002X", true}, {"11010519491231002x", true}, {"110105194912310038", true},
                 {"110105194912310029", false}, {"110105491231002", true}, {"11010549123100", false},
                 {"1101051949123100XX", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IdentityCardValid(QString::fromLatin1(c.number)), c.valid) << c.number;
}

TEST(ImportValues, FormattedByTypeClass)
{
    const struct {
        FieldType type;
        bool isNull;
        const char* text;
        const char* sql;
    } cases[] = {
        {FieldType::String, false, "a\\b", "\"a\\\\b\""},
        {FieldType::String, false, "O'B \"x\"", "\"O\\'B \\\"x\\\"\""},
        {FieldType::String, false, "", "NULL"},
        {FieldType::Memo, true, "", "NULL"},
        {FieldType::Date, false, "2001-02-03", "\"2001-02-03\""},
        {FieldType::Integer, false, "12 kg", "12"},
        {FieldType::Integer, false, "", "0"},
        {FieldType::SmallInt, true, "", "0"},
        {FieldType::LargeInt, false, "2.5", "2.5"},
        {FieldType::Integer, false, "abc", "0"},
        {FieldType::BCD, false, "3", "3.00"},
        {FieldType::Float, false, "-1.005e1", "-10.05"},
        {FieldType::Currency, false, "", "0.00"},
        {FieldType::Boolean, false, "TRUE", "1"},
        {FieldType::Blob, false, "x", "\"x\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatImportValue(c.type, c.isNull, QString::fromUtf8(c.text)), QString::fromUtf8(c.sql)) << c.text;
}

// The run itself: a cancel keeps the rows written so far, and a connection
// that goes away ends the run with its error and the summary.
TEST_F(ImportWizard, CancelAndLostConnectionKeepTheRowsDone)
{
    ImportTable table(QStringLiteral("t"), {QStringLiteral("id"), QStringLiteral("name")});
    for (int i = 1; i <= 10; ++i) table.appendRow(QStringList{QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("n%1").arg(i)});
    ImportParams p = CodeAndNameIntoAthletes();
    {
        ImportRunner r(p, dm);
        QStringList lines;
        r.report = [&](const QString& l) { lines << l; };
        r.progress = [](qint64 done) { return done < 4; };
        const ImportCounters n = r.run(table, {QStringLiteral("id"), QStringLiteral("name")}, false);
        EXPECT_TRUE(n.cancelled);
        EXPECT_EQ(n.inserted, 4);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan")), QStringLiteral("4"));
        EXPECT_EQ(lines.value(lines.size() - 2), Msg("importcancelled", {4}));
        EXPECT_EQ(lines.last(), Msg("Finished"));
    }
    ClearRegisters();
    {
        TDM other;
        ASSERT_TRUE(other.ConnectDatabase());
        ImportRunner r(p, &other);
        QStringList lines;
        r.report = [&](const QString& l) { lines << l; };
        r.progress = [&](qint64 done) {
            if (done == 3) Exec(QStringLiteral("kill %1").arg(other.dmglobal.ThreadId()));
            return true;
        };
        const ImportCounters n = r.run(table, {QStringLiteral("id"), QStringLiteral("name")}, false);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_yun_dong_yuan")), QString::number(n.inserted));
        EXPECT_GE(n.inserted, 3);
        EXPECT_TRUE(lines.contains(Msg("sumimp", {10, n.inserted, 0, 10 - n.inserted}))) << lines.join(u'\n').toStdString();
        if (n.interrupted) EXPECT_EQ(lines.value(lines.size() - 2), Msg("importinterrupted", {n.inserted}));
        else EXPECT_EQ(n.inserted, 10) << "a reconnect lets the run go on";
    }
}

// Without the right no wizard opens, even where the register's own
// preconditions hold.
TEST_F(ImportWizard, NoImportingRefusesBeforeTheWizard)
{
    CurrentUser().NoImporting = 1;
    auto w = Open<TFrmydy0>();
    BoxAnswerer boxes(QMessageBox::Ok);
    ModalScript script({});
    QTest::mouseClick(w->btnImport(), Qt::LeftButton);
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.text(), Msg("NoRightPlsContactAdmin"));
    EXPECT_EQ(script.unexpected, 0);
}

// The mapping grid: pick lists preselect by the typed beginning, Tab in the
// last cell adds a row.
TEST(ImpStringgrid, PickListAndNewRows)
{
    const QStringList items = {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("Name2")};
    EXPECT_EQ(TImpStringgrid::PreselectIndex(items, QStringLiteral(" 性")), 1);
    EXPECT_EQ(TImpStringgrid::PreselectIndex(items, QStringLiteral("na")), 2);
    EXPECT_EQ(TImpStringgrid::PreselectIndex(items, QStringLiteral("  ")), -1);
    EXPECT_EQ(TImpStringgrid::PreselectIndex(items, QStringLiteral("x")), -1);
    TImpStringgrid g;
    EXPECT_EQ(g.ColCount(), 5);
    g.SetColCount(3);
    g.SetRowCount(2);
    g.Column(2)->ButtonStyle = TImpColumnButtonStyle::cbsPicklist;
    g.Column(2)->PickList = items;
    int newRows = 0;
    QObject::connect(&g, &TImpStringgrid::OnNewRow, [&](int) { ++newRows; });
    QObject::connect(&g, &TImpStringgrid::OnPicklistDropdown, [](int, int, QStringList& l) { l << QStringLiteral("extra"); });
    EXPECT_EQ(g.PickListFor(0, 2), items + QStringList{QStringLiteral("extra")});
    g.resize(300, 200);
    ASSERT_TRUE(ShowActive(&g));
    g.setCurrentCell(1, 2);
    QTest::keyClick(&g, Qt::Key_Tab);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(newRows, 1);
}

// The data-link dialog builds ODBC strings from a DSN or a driver with its
// settings, and file strings like the open-file mode.
TEST(DataLink, BuildsConnectionStrings)
{
    TFrmDataLink d;
    d.rbDriver()->setChecked(true);
    d.cboDriver()->setEditText(QStringLiteral("MDBTools"));
    d.edtAttributes()->setText(QStringLiteral("DBQ=/data/a b.mdb;"));
    EXPECT_EQ(d.ConnectionString(), QStringLiteral("Driver={MDBTools};DBQ=/data/a b.mdb;"));
    d.rbDsn()->setChecked(true);
    d.cboDsn()->setEditText(QStringLiteral("比赛;库"));
    d.edtAttributes()->clear();
    d.edtUser()->setText(QStringLiteral("u"));
    d.edtPassword()->setText(QStringLiteral("p;w"));
    EXPECT_EQ(d.ConnectionString(), QStringLiteral("DSN={比赛;库};UID=u;PWD={p;w};"));
    d.rbFile()->setChecked(true);
    d.edtFile()->setText(QStringLiteral("/data/报名.xlsx"));
    EXPECT_EQ(d.ConnectionString(), BuildConnectionString(QStringLiteral("/data/报名.xlsx")));
    d.edtFile()->clear();
    EXPECT_TRUE(d.ConnectionString().isEmpty());
    EXPECT_FALSE(d.TestConnection());
    EXPECT_EQ(d.lblTestResult()->text(), GetMessageText(QStringLiteral("datalinkincomplete")));
}

} // namespace

namespace {

// The three pages as an operator sees them, each in front after its step;
// with DORVEX_SCREENSHOT_DIR set the pictures are written there (docs/).
TEST_F(ImportWizard, ThreePagesRender)
{
    const QString file = WriteSource(dir.path(), QStringLiteral("报名表"), QStringLiteral("xlsx"), Athletes());
    QList<QImage> pages;
    ImportAthletes(file, [&](TFrmImportFromExcel* wiz) {
        wiz->resize(820, 560);
        ClickBack(wiz);
        wiz->FrameImport_SelectFile1()->MemoConnStr()->setPlainText(BuildConnectionString(file));
        pages << wiz->grab().toImage();
        ClickNext(wiz);
        pages << wiz->grab().toImage();
        ClickNext(wiz);
        pages << wiz->grab().toImage();
    });
    ASSERT_EQ(pages.size(), 3);
    for (const QImage& p : pages) EXPECT_FALSE(p.isNull());
    EXPECT_NE(pages[0], pages[1]);
    EXPECT_NE(pages[1], pages[2]);
    const QString out = qEnvironmentVariable("DORVEX_SCREENSHOT_DIR");
    if (!out.isEmpty())
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(pages[i].save(QDir(out).filePath(QStringLiteral("import-wizard-%1.png").arg(i + 1))));
}

} // namespace
