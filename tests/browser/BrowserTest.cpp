// The browser framework driven offscreen through a small register over a
// table of the suite's database: quick search, banner, sorting, the search,
// sort and column dialogs, add/edit/delete, the classification tree and the
// photo panel.
#include "data/TextMatch.h"
#include "common/AnsiCodec.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/BasicDataFLInputU.h"
#include "forms/ColumnPropertyU.h"
#include "forms/GridStyle.h"
#include "forms/InputQueryU.h"
#include "forms/SearchU.h"
#include "forms/SortU.h"
#include "report/DisplayList.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/FitPicture.h"
#include "forms/controls/KeyComboBox.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestDatabase.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Class code of the tree's root. A click on the root, or on an item with no code, empties filter
// slot 0, so the register shows the rows of every class.
const QString kRoot = QStringLiteral("0000000000");

// The register under test: every designed column kind, a tree of classes
// filtering slot 0, add and edit that count what reached them.
class TFrmTestReg : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    // Builds the register before it is shown. The statement, the photo source (table, key column,
    // picture column), the seven grid columns, the update description and the tree's class query
    // are all set here. No fetch happens until FormShow.
    TFrmTestReg()
    {
        BaseSQL = QStringLiteral("select * from t_reg");
        SetPhotoSource({QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"), QStringLiteral("Photograph")});
        // The seven designed columns fix the positions that later tests index: 0 code, 1 name, 2
        // qty, 3 price, 4 born, 5 note, 6 YDYID. This is why the grid keeps seven columns even
        // after a refused statement.
        SetGridColumns({{QStringLiteral("code"), QStringLiteral("编号"), 0, true},
                        {QStringLiteral("name"), QStringLiteral("名称")},
                        {QStringLiteral("qty"), QStringLiteral("数量")},
                        {QStringLiteral("price"), QStringLiteral("价格")},
                        {QStringLiteral("born"), QStringLiteral("日期")},
                        {QStringLiteral("note"), QStringLiteral("备注")},
                        {QStringLiteral("YDYID"), QStringLiteral("运动员")}});
        // Saving cached edits writes these eight fields of t_reg, cls included although no grid
        // column shows it. The third list names code, the table's primary key, as the column that
        // finds the row to write.
        Query1()->SetUpdateDescription({QStringLiteral("t_reg"),
                                        {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("qty"),
                                         QStringLiteral("price"), QStringLiteral("born"), QStringLiteral("note"),
                                         QStringLiteral("YDYID"), QStringLiteral("cls")},
                                        {QStringLiteral("code")}});
        // The class tree is filled from t_cls in code order. The two-digit levels of each code
        // decide the parent and child relations that the tree tests check.
        Table1()->SetSQL(QStringLiteral("select code, caption from t_cls order by code"));
    }
    // Counts only the adds that BeginAdd let through. The tests read it to tell a refused add (for
    // example, a pending save the server turned down) from one that ran.
    int adds = 0;
    // Counts edits BeginEdit allowed. It stays at 1 after a double-click and a delete on an empty
    // register, which shows that neither reached this point.
    int edits = 0;
    int treeClicks = 0;
    void BtnAddClick() override
    {
        // BeginAdd first saves any pending grid edit; when that save fails it returns false and
        // the counter is left alone.
        if (!BeginAdd()) return;
        ++adds;
    }
    void BtnEditClick() override
    {
        if (!BeginEdit()) return;
        ++edits;
    }
    // Report variable hook. Only the name DBD, in any case, is answered, always with the same team
    // name, so the preview test can expect "A01-代表队甲". Every other name returns false and is left
    // to the caller.
    bool frxReport1GetValue(const QString& name, QVariant* value) override
    {
        if (name.compare(QLatin1String("DBD"), Qt::CaseInsensitive) != 0) return false;
        *value = QStringLiteral("代表队甲");
        return true;
    }
    // Tree click: turns the clicked node's code into the class filter in slot 0. For example,
    // 0201010000 gives cls="0201010000". The root or an empty code clears the slot.
    void TreeView1Click() override
    {
        ++treeClicks;
        const QString code = NodeCode(TreeView1()->currentItem());
        // The code passes through SqlEscape before it is wrapped in double quotes, because the
        // filter is pasted straight into the composed statement.
        FilterSlots[0] = code.isEmpty() || code == kRoot ? QString() : QStringLiteral("cls=\"") + SqlEscape(code) + QLatin1Char('"');
        // Tree clicks can arrive while the window is still being built. Refreshing only after
        // FormShow has run avoids a fetch before the window is shown.
        if (m_shown) RefreshData();
    }

protected:
    void FormShow() override
    {
        // The base FormShow runs first, so the stored layout and the sort it restores are in place
        // before the first fetch.
        TBasicDataFLInputForm::FormShow();
        m_shown = true;
        // The first fetch happens here. That is why open() returns a window whose Query1 already
        // holds the four rows.
        RefreshData();
    }

private:
    bool m_shown = false;
};

// Encodes a solid-colour picture of the given size as JPEG in memory. A 40x30 picture shows at its
// own size in the photo panel; a 1600x1200 one has to be scaled.
QByteArray jpegBytes(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    return out;
}

// Runs `fn` on the first modal widget of type D once it is shown.
template <class D> void whenModal(std::function<void(D*)> fn)
{
    // Polls every 5 ms for the active modal widget. It must be armed before the call that opens
    // the dialog, because that call blocks inside the dialog's own event loop until the dialog
    // closes. The timer has no parent and deletes itself after its one match.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before fn runs, so fn is called exactly once even if it spins the event loop
            // while clicking buttons.
            timer->stop();
            timer->deleteLater();
            fn(d);
        }
    });
    timer->start();
}

// Types text as the keyboard would, Chinese characters included.
void typeText(QWidget* w, const QString& text)
{
    // Each character is sent as event text with Key_unknown, so characters that have no key code,
    // such as Chinese ones, still reach the line edit as typed input.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Fixture for every browser test. It holds one database for the whole suite, and for each test a
// fresh program folder and a data module connected to that database.
class Browser : public ::testing::Test {
protected:
    // Created once in SetUpTestSuite and shared by all tests. SetUp recreates the test tables each
    // time, so no test sees another's rows.
    static inline TestDatabase* db = nullptr;
    // A per-test program folder, so the ini, language files, log and stored window layout of one
    // test never reach the next.
    QTemporaryDir dir;
    // The data module is created after the folder and ini are in place, and is destroyed in
    // TearDown before the program folder is cleared.
    std::unique_ptr<TDM> dm;

    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_browser")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        // Every test stops at once when the suite database could not be created, with the
        // database's error text.
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        // Order matters. The language files and the ini go into the temporary folder before it
        // becomes the program folder, and the language is chosen before the message texts load, so
        // GetMessageText returns the simplified Chinese texts the tests compare with.
        CopyInstalledLanguageFiles(dir.path());
        db->writeStockIni(dir.path());
        SetProgramFolder(dir.path());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
        // t_child is dropped first because its foreign key references t_reg. t_reg and t_cls are
        // latin1, so Chinese text is stored as code-page bytes. t_child lets the delete test make
        // the server refuse a delete. kf_yun_dong_yuan is emptied so only the two photo rows below
        // exist.
        const QByteArray setup =
            "drop table if exists t_child; drop table if exists t_reg; drop table if exists t_cls;"
            "create table t_reg (code varchar(10) not null primary key, name varchar(40), qty int, price double,"
            " born date, note text, YDYID varchar(6), cls char(10)) engine=InnoDB default charset=latin1;"
            "create table t_child (code varchar(10), foreign key (code) references t_reg(code)) engine=InnoDB;"
            "create table t_cls (code char(10) not null primary key, caption varchar(40)) default charset=latin1;"
            "delete from kf_yun_dong_yuan;";
        ASSERT_EQ(db->exec(setup), QString());
        // Four rows chosen for the tests. A01 carries a memo of 300 'm' plus 尾 for the display and
        // auto-width tests. A02 李四12 and its December date match the keyword 12, and its zero
        // price shows empty. B03 and B04 have no athlete. B04's name is x"y\z, because the doubled
        // backslash in the SQL literal becomes one backslash.
        const QString rows = QStringLiteral(
            "insert into t_reg values "
            "('A01','张三',12,1234567.891,'2001-02-03','%1','000001','0101000000'),"
            "('A02','李四12',7,0,'2002-12-01','short','000002','0102000000'),"
            "('B03','王五',3,2.5,'1999-05-06',null,'','0201010000'),"
            "('B04','x\"y\\\\z',12,12,null,'n','','0201010000');"
            "insert into t_cls values ('0000000000',' 全部 '),('0100000000','北京'),('0101000000','朝阳'),"
            "('0102000000','海淀'),('0200000000','上海'),('0201000000','浦东'),('0201010000','陆家嘴');")
                                 .arg(QString(300, QLatin1Char('m')) + QStringLiteral("尾"));
        // The whole statement goes through ToAnsi, so the Chinese captions and names reach the
        // latin1 columns in the code page.
        ASSERT_EQ(db->exec(ToAnsi(rows)), QString());
        // Athlete 000001 (row A01) gets a 40x30 JPEG and 000002 (row A02) a NULL photograph. The
        // photo test relies on both.
        ASSERT_EQ(db->exec("insert into kf_yun_dong_yuan (YDYID, YDYName, Photograph) values ('000001','p1'," +
                           SqlHexLiteral(jpegBytes(QSize(40, 30))) + "),('000002','p2',NULL)"),
                  QString());
        // Windows are translated only when the installed file has their section.
        IniFile installed(InstalledLanguageFileName());
        // The installed (Chinese) file gets a FrmTestReg section, so the register is translated at
        // all.
        installed.WriteString(QStringLiteral("FrmTestReg"), QStringLiteral("LabelOrderBy.Caption"), QStringLiteral("排序依据："));
        installed.WriteString(QStringLiteral("FrmTestReg"), QStringLiteral("chkContainChild.Caption"), QStringLiteral("包含下级"));
        ASSERT_TRUE(installed.UpdateFile());
        // The English file supplies the captions that the language-change test expects: the child
        // check box, the keyword hint "Keyword", and "Name" as the title of grid column 1.
        IniFile english(InstalledLanguageFileName(QStringLiteral("ENGLISH")));
        english.WriteString(QStringLiteral("FrmTestReg"), QStringLiteral("chkContainChild.Caption"), QStringLiteral("Include children"));
        english.WriteString(QStringLiteral("FrmTestReg"), QStringLiteral("edtKeyWord.Hint"), QStringLiteral("Keyword"));
        english.WriteString(QStringLiteral("FrmTestReg"), QStringLiteral("DBGrid1.Columns[1].Title.Caption"), QStringLiteral("Name"));
        ASSERT_TRUE(english.UpdateFile());
        // Connected only after the ini points at the suite database.
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(dm->ConnectDatabase()) << dm->GetErrorText().toStdString();
    }
    void TearDown() override
    {
        // The data module goes first, while the program folder is still set. The temporary folder
        // is removed with the fixture afterwards.
        dm.reset();
        SetProgramFolder(QString());
    }

    // Opens the register as the operator would and waits until it is the active window, because
    // the keyword hint and key clicks depend on focus. Tests call close() before reset(): closing
    // stores the layout, sort and histories, and reset() then destroys the window.
    static std::unique_ptr<TFrmTestReg> open()
    {
        auto w = std::make_unique<TFrmTestReg>();
        // Delete-on-close is off because the returned unique_ptr owns the window, and a close must
        // not free it under the test.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // A fixed size keeps the header section positions and the splitter heights the same from
        // run to run.
        w->resize(1000, 600);
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    static QString colWidth(const QString& key)
    {
        // Reads one key of the FrmTestReg section of the column-width ini. The window keeps its
        // sort keys, histories, tree width and search dialog state there. A missing key reads as
        // an empty string.
        return IniFile(TBaseForm::ColWidthIniFileName()).ReadString(QStringLiteral("FrmTestReg"), key);
    }
    static QStringList column(DataSet* q, const QString& field)
    {
        QStringList out;
        // Walks every record by position rather than the current record, so the result shows the
        // full order of the data set.
        for (int r = 0; r < q->RecordCount(); ++r) out << q->ValueAt(r, q->FieldIndex(field)).toString();
        return out;
    }
    static void quickSearch(TFrmTestReg& w, const QString& keyword)
    {
        // Focus comes first. While the box is unfocused it shows the hint, and entering it clears
        // the text, which would wipe a keyword set before.
        w.edtKeyWord()->setFocus();
        w.edtKeyWord()->setEditText(keyword);
        QTest::mouseClick(w.SpeedButton1(), Qt::LeftButton);
    }
};

// ---- composing -----------------------------------------------------------------

TEST_F(Browser, ComposedStatementJoinsSlotsAndSortTerms)
{
    // One composing case. Filters fill FilterSlots from slot 0, and empty strings leave a slot
    // empty; sort fills SortTerms the same way.
    struct Case {
        QString base;
        QStringList filters; // slot 0..n
        QString search;
        QStringList sort;
        QString expected;
    };
    // The expected statements show the rules. Empty slots and sort terms are skipped. The first
    // condition adds " where ", or " and " when the base already has a lowercase where. The search
    // condition follows the slots, and the sort terms are joined by commas after " order by ".
    const QList<Case> cases{
        {QStringLiteral("select * from t"), {}, {}, {}, QStringLiteral("select * from t")},
        {QStringLiteral("select * from t"), {QStringLiteral("a=1"), {}, QStringLiteral("b=2")}, {}, {},
         QStringLiteral("select * from t where a=1 and b=2")},
        {QStringLiteral("select a.*,b.N from t a,u b where a.K=b.K"), {QStringLiteral("a=1")}, QStringLiteral("(x like \"%1%\")"),
         {QStringLiteral("N asc"), {}, QStringLiteral("K desc")},
         QStringLiteral("select a.*,b.N from t a,u b where a.K=b.K and a=1 and (x like \"%1%\") order by N asc,K desc")},
        // "WHERE" in capitals is not recognised: the base must spell it as the registers do.
        {QStringLiteral("select * from t WHERE 1"), {QStringLiteral("a=1")}, {}, {}, QStringLiteral("select * from t WHERE 1 where a=1")},
    };
    // Never shown, so ComposeSQL is checked without any fetch.
    TFrmTestReg w;
    for (const Case& c : cases) {
        w.BaseSQL = c.base;
        // Cleared for each case, so slots and sort terms from an earlier case do not leak into the
        // next expected statement.
        w.FilterSlots = {};
        for (int i = 0; i < c.filters.size(); ++i) w.FilterSlots[size_t(i)] = c.filters[i];
        w.SearchCondition = c.search;
        w.SortTerms = {};
        for (int i = 0; i < c.sort.size(); ++i) w.SortTerms[size_t(i)] = c.sort[i];
        EXPECT_EQ(w.ComposeSQL(), c.expected);
    }
}

// ---- quick search and banner ---------------------------------------------------

TEST_F(Browser, QuickSearchNumberAndTextWithBannerAndCancel)
{
    // Baseline: no filter, no search and no banner after the first fetch.
    auto w = open();
    ASSERT_EQ(w->Query1()->RecordCount(), 4);
    EXPECT_EQ(w->LastSQL(), QStringLiteral("select * from t_reg"));
    EXPECT_FALSE(w->SearchBannerVisible());

    // A number compares numeric columns, a like term for the rest; the memo never takes part.
    quickSearch(*w, QStringLiteral(" 12 "));
    // Each text column's term is wrapped in parentheses, as the quick search wraps it.
    auto text = [](const char* column, const QString& keyword) {
        return QLatin1Char('(') + AnsiTextCondition(QString::fromLatin1(column), keyword, TextMatch::Contains) + QLatin1Char(')');
    };
    // The keyword " 12 " is trimmed to 12. Because it is a number, qty and price compare with =,
    // while code, name, born and YDYID get contains terms. The order follows the grid columns, and
    // note is missing.
    EXPECT_EQ(w->LastSQL(), QStringLiteral("select * from t_reg where (") + text("code", QStringLiteral("12")) +
                                QStringLiteral(" or ") + text("name", QStringLiteral("12")) +
                                QStringLiteral(" or (qty=12) or (price=12) or ") + text("born", QStringLiteral("12")) +
                                QStringLiteral(" or ") + text("YDYID", QStringLiteral("12")) + QLatin1Char(')'));
    EXPECT_EQ(w->Query1()->RecordCount(), 3); // qty 12 twice, name 李四12 and born 2002-12-01 once
    EXPECT_TRUE(w->SearchBannerVisible());
    // The banner is nine spaces followed by the formatted result message with the keyword and the
    // count, here 12 and 3.
    EXPECT_EQ(w->SearchBannerText(), QString(9, QLatin1Char(' ')) + FormatText(GetMessageText(QStringLiteral("searchresultof")), {QStringLiteral("12"), 3}));
    // The trimmed keyword is placed at the top of the keyword history.
    EXPECT_EQ(w->edtKeyWord()->itemText(0), QStringLiteral("12"));

    // A hidden column never takes part; quotes and backslashes of a text
    // keyword stand for themselves.
    w->DBGrid1()->horizontalHeader()->setSectionHidden(4, true);
    // With born hidden it drops out. Since x"y\z is not a number, qty and price now get contains
    // terms like the text columns.
    const QString odd = QStringLiteral("x\"y\\z");
    quickSearch(*w, odd);
    EXPECT_EQ(w->LastSQL(), QStringLiteral("select * from t_reg where (") + text("code", odd) + QStringLiteral(" or ") +
                                text("name", odd) + QStringLiteral(" or ") + text("qty", odd) + QStringLiteral(" or ") +
                                text("price", odd) + QStringLiteral(" or ") + text("YDYID", odd) + QLatin1Char(')'));
    EXPECT_EQ(column(w->Query1(), QStringLiteral("code")), QStringList{QStringLiteral("B04")});
    // 1a2 does not read as a number, so no numeric equality term appears and no row matches.
    quickSearch(*w, QStringLiteral("1a2"));
    EXPECT_FALSE(w->LastSQL().contains(QStringLiteral("qty=")));
    EXPECT_EQ(w->Query1()->RecordCount(), 0);
    EXPECT_TRUE(w->SearchBannerVisible()); // nothing found still shows the banner
    EXPECT_TRUE(w->SearchBannerText().endsWith(FormatText(GetMessageText(QStringLiteral("searchresultof")), {QStringLiteral("1a2"), 0})));

    // History: a keyword further down moves to the top.
    EXPECT_EQ(w->edtKeyWord()->itemText(0), QStringLiteral("1a2"));
    // History trace: after " 12 ", x"y\z and 1a2 the list is 1a2, x"y\z, 12. Searching 12 again
    // moves it to the top instead of adding it twice.
    quickSearch(*w, QStringLiteral("12"));
    QStringList history;
    for (int i = 0; i < w->edtKeyWord()->count(); ++i) history << w->edtKeyWord()->itemText(i);
    EXPECT_EQ(history, (QStringList{QStringLiteral("12"), QStringLiteral("1a2"), QStringLiteral("x\"y\\z")}));

    // Clicking the banner cancels the search.
    QTest::mouseClick(w->PanelSearchResultDesc(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_FALSE(w->SearchBannerVisible());
    EXPECT_TRUE(w->SearchCondition.isEmpty());
    EXPECT_EQ(w->LastSQL(), QStringLiteral("select * from t_reg"));
    EXPECT_EQ(w->Query1()->RecordCount(), 4);

    // An empty keyword gives the balloon and no query.
    w->edtKeyWord()->setEditText(QStringLiteral("   "));
    const QString before = w->LastSQL();
    w->SpeedButton1Click();
    ASSERT_NE(CurrentBalloonTip(), nullptr);
    EXPECT_EQ(w->LastSQL(), before);

    // The history is stored when the window goes.
    w.reset();
    EXPECT_EQ(CommaTextSplit(colWidth(QStringLiteral("FullTextSearch"))), history);
}

TEST_F(Browser, RefusedStatementIsLoggedShownAndLeavesAnEmptyUsableGrid)
{
    auto w = open();
    MessageBoxCatcher boxes;
    // An unknown column in slot 1 makes the server refuse the composed statement.
    w->FilterSlots[1] = QStringLiteral("nosuchcolumn=1");
    EXPECT_FALSE(w->RefreshData());
    // The error box is shown through the event loop, so the test waits before counting it.
    QTest::qWait(50);
    EXPECT_EQ(boxes.count, 1);
    EXPECT_EQ(boxes.title, GetMessageText(QStringLiteral("MTError")));
    // The box text carries the server's error number after a blank line.
    EXPECT_TRUE(boxes.text.contains(QStringLiteral("\n\nERROR 1054: "))) << boxes.text.toStdString();
    EXPECT_EQ(w->DBGrid1()->model()->rowCount(), 0);
    // The refused statement is written to today's log file.
    QFile log(LogFileName(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("select * from t_reg where nosuchcolumn=1"));
    // Still usable: the columns stay and the next statement fetches.
    w->FilterSlots[1].clear();
    EXPECT_TRUE(w->RefreshData());
    EXPECT_EQ(w->DBGrid1()->model()->rowCount(), 4);
    EXPECT_EQ(w->DBGrid1()->model()->columnCount(), 7);
}

TEST_F(Browser, DisplayHandlersCurrentRowColourAndRefreshKeepsTheBanner)
{
    auto w = open();
    QAbstractItemModel* m = w->DBGrid1()->model();
    // Price display: 1234567.891 is shown with thousands separators and two decimals, zero is
    // shown as an empty cell, and 2.5 as 2.50.
    EXPECT_EQ(m->data(m->index(0, 3)).toString(), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(m->data(m->index(1, 3)).toString(), QString()); // zero shows empty
    EXPECT_EQ(m->data(m->index(2, 3)).toString(), QStringLiteral("2.50"));
    // The memo column shows its whole text, not a cut-off preview.
    EXPECT_EQ(m->data(m->index(0, 5)).toString(), QString(300, QLatin1Char('m')) + QStringLiteral("尾")); // memo in full
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("张三"));
    // Numbers stand right, text left, unless the stored layout says otherwise.
    EXPECT_EQ(GridStyles(w->DBGrid1())->style(2).alignment, 1);
    EXPECT_EQ(GridStyles(w->DBGrid1())->style(1).alignment, 0);
    // Only the current record's cells carry a background colour; the other rows have none.
    w->Query1()->MoveTo(2);
    EXPECT_EQ(m->data(m->index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(189, 208, 242));
    EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid());

    // F5 runs the same statement again and leaves the banner text alone.
    quickSearch(*w, QStringLiteral("12"));
    const QString sql = w->LastSQL();
    const QString banner = w->SearchBannerText();
    ASSERT_EQ(db->exec("insert into t_reg (code, qty) values ('C05', 12)"), QString());
    QTest::keyClick(w->DBGrid1(), Qt::Key_F5);
    EXPECT_EQ(w->Query1()->RecordCount(), 4);
    EXPECT_EQ(w->Query1()->SQL(), sql);
    EXPECT_EQ(w->SearchBannerText(), banner);
}

// ---- sorting -------------------------------------------------------------------

TEST_F(Browser, TitleClicksCycleTheSortAndTheStoredKeys)
{
    auto w = open();
    QHeaderView* h = w->DBGrid1()->horizontalHeader();
    // A point inside the header section of column 1 (name), away from its edges so the click does
    // not land on a resize handle.
    const QPoint nameTitle(h->sectionViewportPosition(1) + 5, h->height() / 2);
    struct Step {
        QString term;
        QString index;
        QString type;
        QStringList codes;
    };
    // Three clicks on one title cycle ascending, descending and no sort. The stored
    // OrderIndex/OrderType go 1/0, then 1/1, then -1/-1.
    const QList<Step> steps{
        {QStringLiteral("name asc"), QStringLiteral("1"), QStringLiteral("0"), {}},
        {QStringLiteral("name desc"), QStringLiteral("1"), QStringLiteral("1"), {}},
        {QString(), QStringLiteral("-1"), QStringLiteral("-1"), {}},
    };
    QList<QStringList> orders;
    for (const Step& s : steps) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, nameTitle);
        EXPECT_EQ(w->SortTerms[0], s.term);
        EXPECT_EQ(colWidth(QStringLiteral("OrderIndex")), s.index);
        EXPECT_EQ(colWidth(QStringLiteral("OrderType")), s.type);
        orders << column(w->Query1(), QStringLiteral("name"));
    }
    // After the third click no order by is left.
    EXPECT_TRUE(w->LastSQL().endsWith(QStringLiteral("select * from t_reg")));
    QStringList reversed = orders[0];
    std::reverse(reversed.begin(), reversed.end());
    // The names are all different, so the descending order must be exactly the ascending one
    // reversed.
    EXPECT_EQ(orders[1], reversed);

    // Sort dialog: three levels, stored and restored at the next opening.
    whenModal<TfrmSort>([](TfrmSort* d) {
        d->cboFields(0)->setCurrentIndex(3); // 数量
        d->rbDesc(0)->setChecked(true);
        d->cboFields(1)->setCurrentIndex(1); // 编号
        QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    });
    w->btnMoreSortClick();
    EXPECT_EQ(w->SortTerms[0], QStringLiteral("qty desc"));
    EXPECT_EQ(w->SortTerms[1], QStringLiteral("code asc"));
    EXPECT_TRUE(w->LastSQL().endsWith(QStringLiteral("order by qty desc,code asc")));
    // qty desc puts A01 and B04 (both 12) first, and code asc breaks the tie in favour of A01.
    EXPECT_EQ(column(w->Query1(), QStringLiteral("code")).first(), QStringLiteral("A01"));
    EXPECT_EQ(w->cboFields1()->currentText(), QStringLiteral("数量"));
    EXPECT_TRUE(w->sbtndesc()->isChecked());
    // Closing stores the sort levels, so the reopened window restores them and fetches with the
    // same order by.
    w->close();
    w.reset();

    auto again = open();
    EXPECT_EQ(again->SortTerms[0], QStringLiteral("qty desc"));
    EXPECT_EQ(again->SortTerms[1], QStringLiteral("code asc"));
    EXPECT_EQ(again->cboFields1()->currentText(), QStringLiteral("数量"));
    EXPECT_TRUE(again->sbtndesc()->isChecked());
    EXPECT_TRUE(again->LastSQL().endsWith(QStringLiteral("order by qty desc,code asc")));
    again->close();
    again.reset();

    // Sort and column positions outside the grid are ignored.
    WriteIniInteger(TBaseForm::ColWidthIniFileName(), QStringLiteral("FrmTestReg"), QStringLiteral("OrderIndex"), 99);
    WriteIniInteger(TBaseForm::ColWidthIniFileName(), QStringLiteral("FrmTestReg"), QStringLiteral("OrderIndex2"), 7);
    WriteIniInteger(TBaseForm::ColWidthIniFileName(), QStringLiteral("FrmTestReg"), QStringLiteral("DBGrid1.qty.Index"), 99);
    auto third = open();
    EXPECT_TRUE(third->SortTerms[0].isEmpty());
    EXPECT_TRUE(third->SortTerms[1].isEmpty());
    EXPECT_EQ(third->cboFields1()->currentIndex(), 0);
    EXPECT_EQ(third->DBGrid1()->horizontalHeader()->visualIndex(2), 2);
}

// A browser without designed columns takes them from its first result,
// then applies the stored layout and sort.
class TFrmPlainBrowser : public TBaseDataForm {
    Q_OBJECT
public:
    // Without designed columns, the grid's columns come from the result of this statement: code,
    // name and qty.
    TFrmPlainBrowser() { BaseSQL = QStringLiteral("select code, name, qty from t_reg"); }

protected:
    void FormShow() override
    {
        // The base FormShow runs before the fetch, and the test expects the stored sort to be
        // applied once the first result has created the columns.
        TBaseDataForm::FormShow();
        RefreshData();
    }
};

TEST_F(Browser, GridWithoutDesignedColumnsRestoresItsSortAfterTheFirstFetch)
{
    const QString ini = TBaseForm::ColWidthIniFileName();
    // Stored sort: column 2 (qty) with type 1 (descending), as the title-click test showed. A
    // width of -1 for code hides that column.
    WriteIniInteger(ini, QStringLiteral("FrmPlainBrowser"), QStringLiteral("OrderIndex"), 2);
    WriteIniInteger(ini, QStringLiteral("FrmPlainBrowser"), QStringLiteral("OrderType"), 1);
    WriteIniInteger(ini, QStringLiteral("FrmPlainBrowser"), QStringLiteral("DBGrid1.code.Width"), -1);
    TFrmPlainBrowser w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.DBGrid1()->model()->columnCount(), 3);
    EXPECT_EQ(w.SortTerms[0], QStringLiteral("qty desc"));
    EXPECT_EQ(w.LastSQL(), QStringLiteral("select code, name, qty from t_reg order by qty desc"));
    EXPECT_EQ(w.cboFields1()->currentText(), QStringLiteral("qty"));
    EXPECT_TRUE(w.DBGrid1()->horizontalHeader()->isSectionHidden(0));
    EXPECT_EQ(w.Query1()->ValueAt(0, 2).toInt(), 12);
    // The grid's context menu opens the column properties dialog.
    auto* menu = w.DBGrid1()->property("popupMenu").value<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QAction* prop = menu->findChild<QAction*>(QStringLiteral("ShowColumnProperties"));
    ASSERT_NE(prop, nullptr);
    ASSERT_TRUE(prop->isEnabled());
    bool opened = false;
    // The column dialog lists the three fetched columns; BitBtn2 closes it.
    whenModal<TFrmColumnProperty>([&](TFrmColumnProperty* d) {
        opened = d->CheckListBoxColumns()->count() == 3;
        QTest::mouseClick(d->BitBtn2(), Qt::LeftButton);
    });
    prop->trigger();
    EXPECT_TRUE(opened);

    // After a refused statement the columns come back with their stored layout.
    {
        MessageBoxCatcher boxes;
        w.FilterSlots[1] = QStringLiteral("nosuchcolumn=1");
        EXPECT_FALSE(w.RefreshData());
        EXPECT_EQ(w.DBGrid1()->model()->columnCount(), 0);
        w.FilterSlots[1].clear();
        EXPECT_TRUE(w.RefreshData());
    }
    EXPECT_EQ(w.DBGrid1()->model()->columnCount(), 3);
    EXPECT_TRUE(w.DBGrid1()->horizontalHeader()->isSectionHidden(0));
    EXPECT_EQ(w.cboFields1()->currentText(), QStringLiteral("qty"));
    w.close();
}

// ---- search dialog -------------------------------------------------------------

TEST_F(Browser, SearchDialogConditionsByOperatorAndFieldType)
{
    auto w = open();
    // A dialog over the shown grid, using the register's layout section for its stored state.
    TFrmSearch dlg(w.get(), w->DBGrid1(), w->LayoutSection(), true, true);
    ASSERT_EQ(dlg.cboOperators1()->count(), 9);
    struct Case {
        // Positions in the dialog's field list follow the visible grid columns. YDYID is 6 and is
        // not used here.
        int field; // listed position: 0 code, 1 name, 2 qty, 3 price, 4 born, 5 note
        int op;
        QString value;
        bool caseSensitive;
        QString expected;
    };
    // The operators, read from the expected conditions, are 0 equal, 1 not equal, 2 greater, 3
    // less, 4 empty, 5 null, 6 contains, 7 in and 8 between. For a number, "1,500" reads as 1500.
    // A number field with not-equal and a non-numeric value becomes <>0. Between with one value
    // uses it as both bounds. Text and dates are double-quoted.
    const QList<Case> cases{
        {1, 0, QStringLiteral("张三"), false, AnsiTextCondition(QStringLiteral("name"), QStringLiteral("张三"), TextMatch::Equals)},
        {1, 0, QStringLiteral("Ab"), true, AnsiTextCondition(QStringLiteral("name"), QStringLiteral("Ab"), TextMatch::Equals, true)},
        {1, 1, QStringLiteral("Ab"), false, QStringLiteral("not (") + AnsiTextCondition(QStringLiteral("name"), QStringLiteral("Ab"), TextMatch::Equals) + QLatin1Char(')')},
        {2, 2, QStringLiteral("1.5"), false, QStringLiteral("qty>1.5")},
        {2, 2, QStringLiteral("1,500"), false, QStringLiteral("qty>1500")},
        {2, 1, QStringLiteral("x"), false, QStringLiteral("qty<>0")},
        {4, 3, QStringLiteral("2000-01-01"), false, QStringLiteral("born<\"2000-01-01\"")},
        {5, 0, QStringLiteral("m"), false, QString()},               // memo: no comparison
        {5, 4, QString(), false, QStringLiteral("trim(note)=\"\"")}, // any type, no value needed
        {3, 5, QString(), false, QStringLiteral("price is null")},
        {1, 6, QStringLiteral("李"), false, AnsiTextCondition(QStringLiteral("name"), QStringLiteral("李"), TextMatch::Contains)},
        {2, 7, QStringLiteral("1,2,3"), false, QStringLiteral("qty in (1,2,3)")},
        {1, 7, QStringLiteral("a,b,c"), false, QStringLiteral("name in (\"a\",\"b\",\"c\")")},
        {2, 8, QStringLiteral("5"), false, QStringLiteral("qty between 5 and 5")},
        {4, 8, QStringLiteral("2000-01-01,2001-12-31"), false, QStringLiteral("born between \"2000-01-01\" and \"2001-12-31\"")},
        {1, 0, QStringLiteral("a\"b\\c"), false, AnsiTextCondition(QStringLiteral("name"), QStringLiteral("a\"b\\c"), TextMatch::Equals)},
        {1, 0, QStringLiteral("  "), false, QString()}, // empty value
        {-1, 0, QStringLiteral("x"), false, QString()}, // no field
    };
    for (const Case& c : cases) {
        dlg.cboFields1()->setCurrentIndex(c.field);
        dlg.cboOperators1()->setCurrentIndex(c.op);
        dlg.EdtExpr1()->setEditText(c.value);
        // Case sensitivity is passed to AnsiTextCondition only for text equality, as the second
        // case expects.
        dlg.findChild<QCheckBox*>(QStringLiteral("chkCaseSensitive"))->setChecked(c.caseSensitive);
        EXPECT_EQ(dlg.BuildFieldCondition(1), c.expected) << c.field << " " << c.op << " " << c.value.toStdString();
    }
    // Operators 4 and 5 need no value: the box is emptied and disabled.
    dlg.cboOperators1()->setCurrentIndex(5);
    EXPECT_FALSE(dlg.EdtExpr1()->isEnabled());
    dlg.cboOperators1()->setCurrentIndex(0);
    EXPECT_TRUE(dlg.EdtExpr1()->isEnabled());
}

TEST_F(Browser, SearchDialogPagesHistoryPerFieldAllAndCancel)
{
    auto w = open();
    // Page 1, two rows joined with "or".
    whenModal<TFrmSearch>([](TFrmSearch* d) {
        d->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(0);
        d->cboFields1()->setCurrentIndex(1);
        d->cboOperators1()->setCurrentIndex(0);
        d->EdtExpr1()->setEditText(QStringLiteral("王五"));
        d->cboFields2()->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which QComboBox sends only for user choices. It
        // is invoked by hand so the dialog loads that field's value history as a user pick would.
        QMetaObject::invokeMethod(d->cboFields2(), "activated", Q_ARG(int, 2));
        d->cboOperators2()->setCurrentIndex(7);
        d->EdtExpr2()->setEditText(QStringLiteral("7,3"));
        d->findChild<QRadioButton*>(QStringLiteral("rbOr"))->setChecked(true);
        QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    });
    QTest::mouseClick(w->BtnSearch(), Qt::LeftButton);
    EXPECT_EQ(w->SearchCondition, QStringLiteral("(") + AnsiTextCondition(QStringLiteral("name"), QStringLiteral("王五"), TextMatch::Equals) +
                                      QStringLiteral(" or qty in (7,3))"));
    // The description uses the column titles and operator words, not field names.
    EXPECT_EQ(w->SearchDescription, QStringLiteral("名称 等于 王五 或 数量 属于 7,3"));
    EXPECT_EQ(w->Query1()->RecordCount(), 2);
    EXPECT_TRUE(w->SearchBannerVisible());

    // Reopened: page, fields, operators and values per field come back;
    // another field in row 2 brings that field's own (empty) history; Cancel changes nothing.
    QString seenValues1, seenValues2, otherField;
    int page = -1, op2 = -1;
    whenModal<TFrmSearch>([&](TFrmSearch* d) {
        page = d->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->currentIndex();
        seenValues1 = d->EdtExpr1()->itemText(0);
        seenValues2 = d->EdtExpr2()->itemText(0);
        op2 = d->cboOperators2()->currentIndex();
        // Switching row 2 to code (position 0) loads code's own history, which is empty, so the
        // count is 0.
        d->cboFields2()->setCurrentIndex(0);
        QMetaObject::invokeMethod(d->cboFields2(), "activated", Q_ARG(int, 0));
        otherField = QString::number(d->EdtExpr2()->count());
        QTest::mouseClick(d->BitBtn2(), Qt::LeftButton);
    });
    const QString condition = w->SearchCondition;
    w->BtnSearchClick();
    EXPECT_EQ(page, 0);
    EXPECT_EQ(seenValues1, QStringLiteral("王五"));
    EXPECT_EQ(seenValues2, QStringLiteral("7,3"));
    EXPECT_EQ(op2, 7);
    EXPECT_EQ(otherField, QStringLiteral("0"));
    EXPECT_EQ(w->SearchCondition, condition);
    // Cancel still stores the dialog state. F2Index is 0 because row 2 was switched to code before
    // Cancel, and qty's operator is kept under O2IndexOfField2.
    EXPECT_EQ(colWidth(QStringLiteral("F2Index")), QStringLiteral("0")); // Cancel still saves the state
    EXPECT_EQ(colWidth(QStringLiteral("O2IndexOfField2")), QStringLiteral("7"));
    EXPECT_EQ(CommaTextSplit(colWidth(QStringLiteral("Words1IndexOfField1"))), QStringList{QStringLiteral("王五")});

    // Page 2 searches like the keyword box; the text joins the shared history.
    whenModal<TFrmSearch>([](TFrmSearch* d) {
        d->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
        d->edtSearchText()->setEditText(QStringLiteral("李四"));
        QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    });
    w->BtnSearchClick();
    EXPECT_EQ(w->SearchCondition, w->BuildQuickSearchCondition(QStringLiteral("李四")));
    EXPECT_EQ(w->SearchDescription, QStringLiteral("李四"));
    EXPECT_EQ(column(w->Query1(), QStringLiteral("code")), QStringList{QStringLiteral("A02")});
    EXPECT_EQ(w->edtKeyWord()->findText(QStringLiteral("李四")), 0);

    // "全部(&L)" clears the search.
    whenModal<TFrmSearch>([](TFrmSearch* d) { QTest::mouseClick(d->btnALL(), Qt::LeftButton); });
    w->BtnSearchClick();
    EXPECT_TRUE(w->SearchCondition.isEmpty());
    EXPECT_FALSE(w->SearchBannerVisible());
    EXPECT_EQ(w->Query1()->RecordCount(), 4);
}

// ---- column properties ---------------------------------------------------------

TEST_F(Browser, ColumnDialogOrderVisibilityAndTitleSurviveAReopen)
{
    auto w = open();
    {
        // Opened non-modally so the test drives it directly, then accepted.
        TFrmColumnProperty dlg(w->DBGrid1(), w.get());
        dlg.show();
        ASSERT_EQ(dlg.CheckListBoxColumns()->count(), 7);
        dlg.SelectLine(2); // 数量 moves to the front
        dlg.MoveSelected(-1);
        dlg.MoveSelected(-1);
        EXPECT_EQ(dlg.SelectedLine(), 0);
        dlg.lbeColumnTitle()->setText(QStringLiteral("件数"));
        dlg.CommitTitle();
        dlg.CheckListBoxColumns()->item(6)->setCheckState(Qt::Unchecked); // 运动员 hidden
        dlg.findChild<QRadioButton*>(QStringLiteral("RBColumnTitleAlign_2"))->setChecked(true); // title centred
        dlg.findChild<QRadioButton*>(QStringLiteral("RBColumnDataAlign_0"))->setChecked(true);  // number to the left
        dlg.accept();
    }
    QHeaderView* h = w->DBGrid1()->horizontalHeader();
    // The header's first visual section is now qty (logical 2).
    EXPECT_EQ(h->logicalIndex(0), 2);
    EXPECT_TRUE(h->isSectionHidden(6));
    EXPECT_EQ(w->DBGrid1()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("件数"));
    EXPECT_EQ(w->DBGrid1()->model()->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(GridStyles(w->DBGrid1())->style(2).alignment, 0);
    // The sort band's item 1 shows the renamed title, so the band lists columns in their new
    // order.
    EXPECT_EQ(w->cboFields1()->itemText(1), QStringLiteral("件数")); // the sort band follows
    // The new title is written to the language file under the column's logical index, 2.
    EXPECT_EQ(GetLanguageText(QStringLiteral("FrmTestReg"), QStringLiteral("DBGrid1.Columns[2].Title.Caption")),
              QStringLiteral("件数"));
    w->close();
    w.reset();

    // Reopening restores the order, the hidden column and both alignments from the stored layout.
    auto again = open();
    QHeaderView* h2 = again->DBGrid1()->horizontalHeader();
    EXPECT_EQ(h2->logicalIndex(0), 2);
    EXPECT_TRUE(h2->isSectionHidden(6));
    EXPECT_EQ(GridStyles(again->DBGrid1())->style(2).alignment, 0); // stored: stays left after the first fetch
    EXPECT_EQ(GridStyles(again->DBGrid1())->style(2).titleAlignment, 2);
    EXPECT_EQ(again->DBGrid1()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("件数"));
    // A hidden column takes no part in the quick search.
    EXPECT_FALSE(again->BuildQuickSearchCondition(QStringLiteral("x")).contains(QStringLiteral("YDYID")));

    // Showing it again through the dialog gives it 100 pixels; "恢复默认" brings the register's title back.
    TFrmColumnProperty dlg(again->DBGrid1(), again.get());
    dlg.show();
    dlg.CheckListBoxColumns()->item(6)->setCheckState(Qt::Checked);
    dlg.SelectLine(6);
    EXPECT_EQ(dlg.lbeColumnWidth()->value(), 100);
    dlg.SelectLine(0);
    dlg.RestoreDefaultTitle();
    EXPECT_EQ(dlg.lbeColumnTitle()->text(), QStringLiteral("数量"));
    dlg.CommitTitle();
    dlg.accept();
    EXPECT_FALSE(h2->isSectionHidden(6));
    EXPECT_EQ(h2->sectionSize(6), 100);
    EXPECT_EQ(again->DBGrid1()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("数量"));
}

TEST_F(Browser, ColumnAutoWidthMeasuresEveryRecord)
{
    auto w = open();
    TFrmColumnProperty dlg(w->DBGrid1(), w.get());
    dlg.show();
    dlg.SelectLine(5); // the memo with the longest text
    dlg.AutoWidthSelected();
    const QFontMetrics fm(w->DBGrid1()->font());
    // The expected width is the pixel advance of the longest text in the grid font, plus 10,
    // capped at 1000.
    EXPECT_EQ(dlg.lbeColumnWidth()->value(),
              std::min(1000, fm.horizontalAdvance(QString(300, QLatin1Char('m')) + QStringLiteral("尾")) + 10));
}

// ---- add, edit, delete ---------------------------------------------------------

TEST_F(Browser, AddEditDeleteSavePendingEditsFirst)
{
    auto w = open();
    DataSet* q = w->Query1();
    // A pending edit is written before the add runs.
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("B03")));
    ASSERT_TRUE(q->Edit());
    ASSERT_TRUE(q->SetValue(QStringLiteral("qty"), 33));
    QTest::mouseClick(w->BtnAdd(), Qt::LeftButton);
    EXPECT_EQ(w->adds, 1);
    EXPECT_EQ(db->value("select qty from t_reg where code='B03'"), QByteArray("33"));
    EXPECT_FALSE(q->UpdatesPending());

    ASSERT_TRUE(q->Edit());
    ASSERT_TRUE(q->SetValue(QStringLiteral("qty"), 34));
    // A double-click on a row saves the pending edit, 34, before the edit handler runs.
    emit w->DBGrid1()->doubleClicked(w->DBGrid1()->model()->index(q->RecNo(), 1));
    EXPECT_EQ(w->edits, 1);
    EXPECT_EQ(db->value("select qty from t_reg where code='B03'"), QByteArray("34"));

    {
        // Answering No keeps the row.
        MessageBoxCatcher no(QMessageBox::No);
        QTest::mouseClick(w->BtnDelete(), Qt::LeftButton);
        EXPECT_EQ(no.count, 1);
        EXPECT_EQ(no.text, GetMessageText(QStringLiteral("SureDelete")));
        EXPECT_EQ(db->value("select count(*) from t_reg"), QByteArray("4"));
    }
    {
        // A row the database refuses to delete stays, with the server's text under "MTError".
        ASSERT_EQ(db->exec("insert into t_child values ('B03')"), QString());
        MessageBoxCatcher yes(QMessageBox::Yes);
        w->BtnDeleteClick();
        QTest::qWait(50);
        EXPECT_EQ(yes.count, 2);
        EXPECT_EQ(yes.title, GetMessageText(QStringLiteral("MTError")));
        EXPECT_TRUE(yes.text.contains(QStringLiteral("\n\nERROR 1451"))) << yes.text.toStdString();
        EXPECT_EQ(db->value("select count(*) from t_reg"), QByteArray("4"));
        EXPECT_EQ(q->RecordCount(), 4);
        EXPECT_FALSE(q->UpdatesPending());
    }
    {
        // Deleting A02 succeeds, so the data set shrinks to three rows.
        ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A02")));
        MessageBoxCatcher yes(QMessageBox::Yes);
        QTest::mouseClick(w->BtnDelete(), Qt::LeftButton);
        EXPECT_EQ(db->value("select count(*) from t_reg where code='A02'"), QByteArray("0"));
        EXPECT_EQ(q->RecordCount(), 3);
    }

    // The grid never grows rows: Insert, and Down on the last row.
    w->DBGrid1()->setFocus();
    q->Last();
    QTest::keyClick(w->DBGrid1(), Qt::Key_Insert);
    QTest::keyClick(w->DBGrid1(), Qt::Key_Down);
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(w->DBGrid1()->model()->rowCount(), 3);

    // An empty register: edit and delete do nothing.
    w->FilterSlots[2] = QStringLiteral("1=0");
    ASSERT_TRUE(w->RefreshData());
    MessageBoxCatcher none;
    emit w->DBGrid1()->doubleClicked(QModelIndex());
    w->BtnDeleteClick();
    QTest::qWait(30);
    EXPECT_EQ(w->edits, 1);
    EXPECT_EQ(none.count, 0);
}

TEST_F(Browser, TypingIntoAnEditableGridStaysCachedUntilSaved)
{
    auto w = open();
    DataSet* q = w->Query1();
    TDBGridH* grid = w->DBGrid1();
    QAbstractItemModel* m = grid->model();
    // Cells are read-only until SetGridEditable(true). Even then, column 0 (code) stays read-only.
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable); // read-only until the register allows typing
    w->SetGridEditable(true);
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable); // a read-only column
    ASSERT_TRUE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);

    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("B03")));
    grid->setFocus();
    grid->setCurrentIndex(m->index(q->RecNo(), 2));
    // The first key opens the editor with "4". Typing "5" makes 45, and Return commits it.
    QTest::keyClick(grid, Qt::Key_4);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClicks(editor, QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits after the editor saw the key
    EXPECT_EQ(q->state(), DataSet::State::Edit);
    // The grid shows 45 while the record is still in edit state; the server keeps 3 until
    // something saves.
    EXPECT_EQ(m->data(m->index(q->RecNo(), 2)).toString(), QStringLiteral("45")); // shown before it is posted
    EXPECT_EQ(db->value("select qty from t_reg where code='B03'"), QByteArray("3"));

    // Any action that changes or reloads data saves first.
    QTest::mouseClick(w->BtnAdd(), Qt::LeftButton);
    EXPECT_EQ(db->value("select qty from t_reg where code='B03'"), QByteArray("45"));
    EXPECT_FALSE(q->UpdatesPending());

    // The grid of an empty register cannot be typed into.
    w->FilterSlots[2] = QStringLiteral("1=0");
    ASSERT_TRUE(w->RefreshData());
    w->BtnSearch()->setFocus();
    grid->setFocus();
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    w->BtnSearch()->setFocus();
    EXPECT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// A cached edit whose row another workstation changed or deleted meanwhile
// is refused with the conflict text; F5, as the text tells, drops that edit
// (it can never be saved as it stands), saves the others and reloads: it
// does not try the refused one again.
TEST_F(Browser, F5AfterAConflictDropsTheRefusedEditSavesTheRestAndReloads)
{
    struct Case {
        const char* what;
        QByteArray elsewhere;
        // b03After is the server qty afterwards. A null QByteArray means B03 is gone and must not
        // be found in the reloaded data set.
        QByteArray b03After; // qty of B03 on the server afterwards (null: gone)
    };
    const Case cases[] = {
        {"changed elsewhere", "update t_reg set qty=7 where code='B03'", "7"},
        {"deleted elsewhere", "delete from t_reg where code='B03'", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets A02 and B03 for each case. insert ignore brings B03 back after the delete case
        // and does nothing when it already exists.
        ASSERT_EQ(db->exec("update t_reg set name='b2', qty=3 where code in ('A02','B03');"
                           "insert ignore into t_reg (code, name, qty) values ('B03','b3',3)"),
                  QString());
        auto w = open();
        DataSet* q = w->Query1();
        w->SetGridEditable(true);
        QAbstractItemModel* m = w->DBGrid1()->model();
        // Edits a cell through the model, as the grid's delegate would, after locating the row by
        // code.
        const auto type = [&](const char* code, int column, const QVariant& value) {
            ASSERT_TRUE(q->Locate(QStringLiteral("code"), QLatin1String(code)));
            ASSERT_TRUE(m->setData(m->index(q->RecNo(), column), value, Qt::EditRole));
        };
        type("A02", 1, QStringLiteral("乙二"));
        type("B03", 2, 45);
        // The other workstation's change runs after both edits are cached, so B03's cached edit
        // now conflicts with the server row.
        ASSERT_EQ(db->exec(c.elsewhere), QString());

        MessageBoxCatcher boxes;
        // The save before Add is refused with the conflict text. A02's good edit is not written
        // either: either all pending edits are saved or none are.
        QTest::mouseClick(w->BtnAdd(), Qt::LeftButton);
        EXPECT_EQ(boxes.text, ServerErrorText(QStringLiteral("NotSaved"), DataSet::RowChangedElsewhereText()));
        EXPECT_EQ(db->value("select name from t_reg where code='A02'"), QByteArray("b2")) << "nothing half saved";
        EXPECT_EQ(q->PendingCount(), 2);
        // Any other save refuses the same way; only the refresh drops it.
        boxes.count = 0;
        // Any other save, here the one inside RefreshData, is refused the same way and leaves both
        // edits pending.
        w->FilterSlots[2] = QStringLiteral("1=1");
        EXPECT_FALSE(w->RefreshData());
        EXPECT_EQ(boxes.count, 1);

        boxes.count = 0;
        w->DBGrid1()->setFocus();
        // F5 drops the refused B03 edit, saves A02's new name and reloads. B03 then shows the
        // other workstation's 7, or is absent when that workstation deleted it.
        QTest::keyClick(w->DBGrid1(), Qt::Key_F5);
        EXPECT_EQ(boxes.count, 0) << boxes.text.toStdString();
        EXPECT_FALSE(q->UpdatesPending());
        EXPECT_EQ(db->value("select name from t_reg where code='A02'"), ToAnsi(QStringLiteral("乙二")));
        EXPECT_EQ(db->value("select qty from t_reg where code='B03'"), c.b03After);
        EXPECT_EQ(q->Locate(QStringLiteral("code"), QStringLiteral("B03")), !c.b03After.isNull());
        if (!c.b03After.isNull()) {
            EXPECT_EQ(q->AsString(QStringLiteral("qty")), QString::fromLatin1(c.b03After));
        }
        EXPECT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A02")));
        EXPECT_EQ(q->AsString(QStringLiteral("name")), QStringLiteral("乙二"));
    }
}

// Typing into the grid a text the code page cannot hold is asked about,
// naming the column and the characters: No leaves the cell as it was.
TEST_F(Browser, GridTextOutsideTheCodePageIsAskedAbout)
{
    auto w = open();
    DataSet* q = w->Query1();
    w->SetGridEditable(true);
    QAbstractItemModel* m = w->DBGrid1()->model();
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("B03")));
    const QModelIndex name = m->index(q->RecNo(), 1);
    // ễ (U+1EC5) cannot be stored in the code page, but 王 can. The question names the column title
    // and each character that does not fit.
    const QString typed = QStringLiteral("Nguyễn 王");
    // No is tried first. setData then returns false and the record keeps 王五. Yes stores the text
    // with the character replaced by "?".
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        MessageBoxCatcher boxes(answer);
        EXPECT_EQ(m->setData(name, typed, Qt::EditRole), answer == QMessageBox::Yes);
        EXPECT_EQ(boxes.count, 1);
        EXPECT_EQ(boxes.text, FormatText(GetMessageText(QStringLiteral("NotInCodePage")),
                                         {m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ễ (U+1EC5)")}));
        EXPECT_EQ(boxes.defaultButton, QMessageBox::No);
        // Yes: in the record as the code page holds it.
        EXPECT_EQ(q->AsString(QStringLiteral("name")), answer == QMessageBox::Yes ? QStringLiteral("Nguy?n 王") : QStringLiteral("王五"));
    }
    // A text that fits the code page is stored without a question.
    MessageBoxCatcher none;
    EXPECT_TRUE(m->setData(m->index(q->RecNo(), 1), QStringLiteral("王五五"), Qt::EditRole));
    EXPECT_EQ(none.count, 0);
    // The cached edit is dropped, so nothing of it reaches the server.
    q->Cancel();
}

// ---- tree ----------------------------------------------------------------------

TEST_F(Browser, ChildCodesAndDropRules)
{
    struct Case {
        const char* parent;
        const char* code;
        bool child;
    };
    // Codes have ten digits, two per level. A direct child keeps the parent's filled levels and
    // fills exactly the next pair. For example, 0100000000 to 0101000000 is a child, but
    // 0000000000 to 0101000000 skips a level. A code with all five levels filled has no children,
    // and a code is not its own child.
    const Case cases[] = {
        {"0000000000", "0100000000", true},  {"0000000000", "0101000000", false}, {"0100000000", "0101000000", true},
        {"0100000000", "0201000000", false}, {"0101000000", "0101020000", true},  {"0101000000", "0101020300", false},
        {"0101020304", "0101020305", false}, {"0000000000", "0000000000", false}, {"0102030400", "0102030405", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBasicDataFLInputForm::IsDirectChild(QLatin1String(c.parent), QLatin1String(c.code)), c.child)
            << c.parent << " " << c.code;

    auto w = open();
    // Reads every level at once, so the recursive findItems also reaches grandchildren that lazy
    // loading has not read yet.
    w->ReadWholeTree();
    auto find = [&](const QString& caption) {
        const auto items = w->TreeView1()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    };
    QTreeWidgetItem* beijing = find(QStringLiteral("北京"));
    QTreeWidgetItem* chaoyang = find(QStringLiteral("朝阳"));
    QTreeWidgetItem* shanghai = find(QStringLiteral("上海"));
    QTreeWidgetItem* pudong = find(QStringLiteral("浦东"));
    QTreeWidgetItem* lujiazui = find(QStringLiteral("陆家嘴"));
    ASSERT_TRUE(beijing && chaoyang && shanghai && pudong && lujiazui);
    // A node cannot be dropped on itself, on its own parent, or on one of its descendants. Any
    // other node is accepted.
    EXPECT_FALSE(w->AcceptTreeDrop(beijing, beijing));   // itself
    EXPECT_FALSE(w->AcceptTreeDrop(chaoyang, beijing));  // its parent
    EXPECT_FALSE(w->AcceptTreeDrop(shanghai, lujiazui)); // its descendant
    EXPECT_TRUE(w->AcceptTreeDrop(chaoyang, shanghai));
    EXPECT_TRUE(w->AcceptTreeDrop(nullptr, chaoyang)); // other sources: the register decides
}

TEST_F(Browser, TreeLoadsLazilySortsByCaptionAndSearchSelectsTheFirstLeaf)
{
    auto w = open();
    QTreeWidget* tree = w->TreeView1();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    // The root caption is stored as " 全部 " and shown trimmed.
    EXPECT_EQ(root->text(0), QStringLiteral("全部")); // trimmed
    EXPECT_EQ(tree->currentItem(), root);
    EXPECT_TRUE(root->isExpanded());
    ASSERT_EQ(root->childCount(), 2);
    // Sorted by caption; the grandchildren are not read yet.
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("上海"));
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("北京"));
    QTreeWidgetItem* beijing = root->child(1);
    ASSERT_EQ(beijing->childCount(), 1);
    // An unread level is marked by one placeholder child. Expanding replaces it with the real
    // children, read by code.
    EXPECT_TRUE(TBasicDataFLInputForm::IsPlaceholder(beijing->child(0)));
    beijing->setExpanded(true);
    ASSERT_EQ(beijing->childCount(), 2);
    EXPECT_EQ(TBasicDataFLInputForm::NodeCode(beijing->child(0)), QStringLiteral("0101000000"));
    EXPECT_FALSE(TBasicDataFLInputForm::IsPlaceholder(beijing->child(0)));

    // Typing selects the first matching leaf and filters the grid at each keystroke.
    QLineEdit* box = w->cboTreeSearchKeyWord()->lineEdit();
    box->setFocus();
    EXPECT_TRUE(box->text().isEmpty()); // the hint goes away on entering
    // One keystroke selects 陆家嘴, expands its parent, and sets the class filter, so the grid shows
    // only B03 and B04.
    typeText(box, QStringLiteral("陆"));
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("陆家嘴"));
    EXPECT_TRUE(tree->currentItem()->parent()->isExpanded());
    EXPECT_EQ(w->FilterSlots[0], QStringLiteral("cls=\"0201010000\""));
    EXPECT_EQ(column(w->Query1(), QStringLiteral("code")), (QStringList{QStringLiteral("B03"), QStringLiteral("B04")}));

    // Only nodes with children match: the first match is taken.
    box->clear();
    typeText(box, QStringLiteral("上"));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("上海"));
    // No match: the selection stays.
    typeText(box, QStringLiteral("无"));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("上海"));

    // Leaving the box keeps the text in the history, stored with the panel width.
    tree->setFocus();
    EXPECT_GE(w->cboTreeSearchKeyWord()->findText(QStringLiteral("上无")), 0);
    w->Splitter1()->setSizes({150, 850});
    w->close();
    w.reset();
    EXPECT_EQ(colWidth(QStringLiteral("Tree.Width")), QStringLiteral("150"));
    EXPECT_EQ(CommaTextSplit(colWidth(QStringLiteral("TreeSearch"))), QStringList{QStringLiteral("上无")});
    auto again = open();
    EXPECT_EQ(again->Splitter1()->sizes().value(0), 150);
    EXPECT_EQ(again->cboTreeSearchKeyWord()->itemText(0), QStringLiteral("上无"));
}

// A record being added (its dialog open) is in no row of the grid: every
// stored row keeps showing its own values, and once posted the new row
// stands where the data set put it.
TEST_F(Browser, UnsavedNewRowHidesNoStoredRow)
{
    struct Case {
        const char* name;
        bool append;
        QStringList codesAfterPost;
    };
    // Inserting at A02 puts C09 in A02's place once posted; appending puts it after B04.
    const Case cases[] = {
        {"insert before the current row", false, {"A01", "C09", "A02", "B03", "B04"}},
        {"append at the end", true, {"A01", "A02", "B03", "B04", "C09"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = open();
        DataSet* q = w->Query1();
        QAbstractItemModel* grid = w->DBGrid1()->model();
        auto shownCodes = [&] {
            QStringList out;
            for (int r = 0; r < grid->rowCount(); ++r) out << grid->index(r, 0).data().toString();
            return out;
        };
        const QStringList before = shownCodes();
        ASSERT_EQ(before, (QStringList{"A01", "A02", "B03", "B04"}));
        ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A02")));
        // While the new record is unposted, the grid keeps showing the four stored rows. The row
        // at RecNo still shows A02's name, not the new one.
        ASSERT_TRUE(c.append ? q->Append() : q->Insert());
        ASSERT_TRUE(q->SetValue(QStringLiteral("code"), QStringLiteral("C09")));
        ASSERT_TRUE(q->SetValue(QStringLiteral("name"), QStringLiteral("新行")));
        EXPECT_EQ(shownCodes(), before);
        EXPECT_EQ(grid->index(q->RecNo(), 1).data().toString(), QStringLiteral("李四12"));
        ASSERT_TRUE(q->Post());
        EXPECT_EQ(shownCodes(), c.codesAfterPost);
        EXPECT_EQ(grid->index(q->RecNo(), 1).data().toString(), QStringLiteral("新行"));
        // Drops the cached insert so the next case starts again from the same four rows.
        q->CancelUpdates();
    }
}

// ---- photo panel ---------------------------------------------------------------

TEST_F(Browser, PhotoPanelShowsAStoredJpegAndHidesForNull)
{
    auto w = open();
    DataSet* q = w->Query1();
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A01")));
    EXPECT_TRUE(w->PhotoVisible());
    // Saves a picture of the window only when the screenshot folder variable is set.
    if (qEnvironmentVariableIsSet("DORVEX_SCREENSHOT_DIR"))
        w->grab().save(qEnvironmentVariable("DORVEX_SCREENSHOT_DIR") + QStringLiteral("/browser.png"));
    EXPECT_EQ(w->Image1()->pixmap().size(), QSize(40, 30));
    // Never moved, the panel opens at its default height, not as a sliver;
    // a small picture keeps its size, a large one is scaled into the box.
    EXPECT_EQ(w->ScrollBox1()->height(), std::min(240, w->Splitter2()->height() / 2));
    EXPECT_EQ(w->Image1()->PictureRect().size(), QSize(40, 30));
    // The same athlete gets a 1600x1200 picture, and UpdatePhoto reloads it without moving the
    // record.
    ASSERT_EQ(db->exec("update kf_yun_dong_yuan set Photograph=" + SqlHexLiteral(jpegBytes(QSize(1600, 1200))) +
                       " where YDYID='000001'"),
              QString());
    w->UpdatePhoto();
    const QRect shown = w->Image1()->PictureRect();
    EXPECT_TRUE(w->Image1()->contentsRect().contains(shown)) << shown.width() << "x" << shown.height();
    // The scaled picture fills the box in at least one direction and keeps its 4:3 shape, within
    // 0.02.
    EXPECT_TRUE(shown.width() == w->Image1()->contentsRect().width() || shown.height() == w->Image1()->contentsRect().height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 4.0 / 3.0, 0.02);
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A02"))); // NULL photograph
    EXPECT_FALSE(w->PhotoVisible());
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A01")));
    EXPECT_TRUE(w->PhotoVisible());
    // B03 has no athlete number, so the panel stays as it was for the previous row.
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("B03"))); // no athlete: unchanged
    EXPECT_TRUE(w->PhotoVisible());
    // The window names the picture it shows: without one, a YDYID column
    // shows nothing.
    w->SetPhotoSource({});
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A01")));
    EXPECT_FALSE(w->PhotoVisible());
    w->SetPhotoSource({QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"), QStringLiteral("Photograph")});
    w->UpdatePhoto();
    EXPECT_TRUE(w->PhotoVisible());

    // Clicking the picture saves it under the athlete number and opens it full screen.
    ASSERT_TRUE(q->Locate(QStringLiteral("code"), QStringLiteral("A01")));
    // The picture is saved to a file named after the athlete number, 000001.jpg, which is then
    // opened full screen. The test closes that window and removes the file.
    const QString file = w->Image1Click();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("000001.jpg"));
    EXPECT_EQ(DetectPictureFormat([&] {
                  QFile f(file);
                  f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }()),
              QStringLiteral("jpg"));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("FullScreenPicture")) top->close();
    QFile::remove(file);
}

// ---- input query ---------------------------------------------------------------

TEST_F(Browser, InputQueryThreeForms)
{
    // With a list of items, the edit box is hidden. The result is "02 - 乙", not the first item, so
    // the starting value 02 chose the matching item.
    QString value = QStringLiteral("02");
    whenModal<TFrmInputQuery>([](TFrmInputQuery* d) {
        EXPECT_TRUE(d->Edit1()->isHidden());
        QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    });
    EXPECT_TRUE(ShowInputQuery(QStringLiteral("标题"), QStringLiteral("选择"), value,
                               QStringLiteral("\"01 - 甲\",\"02 - 乙\""), true));
    EXPECT_EQ(value, QStringLiteral("02 - 乙"));

    // A password character gives password echo. Cancel (BitBtn2) leaves the value untouched, so
    // the typed "other" is lost.
    value = QStringLiteral("secret");
    whenModal<TFrmInputQuery>([](TFrmInputQuery* d) {
        EXPECT_EQ(d->Edit1()->echoMode(), QLineEdit::Password);
        d->Edit1()->setText(QStringLiteral("other"));
        QTest::mouseClick(d->BitBtn2(), Qt::LeftButton);
    });
    EXPECT_FALSE(ShowInputQuery(QStringLiteral("标题"), QStringLiteral("密码"), value, {}, false, false, QLatin1Char('*')));
    EXPECT_EQ(value, QStringLiteral("secret"));

    // The multi-line form joins the caption and the prompt with " - " in its window title, and
    // returns the memo's text with its line break.
    whenModal<TFrmInputQueryM>([](TFrmInputQueryM* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("模板 - 说明"));
        d->Memo1()->setPlainText(QStringLiteral("a\nb"));
        QTest::mouseClick(d->BitBtn1(), Qt::LeftButton);
    });
    EXPECT_TRUE(ShowInputQuery(QStringLiteral("模板"), QStringLiteral("说明"), value, {}, false, true));
    EXPECT_EQ(value, QStringLiteral("a\nb"));
}

TEST_F(Browser, KeywordHintLanguageChangeAndTreePanelEdges)
{
    auto w = open();
    // The hint goes when the box is entered and comes back when it is left blank.
    EXPECT_EQ(w->edtKeyWord()->currentText(), QStringLiteral("输入查询关键字"));
    EXPECT_TRUE(w->edtKeyWord()->lineEdit()->font().italic());
    w->edtKeyWord()->setFocus();
    EXPECT_TRUE(w->edtKeyWord()->currentText().isEmpty());
    EXPECT_FALSE(w->edtKeyWord()->lineEdit()->font().italic());
    w->DBGrid1()->setFocus();
    EXPECT_EQ(w->edtKeyWord()->currentText(), QStringLiteral("输入查询关键字"));

    // Another language: grid menu items, sort band titles and the hint follow.
    w->cboFields1()->setCurrentIndex(2);
    TMultilanguage::Of(w.get())->ChooseLanguage(QStringLiteral("ENGLISH"));
    auto* menu = w->DBGrid1()->property("popupMenu").value<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("ShowColumnProperties"))->text(),
              GetMessageText(QStringLiteral("columnproperty")));
    EXPECT_EQ(GetMessageText(QStringLiteral("columnproperty")), QStringLiteral("&Column properties..."));
    EXPECT_EQ(w->cboFields1()->currentIndex(), 2);
    EXPECT_EQ(w->cboFields1()->currentText(), QStringLiteral("Name"));
    EXPECT_EQ(w->edtKeyWord()->currentText(), QStringLiteral("Keyword"));
    EXPECT_EQ(w->chkContainChild()->text(), QStringLiteral("Include children"));
    // Switching back restores the language for the rest of the test.
    ASSERT_TRUE(SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED")));
    LoadMessageTexts();

    // A right press on a node selects it and runs the register's filter first.
    QTreeWidget* tree = w->TreeView1();
    // The root's first child is 上海, by the caption sort.
    QTreeWidgetItem* shanghai = tree->topLevelItem(0)->child(0);
    const int clicks = w->treeClicks;
    // A right press selects the node and runs TreeView1Click before any menu, which sets the class
    // filter in slot 0.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(shanghai).center());
    EXPECT_EQ(tree->currentItem(), shanghai);
    EXPECT_EQ(w->treeClicks, clicks + 1);
    EXPECT_EQ(w->FilterSlots[0], QStringLiteral("cls=\"0200000000\""));

    // A tree panel dragged shut reopens one pixel wide.
    w->close();
    w.reset();
    // A stored tree width of 0 reopens the tree panel one pixel wide, so it can still be dragged
    // open.
    WriteIniInteger(TBaseForm::ColWidthIniFileName(), QStringLiteral("FrmTestReg"), QStringLiteral("Tree.Width"), 0);
    auto again = open();
    EXPECT_EQ(again->Splitter1()->sizes().value(0), 1);
}

TEST_F(Browser, SearchDialogHiddenColumnsOnRequest)
{
    auto w = open();
    w->DBGrid1()->horizontalHeader()->setSectionHidden(1, true);
    TFrmSearch dlg(w.get(), w->DBGrid1(), w->LayoutSection(), true, true);
    // The hidden name column is left out of the field list, so only 6 of the 7 columns appear.
    EXPECT_EQ(dlg.cboFields1()->count(), 6);
    EXPECT_EQ(dlg.cboFields1()->findText(QStringLiteral("名称")), -1);
    dlg.findChild<QCheckBox*>(QStringLiteral("chkSearchHidden"))->setChecked(true);
    // Checking the box refills the list with all seven columns in grid order and clears the
    // selection in both rows. Position 1 is name again.
    EXPECT_EQ(dlg.cboFields1()->count(), 7);
    EXPECT_EQ(dlg.cboFields1()->currentIndex(), -1); // nothing selected after a refill
    EXPECT_EQ(dlg.cboFields2()->currentIndex(), -1);
    dlg.cboFields1()->setCurrentIndex(1);
    dlg.cboOperators1()->setCurrentIndex(0);
    dlg.EdtExpr1()->setEditText(QStringLiteral("王五"));
    EXPECT_EQ(dlg.BuildFieldCondition(1), AnsiTextCondition(QStringLiteral("name"), QStringLiteral("王五"), TextMatch::Equals));
}

// A one-band template listing a text of every row.
bool writeTemplate(const QString& file, const QString& memo)
{
    // Creates the template folder if it is missing. The memo text is HTML-escaped because it is
    // placed inside an XML attribute.
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QString text = memo.toHtmlEscaped();
    f.write(QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport ScriptLanguage=\"PascalScript\">\n"
                "<Datasets><item DataSet=\"frxDBDataset1\" DataSetName=\"frxDBDataset1\"/></Datasets>\n"
                "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" LeftMargin=\"10\" RightMargin=\"10\" "
                "TopMargin=\"10\" BottomMargin=\"10\">\n"
                "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"20\" Width=\"700\" Height=\"20\" DataSetName=\"frxDBDataset1\" "
                "RowCount=\"0\">\n<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"18\" Text=\"%1\"/>\n"
                "</TfrxMasterData>\n</TfrxReportPage>\n</TfrxReport>\n")
                .arg(text)
                .toUtf8());
    return true;
}

void closePreviews()
{
    // Closes every report preview window left open, so the next preview is not checked against an
    // old window.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("report::ReportPreview")) top->close();
}

TEST_F(Browser, PreviewThroughTheChosenTemplateAndTheReportMenu)
{
    auto w = open();
    // The standard template lists names. The custom template 名单.fr3 lists the code and the DBD
    // variable of each row.
    ASSERT_TRUE(writeTemplate(w->StandardTemplate(), QStringLiteral("[frxDBDataset1.\"name\"]")));
    ASSERT_TRUE(writeTemplate(w->TemplateFolder() + QStringLiteral("名单.fr3"),
                              QStringLiteral("[frxDBDataset1.\"code\"]-[DBD]")));
    w->BuildReportMenu();
    QMenu* menu = w->PopupMenuReport();
    QStringList names;
    for (QAction* a : menu->actions()) names << a->objectName();
    // The report menu lists the standard template, one action per custom file, a divider and
    // SetReport. A custom item's caption is its file name without .fr3.
    EXPECT_EQ(names, (QStringList{QStringLiteral("StdReport"), QStringLiteral("CustmizeReport0"), QStringLiteral("devider"),
                                  QStringLiteral("SetReport")}));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("名单"));
    EXPECT_FALSE(menu->actions().at(0)->isChecked()); // no stored choice
    EXPECT_TRUE(menu->actions().at(3)->isEnabled()); // the report manager installs itself

    // No choice: the standard template gets the rows as fetched.
    QTest::mouseClick(w->BtnPreview(), Qt::LeftButton);
    ASSERT_NE(w->LastReport(), nullptr);
    QString dump = w->LastReport()->dump();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"张三\""))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"王五\"")));
    closePreviews();

    // Choosing a template in the menu stores it; the register answers the variable.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(ReadIniString(TBaseDataForm::ReportFolder() + QStringLiteral("report.ini"), QStringLiteral("default"),
                            QStringLiteral("FrmTestReg")),
              QStringLiteral("名单"));
    EXPECT_EQ(w->ChosenTemplate(), w->TemplateFolder() + QStringLiteral("名单.fr3"));
    w->PrintReport(1, {});
    dump = w->LastReport()->dump();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"A01-代表队甲\""))) << dump.toStdString();
    closePreviews();
    w->BuildReportMenu();
    EXPECT_TRUE(w->PopupMenuReport()->actions().at(1)->isChecked());

    // Operators who may not print or design are refused.
    for (int mode : {0, 1, 2}) {
        CurrentUser().CannotPrint = mode < 2;
        CurrentUser().NoReportDesign = mode == 2;
        MessageBoxCatcher refused;
        w->PrintReport(mode, {});
        QTest::qWait(30);
        EXPECT_EQ(refused.text, GetMessageText(QStringLiteral("NoRightPlsContactAdmin"))) << mode;
    }
    // The operator is reset so later tests run with default rights.
    CurrentUser() = RecUSER{};

    // A chosen template that is gone is reported, nothing else happens.
    QFile::remove(w->TemplateFolder() + QStringLiteral("名单.fr3"));
    MessageBoxCatcher boxes;
    w->PrintReport(1, {});
    QTest::qWait(30);
    EXPECT_EQ(boxes.count, 1);
    EXPECT_TRUE(boxes.text.contains(QStringLiteral("名单.fr3")));
}

TEST_F(Browser, DialogsAreTranslatedFromBothLanguageFiles)
{
    QTableView grid;
    TFrmSearch search(nullptr, &grid, QStringLiteral("X"), true, true);
    TfrmSort sort;
    TFrmColumnProperty columns(&grid, nullptr);
    TFrmInputQuery query;
    TFrmInputQueryM queryM;
    // Each dialog's language section must have every key it uses in both installed files. A
    // language handler is attached to a dialog when it has none.
    for (const QString& language : {QStringLiteral("CHINESE_SIMPLIFIED"), QStringLiteral("ENGLISH")})
        for (QWidget* w : std::initializer_list<QWidget*>{&search, &sort, &columns, &query, &queryM}) {
            auto* ml = TMultilanguage::Of(w) ? TMultilanguage::Of(w) : new TMultilanguage(w);
            EXPECT_EQ(ml->MissingKeys(InstalledLanguageFileName(language)), QStringList())
                << language.toStdString() << " " << ml->section().toStdString();
        }
    if (qEnvironmentVariableIsSet("DORVEX_SCREENSHOT_DIR"))
        for (QWidget* w : std::initializer_list<QWidget*>{&search, &sort, &columns}) {
            w->show();
            w->grab().save(qEnvironmentVariable("DORVEX_SCREENSHOT_DIR") + QLatin1Char('/') + w->objectName() + QStringLiteral(".png"));
            w->hide();
        }

    // With English chosen before the window opens, the search dialog opens with its English button
    // and operator texts.
    ASSERT_TRUE(SetCurrentLanguage(QStringLiteral("ENGLISH")));
    LoadMessageTexts();
    auto w = open();
    QString ok, firstOperator;
    whenModal<TFrmSearch>([&](TFrmSearch* d) {
        ok = d->BitBtn1()->text();
        firstOperator = d->cboOperators1()->itemText(0);
        QTest::mouseClick(d->BitBtn2(), Qt::LeftButton);
    });
    w->BtnSearchClick();
    EXPECT_EQ(ok, QStringLiteral("&Search"));
    EXPECT_EQ(firstOperator, QStringLiteral("equal to"));
}

} // namespace

#include "BrowserTest.moc"
