// Base windows: layout memory in ColWidth.ini, label caption editing, the
// modal keyboard.
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "forms/BaseForm.h"
#include "forms/BaseModalForm.h"
#include "i18n/Language.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Probe dialog built on the modal input form. It holds a label, two line edits with a three-item
// combo between them, and a 3x3 grid whose headers carry field names, so each test works against a
// known widget order and known object names.
class TFrmLayoutProbe : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmLayoutProbe(QWidget* parent = nullptr)
        : TBaseModalInputForm(parent)
    {
        // Widgets go onto clientPanel() in the order label, edit1, combo, edit2, grid.
        // ModalKeyboard depends on that order for Enter and the arrow keys to move edit1 → combo →
        // edit2.
        auto* l = new QVBoxLayout(clientPanel());
        label = new QLabel(QStringLiteral("姓名"), clientPanel());
        // Object names become key prefixes in what the form stores, such as "lblName.Caption" in
        // the local language file and "DBGrid1.DBDName.Index" in the layout file, so renaming a
        // widget changes the keys the tests read back.
        label->setObjectName(QStringLiteral("lblName"));
        l->addWidget(label);
        edit1 = new QLineEdit(clientPanel());
        edit1->setObjectName(QStringLiteral("edtName"));
        l->addWidget(edit1);
        combo = new QComboBox(clientPanel());
        combo->setObjectName(QStringLiteral("cboSex"));
        combo->addItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")});
        l->addWidget(combo);
        edit2 = new QLineEdit(clientPanel());
        edit2->setObjectName(QStringLiteral("edtCode"));
        l->addWidget(edit2);
        grid = new QTableView(clientPanel());
        grid->setObjectName(QStringLiteral("DBGrid1"));
        model = new QStandardItemModel(3, 3, grid);
        const char* fields[] = {"DBDID", "DBDName", "Remark"};
        for (int c = 0; c < 3; ++c) {
            model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(fields[c]), Qt::DisplayRole);
            // Each header is set twice to the same name, once as display text and once under
            // FieldNameRole, and the stored keys below name columns by these names.
            model->setHeaderData(c, Qt::Horizontal, QString::fromLatin1(fields[c]), FieldNameRole);
        }
        grid->setModel(model);
        l->addWidget(grid);
        // 420 is the width the StoredSizeNeverShrinks test expects to survive a stored width of
        // 10.
        resize(420, 360);
    }
    QLabel* label;
    QLineEdit* edit1;
    QLineEdit* edit2;
    QComboBox* combo;
    QTableView* grid;
    QStandardItemModel* model;
};

class BaseFormTest : public ::testing::Test {
protected:
    // Each test gets an empty temporary folder as the program folder, so the layout and language
    // files start absent and nothing carries over between tests. TearDown resets the program
    // folder to empty.
    QTemporaryDir dir;
    void SetUp() override { SetProgramFolder(dir.path()); }
    void TearDown() override { SetProgramFolder(QString()); }
    // Resolved against the current program folder, so it is only meaningful between SetUp and
    // TearDown.
    QString ini() const { return TBaseForm::ColWidthIniFileName(); }
};

} // namespace

TEST_F(BaseFormTest, FirstShowWritesOriginalIndexAndCloseWritesSize)
{
    {
        TFrmLayoutProbe w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The section name is the class name without its leading T.
        EXPECT_EQ(w.LayoutSection(), QStringLiteral("FrmLayoutProbe"));
        IniFile f(ini());
        // The default of -5 tells a missing key apart from a stored value; DBDName is model column
        // 1.
        EXPECT_EQ(f.ReadInteger(QStringLiteral("FrmLayoutProbe"), QStringLiteral("DBGrid1.DBDName.OriginalIndex"), -5), 1);
        EXPECT_FALSE(f.ValueExists(QStringLiteral("FrmLayoutProbe"), QStringLiteral("Width")));
        // operator hides a column, moves another, widens the window
        w.grid->horizontalHeader()->setSectionHidden(2, true);
        // After moveSection(1, 0), DBDName (logical 1) is shown first and DBDID (logical 0)
        // second. resizeSection takes a logical index, so its 0 widens DBDID, which is why
        // DBDID.Width reads 77 below.
        w.grid->horizontalHeader()->moveSection(1, 0); // DBDName first
        w.grid->horizontalHeader()->resizeSection(0, 77);
        w.resize(w.width() + 50, w.height() + 30);
        // w is destroyed at the closing brace, after reject, and the layout read back below is
        // expected from that close.
        w.reject();
    }
    IniFile f(ini());
    const QString s = QStringLiteral("FrmLayoutProbe");
    // A hidden column is stored with width -1, and a new instance hides it again.
    EXPECT_EQ(f.ReadInteger(s, QStringLiteral("DBGrid1.Remark.Width")), -1);
    EXPECT_EQ(f.ReadInteger(s, QStringLiteral("DBGrid1.DBDName.Index")), 0);
    EXPECT_EQ(f.ReadInteger(s, QStringLiteral("DBGrid1.DBDID.Width")), 77);
    const int storedW = f.ReadInteger(s, QStringLiteral("Width"));
    EXPECT_GT(storedW, 0);

    TFrmLayoutProbe again;
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QHeaderView* h = again.grid->horizontalHeader();
    EXPECT_TRUE(h->isSectionHidden(2));
    // Visual position 0 shows logical column 1, which is DBDName restored from its stored Index.
    EXPECT_EQ(h->logicalIndex(0), 1);
    EXPECT_EQ(h->sectionSize(0), 77);
    EXPECT_EQ(again.width(), storedW);
    again.reject();
}

// The stored values are smaller than the built size, give an index of 17 for a three-column grid,
// and a width that is not a number. The form is expected to keep at least its built size and the
// natural column order, and to leave DBDName visible with a positive width.
TEST_F(BaseFormTest, StoredSizeNeverShrinksAndBadPositionsAreIgnored)
{
    const QString s = QStringLiteral("FrmLayoutProbe");
    IniFile f(ini());
    f.WriteInteger(s, QStringLiteral("Width"), 10);
    f.WriteInteger(s, QStringLiteral("Height"), 10);
    // WriteString is used so arbitrary text, including "abc", can be stored where a number is
    // expected.
    f.WriteString(s, QStringLiteral("DBGrid1.DBDID.Index"), QStringLiteral("17"));   // another design
    f.WriteString(s, QStringLiteral("DBGrid1.DBDName.Width"), QStringLiteral("abc")); // malformed
    // Flushes to disk before the form is created and reads the file.
    ASSERT_TRUE(f.UpdateFile());
    TFrmLayoutProbe w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_GE(w.width(), 420);
    EXPECT_GE(w.height(), 300);
    EXPECT_EQ(w.grid->horizontalHeader()->logicalIndex(0), 0);
    EXPECT_FALSE(w.grid->horizontalHeader()->isSectionHidden(1));
    EXPECT_GT(w.grid->horizontalHeader()->sectionSize(1), 0);
    w.reject();
}

TEST_F(BaseFormTest, LabelCaptionEditGoesToLocalLanguageFile)
{
    TFrmLayoutProbe w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Resolved from the program folder set in SetUp, so the file does not exist before the first
    // edit.
    const QString local = LocalLanguageFileName();
    // Same text: nothing is written.
    QTest::mouseClick(w.label, Qt::LeftButton);
    // A click on the label opens the in-place editor over it.
    ASSERT_TRUE(w.inPlaceEdit()->isVisible());
    QTest::keyClick(w.inPlaceEdit(), Qt::Key_Return);
    EXPECT_FALSE(QFile::exists(local));
    QTest::mouseClick(w.label, Qt::LeftButton);
    w.inPlaceEdit()->setText(QStringLiteral("运动员姓名"));
    QTest::keyClick(w.inPlaceEdit(), Qt::Key_Return);
    EXPECT_EQ(w.label->text(), QStringLiteral("运动员姓名"));
    ASSERT_TRUE(QFile::exists(local));
    IniFile f(local);
    // Besides the form's own section, saving a caption also leaves a [strings] section in the new
    // file.
    EXPECT_TRUE(f.SectionExists(QStringLiteral("strings")));
    EXPECT_EQ(f.ReadString(QStringLiteral("FrmLayoutProbe"), QStringLiteral("lblName.Caption")), QStringLiteral("运动员姓名"));
    w.reject();
}

TEST_F(BaseFormTest, ModalKeyboard)
{
    TFrmLayoutProbe w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    w.edit1->setFocus();
    // Focus arrives through the event loop after activateWindow, so QTRY_VERIFY polls instead of
    // checking once.
    QTRY_VERIFY(w.edit1->hasFocus());
    QTest::keyClick(w.edit1, Qt::Key_Return); // Enter moves on instead of closing
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.combo->hasFocus());
    w.combo->setCurrentIndex(1);
    QTest::keyClick(w.combo, Qt::Key_Down); // in the middle: moves within the list
    EXPECT_TRUE(w.combo->hasFocus());
    EXPECT_EQ(w.combo->currentIndex(), 2);
    QTest::keyClick(w.combo, Qt::Key_Down); // on the last item: leaves it
    EXPECT_TRUE(w.edit2->hasFocus());
    EXPECT_EQ(w.combo->currentIndex(), 2);
    w.combo->setFocus();
    w.combo->setCurrentIndex(0);
    QTest::keyClick(w.combo, Qt::Key_Up); // first item: leaves upwards
    EXPECT_TRUE(w.edit1->hasFocus());
    // Escape rejects the dialog, so it hides and result() is Rejected.
    QTest::keyClick(w.edit1, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

#include "BaseFormTest.moc"
