/*
 * Lists the rows of the user table with their login time and program version in a read-only grid.
 * The query text is set once in the constructor and run by RefreshData. FormShow calls
 * RefreshData, and so does the grid's refresh action. The login column is fetched but hidden again
 * after each open.
 */
#include "operators/UserManageU.h"

#include "common/MessageBoxes.h"
#include "data/DMU.h"
#include "data/DataSetModel.h"
#include "forms/controls/DBGridH.h"

#include <QMenu>
#include <QVBoxLayout>

TFrmUserManage::TFrmUserManage(QWidget* parent)
    : TBaseForm(parent)
{
    setObjectName(QStringLiteral("FrmUserManage"));
    setWindowTitle(QStringLiteral("在线用户管理"));
    auto* v = new QVBoxLayout(this);
    m_ds = std::make_unique<DataSet>(TDM::Instance() ? &TDM::Instance()->dmglobal : nullptr);
    m_ds->SetSQL(QStringLiteral("select username,login,LoginDateTime,Version from user"));
    m_model = new DataSetModel(m_ds.get(), this);
    m_model->SetFieldTitle(QStringLiteral("username"), QStringLiteral("用户名"));
    m_model->SetFieldTitle(QStringLiteral("LoginDateTime"), QStringLiteral("登录时间"));
    m_grid = new TDBGridH(this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setAccessibleName(windowTitle());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setModel(m_model);
    v->addWidget(m_grid);
    auto* menu = new QMenu(m_grid);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_refresh = menu->addAction(QStringLiteral("刷新(&R)"));
    m_refresh->setObjectName(QStringLiteral("MenuItemRefresh"));
    m_refresh->setShortcut(QKeySequence::Refresh);
    m_grid->addAction(m_refresh);
    // Adding the action to the grid keeps its refresh shortcut working while the menu is closed;
    // the menu itself reaches the grid only through this property.
    m_grid->setProperty("popupMenu", QVariant::fromValue(menu));
    connect(m_refresh, &QAction::triggered, this, &TFrmUserManage::RefreshData);
    resize(520, 360);
}

TFrmUserManage::~TFrmUserManage() = default;

void TFrmUserManage::FormShow()
{
    TBaseForm::FormShow();
    RefreshData();
    m_grid->setFocus();
}

bool TFrmUserManage::RefreshData()
{
    if (!m_ds->Open()) {
        ShowErrorText(this, m_ds->GetErrorText());
        return false;
    }
    // The window shows who, since when and with which version; the flag
    // itself is only read.
    const int login = m_ds->FieldIndex(QStringLiteral("login"));
    // The index is looked up after every open because the column order comes from the result. -1
    // means the field is absent, and then nothing is hidden.
    if (login >= 0) m_grid->setColumnHidden(login, true);
    return true;
}
