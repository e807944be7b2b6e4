#pragma once
// The message platform: the logged-in operator's inbox or outbox, the text
// and attachments of the selected message, writing, replying, broadcasting,
// deleting ticked messages, exporting a list and searching the inbox.
#include "forms/BaseMDIChildForm.h"
#include "messages/Mailbox.h"

#include <functional>

class MailListModel;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QPushButton;
class TFrmSendMsg;

class TfrmMsgPlatform : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TfrmMsgPlatform(QWidget* parent = nullptr);
    ~TfrmMsgPlatform() override;

    static constexpr int HelpContextNumber = 109;

    QToolButton* btnMsg_In() const { return m_btnIn; }
    QToolButton* btnMsg_Out() const { return m_btnOut; }
    QToolButton* btnMsg_Send() const { return m_btnSend; }
    QToolButton* btnSelectAll() const { return m_btnSelectAll; }
    QToolButton* btnDelete() const { return m_btnDelete; }
    QToolButton* btnExit() const { return m_btnExit; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    QLineEdit* edtSearch() const { return m_search; }
    QTreeView* lstInBox() const { return m_lstIn; }
    QTreeView* lstOutBox() const { return m_lstOut; }
    QTreeView* shownList() const;
    MailListModel* shownModel() const;
    MailBox shownBox() const { return m_box; }
    QPlainTextEdit* MemoMsgView() const { return m_memo; }
    QFrame* PanelAttachments() const { return m_panelAttachments; }
    QLabel* PanelAttachHeader() const { return m_attachHeader; }
    QListWidget* lvAttachments() const { return m_attachments; }
    QAction* MenuItemReply() const { return m_actReply; }
    QAction* MenuItemExportIn() const { return m_actExportIn; }
    QAction* MenuItemExportOut() const { return m_actExportOut; }
    QAction* MenuItemOpenAttachment() const { return m_actOpenAtt; }
    QAction* MenuItemSaveAttachment() const { return m_actSaveAtt; }

    // Empties and fills a box again; selects its first row, which opens it.
    void ShowBox(MailBox box);
    // Opens the message of a list row (marks an inbox message read).
    void OpenMessage(int row);
    void Send();
    void Reply();
    void SelectAll();
    void DeleteTicked();
    void Export();
    // Narrows the inbox to messages whose sender, title or text contain the
    // text of the search box; an empty box lists all.
    void Search();
    // The attachment selected in lvAttachments: its bytes, written to a file
    // of its name that is then opened / written where the operator chooses.
    // False, after telling the operator with the path, when that fails.
    bool OpenAttachment();
    bool SaveAttachment();
    // Folder where opened attachments are written.
    static QString AttachmentFolder();

    // Save dialog of "另存为"; tests set their own. Empty cancels.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& proposed)>;
    static void SetSaveFileChooser(SaveFileChooser f);

Q_SIGNALS:
    // A message was read or deleted, or one was sent: the unread count of the
    // main window may have changed.
    void unreadChanged();

protected:
    void FormShow() override;
    // Escape closes the window, as "Cancel" does.
    void keyPressEvent(QKeyEvent* e) override;

private:
    QTreeView* makeList(const char* name, MailListModel* model);
    void headerClicked(int section);
    bool fetchAttachment(QByteArray* bytes, QString* name);
    int currentRow() const;
    bool compose(TFrmSendMsg& dlg);

    MailBox m_box = MailBox::In;
    QToolButton* m_btnIn = nullptr;
    QToolButton* m_btnOut = nullptr;
    QToolButton* m_btnSend = nullptr;
    QToolButton* m_btnSelectAll = nullptr;
    QToolButton* m_btnDelete = nullptr;
    QToolButton* m_btnExit = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QTreeView* m_lstIn = nullptr;
    QTreeView* m_lstOut = nullptr;
    MailListModel* m_modelIn = nullptr;
    MailListModel* m_modelOut = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QFrame* m_panelAttachments = nullptr;
    QLabel* m_attachHeader = nullptr;
    QListWidget* m_attachments = nullptr;
    QAction* m_actReply = nullptr;
    QAction* m_actExportIn = nullptr;
    QAction* m_actExportOut = nullptr;
    QAction* m_actOpenAtt = nullptr;
    QAction* m_actSaveAtt = nullptr;
    int m_openedId = 0;
    // The inbox statement sent while the window builds itself.
    QString m_sentList;
    quint64 m_sentTicket = 0;
    bool m_sortDescending = false;
};
