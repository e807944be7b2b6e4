#pragma once
// The frame of the interactive system: menus, tool bars and actions with the
// rights that enable them, the document area with its window strip, the
// status bar with the business clock, re-login and the exit question.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QFrame;
class QTimer;
class QCheckBox;
class QPushButton;
class TBaseMDIChildForm;
class TDblClickTabControl;

// The program's name as operators read it: the configured window caption,
// else the main window's caption in the current language.
QString ApplicationTitle();

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    static TFrmMain* instance();

    QAction* action(const QString& name) const { return m_actions.value(name); }
    QStringList actionNames() const { return m_actions.keys(); }

    // What a register action opens. Windows arrive with their own modules;
    // an action without a handler stays disabled.
    using DocumentFactory = std::function<TBaseMDIChildForm*()>;
    void setDocumentFactory(const QString& actionName, DocumentFactory f);
    void setActionHandler(const QString& actionName, std::function<void()> f);

    // The one document window of a class: brought to the front when open,
    // created and shown otherwise. An error while showing it is logged and
    // shown, and the window freed.
    TBaseMDIChildForm* OpenDocumentWindow(const QMetaObject& cls, const DocumentFactory& create);
    template <class T> T* OpenDocumentWindow()
    {
        return static_cast<T*>(OpenDocumentWindow(T::staticMetaObject, [] { return new T(nullptr); }));
    }
    // Create, show modally, free; 0 when showing failed.
    int ShowModalDialog(const std::function<QDialog*()>& create);

    QList<TBaseMDIChildForm*> documentWindows() const; // in tab order
    TBaseMDIChildForm* activeDocument() const;
    TDblClickTabControl* TabCtrlWindows() const { return m_tabs; }
    const QStringList& WindowKeys() const { return m_windowKeys; }
    // Moves a tab with its key so that it lands directly before `target`.
    void MoveTabBefore(int from, int target);
    void CloseSelectedTab();
    void CloseOtherTabs();
    // Closes every document window, last tab first; true when none is left.
    bool CloseAllDocuments();
    bool closeDocument(TBaseMDIChildForm* d);

    // Re-login; the login itself is shown by the handler the program sets.
    using LoginHandler = std::function<bool(QWidget* owner)>;
    void setLoginHandler(LoginHandler h) { m_login = std::move(h); }
    void Logout();
    // Called after a successful login (status bar, message button, actions).
    void AfterLogin();
    // After a login through the login dialog: the navigation page when
    // [style] Navigation asks for it.
    void OpenNavigationIfWanted();

    // Re-evaluates every action's "enabled when" at once.
    void UpdateActions();
    void RefreshMessageButton();
    // Unread messages of the current operator; set by the message platform.
    void setUnreadCounter(std::function<int()> f) { m_unreadCounter = std::move(f); }
    // The message button of the status bar (btnMessageAlarm).
    QPushButton* messageButton() const { return m_btnMessageAlarm; }

    void SetMenuBarHidden(bool hidden);
    void SetNavToolBarHidden(bool hidden);
    bool isFrameless() const { return m_frameless; }

    void ShowUpdateNotice();
    void setClosingForUpdate(bool b) { m_closingForUpdate = b; }
    // The exit question is asked unless this is set (tests, update).
    void setAskOnClose(bool ask) { m_askOnClose = ask; }

    QString statusMessage() const;
    void LanguageChanged();
    // Advances the business clock by one second (the timer's tick).
    void Timer1Timer();

Q_SIGNALS:
    void languageChanged();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QAction* addAction(const QString& name, const QString& caption, const QString& icon = {},
                       const QKeySequence& shortcut = {});
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildCentral();
    void buildStatusBar();
    void updateFrameless();
    void documentActivated(QMdiSubWindow* sub);
    void documentDestroyed(QObject* doc);
    void addTabFor(TBaseMDIChildForm* doc);
    void onIdle();
    void retranslateTabs();

    QHash<QString, QAction*> m_actions;
    QHash<QString, std::function<bool()>> m_enabledWhen;
    QHash<QString, std::function<void()>> m_handlers;
    QMdiArea* m_mdi = nullptr;
    TDblClickTabControl* m_tabs = nullptr;
    QStringList m_windowKeys;
    QHash<QString, QPointer<TBaseMDIChildForm>> m_docsByKey;
    // The same documents as plain objects: when a document's destroyed
    // signal arrives its class part is gone, so it is found by address only.
    QHash<QString, const QObject*> m_docObjectsByKey;
    QToolBar* m_toolCommon = nullptr;
    QToolBar* m_toolSupport = nullptr;
    QMenu* m_popupBar = nullptr;
    QMenu* m_popupNav = nullptr;
    QMenu* m_popupTabs = nullptr;
    QFrame* m_panelTab = nullptr;
    QFrame* m_panelWin = nullptr;
    QFrame* m_panelWinIcon = nullptr;
    QFrame* m_panelUpdate = nullptr;
    QCheckBox* m_chkAutoRemind = nullptr;
    QLabel* m_statusMessage = nullptr;
    QLabel* m_statusDB = nullptr;
    QLabel* m_statusOperator = nullptr;
    QLabel* m_statusTime = nullptr;
    QPushButton* m_btnMessageAlarm = nullptr;
    QPushButton* m_btnLogout = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_idle = nullptr;
    int m_ticks = 0;
    bool m_frameless = false;
    bool m_firstShow = true;
    bool m_closingForUpdate = false;
    bool m_askOnClose = true;
    bool m_hintShown = false;
    QPoint m_dragStart;
    int m_dragTab = -1;
    LoginHandler m_login;
    std::function<int()> m_unreadCounter;
};
