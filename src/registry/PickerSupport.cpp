/*
 * Turns an already-built register window into a modal dialog over `owner`. It hides the report
 * buttons and puts a select button before the exit button; that button accepts the dialog, and a
 * grid double-click presses it. The add, edit and delete buttons and the edit and delete menu
 * items run only after a right check. Posted and removed rows set the changed flag. FixSize and
 * ShowMultiSelectNote are left for the picker's show.
 */
#include "registry/PickerSupport.h"
#include "forms/controls/FlowLayout.h"

#include "common/Messages.h"
#include "data/DataSet.h"
#include "forms/BasicDataInputU.h"
#include "forms/controls/DBGridH.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

TPickerSupport::TPickerSupport(TBasicDataInputForm* window, QWidget* owner, const QString& caption, Right right)
    : QObject(window)
    , m_window(window)
    , m_right(right)
{
    // A dialog of its own, not a document window of the main window.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Reparenting with Qt::Dialog flags makes the window a top-level window over `owner` rather
    // than a child widget inside it; with WA_DeleteOnClose off, closing it does not delete it.
    window->setParent(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setModal(true);
    window->setWindowTitle(caption);
    // Report buttons a window lacks come back null and are skipped; each one present is hidden.
    for (QWidget* w : {static_cast<QWidget*>(window->BtnPrint()), static_cast<QWidget*>(window->BtnPreview()),
                       static_cast<QWidget*>(window->BtnReportDesign()), static_cast<QWidget*>(window->btnRepSetup())})
        if (w) w->hide();
    m_select = new QPushButton(QStringLiteral("选择(&S)"), window->EditBtnsPanel());
    m_select->setObjectName(QStringLiteral("BtnSelect"));
    TFlowLayout* bar = window->EditBtnsLayout();
    // indexOf of the exit button is where the select button goes, so it lands just before it.
    bar->insertWidget(bar->indexOf(window->BtnExit()), m_select);
    connect(m_select, &QPushButton::clicked, window, &QDialog::accept);
    // A double-click chooses the row instead of editing it.
    QObject::disconnect(window->DBGrid1(), &QAbstractItemView::doubleClicked, window, nullptr);
    connect(window->DBGrid1(), &QAbstractItemView::doubleClicked, m_select, &QPushButton::click);
    // Adding, editing and deleting need the register's right.
    reroute(window->BtnAdd(), [window] { window->BtnAddClick(); });
    reroute(window->BtnEdit(), [window] { window->BtnEditClick(); });
    reroute(window->BtnDelete(), [window] { window->BtnDeleteClick(); });
    Guard(window->MenuItem_Edit(), [window] { window->BtnEditClick(); });
    Guard(window->MenuItem_Delete(), [window] { window->BtnDeleteClick(); });
    connect(window->Query1(), &DataSet::AfterPost, this, [this] { m_changed = true; });
    connect(window->Query1(), &DataSet::RowRemoved, this, [this] { m_changed = true; });
}

void TPickerSupport::reroute(QPushButton* button, const std::function<void()>& run)
{
    // Removes every handler the window had on this button, so the click can reach it only through
    // the right check below.
    QObject::disconnect(button, &QPushButton::clicked, m_window, nullptr);
    connect(button, &QPushButton::clicked, this, [this, run] {
        if (CheckRight(m_right, m_window)) run();
    });
}

void TPickerSupport::Guard(QAction* action, const std::function<void()>& run)
{
    QObject::disconnect(action, &QAction::triggered, m_window, nullptr);
    connect(action, &QAction::triggered, this, [this, run] {
        if (CheckRight(m_right, m_window)) run();
    });
}

// m_sized makes the size of the first show the fixed one; later shows keep it.
void TPickerSupport::FixSize()
{
    if (m_sized) return;
    m_sized = true;
    m_window->setFixedSize(m_window->size());
}

void TPickerSupport::ShowMultiSelectNote()
{
    // The note goes after two spaces, only when the grid allows picking several rows.
    if (m_window->DBGrid1()->IsMultiSelect())
        m_window->setWindowTitle(m_window->windowTitle() + QStringLiteral("  ") +
                                 MessageText(QStringLiteral("ctrlshiftmultselect")));
}
