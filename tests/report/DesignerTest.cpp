// The report designer driven offscreen: objects moved with the mouse and the
// keyboard, saved, and rendered again; undo and redo; alignment of a
// selection; the property panel; a new template from nothing; the texts of
// both language files.
#include "DesignerTestSupport.h"
#include "ReportTestData.h"

#include "common/ProgramFolder.h"
#include "common/IniFile.h"
#include "report/ReportPreview.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"
#include "report/ReportEngine.h"
#include "report/designer/DesignerCanvas.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/ExpressionEditor.h"
#include "report/designer/PropertyPanel.h"
#include "report/designer/ReportDesigner.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabWidget>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace report;
using namespace report::designer;
using namespace designertest;

// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The installed language files in a folder of the test's own: the
        // language menu writes Lang.ini.
        QDir().mkpath(m_folder.filePath(QStringLiteral("Lang")));
        const QDir lang(TestServer::binDir() + QStringLiteral("/Lang"));
        for (const QString& f : lang.entryList(QDir::Files))
            QFile::copy(lang.filePath(f), m_folder.filePath(QStringLiteral("Lang/") + f));
        SetProgramFolder(m_folder.path());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        LoadMessageTexts();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        SetProgramFolder(QString());
    }
    QTemporaryDir m_folder;

    std::unique_ptr<TFrmReportDesigner> Open(const QString& file)
    {
        Report r;
        QString error;
        EXPECT_TRUE(LoadFr3File(file, &r, &error)) << error.toStdString();
        auto d = std::make_unique<TFrmReportDesigner>();
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->open(r, file, {std::shared_ptr<const ReportDataSource>(reporttest::Athletes(3))});
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

struct MoveCase {
    const char* templateName;
    const char* object;
};

// Open, drag one object with the mouse, save: the file renders as before
// except for that object, shifted by the move; everything the designer did
// not touch (attributes it does not know included) is written back as read.
TEST_F(Designer, MouseMoveSavedRendersTheSameApartFromTheMove)
{
    const MoveCase cases[] = {{"score", "MemoD2"}, {"score", "MemoJudge"}, {"list", nullptr}, {"grouped", nullptr}};
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.templateName);
        const QString file = reporttest::TemplatePath(QString::fromLatin1(c.templateName));
        auto d = Open(file);
        DesignerDocument* doc = d->document();
        QString name = c.object ? QString::fromLatin1(c.object) : QString();
        if (name.isEmpty())
            for (const Band& b : doc->page()->bands)
                if (b.isData() && !b.views.empty() && name.isEmpty()) name = b.views.front().name;
        ASSERT_NE(doc->view(name), nullptr) << name.toStdString();
        const QRectF r0 = d->canvas()->widgetRect(name);
        const QPointF start = r0.center();
        Drag(d->canvas(), start, start + QPointF(37, 18)); // grid 4: 36, 16 or 20 after snapping
        const View* v = doc->view(name);
        Report original;
        QString error;
        ASSERT_TRUE(LoadFr3File(file, &original, &error));
        Band* ob = nullptr;
        View* ov = nullptr;
        for (Band& b : original.pages.front().bands)
            for (View& x : b.views)
                if (x.name == name) ov = &x, ob = &b;
        ASSERT_TRUE(ov && ob);
        const QPointF by(v->left - ov->left, v->top - ov->top);
        EXPECT_NEAR(by.x(), 37, 4);
        EXPECT_NEAR(by.y(), 18, 4);
        EXPECT_EQ(std::fmod(v->left, 4.0), 0.0); // on the grid
        EXPECT_EQ(doc->undoStack()->count(), 1);
        EXPECT_TRUE(d->isModified());

        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("moved.fr3"));
        ASSERT_TRUE(d->saveAs(saved));
        EXPECT_FALSE(d->isModified());
        Report moved;
        ASSERT_TRUE(LoadFr3File(saved, &moved, &error)) << error.toStdString();
        ExpectSameApartFromMove(RenderAthletes(original), RenderAthletes(moved), name, by);

        ov->left += by.x();
        ov->top += by.y();
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), WriteFr3(original));
        d->close();
    }
}

// Arrow keys move by the grid, Ctrl by one pixel, Shift sizes; a run of key
// presses is one undo step; undo and redo restore each state.
TEST_F(Designer, KeyboardMovesAndSizesWithUndoAndRedo)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("score")));
    DesignerDocument* doc = d->document();
    DesignerCanvas* canvas = d->canvas();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Tab);
    ASSERT_EQ(doc->selection().size(), 1);
    const QString name = doc->selection().first();
    const View start = *doc->view(name);
    for (int i = 0; i < 3; ++i) QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(doc->view(name)->left, start.left + 12);
    EXPECT_DOUBLE_EQ(doc->view(name)->top, start.top + 1);
    EXPECT_EQ(doc->undoStack()->count(), 1);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(doc->view(name)->width, start.width + 4);

    d->action("actUndo")->trigger();
    EXPECT_DOUBLE_EQ(doc->view(name)->left, start.left);
    EXPECT_DOUBLE_EQ(doc->view(name)->top, start.top);
    EXPECT_DOUBLE_EQ(doc->view(name)->width, start.width);
    EXPECT_FALSE(d->isModified());
    d->action("actRedo")->trigger();
    EXPECT_DOUBLE_EQ(doc->view(name)->left, start.left + 12);
    EXPECT_DOUBLE_EQ(doc->view(name)->width, start.width + 4);
    // Snapping off: one pixel per key.
    d->action("actSnapToGrid")->setChecked(false);
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(doc->view(name)->left, start.left + 11);
}

// Ctrl-clicks and the rubber band select several objects; the alignment
// tools line them up on the first one; a resize handle sizes one object.
TEST_F(Designer, MultiSelectAlignAndResize)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("score")));
    DesignerDocument* doc = d->document();
    DesignerCanvas* canvas = d->canvas();
    const QStringList names = {QStringLiteral("MemoD3"), QStringLiteral("MemoH5"), QStringLiteral("MemoCount")};
    Click(canvas, canvas->widgetRect(names[0]).center());
    Click(canvas, canvas->widgetRect(names[1]).center(), Qt::ControlModifier);
    Click(canvas, canvas->widgetRect(names[2]).center(), Qt::ControlModifier);
    ASSERT_EQ(doc->selection(), names);

    struct AlignCase {
        const char* action;
        std::function<double(const QRectF&)> measure;
    };
    const AlignCase aligns[] = {
        {"actAlignLeft", [](const QRectF& r) { return r.left(); }},
        {"actAlignRight", [](const QRectF& r) { return r.right(); }},
        {"actAlignTop", [](const QRectF& r) { return r.top(); }},
        {"actSameWidth", [](const QRectF& r) { return r.width(); }},
        {"actSameHeight", [](const QRectF& r) { return r.height(); }},
    };
    for (const AlignCase& a : aligns) {
        SCOPED_TRACE(a.action);
        d->action(a.action)->trigger();
        const double lead = a.measure(doc->pageRect(names[0]));
        for (const QString& n : names) EXPECT_NEAR(a.measure(doc->pageRect(n)), lead, 0.01) << n.toStdString();
        d->action("actUndo")->trigger();
    }
    EXPECT_FALSE(d->isModified());

    // Rubber band around the first three header cells only.
    const QRectF h0 = canvas->widgetRect(QStringLiteral("MemoH0"));
    const QRectF h2 = canvas->widgetRect(QStringLiteral("MemoH2"));
    // From the gap above the header band (no object there) into the third cell.
    Drag(canvas, h0.topLeft() + QPointF(2, -6), QPointF(h2.left() + 4, h2.bottom() - 3));
    EXPECT_EQ(doc->selection(), (QStringList{QStringLiteral("MemoH0"), QStringLiteral("MemoH1"), QStringLiteral("MemoH2")}));

    // The right-bottom handle of one object.
    Click(canvas, canvas->widgetRect(QStringLiteral("MemoTitle")).center());
    const View before = *doc->view(QStringLiteral("MemoTitle"));
    const QRectF r = canvas->widgetRect(QStringLiteral("MemoTitle"));
    Drag(canvas, r.bottomRight(), r.bottomRight() + QPointF(-40, 20));
    const View* after = doc->view(QStringLiteral("MemoTitle"));
    EXPECT_DOUBLE_EQ(after->left + after->width, std::round((before.left + before.width - 40) / 4) * 4);
    EXPECT_GT(doc->view(QStringLiteral("MemoTitle"))->height, before.height);
    EXPECT_DOUBLE_EQ(doc->view(QStringLiteral("MemoTitle"))->left, before.left);
}

// The property panel edits the selected objects, the selected band and,
// with nothing selected, the page; each edit is one undo step.
TEST_F(Designer, PropertyPanelEditsObjectsBandsAndPage)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("score")));
    DesignerDocument* doc = d->document();
    PropertyPanel* panel = d->properties();
    doc->setSelection({QStringLiteral("MemoD1")});
    EXPECT_TRUE(panel->rowVisible(QStringLiteral("Text")));
    EXPECT_FALSE(panel->rowVisible(QStringLiteral("Band.Condition")));
    EXPECT_FALSE(panel->rowVisible(QStringLiteral("Page.LeftMargin")));

    auto* text = qobject_cast<QLineEdit*>(panel->editor(QStringLiteral("Text")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("[frxDBDataset1.\"XM\"]"));
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "[frxDBDataset1.\"DBDName\"]!");
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(doc->view(QStringLiteral("MemoD1"))->text, QStringLiteral("[frxDBDataset1.\"DBDName\"]!"));

    auto* size = qobject_cast<QDoubleSpinBox*>(panel->editor(QStringLiteral("Font.Size")));
    ASSERT_NE(size, nullptr);
    size->setValue(18);
    EXPECT_EQ(doc->view(QStringLiteral("MemoD1"))->font.height, -24);
    EXPECT_FALSE(doc->view(QStringLiteral("MemoD1"))->parentFont);
    auto* bold = qobject_cast<QCheckBox*>(panel->editor(QStringLiteral("Font.Bold")));
    bold->click();
    EXPECT_EQ(doc->view(QStringLiteral("MemoD1"))->font.style & 1, 1);

    doc->selectBand(QStringLiteral("MasterData1"));
    EXPECT_TRUE(panel->rowVisible(QStringLiteral("Band.DataSetName")));
    EXPECT_FALSE(panel->rowVisible(QStringLiteral("Text")));
    qobject_cast<QCheckBox*>(panel->editor(QStringLiteral("Band.StartNewPage")))->click();
    EXPECT_TRUE(doc->band(QStringLiteral("MasterData1"))->startNewPage);
    qobject_cast<QCheckBox*>(panel->editor(QStringLiteral("Band.KeepTogether")))->click();

    doc->setSelection({});
    EXPECT_TRUE(panel->rowVisible(QStringLiteral("Page.LeftMargin")));
    qobject_cast<QDoubleSpinBox*>(panel->editor(QStringLiteral("Page.LeftMargin")))->setValue(15);
    EXPECT_DOUBLE_EQ(doc->page()->leftMargin, 15);
    qobject_cast<QCheckBox*>(panel->editor(QStringLiteral("Page.Landscape")))->click();
    EXPECT_FALSE(doc->page()->landscape);
    EXPECT_DOUBLE_EQ(doc->page()->paperWidth, 210);

    // Every edit is a step of its own: all undone, the template is as loaded.
    EXPECT_EQ(doc->undoStack()->count(), 7);
    QTemporaryDir dir;
    const QByteArray loaded = [&] {
        Report r;
        QString e;
        LoadFr3File(reporttest::TemplatePath(QStringLiteral("score")), &r, &e);
        return WriteFr3(r);
    }();
    while (doc->undoStack()->canUndo()) doc->undoStack()->undo();
    EXPECT_EQ(WriteFr3(doc->report()), loaded);
    // Saved with the kept attribute of the band.
    while (doc->undoStack()->canRedo()) doc->undoStack()->redo();
    ASSERT_TRUE(d->saveAs(dir.filePath(QStringLiteral("p.fr3"))));
    Report again;
    QString error;
    ASSERT_TRUE(LoadFr3File(dir.filePath(QStringLiteral("p.fr3")), &again, &error));
    QFile f(dir.filePath(QStringLiteral("p.fr3")));
    f.open(QIODevice::ReadOnly);
    EXPECT_TRUE(f.readAll().contains("KeepTogether=\"True\""));
}

// The text editor lists the fields of the window's rows, the variables and
// the report functions; a double-click puts the reference into the text.
TEST_F(Designer, ExpressionEditorListsFieldsVariablesAndFunctions)
{
    Report r;
    r.variables.push_back({QStringLiteral("DBD"), {}, false});
    ExpressionEditor editor(r, {std::shared_ptr<const ReportDataSource>(reporttest::Athletes(1))}, QStringLiteral("名次："));
    QTreeWidget* tree = editor.tvItems();
    auto find = [&](const QString& caption) -> QTreeWidgetItem* {
        const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    QTreeWidgetItem* field = find(QStringLiteral("XM"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->parent()->text(0), QStringLiteral("frxDBDataset1"));
    ASSERT_NE(find(QStringLiteral("DBD")), nullptr);
    ASSERT_NE(find(QStringLiteral("TotalPages#")), nullptr);
    ASSERT_NE(find(QStringLiteral("function DateToCStr(ADateTime: TDateTime): string")), nullptr);
    editor.memText()->moveCursor(QTextCursor::End);
    emit tree->itemDoubleClicked(field, 0);
    emit tree->itemDoubleClicked(find(QStringLiteral("function DateToCStr(ADateTime: TDateTime): string")), 0);
    EXPECT_EQ(editor.text(), QStringLiteral("名次：[frxDBDataset1.\"XM\"][DateToCStr()]"));
    EXPECT_NE(find(QStringLiteral("变量")), nullptr);
    // The group captions come from the language file.
    SetCurrentLanguage(QStringLiteral("ENGLISH"));
    LoadMessageTexts();
    ExpressionEditor english(r, {}, {});
    EXPECT_EQ(english.tvItems()->findItems(QStringLiteral("Functions"), Qt::MatchExactly).size(), 1);
    EXPECT_EQ(english.windowTitle(), QStringLiteral("Text editor"));
}

// Design mode on a template that does not exist: the designer opens on an
// empty page; a band and a text placed on it are saved as a new template
// that the engine prints.
TEST_F(Designer, MissingTemplateStartsANewOneThatSavesAndPrints)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report/CHINESE_SIMPLIFIED/FrmNew.fr3"));
    InstallReportDesigner();
    ReportEngine engine;
    engine.setTemplate(Report{}, file);
    engine.addDataSource(std::shared_ptr<const ReportDataSource>(reporttest::Athletes(4)));
    QWidget owner;
    QString error;
    ASSERT_TRUE(engine.run(ReportMode::Design, &owner, &error)) << error.toStdString();
    auto* d = owner.findChild<TFrmReportDesigner*>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    DesignerDocument* doc = d->document();
    ASSERT_NE(doc->page(), nullptr);
    EXPECT_TRUE(doc->page()->bands.empty());

    const QString band = d->insertBand(BandKind::MasterData);
    EXPECT_EQ(doc->band(band)->dataSetName, QStringLiteral("frxDBDataset1"));
    d->action("actInsertText")->trigger();
    const QRectF br(d->canvas()->toWidget(QPointF(0, doc->band(band)->top)), QSizeF(200, 20));
    Click(d->canvas(), br.topLeft() + QPointF(50, 4));
    ASSERT_EQ(doc->selection().size(), 1);
    const QString memo = doc->selection().first();
    d->properties()->commit(QStringLiteral("Text"), QStringLiteral("[frxDBDataset1.\"XM\"]"));
    ASSERT_TRUE(d->save());
    EXPECT_TRUE(QFileInfo::exists(file));

    ReportEngine again;
    ASSERT_TRUE(again.loadTemplate(file, &error)) << error.toStdString();
    again.addDataSource(std::shared_ptr<const ReportDataSource>(reporttest::Athletes(4)));
    ASSERT_TRUE(again.prepare(nullptr, &error)) << error.toStdString();
    const QString dump = again.prepared().dump();
    auto rows = reporttest::Athletes(4);
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(dump.contains(rows->value(r, rows->fieldIndex(QStringLiteral("XM"))).toString())) << dump.toStdString();

    // Deleting the text and the band, then undoing, brings both back.
    d->action("actDelete")->trigger();
    EXPECT_EQ(doc->view(memo), nullptr);
    doc->selectBand(band);
    d->action("actDelete")->trigger();
    EXPECT_EQ(doc->band(band), nullptr);
    d->action("actUndo")->trigger();
    d->action("actUndo")->trigger();
    ASSERT_NE(doc->view(memo), nullptr);
    EXPECT_EQ(doc->bandOf(memo), band);
    SetReportDesignerFactory(nullptr);
    d->document()->undoStack()->setClean();
}

// Every text of the designer comes from the language files: both files hold
// the designer's whole section, and the language menu switches it.
TEST_F(Designer, TextsComeFromBothLanguageFiles)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("list")));
    TMultilanguage* ml = TMultilanguage::Of(d.get());
    ASSERT_NE(ml, nullptr);
    for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        const QString file = ProgramFolder() + QStringLiteral("Lang/%1.ini").arg(QLatin1String(lang));
        EXPECT_EQ(ml->MissingKeys(file), QStringList()) << lang;
    }
    ASSERT_NE(ml->languageMenu(), nullptr);
    // The undo action names the step it takes back, in the operator's language.
    DesignerDocument* doc = d->document();
    d->canvas()->setFocus();
    QTest::keyClick(d->canvas(), Qt::Key_Tab);
    const QString memo = doc->selection().value(0);
    QTest::keyClick(d->canvas(), Qt::Key_Down);
    EXPECT_EQ(d->action("actUndo")->toolTip(), QStringLiteral("撤销 移动"));
    ml->ChooseLanguage(QStringLiteral("ENGLISH"));
    EXPECT_EQ(d->action("actSave")->text(), QStringLiteral("&Save"));
    EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("Report designer - list")));
    EXPECT_TRUE(d->action("actUndo")->toolTip().startsWith(QStringLiteral("Undo "))); // the step keeps its text
    doc->setSelection({memo});
    d->properties()->commit(QStringLiteral("Font.Size"), 31.0);
    EXPECT_EQ(d->action("actUndo")->toolTip(), QStringLiteral("Undo Change Font size"));
    d->action("actUndo")->trigger();
    EXPECT_EQ(d->action("actRedo")->toolTip(), QStringLiteral("Redo Change Font size"));
    ml->ChooseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(d->action("actSave")->text(), QStringLiteral("保存(&S)"));
    d->properties()->commit(QStringLiteral("Font.Size"), 31.0);
    EXPECT_EQ(doc->undoStack()->undoText(), QStringLiteral("修改字号"));
    doc->undoStack()->setClean();
}

} // namespace

namespace {

// Objects lying on the page outside the bands are drawn, moved and saved
// like the others; a text placed outside every band goes onto the page.
TEST_F(Designer, ObjectsOnThePageItself)
{
    Report r;
    QString error;
    ASSERT_TRUE(LoadFr3File(reporttest::TemplatePath(QStringLiteral("list")), &r, &error));
    View stamp;
    stamp.className = QStringLiteral("TfrxMemoView");
    stamp.name = QStringLiteral("Stamp");
    stamp.text = QStringLiteral("内部资料");
    stamp.left = 500;
    stamp.top = 900;
    stamp.width = 120;
    stamp.height = 30;
    r.pages.front().views.push_back(stamp);
    TFrmReportDesigner d;
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    d.open(r, {});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    DesignerDocument* doc = d.document();
    const QRectF at = d.canvas()->widgetRect(QStringLiteral("Stamp"));
    EXPECT_EQ(at.topLeft(), d.canvas()->toWidget(QPointF(500, 900)));
    Drag(d.canvas(), at.center(), at.center() + QPointF(-20, -40));
    EXPECT_EQ(doc->selection(), QStringList{QStringLiteral("Stamp")});
    EXPECT_DOUBLE_EQ(doc->page()->views.front().left, 480);
    EXPECT_DOUBLE_EQ(doc->page()->views.front().top, 860);

    // Below the last band: a new object on the page; undo takes it away.
    double bottom = 0;
    for (const Band& b : doc->page()->bands) bottom = std::max(bottom, b.top + b.height);
    d.action("actInsertText")->trigger();
    Click(d.canvas(), d.canvas()->toWidget(QPointF(40, bottom + 60)));
    ASSERT_EQ(doc->page()->views.size(), 2u);
    const QString added = doc->page()->views.back().name;
    EXPECT_TRUE(doc->bandOf(added).isEmpty());
    EXPECT_DOUBLE_EQ(doc->page()->views.back().top, std::round((bottom + 60) / 4) * 4);
    d.action("actUndo")->trigger();
    EXPECT_EQ(doc->page()->views.size(), 1u);
    doc->undoStack()->setClean();
}

// Closing with changes asks "AskSave": Cancel keeps the window, No closes
// without writing, Yes saves first.
TEST_F(Designer, ClosingWithChangesAsksToSave)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.fr3"));
    QFile::copy(reporttest::TemplatePath(QStringLiteral("list")), file);
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes;
        bool written;
    };
    for (const Case& c : {Case{QMessageBox::Cancel, false, false}, Case{QMessageBox::No, true, false},
                          Case{QMessageBox::Yes, true, true}}) {
        SCOPED_TRACE(int(c.answer));
        QFile::remove(file);
        QFile f0(file);
        ASSERT_TRUE(f0.open(QIODevice::WriteOnly));
        f0.write(before);
        f0.close();
        auto d = Open(file);
        d->canvas()->setFocus();
        QTest::keyClick(d->canvas(), Qt::Key_Tab);
        QTest::keyClick(d->canvas(), Qt::Key_Down);
        ASSERT_TRUE(d->isModified());
        QString asked;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(c.answer)->click();
            }
        });
        answer.start();
        EXPECT_EQ(d->close(), c.closes);
        answer.stop();
        EXPECT_EQ(asked, GetMessageText(QStringLiteral("AskSave")));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll() != before, c.written);
        d->document()->undoStack()->setClean();
        d->close();
    }
}

} // namespace

namespace {

// Copy and paste: copies with new names beside the originals in their band,
// into another band when one is selected, one undo step each; cut removes.
TEST_F(Designer, CopyCutAndPaste)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("score")));
    DesignerDocument* doc = d->document();
    doc->setSelection({QStringLiteral("MemoD1"), QStringLiteral("MemoD2")});
    const View d1 = *doc->view(QStringLiteral("MemoD1"));
    d->action("actCopy")->trigger();
    d->action("actPaste")->trigger();
    ASSERT_EQ(doc->selection().size(), 2);
    const QString copy = doc->selection().first();
    EXPECT_NE(copy, QStringLiteral("MemoD1"));
    EXPECT_EQ(doc->bandOf(copy), QStringLiteral("MasterData1"));
    EXPECT_EQ(doc->view(copy)->text, d1.text);
    EXPECT_DOUBLE_EQ(doc->view(copy)->left, d1.left + 8);
    EXPECT_NE(doc->selection().at(1), copy);

    doc->selectBand(QStringLiteral("Footer1"));
    d->action("actPaste")->trigger();
    ASSERT_EQ(doc->selection().size(), 2);
    EXPECT_EQ(doc->bandOf(doc->selection().first()), QStringLiteral("Footer1"));
    EXPECT_DOUBLE_EQ(doc->view(doc->selection().first())->left, d1.left);

    d->action("actCut")->trigger();
    EXPECT_EQ(doc->view(copy)->text, d1.text); // the first copy stays
    int inFooter = 0;
    for (const View& v : doc->band(QStringLiteral("Footer1"))->views) inFooter += v.text == d1.text;
    EXPECT_EQ(inFooter, 0);
    EXPECT_EQ(doc->undoStack()->count(), 3);
    while (doc->undoStack()->canUndo()) doc->undoStack()->undo();
    EXPECT_EQ(doc->view(copy), nullptr);
    EXPECT_FALSE(d->isModified());
}

} // namespace

namespace {

// A band made taller pushes the bands after it down on the design page
// (the template keeps its tops: the order is what prints).
TEST_F(Designer, TallerBandsPushTheNextOnesDown)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("score")));
    DesignerDocument* doc = d->document();
    const double headerTop = doc->bandTop(QStringLiteral("Header1"));
    const QRectF cell = d->canvas()->widgetRect(QStringLiteral("MemoH0"));
    doc->selectBand(QStringLiteral("PageHeader1"));
    d->properties()->commit(QStringLiteral("Band.Height"), 200.0);
    const Band* pageHeader = doc->band(QStringLiteral("PageHeader1"));
    EXPECT_GE(doc->bandTop(QStringLiteral("Header1")), doc->bandTop(QStringLiteral("PageHeader1")) + 200);
    EXPECT_GT(d->canvas()->widgetRect(QStringLiteral("MemoH0")).top(), cell.top());
    EXPECT_DOUBLE_EQ(doc->band(QStringLiteral("Header1"))->top, headerTop); // the file's own top
    EXPECT_DOUBLE_EQ(pageHeader->height, 200);
    // Clicking the header cell where it is drawn now selects it.
    Click(d->canvas(), d->canvas()->widgetRect(QStringLiteral("MemoH0")).center());
    EXPECT_EQ(doc->selection(), QStringList{QStringLiteral("MemoH0")});
    d->action("actUndo")->trigger();
    EXPECT_DOUBLE_EQ(doc->bandTop(QStringLiteral("Header1")), headerTop);
}

} // namespace

namespace {

// A scan of certificate paper that does not print: the designer shows it,
// its panel's "Printable" box is unticked and undoable, and saving keeps it.
TEST_F(Designer, PictureThatDoesNotPrintShowsWhileDesigning)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("certificate")));
    DesignerDocument* doc = d->document();
    const QString scan = QStringLiteral("PaperScan");
    ASSERT_NE(doc->view(scan), nullptr);
    EXPECT_FALSE(doc->view(scan)->printable);
    // drawn on the design page: left of the red border, inside the scan
    const QImage shot = d->canvas()->grab().toImage();
    const QPointF probe = d->canvas()->toWidget(QPointF(8, doc->bandTop(QStringLiteral("MasterData1")) + 300));
    EXPECT_EQ(shot.pixel(probe.toPoint()) & 0xFFFFFF, 0xFFF0C0u);
    // ... and marked as staying off the printer: the dashed outline on its
    // left edge, gone while the object prints.
    const double top = doc->bandTop(QStringLiteral("MasterData1"));
    auto markedPixels = [&] {
        const QImage img = d->canvas()->grab().toImage();
        const QColor mark = DesignerCanvas::NonPrintingMark;
        int n = 0;
        for (double y = top + 220; y < top + 600; y += 1) {
            const QPoint at = d->canvas()->toWidget(QPointF(0, y)).toPoint();
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor c = img.pixelColor(at.x() + dx, at.y());
                if (qAbs(c.red() - mark.red()) < 40 && qAbs(c.green() - mark.green()) < 40 && qAbs(c.blue() - mark.blue()) < 40) {
                    ++n;
                    break;
                }
            }
        }
        return n;
    };
    EXPECT_GT(markedPixels(), 100);

    doc->setSelection({scan});
    auto* printable = qobject_cast<QCheckBox*>(d->properties()->editor(QStringLiteral("Printable")));
    ASSERT_NE(printable, nullptr);
    EXPECT_TRUE(d->properties()->rowVisible(QStringLiteral("Printable")));
    EXPECT_FALSE(printable->isChecked());
    printable->click();
    EXPECT_TRUE(doc->view(scan)->printable);
    EXPECT_EQ(markedPixels(), 0);
    d->action("actUndo")->trigger();
    EXPECT_FALSE(doc->view(scan)->printable);
    EXPECT_FALSE(printable->isChecked());
    EXPECT_GT(markedPixels(), 100);

    // Saved as read: the attribute stays, and so does the picture.
    QTemporaryDir dir;
    ASSERT_TRUE(d->saveAs(dir.filePath(QStringLiteral("c.fr3"))));
    Report back;
    QString error;
    ASSERT_TRUE(LoadFr3File(dir.filePath(QStringLiteral("c.fr3")), &back, &error)) << error.toStdString();
    const View& saved = back.pages.front().bands.front().views.front();
    EXPECT_EQ(saved.name, scan);
    EXPECT_FALSE(saved.printable);
    EXPECT_FALSE(saved.picture.isEmpty());
}

} // namespace

namespace {

// Every design page of a template is edited on its own tab: objects there
// move, the page's setup changes that page only, undo shows the page of
// the change, and saving writes each page back.
TEST_F(Designer, EveryDesignPageIsEditable)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("two.fr3"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="5.4.6">
 <TfrxReportPage Name="Cover" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
  <TfrxReportTitle Name="Title1" Left="0" Top="20" Width="718.11" Height="60">
   <TfrxMemoView Name="MemoOne" Left="20" Top="8" Width="200" Height="24" Text="TITLE ONE"/>
  </TfrxReportTitle>
 </TfrxReportPage>
 <TfrxReportPage Name="Results" PaperWidth="297" PaperHeight="210" Orientation="poLandscape" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
  <TfrxReportTitle Name="Title2" Left="0" Top="20" Width="1046.93" Height="80">
   <TfrxMemoView Name="MemoTwo" Left="40" Top="12" Width="200" Height="24" Text="TITLE TWO"/>
  </TfrxReportTitle>
 </TfrxReportPage>
</TfrxReport>)");
    }
    auto d = Open(file);
    DesignerDocument* doc = d->document();
    QTabBar* tabs = d->pageTabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Cover"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Results"));
    EXPECT_EQ(doc->currentPage(), 0);
    EXPECT_NE(doc->view(QStringLiteral("MemoOne")), nullptr);
    EXPECT_EQ(doc->view(QStringLiteral("MemoTwo")), nullptr);
    const QSize portrait = d->canvas()->size();

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(doc->currentPage(), 1);
    EXPECT_EQ(doc->page()->name, QStringLiteral("Results"));
    EXPECT_GT(d->canvas()->width(), portrait.width()); // the landscape paper
    const QRectF at = d->canvas()->widgetRect(QStringLiteral("MemoTwo"));
    Drag(d->canvas(), at.center(), at.center() + QPointF(40, 20));
    EXPECT_EQ(doc->selection(), QStringList{QStringLiteral("MemoTwo")});
    EXPECT_DOUBLE_EQ(doc->view(QStringLiteral("MemoTwo"))->left, 80);
    EXPECT_DOUBLE_EQ(doc->view(QStringLiteral("MemoTwo"))->top, 32);
    // this page's setup only
    doc->setSelection({});
    d->properties()->commit(QStringLiteral("Page.LeftMargin"), 20.0);
    EXPECT_DOUBLE_EQ(doc->report().pages[1].leftMargin, 20);
    EXPECT_DOUBLE_EQ(doc->report().pages[0].leftMargin, 10);

    // Back on the first page, undo of the move shows the second one again.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    ASSERT_EQ(doc->currentPage(), 0);
    d->action("actUndo")->trigger();
    d->action("actUndo")->trigger();
    EXPECT_EQ(doc->currentPage(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(doc->view(QStringLiteral("MemoTwo"))->left, 40);
    EXPECT_DOUBLE_EQ(doc->report().pages[1].leftMargin, 10);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    d->action("actRedo")->trigger();
    EXPECT_EQ(tabs->currentIndex(), 1);

    // The first page by keyboard: Tab walks its objects, arrows move them.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    d->canvas()->setFocus();
    QTest::keyClick(d->canvas(), Qt::Key_Tab);
    ASSERT_EQ(doc->selection(), QStringList{QStringLiteral("MemoOne")});
    QTest::keyClick(d->canvas(), Qt::Key_Down);
    EXPECT_DOUBLE_EQ(doc->view(QStringLiteral("MemoOne"))->top, 12);

    ASSERT_TRUE(d->save());
    Report saved;
    QString error;
    ASSERT_TRUE(LoadFr3File(file, &saved, &error)) << error.toStdString();
    ASSERT_EQ(saved.pages.size(), 2u);
    EXPECT_DOUBLE_EQ(saved.pages[0].bands[0].views[0].top, 12);
    EXPECT_DOUBLE_EQ(saved.pages[1].bands[0].views[0].left, 80);
    EXPECT_DOUBLE_EQ(saved.pages[1].leftMargin, 10);
    EXPECT_TRUE(saved.pages[1].landscape);

    // A new page after the cover, with the cover's paper; a band on it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    d->action("actNewPage")->trigger();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(doc->currentPage(), 1);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Page1"));
    EXPECT_FALSE(doc->page()->landscape);
    EXPECT_TRUE(doc->page()->bands.empty());
    d->insertBand(BandKind::ReportTitle);
    EXPECT_EQ(doc->report().pages[1].bands.size(), 1u);
    // The results page removed with its objects, and back by undo.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    ASSERT_TRUE(d->action("actDeletePage")->isEnabled());
    d->action("actDeletePage")->trigger();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(doc->currentPage(), 1);
    EXPECT_EQ(d->action("actUndo")->toolTip(), QStringLiteral("撤销 删除页面 Results"));
    d->action("actUndo")->trigger();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_NE(doc->view(QStringLiteral("MemoTwo")), nullptr);
    // Undo down to the saved template: two pages again, the last one kept.
    d->action("actUndo")->trigger(); // the band
    d->action("actUndo")->trigger(); // the new page
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_FALSE(d->isModified());
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    d->action("actDeletePage")->trigger();
    EXPECT_FALSE(d->action("actDeletePage")->isEnabled());
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_EQ(doc->page()->name, QStringLiteral("Results"));
    doc->undoStack()->setClean();
}

} // namespace

namespace {

// An object dragged onto another band becomes that band's, where it was
// dropped; several at once keep their distances; one undo step puts them
// back in their band at their place; the saved template prints them there.
TEST_F(Designer, DragMovesObjectsBetweenBands)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("score")));
    DesignerDocument* doc = d->document();
    DesignerCanvas* canvas = d->canvas();
    const QString cell = QStringLiteral("MemoD2");
    ASSERT_EQ(doc->bandOf(cell), QStringLiteral("MasterData1"));
    const View before = *doc->view(cell);
    const auto indexIn = [&](const QString& band, const QString& name) {
        const auto& views = doc->band(band)->views;
        for (size_t i = 0; i < views.size(); ++i)
            if (views[i].name == name) return int(i);
        return -1;
    };
    const int indexBefore = indexIn(QStringLiteral("MasterData1"), cell);

    // Into the footer, 12 px below its top edge, between its two texts.
    const double footerTop = doc->bandTop(QStringLiteral("Footer1"));
    const QRectF at = canvas->widgetRect(cell);
    const QPointF grab = at.topLeft() + QPointF(10, 6);
    const QPointF drop = canvas->toWidget(QPointF(400 + 10, footerTop + 12 + 6));
    Drag(canvas, grab, drop);
    ASSERT_EQ(doc->bandOf(cell), QStringLiteral("Footer1"));
    const View* moved = doc->view(cell);
    EXPECT_DOUBLE_EQ(moved->left, 400);
    EXPECT_DOUBLE_EQ(moved->top, 12);
    EXPECT_EQ(doc->selection(), QStringList{cell});
    EXPECT_EQ(doc->undoStack()->count(), 1);
    EXPECT_EQ(d->canvas()->widgetRect(cell).topLeft(), canvas->toWidget(QPointF(400, footerTop + 12)));

    d->action("actUndo")->trigger();
    ASSERT_EQ(doc->bandOf(cell), QStringLiteral("MasterData1"));
    EXPECT_EQ(indexIn(QStringLiteral("MasterData1"), cell), indexBefore);
    EXPECT_DOUBLE_EQ(doc->view(cell)->top, before.top);
    EXPECT_FALSE(d->isModified());
    d->action("actRedo")->trigger();
    EXPECT_EQ(doc->bandOf(cell), QStringLiteral("Footer1"));

    // Two objects of different bands into the page header: both go, the
    // second keeps its distance to the first.
    const QString title = QStringLiteral("MemoTitle");
    const QString judge = QStringLiteral("MemoJudge");
    ASSERT_EQ(doc->bandOf(title), QStringLiteral("PageHeader1"));
    const QRectF judgeAt = doc->pageRect(judge), cellAt = doc->pageRect(cell);
    Click(canvas, canvas->widgetRect(judge).center());
    Click(canvas, canvas->widgetRect(cell).center(), Qt::ControlModifier);
    ASSERT_EQ(doc->selection(), (QStringList{judge, cell}));
    const double headerTop = doc->bandTop(QStringLiteral("PageHeader1"));
    const QPointF from = canvas->widgetRect(judge).topLeft() + QPointF(4, 4);
    const QPointF to = canvas->toWidget(QPointF(judgeAt.left() + 4, headerTop + 40 + 4));
    Drag(canvas, from, to);
    EXPECT_EQ(doc->bandOf(judge), QStringLiteral("PageHeader1"));
    EXPECT_EQ(doc->bandOf(cell), QStringLiteral("PageHeader1"));
    EXPECT_DOUBLE_EQ(doc->view(judge)->top, 40);
    EXPECT_NEAR(doc->pageRect(cell).top() - doc->pageRect(judge).top(), cellAt.top() - judgeAt.top(), 0.01);
    EXPECT_EQ(doc->undoStack()->count(), 2);

    d->action("actUndo")->trigger();

    // With the lead staying in its band (the header), the cell coming from
    // the footer keeps its distance to it.
    const QRectF titleAt = doc->pageRect(title), cellNow = doc->pageRect(cell);
    Click(canvas, canvas->widgetRect(title).center());
    Click(canvas, canvas->widgetRect(cell).center(), Qt::ControlModifier);
    ASSERT_EQ(doc->selection(), (QStringList{title, cell}));
    const QPointF grabTitle = canvas->widgetRect(title).topLeft() + QPointF(4, 4);
    Drag(canvas, grabTitle, grabTitle + QPointF(0, 9 * canvas->zoom()));
    EXPECT_EQ(doc->bandOf(title), QStringLiteral("PageHeader1"));
    EXPECT_EQ(doc->bandOf(cell), QStringLiteral("PageHeader1"));
    EXPECT_NE(doc->pageRect(title).top(), titleAt.top());
    EXPECT_NEAR(doc->pageRect(cell).top() - doc->pageRect(title).top(), cellNow.top() - titleAt.top(), 0.01);
    d->action("actUndo")->trigger();
    EXPECT_EQ(doc->bandOf(cell), QStringLiteral("Footer1"));

    // Saved and printed: the cell prints once, in the footer, not per row.
    QTemporaryDir dir;
    ASSERT_TRUE(d->saveAs(dir.filePath(QStringLiteral("m.fr3"))));
    Report saved;
    QString error;
    ASSERT_TRUE(LoadFr3File(dir.filePath(QStringLiteral("m.fr3")), &saved, &error)) << error.toStdString();
    const PreparedReport out = RenderAthletes(saved);
    int cells = 0;
    double cellY = -1, footerLine = -1;
    for (const auto& it : out.pages[0].items) {
        if (it.object < 0) continue;
        if (out.objectNames[it.object] == cell && it.kind == DisplayItem::Text) cells++, cellY = it.rect.top();
        if (out.objectNames[it.object] == QStringLiteral("MemoCount") && it.kind == DisplayItem::Text) footerLine = it.rect.top();
    }
    EXPECT_EQ(cells, 1);
    EXPECT_GT(cellY, 0);
    EXPECT_NEAR(cellY, footerLine, 60); // in the footer's room
}

} // namespace

namespace {

bool hasChinese(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) return true;
    return false;
}

// Every text the operator reads on the preview's own controls.
QStringList previewTexts(const report::ReportPreview* preview)
{
    QStringList texts{preview->windowTitle()};
    for (const QAbstractButton* b : preview->findChildren<QAbstractButton*>())
        if (!b->objectName().startsWith(QLatin1String("qt_"))) texts << b->text() << b->toolTip();
    for (const QAction* a : preview->findChildren<QAction*>()) texts << a->text();
    for (const QComboBox* c : preview->findChildren<QComboBox*>()) {
        texts << c->toolTip();
        for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
    }
    for (const QLineEdit* e : preview->findChildren<QLineEdit*>()) texts << e->toolTip() << e->placeholderText();
    for (const QTabWidget* t : preview->findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
    texts.removeAll(QString());
    return texts;
}

// The preview opened from the designer reads its buttons, tips, tabs, zoom
// list and export menu from both language files, and changes them with the
// language while it is open.
TEST_F(Designer, PreviewTextsFollowTheLanguage)
{
    auto d = Open(reporttest::TemplatePath(QStringLiteral("list")));
    ASSERT_TRUE(d->preview());
    report::ReportPreview* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::ReportPreview*>(w); p && p->isVisible()) preview = p;
    ASSERT_NE(preview, nullptr);

    const QStringList keys = preview->languageKeys();
    EXPECT_GE(keys.size(), 40);
    for (const char* lang : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        const IniFile ini(ProgramFolder() + QStringLiteral("Lang/%1.ini").arg(QLatin1String(lang)));
        for (const QString& key : keys)
            EXPECT_FALSE(ini.ReadString(report::ReportPreview::languageSection(), key).trimmed().isEmpty())
                << lang << ": no text for " << key.toStdString();
    }

    auto* print = preview->findChild<QToolButton*>(QStringLiteral("btnPrint"));
    auto* zoom = preview->findChild<QComboBox*>(QStringLiteral("cboZoom"));
    ASSERT_NE(print, nullptr);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(print->text(), QStringLiteral("打印"));
    EXPECT_EQ(print->toolTip(), QStringLiteral("打印报表"));

    TMultilanguage::Of(d.get())->ChooseLanguage(QStringLiteral("ENGLISH"));
    EXPECT_EQ(print->text(), QStringLiteral("Print"));
    EXPECT_EQ(print->toolTip(), QStringLiteral("Print the report"));
    EXPECT_TRUE(preview->windowTitle().startsWith(QStringLiteral("Preview - list")));
    EXPECT_NE(zoom->findText(QStringLiteral("Page width")), -1);
    EXPECT_EQ(preview->findChild<QLineEdit*>(QStringLiteral("edtFind"))->placeholderText(), QStringLiteral("Find"));
    for (const QString& t : previewTexts(preview)) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
    // The fitting entries of the zoom list work in any language.
    preview->setZoom(3.0);
    Q_EMIT zoom->textActivated(QStringLiteral("Page width"));
    EXPECT_LT(preview->zoom(), 3.0);

    TMultilanguage::Of(d.get())->ChooseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(print->text(), QStringLiteral("打印"));
    EXPECT_NE(zoom->findText(QStringLiteral("页宽")), -1);
    preview->close();
}

} // namespace
