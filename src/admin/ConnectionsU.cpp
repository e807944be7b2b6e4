/*
 * Keeps a list of saved database connection profiles in stock.ini and lets the operator add, edit,
 * delete, test and pick one. LoadList fills the tree from the numbered sections plus the current
 * [Database] section. SaveList writes it back with the selected row as [Database] and the other
 * rows renumbered from 1, so the two functions must stay mirror images. New and Edit go through
 * runConnectDialog, which reads [Database]; they first write that section, then call SaveList to
 * set it right again. OK tests the selected profile before saving and closing.
 */
#include "admin/ConnectionsU.h"
#include "common/MessageBoxes.h"
#include "ui_ConnectionsU.h"

#include "admin/ConnectMySQLDBU.h"
#include "admin/FrameConnectU.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/Password.h"
#include "common/Settings.h"
#include "common/UiHelpers.h"
#include "i18n/Language.h"
#include "data/Connection.h"
#include "data/ServerLookup.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>

namespace {

// Base name of the current profile's section; the other profiles live in the same name with 1, 2,
// … appended.
const QString kSection = QStringLiteral("Database");
// The order here is the order ReadProfile and WriteProfile use, and it matches the fields of
// ConnectionProfile.
const QString kKeys[] = {QStringLiteral("DatabaseName"), QStringLiteral("host"), QStringLiteral("port"),
                         QStringLiteral("UserName"), QStringLiteral("Password")};

ConnectionProfile ReadProfile(const IniFile& ini, const QString& section)
{
    ConnectionProfile p;
    p.databaseName = ini.ReadString(section, kKeys[0]);
    p.host = ini.ReadString(section, kKeys[1]);
    // The port is stored as a number but handled as text; a missing key gives 3306.
    p.port = QString::number(ini.ReadInteger(section, kKeys[2], 3306));
    p.userName = ini.ReadString(section, kKeys[3]);
    p.password = ini.ReadString(section, kKeys[4]);
    return p;
}

void WriteProfile(IniFile& ini, const QString& section, const ConnectionProfile& p)
{
    ini.WriteString(section, kKeys[0], p.databaseName);
    ini.WriteString(section, kKeys[1], p.host);
    ini.WriteString(section, kKeys[2], p.port);
    ini.WriteString(section, kKeys[3], p.userName);
    ini.WriteString(section, kKeys[4], p.password);
}

} // namespace

// The generated form is built into the base form's client panel rather than into the dialog
// itself.
TFrmConnections::TFrmConnections(QWidget* parent)
    : TBaseModalForm(parent)
    , m_ui(std::make_unique<Ui::FrmConnections>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmConnections"));
    setWindowTitle(QStringLiteral("帐套（连接）管理"));
    QTreeWidget* lv = m_ui->ConnLV;
    lv->setHeaderLabels({QString(), QStringLiteral("数据库名"), QStringLiteral("主机"), QStringLiteral("端口"),
                         QStringLiteral("用户名"), QStringLiteral("口令")});
    connect(m_ui->NewB, &QPushButton::clicked, this, [this] { Action_NewExecute(); });
    connect(m_ui->EditB, &QPushButton::clicked, this, [this] { Action_EditExecute(); });
    connect(m_ui->DeleteB, &QPushButton::clicked, this, [this] { Action_DeleteExecute(); });
    connect(m_ui->TestB, &QPushButton::clicked, this, [this] { Action_TestExecute(); });
    connect(lv, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
    // A double click goes through accept(), so it tests, saves and closes exactly like OK.
    connect(lv, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // Nothing is selected yet, so Edit, Delete and Test start disabled.
    updateActions();
}

TFrmConnections::~TFrmConnections() = default;

QTreeWidget* TFrmConnections::ConnLV() const { return m_ui->ConnLV; }
QCheckBox* TFrmConnections::chkAsDefault() const { return m_ui->chkAsDefault; }
QPushButton* TFrmConnections::NewB() const { return m_ui->NewB; }
QPushButton* TFrmConnections::EditB() const { return m_ui->EditB; }
QPushButton* TFrmConnections::DeleteB() const { return m_ui->DeleteB; }
QPushButton* TFrmConnections::TestB() const { return m_ui->TestB; }

void TFrmConnections::FormShow()
{
    TBaseModalForm::FormShow();
    m_ui->NewB->setIcon(NamedIcon(QStringLiteral("Import")));
    m_ui->EditB->setIcon(NamedIcon(QStringLiteral("Edit")));
    m_ui->DeleteB->setIcon(NamedIcon(QStringLiteral("Delete")));
    LoadList();
    // The account and the stored password never show.
    m_ui->ConnLV->setColumnWidth(4, 0);
    m_ui->ConnLV->setColumnWidth(5, 0);
    m_ui->ConnLV->setColumnHidden(4, true);
    m_ui->ConnLV->setColumnHidden(5, true);
}

// The row must already exist. Column 0 only carries the icon; columns 1–5 hold the profile fields
// in struct order.
void TFrmConnections::setRow(int row, const ConnectionProfile& p)
{
    QTreeWidgetItem* item = m_ui->ConnLV->topLevelItem(row);
    item->setText(1, p.databaseName);
    item->setText(2, p.host);
    item->setText(3, p.port);
    item->setText(4, p.userName);
    item->setText(5, p.password);
}

// The item is inserted before setRow is called, because setRow finds the row by its index.
void TFrmConnections::addRow(const ConnectionProfile& p, int position)
{
    auto* item = new QTreeWidgetItem;
    item->setIcon(0, NamedIcon(QStringLiteral("mysqllogo")));
    m_ui->ConnLV->insertTopLevelItem(position, item);
    setRow(position, p);
}

ConnectionProfile TFrmConnections::rowProfile(int row) const
{
    const QTreeWidgetItem* item = m_ui->ConnLV->topLevelItem(row);
    // Brace order follows the struct: database, host, port, user, password.
    return {item->text(1), item->text(2), item->text(3), item->text(4), item->text(5)};
}

QList<ConnectionProfile> TFrmConnections::Profiles() const
{
    QList<ConnectionProfile> out;
    for (int i = 0; i < m_ui->ConnLV->topLevelItemCount(); ++i) out << rowProfile(i);
    return out;
}

// Returns the index of the first selected top-level item, or -1 when nothing is selected.
int TFrmConnections::selectedRow() const
{
    const QList<QTreeWidgetItem*> sel = m_ui->ConnLV->selectedItems();
    return sel.isEmpty() ? -1 : m_ui->ConnLV->indexOfTopLevelItem(sel.first());
}

void TFrmConnections::updateActions()
{
    const bool has = selectedRow() >= 0;
    m_ui->EditB->setEnabled(has);
    m_ui->DeleteB->setEnabled(has);
    m_ui->TestB->setEnabled(has);
}

void TFrmConnections::LoadList()
{
    const IniFile ini(StockIniFileName());
    int index = ini.ReadInteger(kSection, QStringLiteral("DefaultConnIndex"), 0);
    const int count = ini.ReadInteger(kSection, QStringLiteral("ConnCount"), 0);
    m_ui->ConnLV->clear();
    // Sections 1..ConnCount are appended in order. A section with an empty database name is
    // skipped, so the row indexes can be smaller than the section numbers.
    for (int k = 1; k <= count; ++k) {
        const ConnectionProfile p = ReadProfile(ini, kSection + QString::number(k));
        if (!p.databaseName.isEmpty()) addRow(p, m_ui->ConnLV->topLevelItemCount());
    }
    // The current profile is inserted last, at DefaultConnIndex. This reverses SaveList: rows A,
    // B, C with B selected were saved as [Database]=B, [Database1]=A, [Database2]=C with index 1,
    // and reload as A, B, C.
    const ConnectionProfile current = ReadProfile(ini, kSection);
    if (current.databaseName.isEmpty()) return;
    // An index equal to the row count is kept, and the current profile is appended at the end.
    if (index < 0 || index > m_ui->ConnLV->topLevelItemCount()) index = 0;
    addRow(current, index);
    m_ui->ConnLV->setCurrentItem(m_ui->ConnLV->topLevelItem(index));
    m_ui->ConnLV->topLevelItem(index)->setSelected(true);
    updateActions();
}

void TFrmConnections::SaveList()
{
    const QList<ConnectionProfile> rows = Profiles();
    // An empty list writes nothing, so the file keeps its earlier entries.
    if (rows.isEmpty()) return;
    // With no selection the first row becomes the current profile.
    const int selected = qMax(0, selectedRow());
    IniFile ini(StockIniFileName());
    ini.WriteInteger(kSection, QStringLiteral("DefaultConnIndex"), selected);
    // The selected row goes to [Database], so only the remaining rows are counted.
    ini.WriteInteger(kSection, QStringLiteral("ConnCount"), int(rows.size()) - 1);
    // A checked box stores 0 and an unchecked one stores 1.
    ini.WriteInteger(kSection, QStringLiteral("MoreConnections"), m_ui->chkAsDefault->isChecked() ? 0 : 1);
    WriteProfile(ini, kSection, rows.at(selected));
    int k = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (i != selected) WriteProfile(ini, kSection + QString::number(++k), rows.at(i));
    ini.UpdateFile();
}

bool TFrmConnections::runConnectDialog(ConnectionProfile* p)
{
    TFrmConnectMySQLDB dialog(this);
    if (dialog.exec() != QDialog::Accepted) return false;
    const TFrameConnect* f = dialog.FrameConnect1();
    p->databaseName = f->SelectedDatabase();
    p->host = f->cboHostName()->currentText();
    p->port = f->EdtPort()->text();
    p->userName = f->EdtUserName()->text();
    // The password is kept in its scrambled form, both in the row and in the file.
    p->password = ScramblePassword(f->EdtPassword()->text());
    return true;
}

void TFrmConnections::Action_NewExecute()
{
    {
        // The connect dialog starts from the defaults of a new profile.
        IniFile ini(StockIniFileName());
        // This overwrites the current section. The SaveList call below rewrites it from the
        // selected row whenever the list is not empty.
        WriteProfile(ini, kSection, {QString(), QString(), QStringLiteral("3306"), QStringLiteral("root"), QString()});
        ini.UpdateFile();
    }
    ConnectionProfile p;
    if (runConnectDialog(&p)) {
        const int row = m_ui->ConnLV->topLevelItemCount();
        addRow(p, row);
        // The new row becomes the only selection, so SaveList stores it as the current profile.
        m_ui->ConnLV->clearSelection();
        m_ui->ConnLV->setCurrentItem(m_ui->ConnLV->topLevelItem(row));
        m_ui->ConnLV->topLevelItem(row)->setSelected(true);
    }
    // SaveList runs even when the dialog was cancelled, which puts back the [Database] section
    // overwritten above.
    SaveList();
}

void TFrmConnections::Action_EditExecute()
{
    const int row = selectedRow();
    if (row < 0) return;
    {
        IniFile ini(StockIniFileName());
        // The dialog opens on the row's own values. If it is cancelled the row is unchanged, and
        // SaveList restores [Database] from the selection.
        WriteProfile(ini, kSection, rowProfile(row));
        ini.UpdateFile();
    }
    ConnectionProfile p;
    if (runConnectDialog(&p)) setRow(row, p);
    SaveList();
}

void TFrmConnections::Action_DeleteExecute()
{
    const int row = selectedRow();
    if (row < 0) return;
    delete m_ui->ConnLV->takeTopLevelItem(row);
    SaveList();
    updateActions();
}

// Static, so it can test a profile without a dialog instance. On every return path *text holds
// either the success message or the reason for failure.
bool TFrmConnections::TestProfile(const ConnectionProfile& profile, QString* text)
{
    bool portOk = false;
    const int port = profile.port.trimmed().toInt(&portOk);
    if (!portOk) {
        *text = FormatText(GetMessageText(QStringLiteral("NotAnInteger")), {profile.port});
        return false;
    }
    ConnectionParams params;
    // The host passes through the server lookup before connecting, the same as in the data
    // manager.
    params.host = LookupServerAddress(profile.host.trimmed());
    params.database = profile.databaseName;
    params.user = profile.userName;
    QString password;
    QString error;
    if (!UnscramblePassword(profile.password, &password, &error)) {
        *text = error;
        return false;
    }
    params.password = password;
    params.port = port;
    params.compress = true;
    Connection conn(params);
    const bool ok = conn.Open();
    *text = ok ? MessageText(QStringLiteral("testsucc")) : conn.ErrorText();
    // The connection exists only for this test and is closed at once.
    conn.Close();
    return ok;
}

void TFrmConnections::Action_TestExecute()
{
    const int row = selectedRow();
    if (row < 0) return;
    QString text;
    TestProfile(rowProfile(row), &text);
    InformText(this, text);
}

void TFrmConnections::accept()
{
    const int row = selectedRow();
    if (row < 0) {
        InformError(this, QString(), QStringLiteral("PlsSelDB"));
        return;
    }
    QString text;
    // A profile that fails its test keeps the dialog open, and nothing is saved.
    if (!TestProfile(rowProfile(row), &text)) {
        InformError(this, text);
        return;
    }
    SaveList();
    TBaseModalForm::accept();
}

// The dialog lives on the stack and is destroyed when this returns.
bool ShowConnectionProfiles(QWidget* parent)
{
    TFrmConnections dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
