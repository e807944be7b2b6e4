/*
 * A preview window for a prepared report. It shows one page at a time at a chosen zoom, with
 * thumbnails, an outline tree, page navigation, text search and commands to print, open, save and
 * export. PreviewPage paints the current page from the owner's PreparedReport through PaintPage,
 * scaled by the owner's zoom, and draws a box over the last search hit. setReport swaps in a
 * report and rebuilds the thumbnails and the outline; changes of page, zoom or partial state end
 * in updatePageControls or setZoom, which resize the page widget. Control texts are registered
 * with their design texts, and retranslate applies them again each time the language texts reload.
 */
#include "report/ReportPreview.h"
#include "common/MessageBoxes.h"
#include "common/WindowTexts.h"

#include "report/ReportEngine.h"
#include "ui_ReportPreview.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>

namespace report {

// The page being looked at, painted from the display list at the zoom.
class PreviewPage : public QWidget {
public:
    explicit PreviewPage(ReportPreview* owner) : QWidget(owner), m_owner(owner) { setObjectName(QStringLiteral("PreviewPage")); }
    // The widget takes the page size times the zoom, plus one pixel each way so the page's right
    // and bottom edges stay inside. A page index out of range, as with an empty report, falls back
    // to 100 by 100. For example, a 794 by 1123 page at zoom 0.75 rounds to 596 by 842, so the
    // widget is 597 by 843.
    void updateSize()
    {
        const auto& r = m_owner->report();
        const int p = m_owner->currentPage();
        const QSizeF s = p >= 0 && p < r.pages.size() ? r.pages[p].size : QSizeF(100, 100);
        setFixedSize((s * m_owner->zoom()).toSize() + QSize(1, 1));
        update();
    }

protected:
    // After scaling, PaintPage and the highlight both work in page pixels. The hit box is grown
    // one pixel on each side and drawn only while the found item lies on the page being shown.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.scale(m_owner->zoom(), m_owner->zoom());
        PaintPage(p, m_owner->report(), m_owner->currentPage(), PaintTarget::Screen);
        if (m_owner->foundPage() == m_owner->currentPage()) {
            p.setPen(QPen(QColor(255, 140, 0), 1.5));
            p.setBrush(QColor(255, 230, 0, 90));
            p.drawRect(m_owner->foundRect().adjusted(-1, -1, 1, 1));
        }
    }

private:
    // Not owned: the owner is also this widget's Qt parent.
    ReportPreview* m_owner;
};

ReportPreview::ReportPreview(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::ReportPreview>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("ReportPreview"));
    m_view = new PreviewPage(this);
    ui->ScrollPage->setWidget(m_view);
    ui->ScrollPage->setBackgroundRole(QPalette::Dark);
    ui->Splitter1->setSizes({140, 860});
    // Percentage entries carry their number as item data. The two fitting entries below carry
    // strings, which the textActivated handler checks instead of the translated text.
    for (const int percent : {50, 75, 100, 150, 200}) ui->cboZoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    // The two fitting entries are told apart by their data: their texts
    // follow the language.
    ui->cboZoom->addItem(QStringLiteral("页宽"), QStringLiteral("width"));
    ui->cboZoom->addItem(QStringLiteral("整页"), QStringLiteral("page"));
    ui->cboZoom->setCurrentText(QStringLiteral("100%"));

    auto* exportMenu = new QMenu(ui->btnExport);
    exportMenu->setObjectName(QStringLiteral("PopupMenuExport"));
    const QList<QPair<QString, ExportFormat>> formats = {
        {QStringLiteral("PDF 文件"), ExportFormat::Pdf},   {QStringLiteral("Excel 工作簿"), ExportFormat::Xlsx},
        {QStringLiteral("HTML 文件"), ExportFormat::Html}, {QStringLiteral("文本文件"), ExportFormat::Text},
        {QStringLiteral("RTF 文件"), ExportFormat::Rtf},   {QStringLiteral("PNG 图片"), ExportFormat::Png},
        {QStringLiteral("JPEG 图片"), ExportFormat::Jpeg}, {QStringLiteral("BMP 图片"), ExportFormat::Bmp},
        {QStringLiteral("TIFF 图片"), ExportFormat::Tiff},
    };
    // Each action's object name carries the format number and also forms its language key. The
    // format is copied into the lambda, so each action exports its own format.
    for (const auto& [caption, format] : formats) {
        QAction* a = exportMenu->addAction(caption);
        a->setObjectName(QStringLiteral("MenuItemExport%1").arg(int(format)));
        connect(a, &QAction::triggered, this, [this, f = format] { exportMenuTriggered(int(f)); });
        // The caption given here is the design text, used when the language file has no text for
        // the key.
        addLanguageText(a->objectName() + QStringLiteral(".Caption"), caption, [a](const QString& t) { a->setText(t); });
    }
    ui->btnExport->setMenu(exportMenu);

    // The preview's own texts, with the design texts for a language file
    // that lacks them. The window title and the messages are message texts.
    for (QToolButton* b : ui->PanelTools->findChildren<QToolButton*>()) {
        // Whatever the .ui file set as caption and tooltip becomes the design text for these keys.
        addLanguageText(b->objectName() + QStringLiteral(".Caption"), b->text(), [b](const QString& t) { b->setText(t); });
        addLanguageText(b->objectName() + QStringLiteral(".Hint"), b->toolTip(), [b](const QString& t) { b->setToolTip(t); });
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->cboZoom), static_cast<QWidget*>(ui->edtFind), static_cast<QWidget*>(ui->edtPage)})
        addLanguageText(w->objectName() + QStringLiteral(".Hint"), w->toolTip(), [w](const QString& t) { w->setToolTip(t); });
    addLanguageText(QStringLiteral("edtFind.TextHint"), ui->edtFind->placeholderText(),
                    [this](const QString& t) { ui->edtFind->setPlaceholderText(t); });
    // Only the two fitting entries get language keys; the percentage entries keep their numeric
    // text.
    for (int i = 0; i < ui->cboZoom->count(); ++i) {
        const QString fit = ui->cboZoom->itemData(i).toString();
        if (fit == QLatin1String("width") || fit == QLatin1String("page"))
            addLanguageText(QStringLiteral("cboZoom.Items.%1").arg(fit == QLatin1String("width") ? QStringLiteral("PageWidth")
                                                                                               : QStringLiteral("WholePage")),
                            ui->cboZoom->itemText(i), [this, i](const QString& t) { ui->cboZoom->setItemText(i, t); });
    }
    // The tab index is looked up again on every call, so the setter does not depend on the order
    // of the tabs.
    for (QWidget* page : {ui->TabThumbnails, ui->TabOutline})
        addLanguageText(page->objectName() + QStringLiteral(".Caption"), ui->TabLeft->tabText(ui->TabLeft->indexOf(page)),
                        [this, page](const QString& t) { ui->TabLeft->setTabText(ui->TabLeft->indexOf(page), t); });
    // Texts are applied once now, then again on every reload, so all of them must be registered
    // above this point.
    retranslate();
    connect(LanguageTextEvents::instance(), &LanguageTextEvents::reloaded, this, &ReportPreview::retranslate);

    connect(ui->btnPrint, &QToolButton::clicked, this, &ReportPreview::btnPrintClick);
    connect(ui->btnOpen, &QToolButton::clicked, this, &ReportPreview::btnOpenClick);
    connect(ui->btnSave, &QToolButton::clicked, this, &ReportPreview::btnSaveClick);
    connect(ui->btnPageSetup, &QToolButton::clicked, this, &ReportPreview::btnPageSetupClick);
    connect(ui->btnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->btnOutline, &QToolButton::toggled, ui->TabLeft, &QWidget::setVisible);
    // The item's UserRole holds its index into the outline, and an index outside the outline is
    // ignored. The page is switched first, then the view scrolls to the entry's y times the zoom.
    connect(ui->treeOutline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int index = item->data(0, Qt::UserRole).toInt();
        if (index < 0 || index >= m_report.outline.size()) return;
        const OutlineEntry& o = m_report.outline[index];
        setCurrentPage(o.page);
        ui->ScrollPage->verticalScrollBar()->setValue(qRound(o.y * m_zoom));
    });
    connect(ui->btnFirst, &QToolButton::clicked, this, [this] { setCurrentPage(0); });
    // An index past either end is clamped by setCurrentPage, so these buttons never leave the
    // report.
    connect(ui->btnPrior, &QToolButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(ui->btnNext, &QToolButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    connect(ui->btnLast, &QToolButton::clicked, this, [this] { setCurrentPage(pageCount() - 1); });
    // The spin box counts pages from 1, the report from 0.
    connect(ui->edtPage, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    connect(ui->btnZoomIn, &QToolButton::clicked, this, [this] { setZoom(m_zoom * 1.25); });
    connect(ui->btnZoomOut, &QToolButton::clicked, this, [this] { setZoom(m_zoom / 1.25); });
    // Text matching no item, or a percentage item, is read as a number. For example, "120 %"
    // becomes "120 " and then 1.2; anything that does not parse, or is not positive, leaves the
    // zoom unchanged.
    connect(ui->cboZoom, &QComboBox::textActivated, this, [this](const QString& t) {
        const int index = ui->cboZoom->findText(t);
        const QVariant fit = index >= 0 ? ui->cboZoom->itemData(index) : QVariant();
        if (fit == QStringLiteral("width")) zoomToPageWidth();
        else if (fit == QStringLiteral("page")) zoomToWholePage();
        else {
            QString n = t;
            n.remove(QLatin1Char('%'));
            bool ok = false;
            const double z = n.trimmed().toDouble(&ok);
            if (ok && z > 0) setZoom(z / 100.0);
        }
    });
    connect(ui->edtFind, &QLineEdit::returnPressed, this, [this] { findNext(ui->edtFind->text()); });
    connect(ui->btnFind, &QToolButton::clicked, this, [this] { findNext(ui->edtFind->text()); });
    // The row is -1 while the list is being cleared.
    connect(ui->lstThumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) setCurrentPage(row);
    });

    // Thumbnails are painted a few at a time after the window shows.
    m_thumbTimer = new QTimer(this);
    m_thumbTimer->setInterval(0);
    connect(m_thumbTimer, &QTimer::timeout, this, &ReportPreview::fillThumbnails);
    // With no report yet, this disables navigation and output and gives the page widget its
    // fallback size.
    updatePageControls();
}

ReportPreview::~ReportPreview() = default;

// For a title "Sales" the result is the caption, " - ", then "Sales"; with no title, only the
// caption.
QString ReportPreview::titleText() const
{
    const QString caption = ReportText("ReportPreviewTitle");
    return m_title.isEmpty() ? caption : caption + QStringLiteral(" - ") + m_title;
}

QString ReportPreview::languageSection() { return QStringLiteral("ReportPreview"); }

// The setter is kept so retranslate can call it again after each reload of the language texts.
void ReportPreview::addLanguageText(const QString& key, const QString& design, std::function<void(const QString&)> set)
{
    m_languageTexts.append({key, design, std::move(set)});
}

// Keys are returned in registration order.
QStringList ReportPreview::languageKeys() const
{
    QStringList keys;
    for (const LanguageText& t : m_languageTexts) keys << t.key;
    return keys;
}

// A window text that is empty or only white space counts as missing, and the design text is used
// instead.
void ReportPreview::retranslate()
{
    for (const LanguageText& t : m_languageTexts) {
        const QString text = WindowText(languageSection(), t.key);
        t.set(text.trimmed().isEmpty() ? t.design : text);
    }
    setWindowTitle(titleText());
}

// The report replaces the old one, the view goes to page 0 and any search hit is dropped. Each
// page gets a thumbnail item numbered from 1 at once; the icons are painted later by the timer,
// restarted from the first page.
void ReportPreview::setReport(PreparedReport report, const QString& title)
{
    m_report = std::move(report);
    m_title = title;
    setWindowTitle(titleText());
    m_page = 0;
    m_foundPage = m_foundItem = -1;
    ui->lstThumbnails->clear();
    for (int i = 0; i < pageCount(); ++i) {
        auto* item = new QListWidgetItem(QString::number(i + 1), ui->lstThumbnails);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    m_thumbNext = 0;
    m_thumbTimer->start();
    // The outline: each entry under the nearest entry of a lower level before it.
    ui->treeOutline->clear();
    QList<QTreeWidgetItem*> parents;
    for (int i = 0; i < m_report.outline.size(); ++i) {
        const OutlineEntry& o = m_report.outline[i];
        while (!parents.isEmpty() && parents.size() > o.level) parents.removeLast();
        auto* item = parents.isEmpty() ? new QTreeWidgetItem(ui->treeOutline) : new QTreeWidgetItem(parents.last());
        item->setText(0, o.text);
        item->setData(0, Qt::UserRole, i);
        parents.append(item);
    }
    // The outline tab is brought forward only when the report has outline entries.
    ui->TabLeft->setCurrentWidget(m_report.outline.isEmpty() ? ui->TabThumbnails : ui->TabOutline);
    // Only the first message is shown, along with the total number of messages.
    if (!m_report.messages.isEmpty())
        showMessage(ReportText("ReportObjectErrors", {int(m_report.messages.size()), m_report.messages.first()}), true);
    else
        ui->lblStatus->clear();
    updatePageControls();
}

// Each page is scaled to fit a 96 by 128 box. For a 794 by 1123 page, 128/1123 is smaller than
// 96/794, which gives an icon of 91 by 128. At most eight pages are painted per tick, so a long
// report does not hold up the window.
void ReportPreview::fillThumbnails()
{
    constexpr int perTick = 8;
    for (int n = 0; n < perTick && m_thumbNext < pageCount(); ++n, ++m_thumbNext) {
        const QSizeF size = m_report.pages[m_thumbNext].size;
        const double scale = qMin(96.0 / size.width(), 128.0 / size.height());
        QImage img((size * scale).toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(scale, scale);
        PaintPage(p, m_report, m_thumbNext, PaintTarget::Screen);
        p.end();
        if (QListWidgetItem* item = ui->lstThumbnails->item(m_thumbNext)) item->setIcon(QIcon(QPixmap::fromImage(img)));
    }
    // Once every page has an icon, the timer stops until the next setReport.
    if (m_thumbNext >= pageCount()) m_thumbTimer->stop();
}

// This does nothing when there are no pages; any other index is clamped to the report.
void ReportPreview::setCurrentPage(int page)
{
    if (pageCount() == 0) return;
    page = qBound(0, page, pageCount() - 1);
    // It returns early only when both the page and the spin box already match, so a spin box
    // showing another value is brought back in line.
    if (page == m_page && ui->edtPage->value() == page + 1) return;
    m_page = page;
    updatePageControls();
}

// While the report is partial, an information message is shown, the page count gets a "+" and
// printing, saving and export stay disabled. Ending with a failure text shows that text as an
// error.
void ReportPreview::setPartial(bool partial, const QString& failure)
{
    m_partial = partial;
    if (partial) showMessage(ReportText("ReportRestRendering"), false);
    else if (!failure.isEmpty()) showMessage(failure, true);
    updatePageControls();
}

// setReport resets the view to page 0, so the page seen before is restored afterwards, clamped to
// the new count. With no pages the index becomes -1, and setCurrentPage ignores it.
void ReportPreview::replaceReport(PreparedReport report)
{
    const int page = m_page;
    m_partial = false;
    setReport(std::move(report), m_title);
    setCurrentPage(qMin(page, pageCount() - 1));
}

void ReportPreview::updatePageControls()
{
    // Blocking signals keeps the writes to the spin box and the thumbnail row from calling
    // setCurrentPage back.
    const QSignalBlocker b1(ui->edtPage);
    const QSignalBlocker b2(ui->lstThumbnails);
    // The maximum is at least 1 so the spin box keeps a valid range when there are no pages.
    ui->edtPage->setMaximum(qMax(1, pageCount()));
    ui->edtPage->setValue(m_page + 1);
    // For example, "/ 12+" while more pages are still coming, and "/ 12" once rendering is done.
    ui->lblPageCount->setText(QStringLiteral("/ %1%2").arg(pageCount()).arg(m_partial ? QStringLiteral("+") : QString()));
    ui->lstThumbnails->setCurrentRow(m_page);
    ui->btnFirst->setEnabled(m_page > 0);
    ui->btnPrior->setEnabled(m_page > 0);
    ui->btnNext->setEnabled(m_page + 1 < pageCount());
    ui->btnLast->setEnabled(m_page + 1 < pageCount());
    for (QWidget* w : {static_cast<QWidget*>(ui->btnPrint), static_cast<QWidget*>(ui->btnSave), static_cast<QWidget*>(ui->btnExport)})
        w->setEnabled(pageCount() > 0 && !m_partial);
    m_view->updateSize();
}

void ReportPreview::setZoom(double zoom)
{
    // The zoom is held between 10% and 800%. Zooming in from 100% gives 125%; from 640% it stops
    // at 800%.
    m_zoom = qBound(0.1, zoom, 8.0);
    const QSignalBlocker b(ui->cboZoom);
    // The combo box's signals are blocked, so showing the new percentage does not set the zoom
    // again.
    ui->cboZoom->setCurrentText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    m_view->updateSize();
}

void ReportPreview::zoomToPageWidth()
{
    if (pageCount() == 0) return;
    // Four pixels are kept free, and the current page's width is used. A 1004-pixel viewport and a
    // 794-pixel page give 1000/794, shown as 126%.
    const double w = ui->ScrollPage->viewport()->width() - 4;
    setZoom(w / m_report.pages[m_page].size.width());
}

void ReportPreview::zoomToWholePage()
{
    if (pageCount() == 0) return;
    const QSize v = ui->ScrollPage->viewport()->size() - QSize(4, 4);
    const QSizeF s = m_report.pages[m_page].size;
    setZoom(qMin(v.width() / s.width(), v.height() / s.height()));
}

// Calling again with the same text carries on after the last hit; new text starts at item 0 of the
// current page. Only text items are compared, ignoring case.
bool ReportPreview::findNext(const QString& text)
{
    if (text.isEmpty() || pageCount() == 0) return false;
    if (text != m_findText) {
        m_findText = text;
        m_foundPage = m_foundItem = -1;
    }
    int page = m_foundPage < 0 ? m_page : m_foundPage;
    int item = m_foundPage < 0 ? 0 : m_foundItem + 1;
    // The loop runs pageCount + 1 times, so after wrapping around, the starting page is searched
    // again from its first item, which catches hits that lie before the starting item.
    for (int step = 0; step <= pageCount(); ++step) {
        const auto& items = m_report.pages[page].items;
        for (int i = item; i < items.size(); ++i) {
            if (items[i].kind == DisplayItem::Text && items[i].text.contains(text, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundItem = i;
                setCurrentPage(page);
                m_view->update();
                const QRectF r = foundRect();
                ui->ScrollPage->ensureVisible(qRound(r.center().x() * m_zoom), qRound(r.center().y() * m_zoom), 60, 60);
                ui->lblStatus->clear();
                return true;
            }
        }
        page = (page + 1) % pageCount();
        item = 0;
    }
    // Without a hit the highlight is cleared, so the next search starts again from the current
    // page.
    m_foundPage = m_foundItem = -1;
    m_view->update();
    showMessage(ReportText("ReportNotFound", {text}), false);
    return false;
}

QRectF ReportPreview::foundRect() const
{
    // An empty rectangle is returned when there is no hit or the stored indexes fall outside the
    // report.
    if (m_foundPage < 0 || m_foundPage >= pageCount()) return {};
    const auto& items = m_report.pages[m_foundPage].items;
    return m_foundItem >= 0 && m_foundItem < items.size() ? items[m_foundItem].rect : QRectF();
}

void ReportPreview::showMessage(const QString& text, bool error)
{
    ui->lblStatus->setText(text);
    ui->lblStatus->setStyleSheet(error ? QStringLiteral("color:#b00000") : QString());
}

bool ReportPreview::saveTo(const QString& fileName, QString* error) { return m_report.save(fileName, error); }

bool ReportPreview::loadFrom(const QString& fileName, QString* error)
{
    PreparedReport r;
    if (!r.load(fileName, error)) return false;
    // The file name without its last suffix becomes the title: "a.b.drp" gives "a.b".
    setReport(std::move(r), QFileInfo(fileName).completeBaseName());
    return true;
}

bool ReportPreview::exportTo(const QString& fileName, QString* error)
{
    ExportFormat format;
    // The format is taken from the file name alone; a name that matches no format fails before
    // anything is written.
    if (!ExportFormatFromFileName(fileName, &format)) {
        if (error) *error = QStringLiteral("%1: unknown export format").arg(fileName);
        return false;
    }
    QString err;
    const PreparedReport& r = m_report;
    // The progress dialog gets this window as its parent only while the window is visible. The
    // callback reports the pages done and asks the export to stop once cancel is set.
    const bool ok = RunWithProgress(isVisible() ? this : nullptr, ReportText("ReportExporting"),
                                    [&](const std::atomic<bool>& cancel, std::atomic<int>& count) {
                                        return ExportReport(r, fileName, format, &err, [&](int done, int) {
                                            count.store(done);
                                            return !cancel.load();
                                        });
                                    });
    if (!ok && error) *error = err;
    return ok;
}

QPrinter* ReportPreview::printer()
{
    // The printer is created once and kept, so settings chosen in the print or page setup dialogs
    // carry over to later prints.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (pageCount() > 0) {
            const QSizeF s = m_report.pages[0].size;
            // The shorter side of the first page becomes the paper width and the longer side its
            // height, in millimetres; orientation follows the page's shape. A 1123 by 794 page
            // gives about 210 by 297 mm, in landscape.
            m_printer->setPageSize(QPageSize(QSizeF(qMin(s.width(), s.height()) / PxPerMm, qMax(s.width(), s.height()) / PxPerMm),
                                             QPageSize::Millimeter));
            m_printer->setPageOrientation(s.width() > s.height() ? QPageLayout::Landscape : QPageLayout::Portrait);
        }
    }
    return m_printer.get();
}

bool ReportPreview::printTo(QPrinter* p, QString* error)
{
    // A page range is passed only when the user picked one; otherwise 0 and 0 are passed.
    const bool range = p->printRange() == QPrinter::PageRange;
    // The last argument is true only when printing to this window's own printer after its page
    // setup was accepted.
    return PrintPreparedReport(m_report, p, error, range ? p->fromPage() : 0, range ? p->toPage() : 0,
                               p == m_printer.get() && m_paperChosen);
}

void ReportPreview::btnPrintClick()
{
    QPrintDialog dialog(printer(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // The range offered is at least 1 to 1, even for an empty report.
    dialog.setMinMax(1, qMax(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted) return;
    QString err;
    if (!printTo(printer(), &err)) {
        MessageRequest r;
        r.icon = QMessageBox::Warning;
        r.caption = windowTitle();
        r.text = err;
        ShowMessage(this, r);
    }
}

void ReportPreview::btnPageSetupClick()
{
    QPageSetupDialog dialog(printer(), this);
    dialog.setObjectName(QStringLiteral("PageSetupDialog"));
    // Accepting the page setup marks the paper as chosen, and printTo passes that on for this
    // printer.
    if (dialog.exec() == QDialog::Accepted) m_paperChosen = true;
}

void ReportPreview::btnOpenClick()
{
    QFileDialog dialog(this, ReportText("ReportOpen"), QString(), ReportText("ReportFileFilter"));
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString err;
    if (!loadFrom(dialog.selectedFiles().first(), &err)) showMessage(err, true);
}

void ReportPreview::btnSaveClick()
{
    QFileDialog dialog(this, ReportText("ReportSave"), m_title, ReportText("ReportFileFilter"));
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Overwriting is the caller's choice already made by the name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The "drp" suffix is added when the name typed has none, and the dialog starts from the
    // report's title.
    dialog.setDefaultSuffix(QStringLiteral("drp"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString err;
    if (!saveTo(dialog.selectedFiles().first(), &err)) showMessage(err, true);
}

void ReportPreview::exportMenuTriggered(int format)
{
    // The format number indexes this suffix table, which supplies both the dialog's filter and its
    // default suffix.
    static const char* suffixes[] = {"pdf", "png", "jpg", "bmp", "tif", "txt", "html", "rtf", "xlsx"};
    const QString suffix = QLatin1String(suffixes[format]);
    QFileDialog dialog(this, ReportText("ReportExport"), m_title, QStringLiteral("*.%1").arg(suffix));
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString err;
    // An error text of exactly "cancelled" is not shown, so cancelling stays silent.
    if (exportTo(dialog.selectedFiles().first(), &err)) showMessage(ReportText("ReportExportedTo", {dialog.selectedFiles().first()}), false);
    else if (err != QLatin1String("cancelled")) showMessage(err, true);
}

} // namespace report
