#include "forms/controls/DblClickTabControl.h"
#include <QChildEvent>
#include <QMouseEvent>
#include <QToolButton>

TDblClickTabControl::TDblClickTabControl(QWidget* parent)
    : QTabBar(parent)
{
    setUsesScrollButtons(true);
    HookScrollButtons();
}

void TDblClickTabControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTabBar::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT OnDblClick(tabAt(event->position().toPoint()));
}

void TDblClickTabControl::childEvent(QChildEvent* event)
{
    QTabBar::childEvent(event);
    if (event->type() == QEvent::ChildPolished)
        HookScrollButtons();
}

void TDblClickTabControl::showEvent(QShowEvent* event)
{
    QTabBar::showEvent(event);
    HookScrollButtons();
}

// The bar scrolls when an arrow button is clicked (and again on each
// auto-repeat click); "pressed" comes before each of those clicks, so
// reporting it there tells the owner before the tabs move.
void TDblClickTabControl::HookScrollButtons()
{
    const auto buttons = findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolButton* b : buttons) {
        // Qt names its two arrows; other tool buttons on the bar (the tab
        // close buttons of the main window) are not scroll arrows.
        if (b->objectName() != QLatin1String("ScrollLeftButton")
            && b->objectName() != QLatin1String("ScrollRightButton"))
            continue;
        if (b->property("dorvexScrollHooked").toBool())
            continue;
        b->setProperty("dorvexScrollHooked", true);
        connect(b, &QToolButton::pressed, this, &TDblClickTabControl::OnScrollClick);
    }
}
