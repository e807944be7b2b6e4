// The data-bound controls over a real DataSet on the test server.
#include "common/AnsiCodec.h"
#include "data/DataSetModel.h"
#include "data/DataTestSupport.h"
#include "forms/controls/DBDateTime.h"
#include "forms/controls/DBGridH.h"
#include "support/MessageBoxCatcher.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test starts with forty known rows in kf_yun_dong_yuan and a DataSet over them, ordered so
// that record n is row i = n.
class DataControls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_controls")); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        conn = std::make_unique<Connection>(TestParams(db->name()));
        ASSERT_TRUE(conn->Open()) << conn->ErrorText().toStdString();
        // Clears the old rows and inserts all forty in a single statement.
        QByteArray sql = "delete from kf_yun_dong_yuan; insert into kf_yun_dong_yuan (YDYID,YDYName,YDYBirthDay) values ";
        for (int i = 0; i < 40; ++i) {
            if (i)
                sql += ',';
            // Odd rows get NULL; even rows get 2000-01-(i/2+1). For example, i=2 gives 2000-01-02,
            // i=4 gives 01-03 and i=6 gives 01-04, which are the dates the picker tests expect.
            // Record 3 is empty.
            const QByteArray birthday = i % 2 ? QByteArray("NULL") : QByteArray("'2000-01-") + QByteArray::number(i / 2 + 1).rightJustified(2, '0') + "'";
            // IDs are padded to six digits, so ordering by YDYID matches numeric order, e.g. i=6
            // becomes '000006'.
            sql += "('" + QByteArray::number(i).rightJustified(6, '0') + "','" + ToAnsi(QStringLiteral("运动员%1").arg(i)) + "',"
                + birthday + ")";
        }
        ASSERT_EQ(db->exec(sql), QString());
        ds = std::make_unique<DataSet>(conn.get());
        ds->SetUpdateDescription({QStringLiteral("kf_yun_dong_yuan"),
                                  {QStringLiteral("YDYID"), QStringLiteral("YDYName"), QStringLiteral("YDYBirthDay")},
                                  {QStringLiteral("YDYID")}});
        ASSERT_TRUE(ds->Open(QStringLiteral("select YDYID, YDYName, YDYBirthDay from kf_yun_dong_yuan order by YDYID")))
            << ds->GetErrorText().toStdString();
        // The grid and wheel tests count on all forty rows being read.
        ASSERT_EQ(ds->RecordCount(), 40);
    }
    static TestDatabase* db;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<DataSet> ds;
};
TestDatabase* DataControls::db = nullptr;

// Sends one separate wheel event per notch at the viewport centre. amount is the vertical angle
// delta: 120 is one standard notch, and a negative value turns down.
void turnWheel(QWidget* viewport, int notches, int amount)
{
    for (int i = 0; i < notches; ++i) {
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        // The arguments are position, global position, an empty pixel delta, the angle delta, no
        // buttons, no modifiers, no scroll phase and no inverted scrolling.
        QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, amount), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &e);
    }
}

// Shows a grid over the model at a size that leaves rows out of view.
bool showGrid(TDBGridH& grid, DataSetModel& model, int height)
{
    grid.setModel(&model);
    // A 200-pixel height leaves many of the forty 18-pixel rows out of view, so the scrolling
    // checks have something to test.
    grid.resize(400, height);
    grid.show();
    return QTest::qWaitForWindowExposed(&grid);
}

// Centre of the row's column-1 cell; clicks aimed there land on that row.
QPoint rowCentre(TDBGridH& grid, int row) { return grid.visualRect(grid.model()->index(row, 1)).center(); }

// ---- grid ---------------------------------------------------------------------

TEST_F(DataControls, GridRowsAreEighteenPixelsAndFollowTheDataSetBothWays)
{
    DataSetModel model(ds.get());
    TDBGridH grid;
    ASSERT_TRUE(showGrid(grid, model, 200));
    EXPECT_EQ(grid.DefaultRowHeight(), 18);
    EXPECT_EQ(grid.rowHeight(0), 18);
    // Setting the property changes every row, not just new ones. It is set back to 18 so the rest
    // of the test uses the default height.
    grid.setProperty("DefaultRowHeight", 22);
    EXPECT_EQ(grid.rowHeight(5), 22);
    grid.SetDefaultRowHeight(18);

    EXPECT_EQ(grid.currentIndex().row(), 0);
    // Moving the data set moves the grid's current index and scrolls that row into view. In this
    // single-select grid the current row also counts as selected.
    ds->MoveTo(25);
    EXPECT_EQ(grid.currentIndex().row(), 25);
    EXPECT_TRUE(grid.viewport()->rect().contains(rowCentre(grid, 25))); // scrolled into view
    EXPECT_EQ(grid.SelectedRows(), QList<int>{25});

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(grid, 23));
    EXPECT_EQ(ds->RecNo(), 23);
    QTest::keyClick(grid.viewport(), Qt::Key_Down);
    EXPECT_EQ(ds->RecNo(), 24);

    // Refreshing resets the model; the grid comes back on the data set's record.
    ASSERT_TRUE(ds->Refresh());
    EXPECT_EQ(grid.currentIndex().row(), ds->RecNo());
}

TEST_F(DataControls, WheelMovesTheCurrentRecordInsteadOfScrolling)
{
    DataSetModel model(ds.get());
    TDBGridH grid;
    ASSERT_TRUE(showGrid(grid, model, 200));
    QScrollBar* bar = grid.verticalScrollBar();

    // Three notches down move the record 0 to 3 instead of scrolling. Row 3 is already visible, so
    // the scroll bar stays at 0.
    turnWheel(grid.viewport(), 3, -120); // down, toward the operator
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(bar->value(), 0); // row 3 is in view: nothing scrolled
    turnWheel(grid.viewport(), 1, 120);
    EXPECT_EQ(ds->RecNo(), 2);

    // Far down the view scrolls only as far as the current record needs.
    turnWheel(grid.viewport(), 30, -120);
    EXPECT_EQ(ds->RecNo(), 32);
    EXPECT_TRUE(grid.viewport()->rect().contains(rowCentre(grid, 32)));
    turnWheel(grid.viewport(), 20, -120); // past the end: stays on the last record
    EXPECT_EQ(ds->RecNo(), 39);
    turnWheel(grid.viewport(), 50, 120);
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(DataControls, PressFocusesTheGridFirst)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    DataSetModel model(ds.get());
    auto* grid = new TDBGridH(&window);
    grid->setModel(&model);
    // With CustomContextMenu, Qt emits customContextMenuRequested instead of opening a default
    // menu, so the right-button press goes no further than the focus check.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(edit);
    layout->addWidget(grid);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // Each button takes focus away from the line edit on the press itself, before release.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        QTest::mousePress(grid->viewport(), button, {}, rowCentre(*grid, 2));
        EXPECT_TRUE(grid->hasFocus()) << int(button);
        QTest::mouseRelease(grid->viewport(), button, {}, rowCentre(*grid, 2));
    }
}

TEST_F(DataControls, ShiftClickSelectsEveryRecordOnTheWay)
{
    DataSetModel model(ds.get());
    TDBGridH grid;
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    ASSERT_TRUE(showGrid(grid, model, 400));
    EXPECT_TRUE(grid.SelectedRows().isEmpty()); // the current row is not a selection
    ASSERT_TRUE(grid.IsMultiSelect());

    // Row 1 is selected beforehand to show that Shift-click adds to the selection without clearing
    // it.
    grid.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ds->MoveTo(5);
    QSignalSpy moves(ds.get(), &DataSet::CurrentRowChanged);
    // Going from 5 to 7, the data set steps through 6 and then 7, giving two CurrentRowChanged
    // signals. Rows 6 and 7 are selected, but the start row 5 is not.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(grid, 7));
    EXPECT_EQ(ds->RecNo(), 7);
    EXPECT_EQ(moves.count(), 2); // one record at a time
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{1, 6, 7})); // the start row is left as it was

    // Going from 7 back to 3 steps through 6, 5, 4 and 3, adding 3, 4 and 5 to the set.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(grid, 3));
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{1, 3, 4, 5, 6, 7}));

    // Without Shift the press is a plain click.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(grid, 9));
    EXPECT_EQ(ds->RecNo(), 9);
    EXPECT_EQ(grid.SelectedRows(), QList<int>{9});

    // A single-select grid ignores Shift.
    TDBGridH single;
    ASSERT_TRUE(showGrid(single, model, 400));
    QTest::mouseClick(single.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(single, 12));
    EXPECT_EQ(ds->RecNo(), 12);
    EXPECT_EQ(single.SelectedRows(), QList<int>{12});
}

// ---- date picker --------------------------------------------------------------

TEST_F(DataControls, NewRecordReceivesTodayWithoutOperatorAction)
{
    // The picker is linked to the data set directly, without a binder.
    TDBDateTime picker;
    picker.SetDataSource(ds.get());
    picker.SetDataField(QStringLiteral("YDYBirthDay"));
    ASSERT_TRUE(ds->Append());
    ds->SetValue(QStringLiteral("YDYID"), QStringLiteral("900001"));
    ds->SetValue(QStringLiteral("YDYName"), QStringLiteral("新队员"));
    EXPECT_EQ(picker.date(), QDate::currentDate());
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate::currentDate());
    // The date was filled in by the control, not by the operator, so the picker is not marked
    // modified, yet Post and ApplyUpdates still store it.
    EXPECT_FALSE(picker.Modified());
    ASSERT_TRUE(ds->Post()) << ds->GetErrorText().toStdString();
    ASSERT_TRUE(ds->ApplyUpdates()) << ds->GetErrorText().toStdString();
    EXPECT_EQ(db->value("select YDYBirthDay from kf_yun_dong_yuan where YDYID='900001'"),
              QDate::currentDate().toString(Qt::ISODate).toLatin1());
}

TEST_F(DataControls, PickerShowsTheRecordAndLeavesBrowsedRecordsAlone)
{
    TDBDateTime picker;
    // Here the field is set before the source, the reverse of the previous test, and record 0's
    // date is still shown.
    picker.SetDataField(QStringLiteral("YDYBirthDay"));
    picker.SetDataSource(ds.get());
    EXPECT_EQ(picker.date(), QDate(2000, 1, 1));
    ds->MoveTo(4);
    EXPECT_EQ(picker.date(), QDate(2000, 1, 3));
    // Record 3 (odd) is NULL. The picker shows today's date while browsing, but the field stays
    // null and the data set stays in Browse.
    ds->MoveTo(3); // empty field while browsing: today shown, nothing written
    EXPECT_EQ(picker.date(), QDate::currentDate());
    EXPECT_TRUE(ds->IsNull(QStringLiteral("YDYBirthDay")));
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    EXPECT_FALSE(ds->UpdatesPending());
    // Editing a record whose date is empty fills it in, as for a new record.
    ASSERT_TRUE(ds->Edit());
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate::currentDate());
    ds->Cancel();
    EXPECT_TRUE(ds->IsNull(QStringLiteral("YDYBirthDay")));
}

TEST_F(DataControls, OperatorChangeEditsTheRecordAndIsPostedOrWrittenOnLeaving)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* picker = new TDBDateTime(&window);
    // A second control gives focus somewhere to go, so the write-on-leaving path can run.
    auto* other = new QLineEdit(&window);
    layout->addWidget(picker);
    layout->addWidget(other);
    picker->SetDataSource(ds.get());
    picker->SetDataField(QStringLiteral("YDYBirthDay"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);

    ds->MoveTo(2); // 2000-01-02
    QSignalSpy change(picker, &TDBDateTime::Change);
    picker->setFocus();
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    // The day section goes from 02 to 03. This one operator change emits one Change and starts
    // Edit.
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(picker->date(), QDate(2000, 1, 3));
    EXPECT_EQ(change.count(), 1);
    EXPECT_TRUE(picker->Modified());
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    // Posting writes the picker's value.
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate(2000, 1, 3));
    EXPECT_FALSE(picker->Modified());

    // Leaving the picker writes a pending value before any post.
    ds->MoveTo(6); // 2000-01-04
    picker->setFocus();
    picker->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate(2000, 1, 4)); // not yet
    other->setFocus();
    EXPECT_EQ(ds->AsDate(QStringLiteral("YDYBirthDay")), QDate(2000, 1, 3));
    ASSERT_TRUE(ds->ApplyUpdates()) << ds->GetErrorText().toStdString();
    EXPECT_EQ(db->column("select YDYBirthDay from kf_yun_dong_yuan where YDYID in ('000002','000006') order by YDYID"),
              (QList<QByteArray>{"2000-01-03", "2000-01-03"}));
}

TEST_F(DataControls, ChangeThatCannotBeStoredIsRefusedAtOnce)
{
    DataSet empty(conn.get());
    ASSERT_TRUE(empty.Open(QStringLiteral("select YDYID, YDYBirthDay from kf_yun_dong_yuan where 1=0")));
    TDBDateTime picker;
    picker.SetDataSource(&empty);
    picker.SetDataField(QStringLiteral("YDYBirthDay"));
    picker.show();
    // Captured before the key press, so the date after the refusal can be compared with it.
    const QDate shown = picker.date();
    QSignalSpy change(&picker, &TDBDateTime::Change);
    MessageBoxCatcher catcher;
    picker.setFocus();
    picker.setCurrentSection(QDateTimeEdit::YearSection);
    // The empty set has no record to edit. The change is refused with one message box and the
    // shown date is put back, with no Change emitted.
    QTest::keyClick(&picker, Qt::Key_Up); // no record to edit
    EXPECT_EQ(catcher.count, 1);
    EXPECT_FALSE(catcher.text.isEmpty());
    EXPECT_EQ(picker.date(), shown);
    EXPECT_FALSE(picker.Modified());
    EXPECT_EQ(change.count(), 0);
    EXPECT_EQ(empty.state(), DataSet::State::Browse);
}

TEST_F(DataControls, RemovedDataSetClearsTheLink)
{
    TDBDateTime picker;
    picker.SetDataSource(ds.get());
    picker.SetDataField(QStringLiteral("YDYBirthDay"));
    // Destroying the data set clears the picker's link. setDate and UpdateRecord afterwards do
    // nothing and report success.
    ds.reset();
    EXPECT_EQ(picker.DataSource(), nullptr);
    picker.setDate(QDate(2011, 1, 1)); // nothing left to edit: no crash
    EXPECT_TRUE(picker.UpdateRecord());

    TDBGridH grid;
    auto other = std::make_unique<DataSet>(conn.get());
    ASSERT_TRUE(other->Open(QStringLiteral("select YDYID from kf_yun_dong_yuan")));
    DataSetModel model(other.get());
    grid.setModel(&model);
    // The grid takes its data set from the model and drops it when that data set is destroyed.
    EXPECT_EQ(grid.dataSet(), other.get());
    other.reset();
    EXPECT_EQ(grid.dataSet(), nullptr);
}

} // namespace
