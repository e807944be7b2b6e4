/*
 * Edits the user table one row at a time. A grid showing only names picks the row, and a data
 * binder ties the name, password and right check boxes to the same data set. The data is opened on
 * the first FormShow: administrators get every row, anyone else only the row with his own ID. New,
 * Edit, Save, Undo and Delete go through the data set's Append/Edit, Post, ApplyUpdates and
 * Cancel/CancelUpdates, with a Refresh afterwards. switchEditMode flips the buttons and the grid
 * between browsing and editing, and saving the logged-in operator's own row copies its rights into
 * the current user.
 */
#include "operators/UserU.h"

#include "common/MessageBoxes.h"
#include "common/Messages.h"
#include "common/User.h"
#include "data/DMU.h"
#include "data/DataSetModel.h"
#include "forms/controls/DataBinder.h"
#include "operators/ChangePasswdUnit.h"
#include "shell/MainU.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The list shows the names only: passwords and rights stay out of every grid
// (and so out of its column menu and its export).
class NameColumnOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Called after every model reset with the UserName position, since reopening the query decides
    // the column order; -1 (field absent) hides every column.
    void setColumn(int c)
    {
        m_column = c;
        invalidateColumnsFilter();
    }

protected:
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex&) const override { return sourceColumn == m_column; }

private:
    // Starts at -1, so no column is shown until the first reset names one.
    int m_column = -1;
};

// Which heading a right's box stands under: layout only, the rights
// themselves come from the table of rights.
bool UnderCompetitionHeading(const RightInfo& r)
{
    // Compares the raw column name case-sensitively; every other right goes under the basic-data
    // heading.
    const QLatin1String c(r.column);
    return c == QLatin1String("grbs") || c == QLatin1String("ttbs");
}

// Caption and text are given as message keys, not as text.
void Warn(QWidget* parent, const char* captionKey, const char* textKey, QMessageBox::Icon icon)
{
    MessageRequest r;
    r.icon = icon;
    r.captionKey = QLatin1String(captionKey);
    r.textKey = QLatin1String(textKey);
    ShowMessage(parent, r);
}
} // namespace

TFrmUser::TFrmUser(QWidget* parent)
    : TBaseMDIChildForm(parent)
{
    setObjectName(QStringLiteral("FrmUser"));
    setWindowTitle(QStringLiteral("操作员及权限管理"));
    setHelpContext(HelpContextNumber);

    m_ds = std::make_unique<DataSet>(TDM::Instance() ? &TDM::Instance()->dmglobal : nullptr);
    UpdateDescription ud;
    ud.table = QStringLiteral("user");
    // Only these columns are written back, keyed by ID, so the other columns of "select *" are
    // read only. Every right's column is listed, including rights that have no box.
    ud.writtenColumns = QStringList{QStringLiteral("UserName"), QStringLiteral("PassWord")};
    for (const RightInfo& r : Rights()) ud.writtenColumns << QString::fromLatin1(r.column);
    ud.keyColumns = QStringList{QStringLiteral("ID")};
    m_ds->SetUpdateDescription(ud);
    m_model = new DataSetModel(m_ds.get(), this);
    m_model->SetFieldTitle(QStringLiteral("UserName"), QStringLiteral("用户列表"));
    auto* names = new NameColumnOnly(this);
    names->setSourceModel(m_model);
    // The proxy must learn the UserName position again after each reset, because openData's query
    // decides where it is.
    connect(m_model, &QAbstractItemModel::modelReset, names,
            [this, names] { names->setColumn(m_ds->FieldIndex(QStringLiteral("UserName"))); });

    auto* outer = new QHBoxLayout(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(QStringLiteral("用户列表"));
    m_grid->setModel(names);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setMaximumWidth(220);
    outer->addWidget(m_grid);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
        // Moves the data set only when it is not already on that row and no row is being edited.
        // The equal-row test also stops followDataSet's own selection change from moving the data
        // set a second time.
        if (cur.isValid() && cur.row() != m_ds->RecNo() && !Editing()) m_ds->MoveTo(cur.row());
    });
    // The other direction: data set moves, such as Locate in FormShow, are mirrored in the grid's
    // current row.
    connect(m_ds.get(), &DataSet::CurrentRowChanged, this, &TFrmUser::followDataSet);

    auto* right = new QVBoxLayout;
    outer->addLayout(right, 1);
    auto* top = new QGridLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("edtUserName"));
    m_name->setProperty(DataFieldProperty, QStringLiteral("UserName"));
    m_name->setMaxLength(50);
    auto* lblName = new QLabel(QStringLiteral("操作员(&U)"), this);
    lblName->setObjectName(QStringLiteral("lblUserName"));
    lblName->setBuddy(m_name);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    // Shown masked and never enabled in this window; the password is changed only through the 修改口令
    // button's dialog.
    m_password->setProperty(DataFieldProperty, QStringLiteral("PassWord"));
    auto* lblPassword = new QLabel(QStringLiteral("口令"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassWord"));
    lblPassword->setBuddy(m_password);
    m_btnPassword = new QPushButton(QStringLiteral("修改口令"), this);
    m_btnPassword->setObjectName(QStringLiteral("Button2"));
    m_selectAll = new QCheckBox(QStringLiteral("全选"), this);
    m_selectAll->setObjectName(QStringLiteral("chkSelectAll"));
    top->addWidget(lblName, 0, 0);
    top->addWidget(m_name, 0, 1);
    top->addWidget(lblPassword, 0, 2);
    top->addWidget(m_password, 0, 3);
    top->addWidget(m_btnPassword, 0, 4);
    top->addWidget(m_selectAll, 0, 5);
    right->addLayout(top);

    m_rightsGroup = new QGroupBox(
        QStringLiteral("权限(每一个复选框代表一个权限，打勾代表拥有权限，反之亦然。只有系统管理员能授权)"), this);
    m_rightsGroup->setObjectName(QStringLiteral("GroupBox1"));
    auto* groups = new QHBoxLayout(m_rightsGroup);
    auto* basic = new QGroupBox(QStringLiteral("基础资料设置(&D)"), m_rightsGroup);
    basic->setObjectName(QStringLiteral("GroupBox2"));
    auto* competition = new QGroupBox(QStringLiteral("比赛项目及成绩(&P)"), m_rightsGroup);
    competition->setObjectName(QStringLiteral("GroupBox3"));
    auto* basicLayout = new QGridLayout(basic);
    auto* competitionLayout = new QVBoxLayout(competition);
    // n counts only the basic boxes, so they fill a two-column grid row by row. The third basic
    // box (n = 2) lands at row 1, column 0.
    int n = 0;
    // Grants first, then the denials, each in the order of the rights table.
    QList<const RightInfo*> ordered;
    for (const RightInfo& r : Rights())
        if (!r.prohibition) ordered << &r;
    for (const RightInfo& r : Rights())
        if (r.prohibition) ordered << &r;
    for (const RightInfo* rp : ordered) {
        const RightInfo& r = *rp;
        // A right without a caption has no box (kept with the operator only).
        if (!r.caption || !*r.caption) continue;
        const bool comp = UnderCompetitionHeading(r);
        auto* box = new QCheckBox(QString::fromUtf8(r.caption), comp ? competition : basic);
        // The object name is the column itself, which RightBox and chkSelectAllClick use to find
        // the box and its right again.
        box->setObjectName(QString::fromLatin1(r.column));
        box->setProperty(DataFieldProperty, QString::fromLatin1(r.column));
        if (comp) competitionLayout->addWidget(box);
        else {
            basicLayout->addWidget(box, n / 2, n % 2);
            ++n;
        }
        m_boxes << box;
    }
    // The stretch packs the competition boxes at the top of their group.
    competitionLayout->addStretch(1);
    // Stretch factors 2:1 give the basic group two thirds of the width.
    groups->addWidget(basic, 2);
    groups->addWidget(competition, 1);
    right->addWidget(m_rightsGroup);
    right->addStretch(1);

    auto* bottom = new QHBoxLayout;
    auto button = [this, bottom](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        bottom->addWidget(b);
        return b;
    };
    bottom->addStretch(1);
    m_btnNew = button("BtnNew", "增加(&N)");
    m_btnDelete = button("BtnDelete", "删除(&D)");
    m_btnEdit = button("BtnEdit", "修改(&E)");
    m_btnSave = button("BtnSave", "保存(&S)");
    m_btnUndo = button("BtnUndo", "撤销(&Z)");
    m_btnClose = button("Button1", "退出(ESC)");
    right->addLayout(bottom);
    // The window starts in browsing: Save, Undo and the editors are off, while New, Edit, Delete
    // and the grid are on. switchEditMode only flips these states, so it depends on this starting
    // pattern.
    m_btnSave->setEnabled(false);
    m_btnUndo->setEnabled(false);
    m_selectAll->setEnabled(false);
    m_name->setEnabled(false);
    m_password->setEnabled(false);
    setRightsEnabled(false);

    // Binding is done last, so the name, password and every right box already exist under this
    // form.
    m_binder = new TDataBinder(m_ds.get(), this);
    m_binder->BindChildren(this);

    connect(m_btnNew, &QPushButton::clicked, this, &TFrmUser::BtnNewClick);
    connect(m_btnEdit, &QPushButton::clicked, this, &TFrmUser::BtnEditClick);
    connect(m_btnSave, &QPushButton::clicked, this, &TFrmUser::BtnSaveClick);
    connect(m_btnUndo, &QPushButton::clicked, this, &TFrmUser::BtnUndoClick);
    connect(m_btnDelete, &QPushButton::clicked, this, &TFrmUser::BtnDeleteClick);
    connect(m_btnPassword, &QPushButton::clicked, this, &TFrmUser::Button2Click);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_selectAll, &QCheckBox::clicked, this, &TFrmUser::chkSelectAllClick);
}

TFrmUser::~TFrmUser() = default;

QCheckBox* TFrmUser::RightBox(const QString& column) const
{
    // Case-insensitive, so "GRBS" finds the box named grbs. The result is nullptr for a right
    // without a box.
    for (QCheckBox* b : m_boxes)
        if (b->objectName().compare(column, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

bool TFrmUser::Editing() const
{
    // Insert counts too, so an appended row that is not posted yet is still editing.
    return m_ds->state() == DataSet::State::Edit || m_ds->state() == DataSet::State::Insert;
}

void TFrmUser::followDataSet()
{
    const int row = m_ds->RecNo();
    // A RecNo outside the grid's rows, for example -1 on an empty set, leaves the selection alone.
    if (row < 0 || row >= m_grid->model()->rowCount()) return;
    const QModelIndex cur = m_grid->currentIndex();
    // The index is set only when it differs. The currentRowChanged handler then finds RecNo equal
    // and does not move the data set back.
    if (!cur.isValid() || cur.row() != row) m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
}

bool TFrmUser::openData()
{
    // Only the administrator sees every operator; anybody else reads his own
    // row alone, with his own password.
    const bool admin = CurrentUser().isAdministrator();
    // The non-administrator query puts the current user's ID straight into the text.
    m_ds->SetSQL(admin ? QStringLiteral("select * from user order by ID")
                       : QStringLiteral("select * from user where ID=%1").arg(CurrentUser().ID));
    if (!m_ds->Open()) {
        ShowErrorText(this, m_ds->GetErrorText());
        return false;
    }
    return true;
}

void TFrmUser::FormShow()
{
    TBaseMDIChildForm::FormShow();
    // Later shows only refresh, in showEvent; opening and locating happen once.
    if (m_shownOnce) return;
    m_shownOnce = true;
    if (!openData()) return;
    m_grid->setEnabled(CurrentUser().isAdministrator());
    setRightsEnabled(false);
    m_password->setEnabled(false);
    // First gives the data set a defined row before Locate looks for the logged-in name, ignoring
    // case.
    m_ds->First();
    m_ds->Locate(QStringLiteral("UserName"), CurrentUser().UserName, DataSet::CaseInsensitive);
    // Syncs the grid directly as well, whether or not the moves above emitted a row change.
    followDataSet();
}

void TFrmUser::showEvent(QShowEvent* e)
{
    // The refresh is skipped before the first FormShow has opened the data, and while Save is
    // enabled, that is while a row is being edited.
    TBaseMDIChildForm::showEvent(e);
    // Shown again (brought back to the front): other workstations may have
    // changed the operators meanwhile.
    if (m_shownOnce && m_ds->Active() && !m_btnSave->isEnabled()) m_ds->Refresh();
}

void TFrmUser::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TBaseMDIChildForm::keyPressEvent(e);
}

bool TFrmUser::refuseUnlessAdministrator()
{
    // Returns true when the caller must stop; non-administrators are warned first.
    if (CurrentUser().isAdministrator()) return false;
    Warn(this, "MTError", "NoRightPlsContactAdmin", QMessageBox::Warning);
    return true;
}

void TFrmUser::switchEditMode()
{
    // Toggles rather than sets. Starting from browsing, one call gives editing and the next gives
    // browsing again, so it must run exactly once on entering editing and once on leaving it.
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnNew, m_btnEdit, m_btnDelete, m_btnSave, m_btnUndo, m_grid})
        w->setEnabled(!w->isEnabled());
}

void TFrmUser::setRightsEnabled(bool on)
{
    for (QCheckBox* b : m_boxes) b->setEnabled(on);
}

void TFrmUser::BtnNewClick()
{
    if (refuseUnlessAdministrator()) return;
    // If the data set refuses to append, the window stays browsing.
    if (!m_ds->Append()) return;
    switchEditMode();
    setRightsEnabled(true);
    // Every flag starts at 0, also the ones without a box.
    for (const RightInfo& r : Rights()) m_ds->SetValue(QString::fromLatin1(r.column), 0);
    m_name->setEnabled(true);
    m_selectAll->setEnabled(true);
    // Unticked to match the zeroed flags.
    m_selectAll->setChecked(false);
    m_name->setFocus();
}

void TFrmUser::BtnEditClick()
{
    if (refuseUnlessAdministrator()) return;
    // An empty list has no row to edit.
    if (m_ds->IsEmpty()) return;
    // Edit is called only when not already editing. If it fails, the window stays browsing.
    if (!Editing() && !m_ds->Edit()) return;
    switchEditMode();
    setRightsEnabled(true);
    m_selectAll->setEnabled(true);
    // An existing operator keeps his name.
    m_name->setEnabled(false);
}

void TFrmUser::BtnSaveClick()
{
    if (refuseUnlessAdministrator()) return;
    QString error;
    // The checks below read the data set, so the binder writes the editors into it first.
    if (!m_binder->UpdateRecord(&error)) {
        ShowErrorText(this, error);
        return;
    }
    const QString name = m_ds->AsString(QStringLiteral("UserName"));
    // A name of only spaces counts as empty; the saved name itself is not trimmed.
    if (name.trimmed().isEmpty()) {
        Warn(this, "MTError", "NameEmpty", QMessageBox::Warning);
        m_name->setFocus();
        return;
    }
    // A password must have been set through the password dialog before a row can be saved.
    if (m_ds->AsString(QStringLiteral("PassWord")).isEmpty()) {
        Warn(this, "MTError", "shouldsetpasswd", QMessageBox::Warning);
        return;
    }
    // Post is skipped when the row is no longer being edited, as after an earlier Save whose
    // ApplyUpdates failed.
    if (Editing() && !m_ds->Post()) {
        ShowErrorText(this, m_ds->GetErrorText());
        return;
    }
    if (!m_ds->ApplyUpdates()) {
        // The row stays as typed and the window in editing: the operator
        // corrects it (another name) or drops it.
        ShowErrorText(this, m_ds->GetErrorText());
        return;
    }
    // Refresh reloads the rows, so Locate finds the saved row again by name. It is called without
    // the CaseInsensitive option that FormShow uses.
    m_ds->Refresh();
    m_ds->Locate(QStringLiteral("UserName"), name);
    switchEditMode();
    setRightsEnabled(false);
    m_name->setEnabled(false);
    m_selectAll->setEnabled(false);
    // The compare is exact, so a name that differs only in case is not taken as the logged-in
    // operator.
    if (name == CurrentUser().UserName) {
        // The operator's own rights take effect without logging in again.
        RecUSER& u = CurrentUser();
        for (const RightInfo& r : Rights())
            u.*(r.member) = m_ds->AsInteger(QString::fromLatin1(r.column)) != 0 ? 1 : 0;
        // The main window, if there is one, updates its actions to follow the new rights.
        if (TFrmMain* main = TFrmMain::instance()) main->UpdateActions();
    }
}

void TFrmUser::BtnUndoClick()
{
    if (refuseUnlessAdministrator()) return;
    // Both the open edit and any pending updates are dropped before reloading, which also covers a
    // row posted by a Save whose ApplyUpdates failed.
    if (Editing()) m_ds->Cancel();
    m_ds->CancelUpdates();
    m_ds->Refresh();
    switchEditMode();
    setRightsEnabled(false);
    m_name->setEnabled(false);
    m_selectAll->setEnabled(false);
    // ShowRecord runs last, after the reload and the mode switch.
    m_binder->ShowRecord();
}

void TFrmUser::BtnDeleteClick()
{
    if (refuseUnlessAdministrator()) return;
    if (m_ds->IsEmpty()) return;
    // The administrator's row stays, however its name is spelt: without it
    // nobody could maintain operators any more.
    if (IsAdministratorName(m_ds->AsString(QStringLiteral("UserName")), AdminMatch::TrimmedIgnoreCase)) {
        Warn(this, "MTInformation", "AdminCannotBeDeleted", QMessageBox::Critical);
        return;
    }
    if (!AskYesNoKey(this, QStringLiteral("SureDelete"))) return;
    // On failure of either step, the error text is read first, then the pending deletion is
    // cancelled and the error shown.
    if (!m_ds->Delete() || !m_ds->ApplyUpdates()) {
        const QString e = m_ds->GetErrorText();
        m_ds->CancelUpdates();
        ShowErrorText(this, e);
    }
    // The refresh runs after success and failure alike.
    m_ds->Refresh();
}

void TFrmUser::chkSelectAllClick()
{
    // Ticking puts the row into editing without switchEditMode. The box is disabled while
    // browsing, so this normally finds the row already editing.
    if (!Editing() && !m_ds->Edit()) return;
    const int on = m_selectAll->isChecked() ? 1 : 0;
    // Ticking grants every right and removes every denial; unticking clears
    // all of them.
    for (QCheckBox* b : m_boxes) {
        const RightInfo* r = FindRight(b->objectName());
        // A box whose right is not found counts as a grant. Ticked, a grant gets 1 and a denial 0;
        // unticked, both get 0.
        m_ds->SetValue(b->objectName(), r && r->prohibition ? 0 : on);
    }
}

void TFrmUser::Button2Click()
{
    // Open to every operator, with no administrator check; the dialog checks the row's stored
    // password instead.
    if (m_ds->IsEmpty()) return;
    TFrmChangePasswd dlg(m_ds->AsString(QStringLiteral("PassWord")), this);
    if (dlg.exec() != QDialog::Accepted) return;
    const QString password = dlg.NewPassword();
    if (Editing()) {
        // Saved with the rest of the row.
        m_ds->SetValue(QStringLiteral("PassWord"), password);
        return;
    }
    const QString name = m_ds->AsString(QStringLiteral("UserName"));
    // Outside editing, the password is written at once: Edit, SetValue, Post and ApplyUpdates, in
    // that order, stopping at the first failure.
    if (!m_ds->Edit() || !m_ds->SetValue(QStringLiteral("PassWord"), password) || !m_ds->Post() || !m_ds->ApplyUpdates()) {
        const QString e = m_ds->GetErrorText();
        // On failure, the edit and pending updates are dropped and the rows reloaded before the
        // error is shown.
        if (Editing()) m_ds->Cancel();
        m_ds->CancelUpdates();
        m_ds->Refresh();
        ShowErrorText(this, e);
        return;
    }
    m_ds->Refresh();
    // Keeps the logged-in user's password in step when he changed his own.
    if (name == CurrentUser().UserName) CurrentUser().PassWord = password;
}

bool TFrmUser::canClose()
{
    // An enabled Save marks editing; while browsing the window closes at once.
    if (!m_btnSave->isEnabled()) return true;
    switch (AskYesNoCancel(this, QString(), QStringLiteral("AskSave"))) {
    case QMessageBox::Yes:
        BtnSaveClick();
        // Closes only if the save left editing, which switchEditMode shows by disabling Save.
        return !m_btnSave->isEnabled();
    case QMessageBox::No:
        if (Editing()) m_ds->Cancel();
        m_ds->CancelUpdates();
        // The changes are dropped without a reload, since the window is closing.
        return true;
    default:
        // Cancel keeps the window open.
        return false;
    }
}
