// Export of a browser grid and of a list view, driven offscreen through the
// browser's export button with the file dialog replaced: the text file's
// bytes (GBK, CR LF, quoting) and the workbook read back with FreeXL.
#include "import/sources/ImportSource.h"
#include "common/AnsiCodec.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/BaseDataForm.h"
#include "forms/ExportToExcelProcU.h"
#include "shell/MainU.h"
#include "forms/InputQueryU.h"
#include "forms/RepSetupU.h"
#include "forms/controls/DBGridH.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "support/MessageBoxCatcher.h"
#include "common/Pictures.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <freexl.h>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A register form over t_exp that the export tests drive through its browser button and grid. The
// caption "价,格" carries a comma, so every text file must quote that header cell.
class TFrmExpReg : public TBaseDataForm {
    Q_OBJECT
public:
    TFrmExpReg()
    {
        // Every column of t_exp is selected, but the grid's column list below decides captions,
        // and arrange() decides which columns are visible and in what order.
        BaseSQL = QStringLiteral("select * from t_exp");
        SetGridColumns({{QStringLiteral("code"), QStringLiteral("编号")},
                        {QStringLiteral("name"), QStringLiteral("名称")},
                        {QStringLiteral("qty"), QStringLiteral("数量")},
                        {QStringLiteral("price"), QStringLiteral("价,格")},
                        {QStringLiteral("born"), QStringLiteral("日期")}});
        // Sorting on code keeps the rows in the order A01, A02, A03, A04, which every expected
        // file and sheet relies on.
        SortTerms[0] = QStringLiteral("code");
        // The '/' and ':' in this title become '-' in the proposed file name, which is why the
        // tests expect 成绩-名单-甲.
        setWindowTitle(QStringLiteral("成绩/名单:甲"));
    }

protected:
    void FormShow() override
    {
        TBaseDataForm::FormShow();
        // Refreshing on show means the grid holds the four rows as soon as open() returns.
        RefreshData();
    }
};

// Runs `fn` on the first modal widget of type D once it is shown.
template <class D> void whenModal(std::function<void(D*)> fn)
{
    // The timer has no parent, so it outlives the caller and deletes itself once it finds the
    // dialog. Call whenModal before the action that opens the dialog: that action blocks, and only
    // the dialog's own event loop fires this timer.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        // Any other modal widget, such as a message box, casts to null, so polling simply
        // continues. If no dialog of type D ever shows, the timer keeps running.
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopping before calling fn keeps a second timeout from running fn again while fn is
            // still inside a nested dialog loop.
            timer->stop();
            timer->deleteLater();
            fn(d);
        }
    });
    timer->start();
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    // A file that was never written reads as "<missing>", so the byte comparisons fail with a
    // visible value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Cells of the first worksheet as text ("" for an empty cell, "#n" prefix
// for numbers so that a number and a text never compare equal).
struct Sheet {
    // The first worksheet's name, checked against the grid's or list's object name.
    QString name;
    // The number of worksheets in the workbook, as FreeXL reports it.
    int sheets = 0;
    // One QStringList per sheet row, each with as many entries as the sheet has columns.
    QList<QStringList> rows;
};

Sheet readXls(const QString& file)
{
    Sheet out;
    const void* h = nullptr;
    // If the open fails, the result is an empty Sheet, so the name and row checks fail instead of
    // reading through a null handle.
    if (freexl_open(file.toLocal8Bit().constData(), &h) != FREEXL_OK) return out;
    unsigned int count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    out.sheets = int(count);
    const char* name = nullptr;
    if (freexl_get_worksheet_name(h, 0, &name) == FREEXL_OK && name) out.name = QString::fromUtf8(name);
    // Only worksheet 0 is selected; the dimensions and cells below come from that sheet.
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h, &rows, &cols);
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList line;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            // An unreadable cell still adds an entry, so every line keeps exactly `cols` entries.
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
                line << QStringLiteral("<error>");
                continue;
            }
            switch (v.type) {
            case FREEXL_CELL_INT: line << QStringLiteral("#%1").arg(v.value.int_value); break;
            // 'g' with 15 significant digits prints 1234567.5 as "#1234567.5" and an integral
            // double 12.0 as "#12". Either way, an integer cell and a double cell of the same
            // value compare equal.
            case FREEXL_CELL_DOUBLE: line << QStringLiteral("#%1").arg(v.value.double_value, 0, 'g', 15); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: line << QString::fromUtf8(v.value.text_value); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            // Dates are prefixed with '@' and taken from FreeXL's text form, which gives the
            // expected "@2001-02-03".
            case FREEXL_CELL_TIME: line << QStringLiteral("@") + QString::fromUtf8(v.value.text_value); break;
            // Empty and other cell types become a null QString, matching the QString() entries in
            // the expectations.
            default: line << QString();
            }
        }
        out.rows << line;
    }
    // Only a handle that opened successfully reaches this close; the failed-open path returns
    // earlier.
    freexl_close(h);
    return out;
}

// Each test gets its own temporary program folder, data module, message hook and replaced file
// dialog. The database is shared across the whole suite.
class Export : public ::testing::Test {
protected:
    // Created once in SetUpTestSuite; every test rebuilds table t_exp in it.
    static inline TestDatabase* db = nullptr;
    // Removed together with the fixture, so each test's exported files and program folder
    // disappear.
    QTemporaryDir dir;
    std::unique_ptr<TDM> dm;
    // Lets a test tell whether an export got as far as the file dialog: it stays 0 when the export
    // is refused.
    int dialogCalls = 0;
    // An empty value means the operator cancelled the dialog.
    QString chosen;        // what the replaced file dialog answers
    QString proposedName;  // what it was offered
    // Answers every box; a test sets what it answers (the notice of a
    // written file is closed with OK unless a test says otherwise).
    std::function<QMessageBox::StandardButton(const MessageRequest&)> answer;
    // The hook forwards every box to `answer`, so a test changes the replies by reassigning
    // answer, without rebuilding the hook.
    std::unique_ptr<MessageHook> boxes;

    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_export")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        // The language files and ini are written into the folder before it becomes the program
        // folder, so LoadMessageTexts runs with the folder and the language already set.
        CopyInstalledLanguageFiles(dir.path());
        db->writeStockIni(dir.path());
        SetProgramFolder(dir.path());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
        // The rows cover a comma in a name, zeros, a double quote, Chinese text with both a quote
        // and a comma, and nulls. Each of these changes the quoting or the cell type in the
        // output.
        const QString setup = QStringLiteral(
            "drop table if exists t_exp;"
            "create table t_exp (code varchar(10) not null primary key, name varchar(40), qty int, price double,"
            " born date) engine=InnoDB default charset=latin1;"
            "insert into t_exp values ('A01','张三',12,1234567.5,'2001-02-03'),"
            "('A02','a,b',0,0,null),('A03','x\"y',3,2.25,'1999-05-06'),('A04','引\"号,逗',null,null,'2010-10-10');");
        // exec returns the server's error text, so an empty string means the whole script ran.
        ASSERT_EQ(db->exec(ToAnsi(setup)), QString());
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->ConnectDatabase()) << dm->GetErrorText().toStdString();
        // Export starts allowed in every test; RefusedOrCancelledWritesNothing sets it to 1 and
        // TearDown puts it back.
        CurrentUser().NoExporting = 0;
        // By default every box, including the notice that a file was written, is closed with OK.
        answer = [](const MessageRequest&) { return QMessageBox::Ok; };
        boxes = std::make_unique<MessageHook>([this](const MessageRequest& r) { return answer(r); });
        // The replaced dialog counts its calls, records the proposed path, checks the filter, and
        // returns whatever the test put in `chosen`.
        SetExportFileDialog([this](QWidget*, const QString& proposed, const QString& filter) {
            ++dialogCalls;
            proposedName = proposed;
            EXPECT_EQ(filter, QString::fromUtf16(kExportFilter));
            return chosen;
        });
    }
    void TearDown() override
    {
        // The hooks are removed before the data module and the program folder go away.
        SetExportFileDialog(nullptr);
        boxes.reset();
        CurrentUser().NoExporting = 0;
        dm.reset();
        SetProgramFolder(QString());
    }

    static std::unique_ptr<TFrmExpReg> open()
    {
        auto w = std::make_unique<TFrmExpReg>();
        // The unique_ptr owns the form, so deleting it on close would delete it twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(900, 500);
        w->show();
        w->activateWindow();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    // The grid as the operator arranged it: the code column hidden, the
    // price column moved in front of the name.
    static void arrange(TFrmExpReg* w)
    {
        // With code hidden, visual section 3 (price) moves to position 1. The visible order
        // becomes price, name, qty, born, which gives the header "价,格",名称,数量,日期.
        w->DBGrid1()->setColumnHidden(0, true);
        w->DBGrid1()->horizontalHeader()->moveSection(3, 1);
    }
};

TEST_F(Export, ProposedFileNameAndFilter)
{
    EXPECT_EQ(ExportProposedFileName(QStringLiteral("a\\b/c:d*e?f\"g<h>i|j")), QStringLiteral("a-b-c-d-e-f-g-h-i-j"));
    EXPECT_EQ(ExportProposedFileName(QStringLiteral("名单")), QStringLiteral("名单"));
    // The stored filter turns into Qt's ";;"-separated form with five entries.
    EXPECT_EQ(QtFileFilter(QString::fromUtf16(kExportFilter)),
              QStringLiteral("Excel File(*.xls);;Excel 2007 File(*.xlsx);;CSV File(*.csv);;CSV UTF-8 File(*.csv);;Text File(*.txt)"));
}

// Inside the main window, as operators use it: the name comes from the
// register's caption, not from the main window's.
TEST_F(Export, ProposedNameInsideTheMainWindowIsTheRegisters)
{
    TFrmMain main;
    // Turning off the close question lets the main window be destroyed at the end of the test
    // without a prompt.
    main.setAskOnClose(false);
    main.show();
    auto* w = static_cast<TFrmExpReg*>(
        main.OpenDocumentWindow(TFrmExpReg::staticMetaObject, [] { return new TFrmExpReg; }));
    ASSERT_NE(w, nullptr);
    // The register is embedded in the main window, so w->window() is the main window, whose title
    // differs from the register's.
    ASSERT_NE(w->window(), w) << "the register lives inside the main window";
    ASSERT_NE(main.windowTitle(), w->windowTitle());
    // The dialog answers empty, so only the proposed name is checked and nothing is written.
    chosen.clear(); // the operator cancels the file dialog
    QTest::mouseClick(w->BtnSaveAs(), Qt::LeftButton);
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_EQ(QFileInfo(proposedName).fileName(), QStringLiteral("成绩-名单-甲"));
}

// Text files of the grid: visible columns in the operator's order, stored
// values (a zero stays 0), quoting that reads back, GBK and CR LF, the
// current record kept. ".csv" and ".TXT" give the same bytes.
TEST_F(Export, GridToTextFile)
{
    // Worked cases: qty 0 stays "0"; "a,b" is quoted; x"y has no comma and stays unquoted; 引"号,逗
    // is quoted with its quote doubled; null values are empty.
    const QByteArray expected = ToAnsi(QStringLiteral(
        "\"价,格\",名称,数量,日期\r\n"
        "1234567.5,张三,12,2001-02-03\r\n"
        "0,\"a,b\",0,\r\n"
        "2.25,x\"y,3,1999-05-06\r\n"
        ",\"引\"\"号,逗\",,2010-10-10\r\n"));
    // A fresh form each pass, and an upper-case extension on the second, must still give the same
    // bytes.
    for (const QString& name : {QStringLiteral("out.csv"), QStringLiteral("OUT.TXT")}) {
        SCOPED_TRACE(name.toStdString());
        auto w = open();
        arrange(w.get());
        // The current record is set to 2 so the check after the export shows the export restored
        // it.
        w->Query1()->MoveTo(2);
        chosen = dir.filePath(name);
        // An old file is removed first so readAll can only see this pass's output.
        QFile::remove(chosen);
        ASSERT_TRUE(w->BtnSaveAs()->isEnabled());
        QTest::mouseClick(w->BtnSaveAs(), Qt::LeftButton);
        EXPECT_EQ(QFileInfo(proposedName).fileName(), QStringLiteral("成绩-名单-甲"));
        EXPECT_EQ(readAll(chosen), expected);
        EXPECT_EQ(w->Query1()->RecNo(), 2);
    }
    // One dialog call per pass.
    EXPECT_EQ(dialogCalls, 2);
}

// The workbook takes the display texts: numbers as numbers (thousands
// separators of the grid dropped), a zero the browser shows empty stays
// empty, dates as dates, the hidden column left out.
TEST_F(Export, GridToWorkbook)
{
    auto w = open();
    arrange(w.get());
    // An upper-case .XLS extension, with junk already at the path; the workbook must replace it,
    // or readXls fails on it.
    chosen = dir.filePath(QStringLiteral("out.XLS"));
    QFile f(chosen);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("an older file in the way");
    f.close();
    QTest::mouseClick(w->BtnSaveAs(), Qt::LeftButton);
    const Sheet s = readXls(chosen);
    // The sheet is named after the grid's object name.
    EXPECT_EQ(s.name, QStringLiteral("DBGrid1"));
    // Row A02 shows the difference: qty 0 becomes #0, but price 0, which the browser shows empty,
    // becomes an empty cell. A null born is empty too.
    const QList<QStringList> expected = {
        {QStringLiteral("价,格"), QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("日期")},
        {QStringLiteral("#1234567.5"), QStringLiteral("张三"), QStringLiteral("#12"), QStringLiteral("@2001-02-03")},
        {QString(), QStringLiteral("a,b"), QStringLiteral("#0"), QString()},
        {QStringLiteral("#2.25"), QStringLiteral("x\"y"), QStringLiteral("#3"), QStringLiteral("@1999-05-06")},
        {QString(), QStringLiteral("引\"号,逗"), QString(), QStringLiteral("@2010-10-10")},
    };
    EXPECT_EQ(s.rows, expected);
}

// ".xlsx" writes the newer workbook with the same cells.
TEST_F(Export, GridToXlsxWorkbook)
{
    auto w = open();
    arrange(w.get());
    chosen = dir.filePath(QStringLiteral("out.xlsx"));
    QFile::remove(chosen);
    QTest::mouseClick(w->BtnSaveAs(), Qt::LeftButton);
    // The workbook is read back through the import source, by the sheet name DBGrid1, with cells
    // as text, so numbers carry no '#'.
    auto table = OpenImportSource(chosen)->openTable(QStringLiteral("DBGrid1"));
    EXPECT_EQ(table->fieldNames(), (QStringList{QStringLiteral("价,格"), QStringLiteral("名称"), QStringLiteral("数量"),
                                               QStringLiteral("日期")}));
    // The captions come back as field names, so only the four data rows count.
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->cell(0, 0), QStringLiteral("1234567.5"));
    EXPECT_EQ(table->cell(0, 1), QStringLiteral("张三"));
    EXPECT_EQ(table->cell(3, 3), QStringLiteral("2010-10-10"));
}

// Names the ANSI code page cannot hold: the export asks first. Yes writes
// UTF-8 with a byte-order mark, No the code page with "?", Cancel nothing.
TEST_F(Export, TextFileWarnsBeforeLosingCharacters)
{
    // The first item holds characters outside the code page; the second holds only Chinese, which
    // must survive the "No" answer.
    QTreeWidget list;
    list.setObjectName(QStringLiteral("ListViewInbox"));
    list.setHeaderLabels({QStringLiteral("发件人"), QStringLiteral("标题")});
    new QTreeWidgetItem(&list, {QStringLiteral("Groß Muñoz"), QStringLiteral("Nguyễn")});
    new QTreeWidgetItem(&list, {QStringLiteral("张三"), QStringLiteral("报名")});
    // For each answer: the target file and the expected leading bytes. An empty start always
    // matches, so for No and Cancel only the content checks count.
    const struct {
        QMessageBox::StandardButton answer;
        const char* file;
        QByteArray start;
    } cases[] = {
        {QMessageBox::Yes, "utf8.csv", QByteArray("\xEF\xBB\xBF")},
        {QMessageBox::No, "ansi.csv", QByteArray()},
        {QMessageBox::Cancel, "none.csv", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        chosen = dir.filePath(QString::fromLatin1(c.file));
        QFile::remove(chosen);
        QString asked;
        // Only the csvlosschars question gets the case's answer; the written-file notice still
        // gets OK.
        answer = [&](const MessageRequest& r) {
            if (r.textKey != QLatin1String("csvlosschars")) return QMessageBox::Ok;
            asked = r.text;
            EXPECT_EQ(r.defaultButton, QMessageBox::Yes);
            return c.answer;
        };
        // Called directly with the list, bypassing any browser button; the result says whether a
        // file was written.
        const bool written = ExportGrids({&list});
        // The question has to name the lost characters, here ß and ễ.
        EXPECT_TRUE(asked.contains(QStringLiteral("ß")) && asked.contains(QStringLiteral("ễ"))) << asked.toStdString();
        EXPECT_EQ(written, c.answer != QMessageBox::Cancel);
        if (c.answer == QMessageBox::Cancel) {
            EXPECT_FALSE(QFile::exists(chosen));
            continue;
        }
        const QByteArray bytes = readAll(chosen);
        EXPECT_TRUE(bytes.startsWith(c.start));
        if (c.answer == QMessageBox::Yes)
            EXPECT_TRUE(QString::fromUtf8(bytes.mid(3)).startsWith(QStringLiteral("发件人,标题\r\nGroß Muñoz,Nguyễn\r\n")));
        else EXPECT_TRUE(FromAnsi(bytes).contains(QStringLiteral("张三,报名"))) << "the rest stays in the code page";
    }
}

// Cancel after two records: the file holds the header and those two.
TEST_F(Export, CancelKeepsRowsWritten)
{
    // whenModal is set before the click, because the click blocks while the progress dialog runs.
    for (const QString& name : {QStringLiteral("cut.csv"), QStringLiteral("cut.xls")}) {
        SCOPED_TRACE(name.toStdString());
        auto w = open();
        chosen = dir.filePath(name);
        whenModal<TFrmExportToExcelProc>([](TFrmExportToExcelProc* p) {
            EXPECT_EQ(p->windowTitle(), QStringLiteral("导出到Excel"));
            // A progress value of 2 means two records are done; closing the dialog at that point
            // stops the export. The connection uses p as its context, so it ends with the dialog.
            QObject::connect(p->ProgressBar1(), &QProgressBar::valueChanged, p, [p](int v) {
                if (v == 2) QTest::mouseClick(p->btnClose(), Qt::LeftButton);
            });
        });
        QTest::mouseClick(w->BtnSaveAs(), Qt::LeftButton);
        if (name.endsWith(QLatin1String(".csv"))) {
            // arrange() is not called here, so the columns stay in field order with code visible.
            EXPECT_EQ(readAll(chosen), ToAnsi(QStringLiteral("编号,名称,数量,\"价,格\",日期\r\n"
                                                             "A01,张三,12,1234567.5,2001-02-03\r\n"
                                                             "A02,\"a,b\",0,0,\r\n")));
        } else {
            // The header plus the two records.
            EXPECT_EQ(readXls(chosen).rows.size(), 3);
        }
    }
}

// No right: the information box and nothing else; a cancelled dialog
// writes nothing.
TEST_F(Export, RefusedOrCancelledWritesNothing)
{
    auto w = open();
    chosen = dir.filePath(QStringLiteral("none.csv"));
    // The catcher is scoped so it sees only the refusal box.
    CurrentUser().NoExporting = 1;
    {
        MessageBoxCatcher boxes;
        QTest::mouseClick(w->BtnSaveAs(), Qt::LeftButton);
        EXPECT_EQ(boxes.count, 1);
        EXPECT_EQ(boxes.text, GetMessageText(QStringLiteral("NoRightPlsContactAdmin")));
    }
    // A refused export never reaches the file dialog.
    EXPECT_EQ(dialogCalls, 0);
    CurrentUser().NoExporting = 0;
    chosen.clear();
    // chosen is empty, so the dialog is counted and then cancelled, and ExportGrids returns false.
    EXPECT_FALSE(ExportGrids({w->DBGrid1()}));
    EXPECT_EQ(dialogCalls, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.csv"))));
}

// A file that cannot be written is reported, not passed over.
TEST_F(Export, UnwritableFileIsReported)
{
    auto w = open();
    // mkpath is not called for this path, so the folder does not exist and the write fails.
    chosen = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
    MessageBoxCatcher boxes;
    EXPECT_FALSE(ExportGrids({w->DBGrid1()}));
    EXPECT_EQ(boxes.count, 1);
    EXPECT_EQ(boxes.title, GetMessageText(QStringLiteral("MTError")));
}

// List views: captions, then each item with its further columns.
TEST_F(Export, ListViewToTextAndWorkbook)
{
    // The proposed name comes from the host window's title, and the sheet name from the list's
    // object name.
    QWidget host;
    host.setWindowTitle(QStringLiteral("消息"));
    auto* list = new QTreeWidget(&host);
    list->setObjectName(QStringLiteral("lvInbox"));
    list->setHeaderLabels({QStringLiteral("主题"), QStringLiteral("发送人"), QStringLiteral("时间")});
    list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("通知,一"), QStringLiteral("张三"), QStringLiteral("10:00")}));
    // The empty middle column gives ",," in the text file and an empty cell in the sheet.
    list->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("b"), QString(), QStringLiteral("11:00")}));
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    chosen = dir.filePath(QStringLiteral("list.csv"));
    EXPECT_TRUE(ExportGrids({list}));
    EXPECT_EQ(QFileInfo(proposedName).fileName(), QStringLiteral("消息"));
    EXPECT_EQ(readAll(chosen), ToAnsi(QStringLiteral("主题,发送人,时间\r\n\"通知,一\",张三,10:00\r\nb,,11:00\r\n")));

    chosen = dir.filePath(QStringLiteral("list.xls"));
    EXPECT_TRUE(ExportGrids({list}));
    const Sheet s = readXls(chosen);
    EXPECT_EQ(s.name, QStringLiteral("lvInbox"));
    const QList<QStringList> expected = {
        {QStringLiteral("主题"), QStringLiteral("发送人"), QStringLiteral("时间")},
        {QStringLiteral("通知,一"), QStringLiteral("张三"), QStringLiteral("10:00")},
        {QStringLiteral("b"), QString(), QStringLiteral("11:00")},
    };
    EXPECT_EQ(s.rows, expected);
}

// The first export proposes the documents folder; the next one the folder
// last written to. A written file is named in a notice whose buttons open
// the file or its folder (here through the test's opener).
TEST_F(Export, ProposesTheLastFolderAndTellsWhereTheFileWent)
{
    QList<QUrl> opened;
    // The test's opener records each URL; the previous opener is kept and put back at the end.
    const DocumentOpener before = SetDocumentOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    auto w = open();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When there is no documents folder, home is the expected first proposal.
    if (!QFileInfo(documents).isDir()) documents = QDir::homePath();
    const QString sub = dir.filePath(QStringLiteral("导出"));
    ASSERT_TRUE(QDir().mkpath(sub));
    // Trace: first a.csv with the documents folder proposed, and Open opens the file. Then b.xls
    // with sub proposed, and Apply opens the folder. Then c.csv still with sub proposed. Then
    // d.csv with dir proposed, because c.csv was written there.
    struct Case {
        QString file;
        QString proposedFolder;
        QMessageBox::StandardButton button;
        QUrl opens;
    } cases[] = {
        {sub + QStringLiteral("/a.csv"), documents, QMessageBox::Open, QUrl::fromLocalFile(sub + QStringLiteral("/a.csv"))},
        {sub + QStringLiteral("/b.xls"), sub, QMessageBox::Apply, QUrl::fromLocalFile(sub)},
        {dir.filePath(QStringLiteral("c.csv")), sub, QMessageBox::Ok, QUrl()},
        {dir.filePath(QStringLiteral("d.csv")), dir.path(), QMessageBox::Ok, QUrl()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        opened.clear();
        MessageBoxCatcher notice(c.button);
        chosen = c.file;
        EXPECT_TRUE(ExportGrids({w->DBGrid1()}));
        // Only the folder of the proposal is compared, not its file name.
        EXPECT_EQ(QFileInfo(proposedName).absolutePath(), QFileInfo(c.proposedFolder).absoluteFilePath());
        EXPECT_EQ(notice.keys(), QStringList{QStringLiteral("ExportWritten")});
        // The notice names the file with native separators.
        EXPECT_TRUE(notice.text.contains(QDir::toNativeSeparators(c.file))) << notice.text.toStdString();
        EXPECT_EQ(notice.defaultButton, QMessageBox::Ok);
        EXPECT_EQ(opened, c.opens.isEmpty() ? QList<QUrl>{} : QList<QUrl>{c.opens});
    }
    SetDocumentOpener(before);
}

// ---- report manager -------------------------------------------------------

void touch(const QString& file)
{
    // Parent folders are created first; the minimal report XML is written when f closes at scope
    // end.
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\"?><TfrxReport/>");
}

// Joins the first two columns with a space, for example "02 乙".
QStringList rowsOf(const TFrmRepSetup& m)
{
    QStringList out;
    for (int i = 0; i < m.ListView1()->topLevelItemCount(); ++i)
        out << m.ListView1()->topLevelItem(i)->text(0) + QLatin1Char(' ') + m.ListView1()->topLevelItem(i)->text(1);
    return out;
}

// Answers the description question with `text`.
void answerInputQuery(const QString& text)
{
    // Must be armed before the call that opens the description dialog.
    whenModal<TFrmInputQuery>([text](TFrmInputQuery* q) {
        q->Edit1()->setText(text);
        q->BitBtn1()->click();
    });
}

// Opening from the report menu creates the folder and lists the standard
// template first; copy, describe, delete and import change files and rows
// together; the standard template can be neither described nor deleted.
TEST_F(Export, ReportManagerTemplates)
{
    auto w = open();
    // The standard template's row caption.
    const QString std = GetMessageText(QStringLiteral("standartReport"));
    // The template file exists but the template folder does not; triggering SetReport must create
    // the folder.
    touch(w->StandardTemplate());
    ASSERT_FALSE(QDir(w->TemplateFolder()).exists());
    QAction* setReport = w->PopupMenuReport()->findChild<QAction*>(QStringLiteral("SetReport"));
    ASSERT_NE(setReport, nullptr);
    ASSERT_TRUE(setReport->isEnabled());
    whenModal<TFrmRepSetup>([&](TFrmRepSetup* m) {
        EXPECT_EQ(m->windowTitle(), QStringLiteral("报表管理"));
        EXPECT_EQ(rowsOf(*m), QStringList{QStringLiteral("01 ") + std});
        m->BitBtn2()->click();
    });
    setReport->trigger();
    EXPECT_TRUE(QDir(w->TemplateFolder()).exists());

    // TemplateFolder() is joined directly to the file name, so the folder path must end with a
    // separator.
    touch(w->TemplateFolder() + QStringLiteral("乙.fr3"));
    TFrmRepSetup m(w.get());
    QTreeWidget* list = m.ListView1();
    EXPECT_EQ(rowsOf(m), (QStringList{QStringLiteral("01 ") + std, QStringLiteral("02 乙")}));

    // Copy of the standard template, then a copy onto an existing name.
    list->setCurrentItem(list->topLevelItem(0));
    answerInputQuery(QStringLiteral("甲"));
    // Copies the current row under the name 甲. The second copy, onto the existing 乙, adds no row:
    // the list grows only by "03 甲".
    m.BtnAddClick();
    EXPECT_TRUE(QFile::exists(w->TemplateFolder() + QStringLiteral("甲.fr3")));
    answerInputQuery(QStringLiteral("乙"));
    m.BtnAddClick();
    EXPECT_EQ(rowsOf(m), (QStringList{QStringLiteral("01 ") + std, QStringLiteral("02 乙"), QStringLiteral("03 甲")}));

    {
        MessageBoxCatcher boxes;
        list->setCurrentItem(list->topLevelItem(0));
        // The standard row can be neither described nor deleted; each attempt shows a box, two in
        // all, and the last one shows standreportcannotdel.
        m.BtnEditClick();
        m.BtnDeleteClick();
        EXPECT_EQ(boxes.count, 2);
        EXPECT_EQ(boxes.text, GetMessageText(QStringLiteral("standreportcannotdel")));
        list->clearSelection();
        list->setCurrentItem(nullptr);
        // With no current row, printing asks the operator to select a report.
        m.Print(1);
        EXPECT_EQ(boxes.text, GetMessageText(QStringLiteral("plsselreport")));
    }
    // Describe 乙 as 丙, then delete it (Yes).
    list->setCurrentItem(list->topLevelItem(1));
    answerInputQuery(QStringLiteral("丙"));
    // Describing renames the file from 乙.fr3 to 丙.fr3.
    m.BtnEditClick();
    EXPECT_TRUE(QFile::exists(w->TemplateFolder() + QStringLiteral("丙.fr3")));
    EXPECT_FALSE(QFile::exists(w->TemplateFolder() + QStringLiteral("乙.fr3")));
    {
        // Yes confirms the delete; the rows are then renumbered, so 甲 becomes 02.
        MessageBoxCatcher yes(QMessageBox::Yes);
        m.BtnDeleteClick();
        EXPECT_EQ(yes.count, 1);
    }
    EXPECT_FALSE(QFile::exists(w->TemplateFolder() + QStringLiteral("丙.fr3")));
    EXPECT_EQ(rowsOf(m), (QStringList{QStringLiteral("01 ") + std, QStringLiteral("02 甲")}));

    // Import A.FR3 (described "A") and export 甲 beside it.
    const QString outside = dir.filePath(QStringLiteral("in/A.FR3"));
    touch(outside);
    // Opening for import returns the outside file. Saving for export must propose the template's
    // own path and receives a path beside the imported file.
    SetRepSetupFileDialog([&](QWidget*, bool save, const QString& proposed, const QString& filter) {
        EXPECT_EQ(filter, QStringLiteral("Report File(*.fr3)|*.fr3"));
        if (!save) return outside;
        EXPECT_EQ(proposed, w->TemplateFolder() + QStringLiteral("甲.fr3"));
        return dir.filePath(QStringLiteral("in/甲.fr3"));
    });
    m.BtnImportClick();
    list->setCurrentItem(list->topLevelItem(1));
    m.btnExportClick();
    SetRepSetupFileDialog(nullptr);
    // The imported file keeps its name A.FR3 and is listed with the caption "A".
    EXPECT_EQ(rowsOf(m), (QStringList{QStringLiteral("01 ") + std, QStringLiteral("02 甲"), QStringLiteral("03 A")}));
    EXPECT_TRUE(QFile::exists(w->TemplateFolder() + QStringLiteral("A.FR3")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("in/甲.fr3"))));
}

// "固定使用当前报表模板" with the standard row stores its caption; the menu
// then ticks "StdReport"; without the tick OK stores nothing.
TEST_F(Export, ReportManagerStoresTheChoice)
{
    auto w = open();
    touch(w->TemplateFolder() + QStringLiteral("甲.fr3"));
    // The choice goes into report.ini in the report folder, under the key "default" in the form's
    // layout section.
    const QString ini = TBaseDataForm::ReportFolder() + QStringLiteral("report.ini");
    // The unticked pass runs first and must store nothing; the ticked pass then stores the
    // standard caption.
    for (const bool tick : {false, true}) {
        whenModal<TFrmRepSetup>([tick](TFrmRepSetup* m) {
            m->ListView1()->setCurrentItem(m->ListView1()->topLevelItem(0));
            m->chkAsDefault()->setChecked(tick);
            m->BitBtn1()->click();
        });
        w->PopupMenuReport()->findChild<QAction*>(QStringLiteral("SetReport"))->trigger();
        EXPECT_EQ(ReadIniString(ini, QStringLiteral("default"), w->LayoutSection()),
                  tick ? GetMessageText(QStringLiteral("standartReport")) : QString());
    }
    // Once stored, the menu ticks StdReport.
    EXPECT_TRUE(w->PopupMenuReport()->findChild<QAction*>(QStringLiteral("StdReport"))->isChecked());
    TFrmRepSetup m(w.get());
    // Reopening the manager selects the stored row.
    EXPECT_EQ(m.ListView1()->currentItem(), m.ListView1()->topLevelItem(0));
}

// The windows' language sections are complete in both files.
TEST_F(Export, LanguageSections)
{
    TFrmExportToExcelProc p;
    auto owner = open();
    TFrmRepSetup r(owner.get());
    for (QWidget* window : {static_cast<QWidget*>(&p), static_cast<QWidget*>(&r)}) {
        // Uses the window's existing TMultilanguage if there is one, otherwise creates one
        // parented to the window. Its missing keys are then checked against both installed
        // language files.
        TMultilanguage* ml = TMultilanguage::Of(window) ? TMultilanguage::Of(window) : new TMultilanguage(window);
        for (const QString& lang : {QStringLiteral("CHINESE_SIMPLIFIED"), QStringLiteral("ENGLISH")})
            EXPECT_EQ(ml->MissingKeys(InstalledLanguageFileName(lang)), QStringList())
                << window->objectName().toStdString() << " " << lang.toStdString();
    }
}

} // namespace

#include "ExportTest.moc"
