/*
 * The designer main window. A page tab bar and a scrolled DesignerCanvas sit on the left, a
 * PropertyPanel on the right, and all of them share one DesignerDocument. Menu actions built by
 * buildActions turn into commands pushed on the document's undo stack (GeometryCommand,
 * BandCommand, PagesCommand, ViewsCommand), and the stack's clean state is the modified flag: open
 * and saveAs set it clean, while the title and the close prompt read it. open loads a template
 * together with the data sources and the variable callback that preview later hands to a
 * ReportEngine. Copy and paste carry objects through the clipboard as a serialised fr3 template.
 */
#include "report/designer/ReportDesigner.h"
#include "common/MessageBoxes.h"

#include "common/PublicU.h"
#include "i18n/Language.h"
#include "i18n/Multilanguage.h"
#include "report/Fr3File.h"
#include "report/ReportEngine.h"
#include "report/designer/DesignerCanvas.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/Properties.h"
#include "report/designer/PropertyPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QMimeData>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QVBoxLayout>
#include <QToolBar>
#include <algorithm>

namespace report::designer {

TFrmReportDesigner::TFrmReportDesigner(QWidget* parent)
    : QMainWindow(parent)
    , m_doc(new DesignerDocument(this))
{
    setObjectName(QStringLiteral("FrmReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计"));
    // The window is freed when a close is accepted, and closeEvent decides that.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1180, 780);

    auto* split = new QSplitter(this);
    // The design pages of the template, one tab each, above the page.
    auto* pageArea = new QWidget(split);
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    m_pageTabs = new QTabBar(pageArea);
    m_pageTabs->setObjectName(QStringLiteral("TabPages"));
    m_pageTabs->setShape(QTabBar::RoundedNorth);
    m_pageTabs->setExpanding(false);
    m_pageTabs->setDocumentMode(true);
    m_pageTabs->setAccessibleName(QStringLiteral("pages"));
    pageLayout->addWidget(m_pageTabs);
    m_scroll = new QScrollArea(pageArea);
    m_scroll->setObjectName(QStringLiteral("ScrollPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The canvas lives inside the scroll area, so zooming it beyond the view gives scroll bars.
    m_canvas = new DesignerCanvas(m_doc, m_scroll);
    m_scroll->setWidget(m_canvas);
    pageLayout->addWidget(m_scroll, 1);
    m_panel = new PropertyPanel(m_doc, split);
    split->addWidget(pageArea);
    split->addWidget(m_panel);
    // Extra width goes to the page area and the panel in a 4 to 1 ratio. The starting split is 880
    // to 300 pixels.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    split->setSizes({880, 300});
    setCentralWidget(split);
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // Creates the actions that later code finds by object name, such as "actUndo" in
    // updateUndoHints.
    buildActions();
    connect(m_doc->undoStack(), &QUndoStack::cleanChanged, this, &TFrmReportDesigner::updateTitle);
    connect(m_pageTabs, &QTabBar::currentChanged, this, [this](int index) {
        // A tab bar with no tabs reports -1, and that is not passed on as a page index.
        if (index >= 0) m_doc->setCurrentPage(index);
    });
    // Undo and redo of a change on another page show that page.
    connect(m_doc, &DesignerDocument::currentPageChanged, this, [this](int index) {
        m_pageTabs->setCurrentIndex(index);
        // Scrolls back to the top-left, so the page brought forward is seen from its start.
        m_scroll->ensureVisible(0, 0);
    });
    // A renamed page renames its tab.
    connect(m_doc, &DesignerDocument::changed, this, &TFrmReportDesigner::updatePageTabs);

    m_language = new TMultilanguage(this);
    m_language->setShowLanguageMenu(true);
    m_language->setActive(true);
    // m_caption is the title without the file part, and updateTitle adds " - name" to it.
    m_caption = windowTitle();
    connect(m_language, &TMultilanguage::OnLanguageChange, this, [this] {
        // The language file gave the caption; the file name follows it.
        if (!windowTitle().contains(QLatin1String(" - "))) m_caption = windowTitle();
        updateTitle();
        // Colour buttons and the heading show values, not captions.
        Q_EMIT m_doc->selectionChanged();
        updateUndoHints();
    });
    m_canvas->setFocus();
}

TFrmReportDesigner::~TFrmReportDesigner() = default;

QAction* TFrmReportDesigner::addAction(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key)
{
    // The object name is how action() and the toolbar find the action later. An empty key sequence
    // leaves the action without a shortcut.
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty("menuItem", true);
    if (!key.isEmpty()) a->setShortcut(key);
    menu->addAction(a);
    return a;
}

// Searches the window's children by object name. It returns null if no action has that name.
QAction* TFrmReportDesigner::action(const char* name) const { return findChild<QAction*>(QLatin1String(name)); }

void TFrmReportDesigner::buildActions()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto menu = [&](const char* name, const QString& title) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* file = menu("MenuFile", QStringLiteral("文件(&F)"));
    connect(addAction(file, "actSave", QStringLiteral("保存(&S)"), QKeySequence::Save), &QAction::triggered, this,
            &TFrmReportDesigner::save);
    connect(addAction(file, "actSaveAs", QStringLiteral("另存为(&A)...")), &QAction::triggered, this, [this] {
        // The dialog starts at the current file name. Cancelling returns an empty name, and then
        // nothing is saved.
        const QString f = QFileDialog::getSaveFileName(this, {}, m_fileName, QStringLiteral("Report File(*.fr3)"), nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        if (!f.isEmpty()) saveAs(f);
    });
    file->addSeparator();
    connect(addAction(file, "actPreview", QStringLiteral("预览(&V)"), QKeySequence(Qt::CTRL | Qt::Key_P)), &QAction::triggered,
            this, &TFrmReportDesigner::preview);
    connect(addAction(file, "actPageSetup", QStringLiteral("页面设置(&U)")), &QAction::triggered, this,
            [this] { m_doc->setSelection({}); });
    file->addSeparator();
    connect(addAction(file, "actClose", QStringLiteral("关闭(&X)")), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menu("MenuEdit", QStringLiteral("编辑(&E)"));
    QAction* undo = addAction(edit, "actUndo", QStringLiteral("撤销(&U)"), QKeySequence::Undo);
    connect(undo, &QAction::triggered, m_doc->undoStack(), &QUndoStack::undo);
    connect(m_doc->undoStack(), &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
    // Actions start disabled. After that, the stack's can-undo and can-redo signals keep them in
    // step.
    undo->setEnabled(false);
    QAction* redo = addAction(edit, "actRedo", QStringLiteral("重做(&R)"), QKeySequence::Redo);
    connect(redo, &QAction::triggered, m_doc->undoStack(), &QUndoStack::redo);
    connect(m_doc->undoStack(), &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
    redo->setEnabled(false);
    connect(m_doc->undoStack(), &QUndoStack::undoTextChanged, this, &TFrmReportDesigner::updateUndoHints);
    connect(m_doc->undoStack(), &QUndoStack::redoTextChanged, this, &TFrmReportDesigner::updateUndoHints);
    edit->addSeparator();
    connect(addAction(edit, "actCut", QStringLiteral("剪切(&T)"), QKeySequence::Cut), &QAction::triggered, this, [this] {
        // Deletes only when the copy succeeded, that is when objects were selected. A selected
        // band is never cut.
        if (copySelection()) deleteSelection();
    });
    connect(addAction(edit, "actCopy", QStringLiteral("复制(&C)"), QKeySequence::Copy), &QAction::triggered, this,
            &TFrmReportDesigner::copySelection);
    connect(addAction(edit, "actPaste", QStringLiteral("粘贴(&P)"), QKeySequence::Paste), &QAction::triggered, this,
            &TFrmReportDesigner::paste);
    connect(addAction(edit, "actDelete", QStringLiteral("删除(&D)"), QKeySequence::Delete), &QAction::triggered, this,
            &TFrmReportDesigner::deleteSelection);
    connect(addAction(edit, "actSelectAll", QStringLiteral("全选(&A)"), QKeySequence::SelectAll), &QAction::triggered, this,
            &TFrmReportDesigner::selectAll);
    QAction* deletePage = addAction(edit, "actDeletePage", QStringLiteral("删除页面(&G)"));
    connect(deletePage, &QAction::triggered, this, &TFrmReportDesigner::deletePage);
    // A template keeps one page at least.
    connect(m_doc, &DesignerDocument::changed, deletePage, [this, deletePage] { deletePage->setEnabled(m_doc->pageCount() > 1); });
    connect(addAction(edit, "actEditText", QStringLiteral("编辑文本(&T)..."), QKeySequence(Qt::Key_F2)), &QAction::triggered,
            this, [this] {
                // F2 edits the text of exactly one selected view. With no such view, it edits the
                // condition of the selected band, if there is one.
                if (m_doc->selection().size() == 1) m_panel->editExpression(QStringLiteral("Text"));
                else if (!m_doc->selectedBand().isEmpty()) m_panel->editExpression(QStringLiteral("Band.Condition"));
            });

    QMenu* insert = menu("MenuInsert", QStringLiteral("插入(&I)"));
    const std::pair<const char*, std::pair<QString, ViewKind>> objects[] = {
        {"actInsertText", {QStringLiteral("文本(&T)"), ViewKind::Memo}},
        {"actInsertPicture", {QStringLiteral("图片(&P)"), ViewKind::Picture}},
        {"actInsertLine", {QStringLiteral("线条(&L)"), ViewKind::Line}},
        {"actInsertShape", {QStringLiteral("矩形(&R)"), ViewKind::Shape}},
    };
    for (const auto& [name, what] : objects) {
        const ViewKind kind = what.second;
        // The kind is captured by value because the loop variable ends with the loop. The canvas
        // then places the object on the user's next action.
        connect(addAction(insert, name, what.first), &QAction::triggered, this, [this, kind] { m_canvas->beginInsert(kind); });
    }
    insert->addSeparator();
    connect(addAction(insert, "actNewPage", QStringLiteral("页面(&G)")), &QAction::triggered, this, &TFrmReportDesigner::newPage);
    QMenu* bands = insert->addMenu(QStringLiteral("带区(&B)"));
    bands->setObjectName(QStringLiteral("MenuInsertBand"));
    const std::pair<const char*, std::pair<QString, BandKind>> bandKinds[] = {
        {"actBandReportTitle", {QStringLiteral("报表标题"), BandKind::ReportTitle}},
        {"actBandPageHeader", {QStringLiteral("页眉"), BandKind::PageHeader}},
        {"actBandHeader", {QStringLiteral("表头"), BandKind::Header}},
        {"actBandGroupHeader", {QStringLiteral("分组页眉"), BandKind::GroupHeader}},
        {"actBandMasterData", {QStringLiteral("主数据"), BandKind::MasterData}},
        {"actBandDetailData", {QStringLiteral("明细数据"), BandKind::DetailData}},
        {"actBandGroupFooter", {QStringLiteral("分组页脚"), BandKind::GroupFooter}},
        {"actBandFooter", {QStringLiteral("表尾"), BandKind::Footer}},
        {"actBandReportSummary", {QStringLiteral("报表合计"), BandKind::ReportSummary}},
        {"actBandPageFooter", {QStringLiteral("页脚"), BandKind::PageFooter}},
    };
    for (const auto& [name, what] : bandKinds) {
        const BandKind kind = what.second;
        connect(addAction(bands, name, what.first), &QAction::triggered, this, [this, kind] { insertBand(kind); });
    }

    QMenu* alignMenu = menu("MenuAlign", QStringLiteral("对齐(&A)"));
    const std::pair<const char*, std::pair<QString, Align>> aligns[] = {
        {"actAlignLeft", {QStringLiteral("左对齐"), Align::Left}},
        {"actAlignRight", {QStringLiteral("右对齐"), Align::Right}},
        {"actAlignTop", {QStringLiteral("顶端对齐"), Align::Top}},
        {"actAlignBottom", {QStringLiteral("底端对齐"), Align::Bottom}},
        {"actAlignHCenter", {QStringLiteral("水平居中对齐"), Align::HCenter}},
        {"actAlignVCenter", {QStringLiteral("垂直居中对齐"), Align::VCenter}},
        {"actSameWidth", {QStringLiteral("同宽"), Align::SameWidth}},
        {"actSameHeight", {QStringLiteral("同高"), Align::SameHeight}},
    };
    for (const auto& [name, what] : aligns) {
        const Align how = what.second;
        connect(addAction(alignMenu, name, what.first), &QAction::triggered, this, [this, how] { align(how); });
    }

    QMenu* view = menu("MenuView", QStringLiteral("查看(&V)"));
    QAction* snap = addAction(view, "actSnapToGrid", QStringLiteral("对齐网格(&G)"));
    snap->setCheckable(true);
    snap->setChecked(m_canvas->snapToGrid());
    connect(snap, &QAction::toggled, m_canvas, &DesignerCanvas::setSnapToGrid);
    connect(addAction(view, "actZoomIn", QStringLiteral("放大(&I)"), QKeySequence::ZoomIn), &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(addAction(view, "actZoomOut", QStringLiteral("缩小(&O)"), QKeySequence::ZoomOut), &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    connect(addAction(view, "actZoom100", QStringLiteral("实际大小(&A)")), &QAction::triggered, this,
            [this] { m_canvas->setZoom(1); });

    QToolBar* tools = addToolBar(QStringLiteral("tools"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    // Every name here must match one given above, otherwise action() returns null for it.
    for (const char* name : {"actSave", "actPreview", "actUndo", "actRedo", "actInsertText", "actInsertPicture", "actInsertLine",
                             "actInsertShape", "actAlignLeft", "actAlignTop", "actSameWidth", "actSnapToGrid"})
        tools->addAction(action(name));
}

void TFrmReportDesigner::open(Report report, const QString& fileName, QList<std::shared_ptr<const ReportDataSource>> sources,
                              VariableCallback variables)
{
    m_fileName = fileName;
    m_sources = std::move(sources);
    m_variables = std::move(variables);
    // The panel gets the sources before the report is set, so they are already there when it next
    // lists dataset names.
    m_panel->setDataSources(m_sources);
    m_doc->setReport(std::move(report));
    // Marks the loaded template as unmodified, which clears the " *" in the title.
    m_doc->undoStack()->setClean();
    updatePageTabs();
    updateTitle();
    statusBar()->showMessage(QDir::toNativeSeparators(fileName));
}

void TFrmReportDesigner::updatePageTabs()
{
    // Blocks currentChanged while tabs are rebuilt, so these edits do not call setCurrentPage.
    const QSignalBlocker block(m_pageTabs);
    const auto& pages = m_doc->report().pages;
    while (m_pageTabs->count() > int(pages.size())) m_pageTabs->removeTab(m_pageTabs->count() - 1);
    for (int i = 0; i < int(pages.size()); ++i) {
        // An unnamed page shows its 1-based position, so the third page shows "3".
        const QString text = pages[i].name.isEmpty() ? QString::number(i + 1) : pages[i].name;
        if (i < m_pageTabs->count()) m_pageTabs->setTabText(i, text);
        else m_pageTabs->addTab(text);
    }
    m_pageTabs->setCurrentIndex(m_doc->currentPage());
}

void TFrmReportDesigner::updateUndoHints()
{
    // "Undo Move": the caption without its accelerator, then the step.
    auto hint = [](QAction* a, const QString& step) {
        QString caption = a->text();
        // Removes a bracketed accelerator such as "(&U)" or a lone "&". "&Undo" becomes "Undo",
        // and with step "Move" the hint reads "Undo Move".
        static const QRegularExpression accelerator(QStringLiteral("\\(&.\\)|&"));
        caption.remove(accelerator);
        const QString text = step.isEmpty() ? caption : caption.trimmed() + QLatin1Char(' ') + step;
        a->setToolTip(text);
        a->setStatusTip(text);
    };
    hint(action("actUndo"), m_doc->undoStack()->undoText());
    hint(action("actRedo"), m_doc->undoStack()->redoText());
}

bool TFrmReportDesigner::isModified() const { return !m_doc->undoStack()->isClean(); }

void TFrmReportDesigner::updateTitle()
{
    // With caption "Design", file "/r/sales.fr3" and unsaved changes, this gives "Design - sales
    // *". completeBaseName keeps inner dots, so "a.b.fr3" shows "a.b".
    setWindowTitle(QStringLiteral("%1 - %2%3").arg(m_caption, QFileInfo(m_fileName).completeBaseName(),
                                                    isModified() ? QStringLiteral(" *") : QString()));
}

bool TFrmReportDesigner::save()
{
    // A template with no file name asks for one first. Cancelling returns false, which keeps the
    // window open in closeEvent.
    if (m_fileName.isEmpty()) {
        const QString f = QFileDialog::getSaveFileName(this, {}, {}, QStringLiteral("Report File(*.fr3)"), nullptr,
                                                       QFileDialog::DontUseNativeDialog);
        return !f.isEmpty() && saveAs(f);
    }
    return saveAs(m_fileName);
}

bool TFrmReportDesigner::saveAs(const QString& fileName)
{
    // Creates the target folder first, so saving into a folder that does not exist yet can still
    // succeed.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QString error;
    // On failure the error is logged and shown. The file name and the modified state stay as they
    // were.
    if (!SaveFr3File(m_doc->report(), fileName, &error)) {
        WriteLog(QStringLiteral("report designer: %1").arg(error));
        ShowErrorText(this, error);
        return false;
    }
    m_fileName = fileName;
    m_doc->undoStack()->setClean();
    updateTitle();
    statusBar()->showMessage(QDir::toNativeSeparators(fileName));
    return true;
}

bool TFrmReportDesigner::preview()
{
    ReportEngine engine;
    // Previews the template as it is in the document, unsaved edits included, with the sources and
    // variables that open received.
    engine.setTemplate(m_doc->report(), m_fileName);
    for (const auto& s : m_sources) engine.addDataSource(s);
    engine.setVariableCallback(m_variables);
    QString error;
    if (!engine.run(ReportMode::Preview, this, &error)) {
        // A "cancelled" result or an empty error is not shown to the user.
        if (!error.isEmpty() && error != QLatin1String("cancelled"))
            ShowErrorText(this, error);
        return false;
    }
    return true;
}

void TFrmReportDesigner::align(Align how)
{
    const QStringList sel = m_doc->selection();
    // The first selected object is the lead, and the others move or resize to match it.
    if (sel.size() < 2) return;
    // Page coordinates, so that objects of different bands line up too.
    const QRectF lead = m_doc->pageRect(sel.first());
    QList<GeometryChange> changes;
    for (const QString& n : sel.mid(1)) {
        const View* v = m_doc->view(n);
        const QRectF before(v->left, v->top, v->width, v->height);
        const QRectF page = m_doc->pageRect(n);
        QRectF after = before;
        switch (how) {
        // The page-rect gap is added to the stored position. With a lead left of 100, a view whose
        // page left is 130 and whose stored left is 30, the new left is 30 + 100 - 130 = 0.
        case Align::Left: after.moveLeft(before.left() + lead.left() - page.left()); break;
        case Align::Right: after.moveLeft(before.left() + lead.right() - page.right()); break;
        case Align::Top: after.moveTop(before.top() + lead.top() - page.top()); break;
        case Align::Bottom: after.moveTop(before.top() + lead.bottom() - page.bottom()); break;
        case Align::HCenter: after.moveLeft(before.left() + lead.center().x() - page.center().x()); break;
        case Align::VCenter: after.moveTop(before.top() + lead.center().y() - page.center().y()); break;
        // Size changes keep the object's left or top edge in place.
        case Align::SameWidth: after.setWidth(lead.width()); break;
        case Align::SameHeight: after.setHeight(lead.height()); break;
        }
        // Only objects that actually change are recorded, and all of them go into one undo step.
        if (after != before) changes.append({n, before, after});
    }
    if (!changes.isEmpty()) m_doc->undoStack()->push(new GeometryCommand(m_doc, changes, UndoText("DesignAlign")));
}

QString TFrmReportDesigner::insertBand(BandKind kind)
{
    Page* page = m_doc->page();
    // Without a page, nothing is inserted and an empty name is returned.
    if (!page) return {};
    const QString cls = BandClassName(kind);
    // The band spans the printable width: with 210 mm paper and 10 mm margins on both sides, that
    // is 190 mm times PxPerMm.
    Band b = NewBand(kind, m_doc->uniqueName(cls.mid(4)), (page->paperWidth - page->leftMargin - page->rightMargin) * PxPerMm);
    double bottom = 0;
    for (const Band& other : page->bands) bottom = std::max(bottom, other.top + other.height);
    // The band is placed 20 units below the lowest bottom edge of the page's bands. On an empty
    // page it starts at 20.
    b.top = bottom + 20;
    // Data bands are bound to the report's first dataset, or to "frxDBDataset1" when the report
    // has none.
    if (b.isData()) b.dataSetName = m_doc->report().datasets.empty() ? QStringLiteral("frxDBDataset1")
                                                                      : m_doc->report().datasets.front().dataSetName;
    const QString name = b.name;
    // Index -1 is passed to the command. Selecting by name afterwards lets the panel show the new
    // band.
    m_doc->undoStack()->push(new BandCommand(m_doc, b, -1, false, UndoText("DesignInsert", name)));
    m_doc->selectBand(name);
    return name;
}

int TFrmReportDesigner::newPage()
{
    // Paper, margins and font as on the page shown, no bands yet.
    Page page;
    if (const Page* current = m_doc->page()) {
        // Copies the current page's settings and then clears its content and its kept attributes.
        // Without a current page, a default Page is used.
        page = *current;
        page.bands.clear();
        page.views.clear();
        page.extra.clear();
        page.extraChildren.clear();
    }
    page.name = m_doc->uniqueName(QStringLiteral("Page"));
    // The new page goes right after the one shown, and its index is returned.
    const int index = m_doc->currentPage() + 1;
    m_doc->undoStack()->push(new PagesCommand(m_doc, page, index, false, UndoText("DesignNewPage", page.name)));
    return index;
}

void TFrmReportDesigner::deletePage()
{
    const Page* page = m_doc->page();
    // Refuses when fewer than two pages exist, which keeps at least one page.
    if (!page || m_doc->pageCount() < 2) return;
    m_doc->undoStack()->push(new PagesCommand(m_doc, *page, m_doc->currentPage(), true, UndoText("DesignDeletePage", page->name)));
}

void TFrmReportDesigner::deleteSelection()
{
    // Selected objects are deleted first. Only when none are selected does the selected band go.
    if (!m_doc->selection().isEmpty()) {
        QList<ViewsCommand::Item> items;
        for (const QString& n : m_doc->selection())
            if (const View* v = m_doc->view(n)) items.append({m_doc->bandOf(n), -1, *v});
        m_doc->undoStack()->push(new ViewsCommand(m_doc, items, true, UndoText("DesignDelete")));
        m_doc->setSelection({});
    } else if (Band* b = m_doc->band(m_doc->selectedBand())) {
        m_doc->undoStack()->push(new BandCommand(m_doc, *b, -1, true, UndoText("DesignDeleteBand", b->name)));
        m_doc->selectBand({});
    }
}

namespace {
// Copied objects travel as a small template: one page, one band of the
// band they came from, the objects in it.
const char* const kClipboardFormat = "application/x-dorvex-report-objects";
} // namespace

bool TFrmReportDesigner::copySelection()
{
    // Returns false with nothing selected, which also stops cut from deleting.
    if (m_doc->selection().isEmpty()) return false;
    Report clip;
    Page page;
    page.name = QStringLiteral("Page1");
    Band band;
    band.kind = BandKind::Child;
    band.className = BandClassName(BandKind::Child);
    // The clipboard band is named after the band of the first selected object. paste compares
    // against this name to decide where to paste and whether to offset.
    band.name = m_doc->bandOf(m_doc->selection().first());
    for (const QString& n : m_doc->selection())
        if (const View* v = m_doc->view(n)) band.views.push_back(*v);
    page.bands.push_back(band);
    clip.pages.push_back(page);
    auto* data = new QMimeData;
    data->setData(QLatin1String(kClipboardFormat), WriteFr3(clip));
    QStringList texts;
    for (const View& v : band.views)
        if (!v.text.isEmpty()) texts << v.text;
    // Plain text of the objects' non-empty texts, one per line, for pasting into other programs.
    data->setText(texts.join(QLatin1Char('\n')));
    QApplication::clipboard()->setMimeData(data);
    return true;
}

bool TFrmReportDesigner::paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QLatin1String(kClipboardFormat))) return false;
    Report clip;
    QString error;
    // Clipboard data that does not parse, or that has no page or no band, pastes nothing.
    if (!ReadFr3(data->data(QLatin1String(kClipboardFormat)), &clip, &error) || clip.pages.empty() ||
        clip.pages.front().bands.empty())
        return false;
    const Band& from = clip.pages.front().bands.front();
    // Into the selected band, else the band of the selected object, else
    // the band the objects came from, else onto the page.
    QString target = m_doc->selectedBand();
    if (target.isEmpty() && !m_doc->selection().isEmpty()) target = m_doc->bandOf(m_doc->selection().first());
    if (target.isEmpty() && m_doc->band(from.name)) target = from.name;
    // A target naming a band that no longer exists is cleared, so the objects land on the page.
    if (!target.isEmpty() && !m_doc->band(target)) target.clear();
    QList<ViewsCommand::Item> items;
    QStringList names;
    QStringList taken;
    for (View v : from.views) {
        // New names, unique in the template and among the pasted ones.
        QString prefix = v.name;
        while (!prefix.isEmpty() && prefix.back().isDigit()) prefix.chop(1);
        if (prefix.isEmpty()) prefix = QStringLiteral("Memo");
        QString name;
        for (int n = 1; name.isEmpty(); ++n) {
            const QString candidate = prefix + QString::number(n);
            if (!m_doc->view(candidate) && !m_doc->band(candidate) && !taken.contains(candidate)) name = candidate;
        }
        taken << name;
        v.name = name;
        if (target == from.name) {
            // Beside the originals rather than on top of them.
            v.left += m_canvas->gridSize() * 2;
            v.top += m_canvas->gridSize() * 2;
        }
        items.append({target, -1, v});
        names << name;
    }
    m_doc->undoStack()->push(new ViewsCommand(m_doc, items, false, UndoText("DesignPaste")));
    // The pasted objects become the selection, ready to be moved.
    m_doc->setSelection(names);
    return true;
}

void TFrmReportDesigner::selectAll()
{
    QStringList all;
    if (const Page* p = m_doc->page()) {
        // Covers objects placed on the page directly and objects inside every band of the current
        // page.
        for (const View& v : p->views) all << v.name;
        for (const Band& b : p->bands)
            for (const View& v : b.views) all << v.name;
    }
    m_doc->setSelection(all);
}

void TFrmReportDesigner::closeEvent(QCloseEvent* e)
{
    if (isModified()) {
        const auto answer = AskYesNoCancel(this, QString(), QStringLiteral("AskSave"));
        // Yes saves and closes, and No closes and drops the changes. Cancel, or a save that fails
        // or is cancelled, keeps the window open.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !save())) {
            e->ignore();
            return;
        }
    }
    e->accept();
}

void InstallReportDesigner()
{
    SetReportDesignerFactory([](ReportEngine& engine, QWidget* parent) {
        // A window of its own, closed with the window it designs for.
        auto* d = new TFrmReportDesigner(parent);
        // Qt::Window makes it a top-level window even though it has a parent.
        d->setWindowFlag(Qt::Window, true);
        d->open(engine.reportTemplate(), engine.templateFile(), engine.dataSources(), engine.variableCallback());
        d->show();
        // Returns as soon as the window is shown, without waiting for it to close.
        return true;
    });
}

} // namespace report::designer
