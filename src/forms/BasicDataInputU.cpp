#include "forms/BasicDataInputU.h"
#include "common/MessageBoxes.h"
#include "forms/controls/DBGridH.h"

#include "data/DataSet.h"
#include "i18n/Language.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {
QPushButton* entryButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TBasicDataInputForm::TBasicDataInputForm(QWidget* parent)
    : TBaseDataForm(parent)
{
    m_btnAdd = entryButton(EditBtnsPanel(), "BtnAdd", QStringLiteral("增加(&N)"));
    m_btnEdit = entryButton(EditBtnsPanel(), "BtnEdit", QStringLiteral("修改(&E)"));
    m_btnDelete = entryButton(EditBtnsPanel(), "BtnDelete", QStringLiteral("删除(&D)"));
    m_btnImport = entryButton(EditBtnsPanel(), "btnImport", QStringLiteral("导入(&I)"));
    int at = 0;
    for (QPushButton* b : {m_btnAdd, m_btnEdit, m_btnDelete, m_btnImport}) insertEditButton(at++, b);

    QMenu* menu = PopupMenuEdit();
    m_menuEdit = menu->addAction(QStringLiteral("修改(&E)"));
    m_menuEdit->setObjectName(QStringLiteral("MenuItem_Edit"));
    m_menuDelete = menu->addAction(QStringLiteral("删除(&D)"));
    m_menuDelete->setObjectName(QStringLiteral("MenuItem_Delete"));
    menu->addSeparator();
    m_menuImport = menu->addAction(QStringLiteral("导入(&I)"));
    m_menuImport->setObjectName(QStringLiteral("MenuItem_Import"));
    for (QAction* a : {m_menuEdit, m_menuDelete, m_menuImport}) a->setProperty("menuItem", true);
    menu->setDefaultAction(m_menuEdit);

    connect(m_btnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(m_btnEdit, &QPushButton::clicked, this, [this] { BtnEditClick(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(m_btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(m_menuEdit, &QAction::triggered, this, [this] { BtnEditClick(); });
    connect(m_menuDelete, &QAction::triggered, this, [this] { BtnDeleteClick(); });
    connect(m_menuImport, &QAction::triggered, this, [this] { btnImportClick(); });
    connect(DBGrid1(), &QAbstractItemView::doubleClicked, this, [this] { BtnEditClick(); });
    DBGrid1()->installEventFilter(this);
}

void TBasicDataInputForm::FormShow()
{
    TBaseDataForm::FormShow();
    m_menuEdit->setVisible(!m_btnEdit->isHidden());
    m_menuDelete->setVisible(!m_btnDelete->isHidden());
    m_menuImport->setVisible(!m_btnImport->isHidden());
}

bool TBasicDataInputForm::SaveEdits()
{
    DataSet* q = Query1();
    if (!q->Active()) return true;
    bool ok = true;
    if (q->state() == DataSet::State::Edit || q->state() == DataSet::State::Insert) ok = q->Post();
    if (ok && q->UpdatesPending()) ok = q->ApplyUpdates();
    if (!ok) ShowServerError(this, QStringLiteral("NotSaved"), q->GetErrorText());
    return ok;
}

bool TBasicDataInputForm::RefreshData()
{
    // Refetching drops what is cached: a refused save keeps the rows as they are.
    if (!SaveEdits()) return false;
    return TBaseDataForm::RefreshData();
}

bool TBasicDataInputForm::RefreshQuery()
{
    // Refreshing is what the operator was told to do when a row had been
    // changed or deleted on another workstation: that change can never be
    // saved as it stands, so it goes and the row comes back as stored;
    // every other change is still saved first (another conflict among them
    // is told in turn, and goes at the next refresh).
    DataSet* q = Query1();
    if (q->Active() && (q->state() == DataSet::State::Edit || q->state() == DataSet::State::Insert) && !q->Post()) {
        ShowServerError(this, QStringLiteral("NotSaved"), q->GetErrorText());
        return false;
    }
    q->DropConflictingUpdate();
    if (!SaveEdits()) return false;
    return TBaseDataForm::RefreshQuery();
}

void TBasicDataInputForm::StringFieldGetText(int row, int field, QString& text) { text = CellText(row, field); }

bool TBasicDataInputForm::BeginAdd()
{
    // A list that could not be read (the server was away) is read again
    // now: a refusal is shown, never a button that silently does nothing.
    if (!Query1()->Active()) return RefreshData();
    return SaveEdits();
}

bool TBasicDataInputForm::BeginEdit()
{
    if (!Query1()->Active()) {
        RefreshData();
        return false; // the operator chooses the row in the list just read
    }
    if (Query1()->IsEmpty()) return false;
    return SaveEdits();
}

bool TBasicDataInputForm::BeginImport() { return Query1()->Active() || RefreshData(); }

void TBasicDataInputForm::BtnAddClick() { BeginAdd(); }

void TBasicDataInputForm::BtnEditClick() { BeginEdit(); }

void TBasicDataInputForm::btnImportClick() { BeginImport(); }

void TBasicDataInputForm::BtnDeleteClick()
{
    DataSet* q = Query1();
    if (!q->Active()) {
        RefreshData();
        return;
    }
    if (q->IsEmpty()) return;
    if (!SaveEdits()) return;
    // Only a clear Yes deletes; closing the box counts as No.
    if (!AskYesNoKey(this, QStringLiteral("SureDelete"))) return;
    if (!q->Delete()) {
        ShowServerError(this, QStringLiteral("NotDeleted"), q->GetErrorText());
        return;
    }
    if (!q->ApplyUpdates()) {
        const QString error = q->GetErrorText();
        // The row stays in the database: show it again as it is stored.
        q->CancelUpdates();
        ShowServerError(this, QStringLiteral("NotDeleted"), error);
    }
}

bool TBasicDataInputForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGrid1()) {
        // An empty register's grid cannot be typed into; the grid never
        // adds rows (it has no insert path), so only the read-only state is kept.
        if (e->type() == QEvent::FocusIn) {
            m_savedEditTriggers = int(DBGrid1()->editTriggers());
            if (Query1()->IsEmpty()) DBGrid1()->setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else if (e->type() == QEvent::FocusOut && m_savedEditTriggers >= 0) {
            DBGrid1()->setEditTriggers(QAbstractItemView::EditTriggers(m_savedEditTriggers));
            m_savedEditTriggers = -1;
        }
    }
    return TBaseDataForm::eventFilter(o, e);
}

bool TBasicDataInputForm::canClose() { return SaveEdits() && TBaseDataForm::canClose(); }
