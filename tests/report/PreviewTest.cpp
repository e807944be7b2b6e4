// The preview window and the engine a window drives, on the offscreen
// platform: controls found by name, dialogs closed by the test.
#include "ReportTestData.h"

#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ProgramFolder.h"
#include "common/PublicU.h"
#include "report/Fr3File.h"
#include "report/ReportEngine.h"
#include "report/ReportPreview.h"
#include "support/ModalScript.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace report;
using namespace reporttest;

namespace {

// Answers the next modal dialog when it is open: a file dialog gets the
// file name and is accepted, any other dialog is rejected. Keep the script
// until the dialog has been answered.
[[nodiscard]] std::unique_ptr<ModalScript> answerNextDialog(const QString& fileName = {}, int* seen = nullptr)
{
    return std::make_unique<ModalScript>(std::vector<ModalScript::Step>{[fileName, seen](QWidget* w) {
        if (seen) ++*seen;
        if (auto* fd = qobject_cast<QFileDialog*>(w); fd && !fileName.isEmpty()) {
            fd->setDirectory(QFileInfo(fileName).path());
            if (auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(QFileInfo(fileName).fileName());
            else fd->selectFile(fileName);
            static_cast<QDialog*>(fd)->accept();
        } else if (auto* d = qobject_cast<QDialog*>(w)) {
            d->reject();
        } else {
            w->close();
        }
    }});
}

PreparedReport listReport(int rows)
{
    auto data = Athletes(rows);
    PreparedReport out;
    QString err;
    EXPECT_TRUE(RenderTemplate(QStringLiteral("list"), *data, &out, &err)) << err.toStdString();
    return out;
}

template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// The messages of the installed Chinese language file while it lives.
class ChineseTexts {
public:
    ChineseTexts()
        : m_lang(TestServer::sourceDir() + QStringLiteral("/dist/Lang/CHINESE_SIMPLIFIED.ini"))
    {
        SetMessageTextProvider([this](const QString& key) { return m_lang.ReadString(QStringLiteral("strings"), key); });
    }
    ~ChineseTexts() { SetMessageTextProvider(nullptr); }

private:
    IniFile m_lang;
};

} // namespace

TEST(ReportPreviewWindow, NavigatesZoomsAndFinds)
{
    PreparedReport list = listReport(120); // (sets texts of its own)
    const ChineseTexts texts;
    ReportPreview preview;
    preview.resize(1000, 700);
    preview.setReport(std::move(list), QStringLiteral("名单"));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    ASSERT_EQ(preview.pageCount(), 3);
    auto* thumbs = child<QListWidget>(&preview, "lstThumbnails");
    EXPECT_EQ(thumbs->count(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !thumbs->item(2)->icon().isNull(); }, 5000));
    EXPECT_EQ(child<QLabel>(&preview, "lblPageCount")->text(), QStringLiteral("/ 3"));

    QTest::mouseClick(child<QToolButton>(&preview, "btnNext"), Qt::LeftButton);
    EXPECT_EQ(preview.currentPage(), 1);
    QTest::mouseClick(child<QToolButton>(&preview, "btnLast"), Qt::LeftButton);
    EXPECT_EQ(preview.currentPage(), 2);
    EXPECT_FALSE(child<QToolButton>(&preview, "btnNext")->isEnabled());
    auto* page = child<QSpinBox>(&preview, "edtPage");
    page->setValue(1);
    EXPECT_EQ(preview.currentPage(), 0);
    thumbs->setCurrentRow(1);
    EXPECT_EQ(preview.currentPage(), 1);

    auto* view = child<QWidget>(&preview, "PreviewPage");
    const int width100 = view->width();
    QTest::mouseClick(child<QToolButton>(&preview, "btnZoomIn"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(preview.zoom(), 1.25);
    EXPECT_NEAR(view->width(), width100 * 1.25, 2);
    child<QComboBox>(&preview, "cboZoom")->setCurrentText(QStringLiteral("50%"));
    emit child<QComboBox>(&preview, "cboZoom")->textActivated(QStringLiteral("50%"));
    EXPECT_DOUBLE_EQ(preview.zoom(), 0.5);
    preview.zoomToWholePage();
    EXPECT_LT(view->height(), child<QWidget>(&preview, "ScrollPage")->height());

    // Find: row 100 is on the last page; typing and Enter goes there.
    auto* find = child<QLineEdit>(&preview, "edtFind");
    find->setText(QStringLiteral("赵芳")); // keyClicks types ASCII only
    QTest::keyClick(find, Qt::Key_Return);
    ASSERT_GE(preview.foundPage(), 0);
    EXPECT_EQ(preview.currentPage(), preview.foundPage());
    const int firstHit = preview.foundPage();
    EXPECT_TRUE(preview.findNext(QStringLiteral("赵芳")));
    EXPECT_TRUE(preview.foundPage() >= firstHit || preview.foundPage() == 0);
    EXPECT_FALSE(preview.findNext(QStringLiteral("不存在的文字")));
    EXPECT_EQ(preview.foundPage(), -1);
    EXPECT_TRUE(child<QLabel>(&preview, "lblStatus")->text().contains(QStringLiteral("不存在的文字")))
        << child<QLabel>(&preview, "lblStatus")->text().toStdString();
}

TEST(ReportPreviewWindow, OutlineLeadsToGroupsAndRows)
{
    auto data = Athletes(12);
    PreparedReport out;
    QString err;
    ASSERT_TRUE(RenderTemplate(QStringLiteral("grouped"), *data, &out, &err)) << err.toStdString();
    ReportPreview preview;
    preview.setReport(out);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* tree = child<QTreeWidget>(&preview, "treeOutline");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("北京队"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("广东队"));
    ASSERT_EQ(tree->topLevelItem(1)->childCount(), 4);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), data->value(4, 1).toString());
    EXPECT_TRUE(child<QWidget>(&preview, "TabOutline")->isVisible());
    const QRect r = tree->visualItemRect(tree->topLevelItem(2));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(preview.currentPage(), 0);
}

TEST(ReportPreviewWindow, SavesLoadsExportsThroughItsDialogs)
{
    QTemporaryDir dir;
    ReportPreview preview;
    preview.setReport(listReport(50), QStringLiteral("名单"));
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));

    const QString saved = dir.filePath(QStringLiteral("prepared.drp"));
    auto answer = answerNextDialog(saved);
    QTest::mouseClick(child<QToolButton>(&preview, "btnSave"), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(saved));

    ReportPreview other;
    other.show();
    answer = answerNextDialog(saved);
    QTest::mouseClick(child<QToolButton>(&other, "btnOpen"), Qt::LeftButton);
    EXPECT_EQ(other.pageCount(), 2);
    EXPECT_EQ(other.report().dump(), preview.report().dump());

    // The export menu: PDF through the dialog, read back by pdftotext.
    const QString pdf = dir.filePath(QStringLiteral("名单.pdf"));
    auto* menu = child<QToolButton>(&preview, "btnExport")->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().size(), 9);
    QAction* pdfAction = menu->findChild<QAction*>(QStringLiteral("MenuItemExport%1").arg(int(ExportFormat::Pdf)));
    ASSERT_TRUE(pdfAction);
    answer = answerNextDialog(pdf);
    pdfAction->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("北京队运动员名单")));
    EXPECT_TRUE(text.contains(QStringLiteral("第2页 共2页")));

    // Page setup and print dialogs open and are closed by the operator.
    int seen = 0;
    answer = answerNextDialog({}, &seen);
    QTest::mouseClick(child<QToolButton>(&preview, "btnPageSetup"), Qt::LeftButton);
    answer = answerNextDialog({}, &seen);
    QTest::mouseClick(child<QToolButton>(&preview, "btnPrint"), Qt::LeftButton);
    EXPECT_EQ(seen, 2);

    // Printing onto a PDF printer: every page, fitted to the paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    QString err;
    ASSERT_TRUE(preview.printTo(&printer, &err)) << err.toStdString();
    QProcess p2;
    p2.start(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
    ASSERT_TRUE(p2.waitForFinished(30000));
    const QString printedText = QString::fromUtf8(p2.readAllStandardOutput());
    EXPECT_EQ(printedText.count(QLatin1Char('\f')), 2);
    EXPECT_TRUE(printedText.contains(QStringLiteral("合计：50人")));
}

TEST(ReportEngineApi, WindowHandsRowsAndVariables)
{
    ReportEngine engine;
    QString err;
    ASSERT_TRUE(engine.loadTemplate(TemplatePath(QStringLiteral("score")), &err)) << err.toStdString();
    engine.addDataSource(std::shared_ptr<const ReportDataSource>(Athletes(30).release()));
    QStringList asked;
    engine.setVariableCallback([&](const QString& name, QVariant* v) {
        asked << name;
        if (name.compare(QLatin1String("xm"), Qt::CaseInsensitive) == 0) {
            *v = QStringLiteral("南拳");
            return true;
        }
        if (name.compare(QLatin1String("dbd"), Qt::CaseInsensitive) == 0) {
            *v = QStringLiteral("上海队");
            return true;
        }
        return false;
    });
    QWidget window;
    window.show();
    ASSERT_TRUE(engine.prepare(&window, &err)) << err.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("XM")));
    EXPECT_FALSE(asked.contains(QStringLiteral("Page#"))); // the engine's own names are not the window's
    EXPECT_EQ(asked.count(QStringLiteral("XM")), 1);       // asked once, before rendering
    const QString first = PageLines(engine.prepared(), 0).join(QLatin1Char('\n'));
    EXPECT_TRUE(first.contains(QStringLiteral("南拳成绩单")));
    EXPECT_TRUE(first.contains(QStringLiteral("代表队：上海队")));

    // Preview: a window of its own, owned by the calling window.
    ASSERT_TRUE(engine.run(ReportMode::Preview, &window, &err)) << err.toStdString();
    auto* preview = window.findChild<ReportPreview*>();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->pageCount(), engine.prepared().pages.size());
    preview->close();

    // Print: the system's printer dialog; cancelled here.
    {
        auto answer = answerNextDialog();
        EXPECT_FALSE(engine.run(ReportMode::Print, &window, &err));
        EXPECT_EQ(answer->stepsRun(), 1);
    }

    // Design: whatever designer registered itself, on the same model.
    SetReportDesignerFactory(nullptr);
    EXPECT_FALSE(engine.run(ReportMode::Design, &window, &err));
    EXPECT_FALSE(err.isEmpty());
    QString openedFile;
    SetReportDesignerFactory([&](ReportEngine& e, QWidget*) {
        openedFile = e.templateFile();
        return !e.reportTemplate().pages.empty();
    });
    EXPECT_TRUE(engine.run(ReportMode::Design, &window, &err));
    EXPECT_EQ(openedFile, TemplatePath(QStringLiteral("score")));
    SetReportDesignerFactory(nullptr);
}

TEST(ReportEngineApi, UnknownPartsAreKeptAndLoggedOnce)
{
    QTemporaryDir dir;
    const QString oldFolder = ProgramFolder();
    SetProgramFolder(dir.path());
    const QString file = dir.filePath(QStringLiteral("t.fr3"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<TfrxReport Version="6"><TfrxReportPage Name="P"><TfrxMasterData Name="M" Height="20" RowCount="1" Sparkle="1">
          <TfrxBarCodeView Name="B" Left="0" Top="0" Width="10" Height="10"/>
          <TfrxMemoView Name="T" Left="0" Top="0" Width="100" Height="20" Glow="3" Text="ok"/></TfrxMasterData></TfrxReportPage></TfrxReport>)");
    }
    ReportEngine engine;
    QString err;
    ASSERT_TRUE(engine.loadTemplate(file, &err)) << err.toStdString();
    QFile log(LogFileName(QDate::currentDate()));
    SetProgramFolder(oldFolder);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(text.count(QStringLiteral("report: ")), 1) << text.toStdString();
    for (const char* name : {"TfrxBarCodeView", "TfrxMasterData.Sparkle", "TfrxMemoView.Glow", "TfrxReport.Version"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name;
    // kept when saved again, ignored when printing
    const QByteArray again = WriteFr3(engine.reportTemplate());
    EXPECT_TRUE(again.contains("Sparkle=\"1\""));
    EXPECT_TRUE(again.contains("<TfrxBarCodeView"));
    ASSERT_TRUE(engine.prepare(nullptr, &err)) << err.toStdString();
    EXPECT_EQ(PageLines(engine.prepared(), 0), QStringList{QStringLiteral("ok")});
    // what cannot be drawn is named once in the messages
    EXPECT_EQ(engine.prepared().messages,
              QStringList{QStringLiteral("B: TfrxBarCodeView objects cannot be printed; it is left out")});
}

namespace {

// Rows that hold the rendering thread at the first value until the test has
// pressed cancel, so that the cancel always comes before the end.
class GatedRows : public ReportDataSource {
public:
    GatedRows(std::unique_ptr<TableDataSource> rows, const std::atomic<bool>* gate) : m_rows(std::move(rows)), m_gate(gate) {}
    QString name() const override { return m_rows->name(); }
    QStringList fieldNames() const override { return m_rows->fieldNames(); }
    int rowCount() const override { return m_rows->rowCount(); }
    QVariant value(int row, int field) const override
    {
        for (int i = 0; i < 10000 && !m_gate->load(); ++i) QThread::msleep(1);
        return m_rows->value(row, field);
    }

private:
    std::unique_ptr<TableDataSource> m_rows;
    const std::atomic<bool>* m_gate;
};

} // namespace

TEST(ReportEngineApi, ProgressWindowCancelsALongRender)
{
    ReportEngine engine;
    QString err;
    ASSERT_TRUE(engine.loadTemplate(TemplatePath(QStringLiteral("list")), &err));
    std::atomic<bool> pressed{false};
    engine.addDataSource(std::make_shared<GatedRows>(Athletes(200), &pressed));
    QWidget window;
    window.show();
    // Press the progress window's cancel button as soon as it shows.
    std::function<void()> press = [&] {
        auto* dlg = window.findChild<QProgressDialog*>(QStringLiteral("ReportProgress"));
        if (!dlg || !dlg->isVisible()) {
            QTimer::singleShot(10, press);
            return;
        }
        // the operator presses the cancel button
        if (auto* b = dlg->findChild<QPushButton*>()) b->click();
        pressed = true;
    };
    QTimer::singleShot(0, press);
    EXPECT_FALSE(engine.prepare(&window, &err));
    EXPECT_EQ(err, QStringLiteral("cancelled"));
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(engine.prepared().pages.isEmpty());
}

// A long list previews its first pages at once, with the page count not yet
// known ("?", "/ 2+", printing and export waiting); the whole report then
// takes their place and the count is filled in.
TEST(ReportEngineApi, LongPreviewShowsTheFirstPagesThenTheWholeReport)
{
    const ChineseTexts texts; // the status line's text comes from the language file
    ReportEngine engine;
    QString err;
    ASSERT_TRUE(engine.loadTemplate(TemplatePath(QStringLiteral("list")), &err)) << err.toStdString();
    engine.addDataSource(std::shared_ptr<const ReportDataSource>(Athletes(int(ReportEngine::ProgressivePreviewRows) + 500)));
    QWidget window;
    ASSERT_TRUE(engine.run(ReportMode::Preview, &window, &err)) << err.toStdString();
    auto* preview = window.findChild<ReportPreview*>();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->isPartial()); // the worker's result waits for the event loop
    // The window's last report is the first pages, and says so.
    EXPECT_FALSE(engine.isComplete());
    EXPECT_EQ(engine.prepared().pages.size(), 2);
    {
        EXPECT_EQ(preview->pageCount(), 2);
        EXPECT_TRUE(PageLines(preview->report(), 0).join('\n').contains(QStringLiteral("第1页 共?页")))
            << PageLines(preview->report(), 0).join('\n').toStdString();
        EXPECT_EQ(child<QLabel>(preview, "lblPageCount")->text(), QStringLiteral("/ 2+"));
        EXPECT_EQ(child<QLabel>(preview, "lblStatus")->text(), QStringLiteral("正在生成其余页面..."));
        EXPECT_FALSE(child<QToolButton>(preview, "btnPrint")->isEnabled());
        preview->setCurrentPage(1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isPartial(), 120000);
    const int pages = preview->pageCount();
    EXPECT_GT(pages, 2);
    EXPECT_EQ(preview->currentPage(), 1); // the page shown stays
    EXPECT_TRUE(PageLines(preview->report(), 0).join('\n').contains(QStringLiteral("第1页 共%1页").arg(pages)))
        << PageLines(preview->report(), 0).join('\n').toStdString();
    EXPECT_EQ(child<QLabel>(preview, "lblPageCount")->text(), QStringLiteral("/ %1").arg(pages));
    EXPECT_TRUE(child<QToolButton>(preview, "btnPrint")->isEnabled());
    // ... and then the whole report, the one the preview shows.
    EXPECT_TRUE(engine.isComplete());
    EXPECT_EQ(engine.prepared().pages.size(), pages);
    EXPECT_EQ(engine.prepared().dump(), preview->report().dump());
    delete preview;
}

// The background render of a long preview outlives what started it: an
// engine gone meanwhile is left alone while its preview still gets the
// whole report; a preview closed at once stops the render and leaves the
// engine's first pages; a report prepared again is not overwritten by a
// render that finishes later.
TEST(ReportEngineApi, LongPreviewRenderOutlivesItsEngineAndWindow)
{
    const auto rows = std::shared_ptr<const ReportDataSource>(Athletes(int(ReportEngine::ProgressivePreviewRows) + 500));
    QString err;
    QWidget window;
    ReportPreview* preview = nullptr;
    {
        ReportEngine engine;
        ASSERT_TRUE(engine.loadTemplate(TemplatePath(QStringLiteral("list")), &err)) << err.toStdString();
        engine.addDataSource(rows);
        ASSERT_TRUE(engine.run(ReportMode::Preview, &window, &err)) << err.toStdString();
        preview = window.findChild<ReportPreview*>();
        ASSERT_NE(preview, nullptr);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isPartial(), 120000);
    EXPECT_GT(preview->pageCount(), 2);
    delete preview;

    ReportEngine engine;
    ASSERT_TRUE(engine.loadTemplate(TemplatePath(QStringLiteral("list")), &err)) << err.toStdString();
    engine.addDataSource(rows);
    ASSERT_TRUE(engine.run(ReportMode::Preview, &window, &err)) << err.toStdString();
    delete window.findChild<ReportPreview*>(); // closed before the rest arrived
    QThreadPool::globalInstance()->waitForDone(120000);
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.prepared().pages.size(), 2);
    EXPECT_FALSE(engine.isComplete());

    // Preview again, then prepare the whole report at once (as printing does)
    // while the preview's render still runs.
    ASSERT_TRUE(engine.run(ReportMode::Preview, &window, &err)) << err.toStdString();
    preview = window.findChild<ReportPreview*>();
    ASSERT_TRUE(engine.prepare(nullptr, &err)) << err.toStdString();
    const QString printed = engine.prepared().dump();
    EXPECT_TRUE(engine.isComplete());
    QTRY_VERIFY_WITH_TIMEOUT(!preview->isPartial(), 120000);
    EXPECT_EQ(engine.prepared().dump(), printed);
    delete preview;
}
