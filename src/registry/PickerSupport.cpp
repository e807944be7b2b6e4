#include "registry/PickerSupport.h"

#include "data/DataSet.h"
#include "forms/BaseDataForm.h"
#include "forms/controls/DBGridH.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

TPickerSupport::TPickerSupport(TBaseDataForm* window, QWidget* owner, const QString& caption)
    : QObject(window)
    , m_window(window)
{
    // A dialog of its own, not a document window of the main window.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setParent(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setModal(true);
    window->setWindowTitle(caption);
    for (QWidget* w : {static_cast<QWidget*>(window->BtnPrint()), static_cast<QWidget*>(window->BtnPreview()),
                       static_cast<QWidget*>(window->BtnReportDesign()), static_cast<QWidget*>(window->btnRepSetup())})
        if (w) w->hide();
    m_select = new QPushButton(QStringLiteral("选择(&S)"), window->EditBtnsPanel());
    m_select->setObjectName(QStringLiteral("BtnSelect"));
    QHBoxLayout* bar = window->EditBtnsLayout();
    bar->insertWidget(bar->indexOf(window->BtnExit()), m_select);
    connect(m_select, &QPushButton::clicked, window, &QDialog::accept);
    // A double-click chooses the row instead of editing it.
    QObject::disconnect(window->DBGrid1(), &QAbstractItemView::doubleClicked, window, nullptr);
    connect(window->DBGrid1(), &QAbstractItemView::doubleClicked, m_select, &QPushButton::click);
    connect(window->Query1(), &DataSet::AfterPost, this, [this] { m_changed = true; });
    connect(window->Query1(), &DataSet::RowRemoved, this, [this] { m_changed = true; });
}

void TPickerSupport::FixSize()
{
    if (m_sized) return;
    m_sized = true;
    m_window->setFixedSize(m_window->size());
}
