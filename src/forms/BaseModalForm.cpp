#include "forms/BaseModalForm.h"

#include <algorithm>
#include "forms/Help.h"

#include "common/UiHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

TBaseModalForm::TBaseModalForm(QWidget* parent)
    : TBaseModalForm(parent, Layout::Side)
{
}

TBaseModalForm::TBaseModalForm(QWidget* parent, Layout layout)
    : TBaseForm(parent)
{
    setModal(true);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("PanelClient"));
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setObjectName(QStringLiteral("BitBtn1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(ES&C)"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    m_help = new QPushButton(QStringLiteral("帮助(&H)"), this);
    m_help->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton* b : {m_ok, m_cancel, m_help}) b->setMinimumWidth(88);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &TBaseModalForm::btnHelpClick);
    if (layout == Layout::Side) {
        auto* outer = new QHBoxLayout(this);
        outer->addWidget(m_client, 1);
        auto* col = new QVBoxLayout;
        col->addWidget(m_ok);
        col->addWidget(m_cancel);
        col->addWidget(m_help);
        col->addStretch(1);
        outer->addLayout(col);
    }
    installEventFilter(this);
}

TBaseModalInputForm::TBaseModalInputForm(QWidget* parent)
    : TBaseModalForm(parent, Layout::Bottom)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* clientBox = new QVBoxLayout;
    clientBox->setContentsMargins(8, 8, 8, 8);
    clientBox->addWidget(clientPanel());
    outer->addLayout(clientBox, 1);
    m_bottom = new QFrame(this);
    m_bottom->setObjectName(QStringLiteral("PanelBottom"));
    m_bottom->setFrameShape(QFrame::StyledPanel);
    auto* bottom = new QHBoxLayout(m_bottom);
    bottom->addStretch(1);
    auto* right = new QWidget(m_bottom);
    right->setObjectName(QStringLiteral("PanelBottomRight"));
    auto* rl = new QHBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(BitBtn1());
    rl->addWidget(BitBtn2());
    rl->addWidget(btnHelp());
    bottom->addWidget(right);
    outer->addWidget(m_bottom);
}

void TBaseModalForm::FormShow()
{
    m_ok->setIcon(NamedIcon(QStringLiteral("OK")));
    m_cancel->setIcon(NamedIcon(QStringLiteral("Cancel")));
    m_help->setIcon(NamedIcon(QStringLiteral("Help")));
    // A dialog at its narrowest gives a button only its minimum width: that
    // must hold the caption of the current language with its icon.
    for (QPushButton* b : {m_ok, m_cancel, m_help}) b->setMinimumWidth(std::max(88, b->sizeHint().width()));
    // Keys are seen before the controls get them.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    if (parentWidget()) {
        const QRect pr = parentWidget()->window()->geometry();
        move(pr.center() - rect().center());
    }
    // The buttons were made before the fields, so the focus would start on
    // "确定": a dialog opens on its first field instead (a dialog that knows
    // better sets its own focus after this).
    QWidget* focus = focusWidget();
    if (!focus || !m_client->isAncestorOf(focus))
        if (QWidget* first = FirstField(m_client)) first->setFocus(Qt::TabFocusReason);
}

QWidget* FirstField(QWidget* area)
{
    if (!area) return nullptr;
    QWidget* win = area->window();
    for (QWidget* w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain()) {
        if (!area->isAncestorOf(w) || w->focusProxy() || !w->isEnabled() || !w->isVisibleTo(win)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        // A page's tab strip is no field.
        if (qobject_cast<QTabBar*>(w)) continue;
        return w;
    }
    return nullptr;
}

void TBaseModalForm::btnHelpClick() { ShowHelpContext(helpContext(), this); }

bool HandleModalKey(QDialog* dialog, QWidget* focus, QKeyEvent* e, QPushButton* cancel)
{
    Q_UNUSED(dialog);
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) return false;
        // A focused button is pressed by Enter; everywhere else Enter moves on.
        if (auto* b = qobject_cast<QAbstractButton*>(focus)) {
            b->click();
            return true;
        }
        if (auto* cb = qobject_cast<QComboBox*>(focus); cb && cb->view() && cb->view()->isVisible()) return false;
        // Enter goes from field to field: the "..." buttons beside the boxes
        // (marked "enterSkips") are reached by Tab only, so Enter never
        // opens a picker by surprise.
        MoveFocus(focus, true);
        for (int guard = 0; guard < 8; ++guard) {
            QWidget* now = QApplication::focusWidget();
            if (!now || now == focus || !now->property("enterSkips").toBool()) break;
            MoveFocus(now, true);
        }
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (auto* cb = qobject_cast<QComboBox*>(focus)) {
            if (cb->view() && cb->view()->isVisible()) return false;
            const bool atEdge = key == Qt::Key_Up ? cb->currentIndex() <= 0 : cb->currentIndex() == cb->count() - 1;
            if (!atEdge) return false;
        }
        if (qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) return false;
        MoveFocus(focus, key == Qt::Key_Down);
        return true; // the focus has moved; the key would act on the control just left
    }
    if (key == Qt::Key_Escape && cancel) {
        cancel->click();
        return true;
    }
    return false;
}

bool TBaseModalForm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && o != inPlaceEdit()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->window() == this && w->hasFocus()) {
            if (HandleModalKey(this, w, static_cast<QKeyEvent*>(e), m_cancel)) return true;
        }
    }
    return TBaseForm::eventFilter(o, e);
}

void TBaseModalForm::changeEvent(QEvent* e)
{
    // Minimizing a modal dialog minimizes the whole program instead.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != this && !top->parentWidget()) top->showMinimized();
    }
    TBaseForm::changeEvent(e);
}
