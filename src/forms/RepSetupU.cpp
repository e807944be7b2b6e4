/*
 * Implements the report manager dialog, which lists a browser's report templates and acts on the
 * selected row. ListTemplates puts the standard template first and then the .fr3 files of the
 * browser's template folder. renumber writes the two-digit row numbers that TemplatePath and
 * IsStandardRow use to tell the standard row. Buttons, context menu and double-click reach the
 * same handlers, which take the row from selectedRow, change the files on disk and only then
 * update the list. Printing goes back to the browser, and accept can store the chosen template in
 * report.ini.
 */
#include "forms/RepSetupU.h"
#include "common/MessageBoxes.h"

#include "ui_RepSetupU.h"

#include "common/IniFile.h"
#include "common/UiHelpers.h"
#include "forms/BaseDataForm.h"
#include "forms/InputQueryU.h"
#include "i18n/Language.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// This is the filter in the form handed to an installed dialog; AskFile gives QFileDialog its own
// form of it.
const QString kReportFilter = QStringLiteral("Report File(*.fr3)|*.fr3");

RepSetupFileDialog& FileDialog()
{
    // Function-local static, so the dialog hook exists on first use and SetRepSetupFileDialog can
    // replace it at any time.
    static RepSetupFileDialog dialog;
    return dialog;
}

QString AskFile(QWidget* parent, bool save, const QString& proposed)
{
    // An installed dialog, when set, takes the place of QFileDialog.
    if (FileDialog()) return FileDialog()(parent, save, proposed, kReportFilter);
    const QString filter = QStringLiteral("Report File(*.fr3)");
    return save ? QFileDialog::getSaveFileName(parent, QString(), proposed, filter)
                : QFileDialog::getOpenFileName(parent, QString(), proposed, filter);
}

void Warn(QWidget* parent, const char* key)
{
    MessageRequest r;
    r.icon = QMessageBox::Warning;
    r.textKey = QLatin1String(key);
    ShowMessage(parent, r);
}

// Row number "01" marks the standard template, which ListTemplates adds first and renumber numbers
// first.
bool IsStandardRow(const QTreeWidgetItem* row) { return row && row->text(0) == QLatin1String("01"); }

} // namespace

void SetRepSetupFileDialog(RepSetupFileDialog dialog) { FileDialog() = std::move(dialog); }

TFrmRepSetup::TFrmRepSetup(TBaseDataForm* browser)
    : TBaseModalInputForm(browser), m_ui(std::make_unique<Ui::FrmRepSetup>()), m_browser(browser)
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmRepSetup"));
    setWindowTitle(QStringLiteral("报表管理"));
    setHelpContext(12);
    resize(520, 360);

    m_chkAsDefault = new QCheckBox(QStringLiteral("固定使用当前报表模板"), PanelBottom());
    m_chkAsDefault->setObjectName(QStringLiteral("chkAsDefault"));
    // The check box joins the bottom panel's layout at its left end only when that layout is a
    // QHBoxLayout.
    if (auto* bottom = qobject_cast<QHBoxLayout*>(PanelBottom()->layout())) bottom->insertWidget(0, m_chkAsDefault);

    const std::pair<QPushButton*, const char*> glyphs[] = {
        {m_ui->BtnReportDesign, "ReportDesign"}, {m_ui->BtnPrint, "Print"}, {m_ui->BtnPreview, "Preview"},
        {m_ui->BtnEdit, "Edit"},   {m_ui->BtnDelete, "Delete"}, {m_ui->BtnAdd, "Copy"},
        {m_ui->BtnImport, "Import"}, {m_ui->btnExport, "Export"}};
    for (const auto& [button, glyph] : glyphs) button->setIcon(NamedIcon(QLatin1String(glyph)));

    m_popupMenu1 = new QMenu(m_ui->ListView1);
    m_popupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds a named context-menu entry that calls slot, the same handler the matching button uses.
    auto item = [this](const char* name, const QString& caption, auto slot) {
        QAction* a = m_popupMenu1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
    };
    item("MenuItem_Add", QStringLiteral("复制报表"), [this] { BtnAddClick(); });
    item("MenuItem_Edit", QStringLiteral("修改说明"), [this] { BtnEditClick(); });
    item("MenuItem_Delete", QStringLiteral("删除报表"), [this] { BtnDeleteClick(); });
    m_popupMenu1->addSeparator();
    item("MenuItem_Print", QStringLiteral("打印(&P)"), [this] { Print(0); });
    item("MenuItem_Preview", QStringLiteral("预览(&V)"), [this] { Print(1); });
    item("MenuItem_Design", QStringLiteral("设计(&I)"), [this] { Print(2); });
    m_ui->ListView1->setProperty("popupMenu", QVariant::fromValue(m_popupMenu1));
    m_ui->ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request point is in viewport coordinates, so it is mapped from the viewport to place the
    // menu.
    connect(m_ui->ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_popupMenu1->popup(m_ui->ListView1->viewport()->mapToGlobal(p)); });

    connect(m_ui->BtnReportDesign, &QPushButton::clicked, this, [this] { Print(2); });
    connect(m_ui->BtnPrint, &QPushButton::clicked, this, [this] { Print(0); });
    connect(m_ui->BtnPreview, &QPushButton::clicked, this, [this] { Print(1); });
    connect(m_ui->ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { Print(1); });
    connect(m_ui->BtnEdit, &QPushButton::clicked, this, &TFrmRepSetup::BtnEditClick);
    connect(m_ui->BtnDelete, &QPushButton::clicked, this, &TFrmRepSetup::BtnDeleteClick);
    connect(m_ui->BtnAdd, &QPushButton::clicked, this, &TFrmRepSetup::BtnAddClick);
    connect(m_ui->BtnImport, &QPushButton::clicked, this, &TFrmRepSetup::BtnImportClick);
    connect(m_ui->btnExport, &QPushButton::clicked, this, &TFrmRepSetup::btnExportClick);

    ListTemplates();
}

TFrmRepSetup::~TFrmRepSetup() = default;

QTreeWidget* TFrmRepSetup::ListView1() const { return m_ui->ListView1; }

QPushButton* TFrmRepSetup::button(const char* name) const { return findChild<QPushButton*>(QLatin1String(name)); }

QString TFrmRepSetup::TemplatePath(const QTreeWidgetItem* row) const
{
    if (!row || !m_browser) return {};
    if (IsStandardRow(row)) return m_browser->StandardTemplate();
    return m_browser->TemplateFolder() + row->text(1) + QStringLiteral(".fr3");
}

void TFrmRepSetup::ListTemplates()
{
    QTreeWidget* list = m_ui->ListView1;
    list->clear();
    if (!m_browser) return;
    // The template folder is created first so that a browser without one gets an empty listing.
    QDir().mkpath(m_browser->TemplateFolder());
    addRow(GetMessageText(QStringLiteral("standartReport")));
    const QStringList files =
        QDir(m_browser->TemplateFolder()).entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    // File names come sorted by name; chopped(4) removes the four-character ".fr3" suffix to give
    // the description.
    for (const QString& f : files) addRow(f.chopped(4));
    renumber();
    const QString choice = m_browser->ReportChoice();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        // An empty stored choice marks no row; the row whose description matches gets the defPrint
        // icon and becomes current.
        const bool chosen = !choice.isEmpty() && row->text(1) == choice;
        row->setIcon(0, NamedIcon(chosen ? QStringLiteral("defPrint") : QStringLiteral("Print")));
        if (chosen) list->setCurrentItem(row);
    }
}

void TFrmRepSetup::addRow(const QString& description)
{
    auto* row = new QTreeWidgetItem(m_ui->ListView1);
    row->setText(1, description);
}

void TFrmRepSetup::renumber()
{
    // Rows are numbered from 01 with two-digit zero padding, so the third row reads "03".
    for (int i = 0; i < m_ui->ListView1->topLevelItemCount(); ++i)
        m_ui->ListView1->topLevelItem(i)->setText(0, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
}

QTreeWidgetItem* TFrmRepSetup::selectedRow(bool standardAllowed)
{
    QTreeWidgetItem* row = m_ui->ListView1->currentItem();
    // The current item counts only while it is also selected.
    if (!row || !row->isSelected()) {
        Warn(this, "plsselreport");
        return nullptr;
    }
    if (!standardAllowed && IsStandardRow(row)) {
        Warn(this, "standreportcannotdel");
        return nullptr;
    }
    return row;
}

// Mode 0 prints, 1 previews and 2 designs, as the buttons and menu entries pass it.
void TFrmRepSetup::Print(int mode)
{
    QTreeWidgetItem* row = selectedRow(true);
    if (row && m_browser) m_browser->PrintReport(mode, TemplatePath(row));
}

void TFrmRepSetup::BtnAddClick()
{
    QTreeWidgetItem* row = selectedRow(true);
    if (!row || !m_browser) return;
    // The proposed name is the message text for "copy", a space and the source description; the
    // operator may change it.
    QString name = GetMessageText(QStringLiteral("copy")) + QLatin1Char(' ') + row->text(1);
    if (!ShowInputQuery(GetMessageText(QStringLiteral("inputrepname")), GetMessageText(QStringLiteral("inputrepnamedesc")), name))
        return;
    // QFile::copy refuses an existing target, so a template is never overwritten.
    if (!QFile::copy(TemplatePath(row), m_browser->TemplateFolder() + name + QStringLiteral(".fr3"))) return;
    // The new row goes to the end without sorting, and renumber gives it the next number.
    addRow(name);
    renumber();
}

void TFrmRepSetup::BtnEditClick()
{
    QTreeWidgetItem* row = selectedRow(false);
    if (!row) return;
    QString name = row->text(1);
    if (!ShowInputQuery(GetMessageText(QStringLiteral("inputrepname")), GetMessageText(QStringLiteral("inputrepnamedesc")), name))
        return;
    // QFile::rename also fails when a template of the new name exists; the row then keeps its old
    // description.
    if (!QFile::rename(TemplatePath(row), m_browser->TemplateFolder() + name + QStringLiteral(".fr3"))) return;
    row->setText(1, name);
}

void TFrmRepSetup::BtnDeleteClick()
{
    QTreeWidgetItem* row = selectedRow(false);
    if (!row) return;
    if (!AskYesNoKey(this, QStringLiteral("SureDelete"))) return;
    // The row is removed only after its file is gone, so the list never drops a template still on
    // disk.
    if (!QFile::remove(TemplatePath(row))) return;
    delete row;
    renumber();
}

void TFrmRepSetup::BtnImportClick()
{
    if (!m_browser) return;
    const QString source = AskFile(this, false, QString());
    if (source.isEmpty()) return;
    const QString fileName = QFileInfo(source).fileName();
    // The imported file keeps its name in the template folder; an existing file of that name makes
    // the copy fail and nothing is listed.
    if (!QFile::copy(source, m_browser->TemplateFolder() + fileName)) return;
    QString description = fileName;
    // Every ".fr3" is removed case-insensitively, so "Sales.FR3" is listed as "Sales".
    description.remove(QStringLiteral(".fr3"), Qt::CaseInsensitive);
    addRow(description);
    renumber();
}

void TFrmRepSetup::btnExportClick()
{
    QTreeWidgetItem* row = selectedRow(true);
    if (!row) return;
    const QString target = AskFile(this, true, TemplatePath(row));
    if (target.isEmpty()) return;
    QFile::copy(TemplatePath(row), target);
}

void TFrmRepSetup::accept()
{
    QTreeWidgetItem* row = m_ui->ListView1->currentItem();
    if (m_browser && row && row->isSelected() && m_chkAsDefault->isChecked()) {
        // Browsers without an object name are keyed by their layout section.
        const QString key = m_browser->objectName().isEmpty() ? m_browser->LayoutSection() : m_browser->objectName();
        // Stored under section default of report.ini in the report folder, one key per browser,
        // with the row's description as value.
        WriteIniString(TBaseDataForm::ReportFolder() + QStringLiteral("report.ini"), QStringLiteral("default"), key,
                       row->text(1));
    }
    TBaseModalInputForm::accept();
}

void ShowReportManager(TBaseDataForm* browser)
{
    // The dialog lives on the stack and is gone when exec returns.
    TFrmRepSetup dialog(browser);
    dialog.exec();
}
