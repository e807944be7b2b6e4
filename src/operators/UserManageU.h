#pragma once
// The operators with their login state, login time and program version, as
// the logins wrote them; "刷新(&R)" in the grid's menu reads them again.
#include "forms/BaseForm.h"

#include <memory>

class DataSet;
class DataSetModel;
class TDBGridH;
class QAction;

class TFrmUserManage : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmUserManage(QWidget* parent = nullptr);
    ~TFrmUserManage() override;

    TDBGridH* DBGrid1() const { return m_grid; }
    DataSet* Query1() const { return m_ds.get(); }
    QAction* MenuItemRefresh() const { return m_refresh; }
    // Runs the query again; false with the error shown.
    bool RefreshData();

protected:
    void FormShow() override;

private:
    std::unique_ptr<DataSet> m_ds;
    DataSetModel* m_model = nullptr;
    TDBGridH* m_grid = nullptr;
    QAction* m_refresh = nullptr;
};
