// Dialog controls bound to a DataSet's current record on the test server.
#include "common/AnsiCodec.h"
#include "data/DataTestSupport.h"
#include "forms/controls/DBDateTime.h"
#include "forms/controls/DataBinder.h"
#include "support/MessageBoxCatcher.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A small entry dialog as a .ui file would describe it: every control names
// its field in the "dataField" property.
struct EntryForm {
    // Every control below is created with this window as its parent, so Qt deletes them along with
    // it; the raw pointers in this struct do not own them.
    QWidget window;
    QLineEdit* name;
    QComboBox* sex;
    QCheckBox* active;
    QSpinBox* qty;
    QPlainTextEdit* note;
    TDBDateTime* born;
    QLabel* code;
    // This control gets no dataField property, so BindChildren has to skip it. The first test
    // expects seven bound controls, one for each of the other members.
    QLineEdit* unbound;
    EntryForm()
    {
        auto* form = new QFormLayout(&window);
        // Generic lambda: it returns the same pointer it was given, so each member keeps its
        // concrete widget type. It sets the property only when a field name is given, which is how
        // the unbound edit is made.
        auto add = [&](auto* w, const char* field) {
            if (field)
                w->setProperty(DataFieldProperty, QString::fromLatin1(field));
            form->addRow(w);
            return w;
        };
        code = add(new QLabel(&window), "id");
        name = add(new QLineEdit(&window), "name");
        sex = add(new QComboBox(&window), "sex");
        sex->setEditable(true);
        // The empty first item gives record 2's empty sex value an entry to show. Index 2 is the
        // item the typing test selects and then expects stored.
        sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
        active = add(new QCheckBox(&window), "active");
        qty = add(new QSpinBox(&window), "qty");
        // QSpinBox's default range is 0 to 99. Widening it lets values such as 42 show without
        // being clamped.
        qty->setRange(-1000, 1000);
        note = add(new QPlainTextEdit(&window), "note");
        born = add(new TDBDateTime(&window), "born");
        unbound = add(new QLineEdit(&window), nullptr);
    }
    // Real key clicks and focus changes need a visible, active window. Tests ASSERT on the result
    // because the wait can fail.
    bool showActive()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowExposed(&window);
    }
};

class DataBinder : public ::testing::Test {
protected:
    // One TestDatabase is shared by every test in the suite through the static pointer. SetUp
    // rebuilds the table, so each test starts from the same two rows.
    static void SetUpTestSuite() { db = new TestDatabase(QStringLiteral("dorvex_t_binder"), false); }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        // The table uses latin1, so the Chinese text goes in as ToAnsi bytes. Row 1 has a NULL
        // born and row 2 has an empty sex and a NULL note; these are the empty cases the tests
        // check. An empty returned string means success.
        ASSERT_EQ(db->exec("drop table if exists t_bind;"
                           "create table t_bind (id int primary key, name varchar(8), sex varchar(4), active tinyint,"
                           " qty int, note text, born date) default charset=latin1;"
                           "insert into t_bind values (1,'" + ToAnsi(QStringLiteral("张三")) + "','" + ToAnsi(QStringLiteral("男"))
                           + "',1,5,'first',NULL),(2,'Li','',0,7,NULL,'1999-09-09')"),
                  QString());
        conn = std::make_unique<Connection>(TestParams(db->name()));
        ASSERT_TRUE(conn->Open()) << conn->ErrorText().toStdString();
        ds = std::make_unique<DataSet>(conn.get());
        // Names the table, the columns that are written back and the key column id. Post and
        // ApplyUpdates need these to write to the server.
        ds->SetUpdateDescription({QStringLiteral("t_bind"),
                                  {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("sex"),
                                   QStringLiteral("active"), QStringLiteral("qty"), QStringLiteral("note"),
                                   QStringLiteral("born")},
                                  {QStringLiteral("id")}});
        ASSERT_TRUE(ds->Open(QStringLiteral("select * from t_bind order by id"))) << ds->GetErrorText().toStdString();
    }
    // Reads straight from the server, bypassing the DataSet, so the check sees only what
    // ApplyUpdates stored. It returns an empty list when no row has that id. Values are raw bytes,
    // so Chinese text is compared through ToAnsi.
    QList<QByteArray> row(int id) const
    {
        const auto rows = db->rows("select name,sex,active,qty,note,born from t_bind where id=" + QByteArray::number(id));
        return rows.isEmpty() ? QList<QByteArray>() : rows.first();
    }
    static TestDatabase* db;
    std::unique_ptr<Connection> conn;
    std::unique_ptr<DataSet> ds;
};
TestDatabase* DataBinder::db = nullptr;

TEST_F(DataBinder, ShowsEachRecordInEveryBoundControl)
{
    EntryForm f;
    TDataBinder binder(ds.get());
    QSignalSpy records(&binder, &TDataBinder::RecordChanged);
    EXPECT_EQ(binder.BindChildren(&f.window), 7);
    EXPECT_EQ(binder.FieldOf(f.unbound), QString());
    // A plain QWidget has no value to show, so Bind refuses it and returns false.
    EXPECT_FALSE(binder.Bind(new QWidget(&f.window), QStringLiteral("id"))); // no plain widgets

    EXPECT_EQ(f.code->text(), QStringLiteral("1"));
    EXPECT_EQ(f.name->text(), QStringLiteral("张三"));
    // maxLength comes from the varchar(8) declaration of name.
    EXPECT_EQ(f.name->maxLength(), 8); // the column's declared length
    EXPECT_EQ(f.sex->currentText(), QStringLiteral("男"));
    EXPECT_TRUE(f.active->isChecked());
    EXPECT_EQ(f.qty->value(), 5);
    EXPECT_EQ(f.note->toPlainText(), QStringLiteral("first"));

    records.clear();
    ds->Next();
    ASSERT_EQ(records.count(), 1);
    EXPECT_EQ(records.at(0).at(0).toInt(), 1);
    EXPECT_EQ(records.at(0).at(1).toInt(), 2);
    EXPECT_EQ(f.name->text(), QStringLiteral("Li"));
    EXPECT_EQ(f.sex->currentText(), QString());
    EXPECT_FALSE(f.active->isChecked());
    EXPECT_EQ(f.note->toPlainText(), QString());
    EXPECT_EQ(f.born->date(), QDate(1999, 9, 9));
    // Showing a record must not put the data set into Edit or queue any change.
    EXPECT_EQ(ds->state(), DataSet::State::Browse); // showing never edits
    EXPECT_FALSE(ds->UpdatesPending());

    // A field set by code shows at once.
    ASSERT_TRUE(ds->Edit());
    // A value set by code during Edit reaches the control at once. Cancel restores the stored 7,
    // and the control follows.
    ds->SetValue(QStringLiteral("qty"), 42);
    EXPECT_EQ(f.qty->value(), 42);
    ds->Cancel();
    EXPECT_EQ(f.qty->value(), 7);
}

TEST_F(DataBinder, TypingEditsTheRecordAndPostWritesEveryControl)
{
    EntryForm f;
    TDataBinder binder(ds.get());
    binder.BindChildren(&f.window);
    ASSERT_TRUE(f.showActive());
    QSignalSpy changes(&binder, &TDataBinder::Change);

    f.name->setFocus();
    f.name->selectAll();
    // The first key puts the data set into Edit. The text stays in the control and reaches the
    // field only when focus leaves or on Post, so the control stays marked modified until then.
    QTest::keyClicks(f.name, QStringLiteral("Wang"));
    EXPECT_EQ(ds->state(), DataSet::State::Edit);
    EXPECT_EQ(f.name->text(), QStringLiteral("Wang")); // entering edit state kept the typing
    EXPECT_EQ(ds->AsString(QStringLiteral("name")), QStringLiteral("张三")); // written on leaving or posting
    EXPECT_TRUE(binder.IsModified(f.name));

    f.sex->setFocus();
    f.sex->setCurrentIndex(2);
    // setCurrentIndex from code does not emit activated, so the signal is emitted by hand to
    // imitate the operator's pick.
    Q_EMIT f.sex->activated(2);
    f.active->click();
    f.qty->setValue(9);
    f.note->setPlainText(QStringLiteral("第二行\n说明"));
    // Five controls were touched (name, sex, active, qty, note). GE allows for more than one
    // Change while "Wang" was typed key by key.
    EXPECT_GE(changes.count(), 5);

    ASSERT_TRUE(ds->Post()) << ds->GetErrorText().toStdString();
    EXPECT_FALSE(binder.Modified());
    ASSERT_TRUE(ds->ApplyUpdates()) << ds->GetErrorText().toStdString();
    // active is 0 because the click toggled the stored 1. born holds today's date because record 1
    // had a NULL date when Edit began.
    EXPECT_EQ(row(1), (QList<QByteArray>{"Wang", ToAnsi(QStringLiteral("女")), "0", "9",
                                         ToAnsi(QStringLiteral("第二行\n说明")),
                                         // the empty date was filled in when editing began
                                         QDate::currentDate().toString(Qt::ISODate).toLatin1()}));
}

TEST_F(DataBinder, LeavingAControlWritesItAndCancelShowsTheOldValues)
{
    EntryForm f;
    TDataBinder binder(ds.get());
    binder.BindChildren(&f.window);
    ASSERT_TRUE(f.showActive());

    f.name->setFocus();
    f.name->selectAll();
    QTest::keyClicks(f.name, QStringLiteral("Zhao"));
    // Moving focus to the unbound control writes name into the record and clears its modified
    // flag.
    f.unbound->setFocus();
    EXPECT_EQ(ds->AsString(QStringLiteral("name")), QStringLiteral("Zhao"));
    EXPECT_FALSE(binder.IsModified(f.name));

    // Cancel drops the edit and the control shows the stored value again; nothing is left pending.
    ds->Cancel();
    EXPECT_EQ(f.name->text(), QStringLiteral("张三"));
    EXPECT_EQ(ds->state(), DataSet::State::Browse);
    EXPECT_FALSE(ds->UpdatesPending());
}

TEST_F(DataBinder, NewRecordStartsEmptyWithTodaysDate)
{
    EntryForm f;
    TDataBinder binder(ds.get());
    binder.BindChildren(&f.window);
    // Append enters Insert state. The controls are cleared, while born gets today's date both on
    // screen and in the field.
    ASSERT_TRUE(ds->Append());
    EXPECT_EQ(f.name->text(), QString());
    EXPECT_EQ(f.qty->value(), 0);
    EXPECT_FALSE(f.active->isChecked());
    EXPECT_EQ(f.born->date(), QDate::currentDate());
    EXPECT_EQ(ds->AsDate(QStringLiteral("born")), QDate::currentDate());

    ds->SetValue(QStringLiteral("id"), 3);
    EXPECT_EQ(f.code->text(), QStringLiteral("3"));
    f.name->setText(QStringLiteral("New"));
    // setText does not emit textEdited, so the signal is emitted by hand, as typing would.
    Q_EMIT f.name->textEdited(f.name->text());
    EXPECT_EQ(ds->state(), DataSet::State::Insert);
    ASSERT_TRUE(ds->Post()) << ds->GetErrorText().toStdString();
    ASSERT_TRUE(ds->ApplyUpdates()) << ds->GetErrorText().toStdString();
    const QList<QByteArray> r = row(3);
    // row() selects six columns: name, sex, active, qty, note, born.
    ASSERT_EQ(r.size(), 6);
    EXPECT_EQ(r[0], "New");
    EXPECT_EQ(r[5], QDate::currentDate().toString(Qt::ISODate).toLatin1());
}

TEST_F(DataBinder, TypingIntoAnEmptyListIsRefusedAndUndone)
{
    // This data set has no record, so typing cannot start an edit.
    DataSet empty(conn.get());
    ASSERT_TRUE(empty.Open(QStringLiteral("select * from t_bind where 1=0")));
    EntryForm f;
    TDataBinder binder(&empty);
    binder.BindChildren(&f.window);
    ASSERT_TRUE(f.showActive());
    // Catches the message box that the refusal raises, so its count can be checked.
    MessageBoxCatcher catcher;
    f.name->setFocus();
    QTest::keyClick(f.name, Qt::Key_A);
    EXPECT_EQ(catcher.count, 1);
    EXPECT_EQ(f.name->text(), QString()); // what cannot be stored is not left on screen
    EXPECT_FALSE(binder.Modified());
    EXPECT_EQ(empty.state(), DataSet::State::Browse);
}

TEST_F(DataBinder, UnknownFieldIsReportedAndControlsOutliveTheDataSet)
{
    EntryForm f;
    TDataBinder binder(ds.get());
    auto* stray = new QLineEdit(&f.window);
    // Bind accepts a field the data set lacks. The failure shows only when writing: UpdateRecord
    // returns false with an error naming the field.
    ASSERT_TRUE(binder.Bind(stray, QStringLiteral("no_such_column")));
    EXPECT_EQ(stray->text(), QString());
    Q_EMIT stray->textEdited(QStringLiteral("x"));
    QString error;
    EXPECT_FALSE(binder.UpdateRecord(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_column"))) << error.toStdString();
    // Once unbound, the stray edit's pending text is no longer written, so UpdateRecord succeeds.
    binder.Unbind(stray);
    EXPECT_TRUE(binder.UpdateRecord());

    binder.BindChildren(&f.window);
    // Destroying the data set clears the binder's link. Later edits and UpdateRecord then succeed
    // without writing anywhere.
    ds.reset();
    EXPECT_EQ(binder.dataSet(), nullptr);
    f.name->setText(QStringLiteral("after"));
    Q_EMIT f.name->textEdited(f.name->text());
    EXPECT_TRUE(binder.UpdateRecord());
    delete f.name; // a destroyed control leaves the binding
    EXPECT_FALSE(binder.BoundWidgets().contains(static_cast<QWidget*>(nullptr)));
    // Of the seven controls BindChildren bound, six remain once name is deleted; no null entry is
    // left behind.
    EXPECT_EQ(binder.BoundWidgets().size(), 6);
}

} // namespace
