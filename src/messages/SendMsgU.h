#pragma once
// Compose dialog: receiver or everybody, outbox copy, title, text and the
// files to attach. OK checks the receiver and the title and reads every file
// (a file that cannot be read or is larger than the server takes keeps the
// dialog open with a message naming it); the caller delivers.
#include "forms/BaseModalForm.h"
#include "messages/Mailbox.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TFrmSendMsg : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmSendMsg(QWidget* parent = nullptr);
    ~TFrmSendMsg() override;

    static constexpr int HelpContextNumber = 110;

    QComboBox* cboReceiver() const { return m_receiver; }
    QCheckBox* chkSendToEveryBody() const { return m_everybody; }
    QCheckBox* chkSaveToOutBox() const { return m_outbox; }
    QLineEdit* lbedtanswertitle() const { return m_title; }
    QPlainTextEdit* Memo2() const { return m_body; }
    QPushButton* btnAttachment() const { return m_btnAttachment; }
    QListWidget* lvAttachments() const { return m_attachments; }
    QAction* atAdd() const { return m_atAdd; }
    QAction* atDelete() const { return m_atDelete; }
    QAction* atOpen() const { return m_atOpen; }

    // Selects the receiver whose item text equals `itemText` ("id - name");
    // none when no item has that text.
    void PresetReceiver(const QString& itemText);
    // Reply: a preset title and no broadcast.
    void SetReplyMode(const QString& title);
    // Appends files with their name as caption and the full path kept.
    void AddAttachmentFiles(const QStringList& paths);
    void DeleteSelectedAttachments();
    void OpenSelectedAttachments();

    // After OK: who receives the message (every other operator for a
    // broadcast), whether a copy goes to the outbox, and what was read.
    QList<int> Receivers() const { return m_receivers; }
    bool SaveToOutbox() const { return m_saveToOutbox; }
    const OutgoingMessage& Message() const { return m_message; }
    // The full paths of the attachment list, in list order.
    QStringList AttachmentPaths() const;

    void accept() override;

    // The open dialog of the attachment button; tests set their own.
    using FileChooser = std::function<QStringList(QWidget* parent)>;
    static void SetFileChooser(FileChooser f);

protected:
    void FormShow() override;

private:
    void chkSendToEveryBodyClick();
    void updateActions();

    QComboBox* m_receiver = nullptr;
    QCheckBox* m_everybody = nullptr;
    QCheckBox* m_outbox = nullptr;
    QLineEdit* m_title = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QPushButton* m_btnAttachment = nullptr;
    QListWidget* m_attachments = nullptr;
    QAction* m_atAdd = nullptr;
    QAction* m_atDelete = nullptr;
    QAction* m_atOpen = nullptr;
    QStringList m_receiverItems;
    QList<int> m_receivers;
    bool m_saveToOutbox = false;
    OutgoingMessage m_message;
};
