/*
 * Builds the compose dialog and turns its fields into the results the caller reads after OK. The
 * constructor lays out the receiver list, the broadcast and outbox ticks, the title, the text and
 * an attachment list whose add, delete and open actions share one context menu. It then fills the
 * receivers from the data module's user list. Ticking broadcast empties and locks the receiver and
 * outbox fields, while reply mode locks broadcast instead. accept() checks the receiver and title
 * and reads every attached file under the server's packet limit; only then does it fill the
 * receiver keys, outbox flag and message, so a refused OK leaves them as they were.
 */
#include "messages/SendMsgU.h"
#include "common/MessageBoxes.h"

#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "i18n/Language.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// A function-local static, so one chooser serves every dialog; while it is empty the add action
// falls back to QFileDialog.
TFrmSendMsg::FileChooser& fileChooser()
{
    static TFrmSendMsg::FileChooser f;
    return f;
}

// Takes the key before the first " - ", e.g. "12 - alice" gives 12; text without the separator is
// trimmed and converted whole, and text that is not a number gives 0, as QString::toInt does.
int KeyOfItem(const QString& item)
{
    const int i = int(item.indexOf(QStringLiteral(" - ")));
    return (i < 0 ? item : item.left(i)).trimmed().toInt();
}
} // namespace

// Replaces the chooser for all dialogs created afterwards; setting an empty function brings back
// the real open dialog.
void TFrmSendMsg::SetFileChooser(FileChooser f) { fileChooser() = std::move(f); }

TFrmSendMsg::TFrmSendMsg(QWidget* parent)
    : TBaseModalForm(parent)
{
    setObjectName(QStringLiteral("FrmSendMsg"));
    setWindowTitle(QStringLiteral("发送信息"));
    setHelpContext(HelpContextNumber);
    auto* g = new QGridLayout(clientPanel());
    // The buddy makes the "&" mnemonic in the caption move focus to the field it names.
    auto label = [this](const char* name, const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), clientPanel());
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    m_receiver = new QComboBox(clientPanel());
    m_receiver->setObjectName(QStringLiteral("cboReceiver"));
    // Not editable, so currentText() is always one of the loaded item texts or empty, which is
    // what KeyOfItem parses in accept().
    m_receiver->setEditable(false);
    g->addWidget(label("lblcboReceiver", "收件人(&R)", m_receiver), 0, 0);
    g->addWidget(m_receiver, 0, 1);
    m_everybody = new QCheckBox(QStringLiteral("群发给所有人"), clientPanel());
    m_everybody->setObjectName(QStringLiteral("chkSendToEveryBody"));
    g->addWidget(m_everybody, 0, 2);
    m_outbox = new QCheckBox(QStringLiteral("保留一封到发件箱"), clientPanel());
    m_outbox->setObjectName(QStringLiteral("chkSaveToOutBox"));
    g->addWidget(m_outbox, 1, 2);
    m_title = new QLineEdit(clientPanel());
    m_title->setObjectName(QStringLiteral("lbedtanswertitle"));
    g->addWidget(label("lbllbedtanswertitle", "标题(&T)", m_title), 1, 0);
    g->addWidget(m_title, 1, 1);
    m_body = new QPlainTextEdit(clientPanel());
    m_body->setObjectName(QStringLiteral("Memo2"));
    m_body->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    g->addWidget(label("lblMemo2", "内容(&B)", m_body), 2, 0, Qt::AlignTop);
    g->addWidget(m_body, 2, 1, 1, 2);
    m_btnAttachment = new QPushButton(QStringLiteral("附件"), clientPanel());
    m_btnAttachment->setObjectName(QStringLiteral("btnAttachment"));
    m_btnAttachment->setIcon(NamedIcon(QStringLiteral("attach")));
    m_attachments = new QListWidget(clientPanel());
    m_attachments->setObjectName(QStringLiteral("lvAttachments"));
    m_attachments->setAccessibleName(QStringLiteral("附件"));
    // Extended selection lets the delete and open actions act on several files at once.
    m_attachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_attachments->setFlow(QListView::LeftToRight);
    m_attachments->setWrapping(true);
    m_attachments->setMaximumHeight(90);
    g->addWidget(m_btnAttachment, 3, 0, Qt::AlignTop);
    g->addWidget(m_attachments, 3, 1, 1, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(2, 1);

    m_atAdd = new QAction(QStringLiteral("增加(&A)..."), this);
    m_atAdd->setObjectName(QStringLiteral("atAdd"));
    m_atDelete = new QAction(QStringLiteral("删除(&D)"), this);
    m_atDelete->setObjectName(QStringLiteral("atDelete"));
    // With a widget shortcut, Delete fires only while the attachment list has focus, and only
    // because the action is added to that list below.
    m_atDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    m_atDelete->setShortcutContext(Qt::WidgetShortcut);
    m_atOpen = new QAction(QStringLiteral("打开(&O)..."), this);
    m_atOpen->setObjectName(QStringLiteral("atOpen"));
    m_attachments->addAction(m_atDelete);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuAttachments"));
    menu->addAction(m_atAdd);
    menu->addAction(m_atDelete);
    menu->addAction(m_atOpen);
    m_attachments->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, hence the mapping
    // through the viewport before the popup.
    connect(m_attachments, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(m_attachments->viewport()->mapToGlobal(p)); });
    // Shared by the menu item and the button; a cancelled dialog returns an empty list, which adds
    // nothing.
    auto add = [this] {
        const QStringList files = fileChooser() ? fileChooser()(this) : QFileDialog::getOpenFileNames(this);
        AddAttachmentFiles(files);
    };
    connect(m_atAdd, &QAction::triggered, this, add);
    connect(m_btnAttachment, &QPushButton::clicked, this, add);
    connect(m_atDelete, &QAction::triggered, this, &TFrmSendMsg::DeleteSelectedAttachments);
    connect(m_atOpen, &QAction::triggered, this, &TFrmSendMsg::OpenSelectedAttachments);
    connect(m_attachments, &QListWidget::itemSelectionChanged, this, &TFrmSendMsg::updateActions);
    connect(m_everybody, &QCheckBox::toggled, this, &TFrmSendMsg::chkSendToEveryBodyClick);
    // The list starts empty, so delete and open start disabled.
    updateActions();

    if (TDM* dm = TDM::Instance())
        dm->LoadKeyTextList(m_receiverItems, QStringLiteral("user"), QString(), QStringLiteral("username"), QStringLiteral("id"));
    m_receiver->addItems(m_receiverItems);
    // No receiver is preselected, so OK is refused until one is chosen, preset or broadcast is
    // ticked.
    m_receiver->setCurrentIndex(-1);
    resize(620, 460);
}

TFrmSendMsg::~TFrmSendMsg() = default;

void TFrmSendMsg::FormShow()
{
    TBaseModalForm::FormShow();
    (m_receiver->isEnabled() && m_receiver->currentIndex() < 0 ? static_cast<QWidget*>(m_receiver) : m_title)->setFocus();
}

void TFrmSendMsg::updateActions()
{
    // Delete and open need at least one selected attachment.
    const bool any = !m_attachments->selectedItems().isEmpty();
    m_atDelete->setEnabled(any);
    m_atOpen->setEnabled(any);
}

void TFrmSendMsg::chkSendToEveryBodyClick()
{
    // Unticking re-enables both fields but restores neither the earlier receiver nor the outbox
    // tick.
    const bool all = m_everybody->isChecked();
    m_receiver->setEnabled(!all);
    if (all) m_receiver->setCurrentIndex(-1);
    m_outbox->setEnabled(!all);
    if (all) m_outbox->setChecked(false);
}

void TFrmSendMsg::PresetReceiver(const QString& itemText)
{
    // indexOf yields -1 for an unknown text, which clears the selection.
    m_receiver->setCurrentIndex(int(m_receiverItems.indexOf(itemText)));
}

void TFrmSendMsg::SetReplyMode(const QString& title)
{
    // The prefix is added unconditionally, so replying to "Re:Hi" gives "Re:Re:Hi".
    m_title->setText(QStringLiteral("Re:") + title);
    m_everybody->setChecked(false);
    m_everybody->setEnabled(false);
}

void TFrmSendMsg::AddAttachmentFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        // The caption shows only the file name; the full path lives in the UserRole data that
        // AttachmentPaths and OpenSelectedAttachments read.
        auto* item = new QListWidgetItem(QFileInfo(path).fileName(), m_attachments);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        SetFileIcon(item);
    }
}

QStringList TFrmSendMsg::AttachmentPaths() const
{
    QStringList out;
    for (int i = 0; i < m_attachments->count(); ++i) out << m_attachments->item(i)->data(Qt::UserRole).toString();
    return out;
}

void TFrmSendMsg::DeleteSelectedAttachments()
{
    // selectedItems() returns a separate list, so deleting each item, which removes it from the
    // widget, does not disturb the loop; the actions are then re-evaluated for the now-empty
    // selection.
    for (QListWidgetItem* item : m_attachments->selectedItems()) delete item;
    updateActions();
}

void TFrmSendMsg::OpenSelectedAttachments()
{
    // Opens each selected file from its stored full path.
    for (QListWidgetItem* item : m_attachments->selectedItems()) OpenDocument(item->data(Qt::UserRole).toString());
}

void TFrmSendMsg::accept()
{
    // Checks run in the order receiver, title, files, and each failure returns with focus on the
    // field to correct, leaving the dialog open.
    if (!m_everybody->isChecked() && m_receiver->currentIndex() < 0) {
        InformKey(this, QStringLiteral("plsinputreceiver"));
        m_receiver->setFocus();
        return;
    }
    // A title of only spaces counts as empty.
    if (m_title->text().trimmed().isEmpty()) {
        m_title->setFocus();
        ShowBalloonTip(m_title, MessageText(QStringLiteral("plsinputtitle")), MessageText(QStringLiteral("MTInformation")),
                       BalloonInfo);
        return;
    }
    // Every file is read, and its size checked against the server's limit,
    // before anything is sent: a message never arrives without a file the
    // operator attached.
    TDM* dm = TDM::Instance();
    // Without a data module a limit of 1 MiB (1024 × 1024 bytes) is used.
    const unsigned long packet = dm ? dm->dmglobal.MaxAllowedPacket() : 1024 * 1024;
    QString error;
    OutgoingMessage msg;
    if (!ReadAttachmentFiles(AttachmentPaths(), packet, &msg.files, &error)) {
        ShowErrorText(this, error);
        m_attachments->setFocus();
        return;
    }
    msg.title = m_title->text();
    msg.body = m_body->toPlainText();
    // Cleared so the results describe only this OK.
    m_receivers.clear();
    if (m_everybody->isChecked()) {
        // Everybody but the sender; a broadcast keeps no outbox copy.
        for (const QString& item : m_receiverItems)
            if (KeyOfItem(item) != CurrentUser().ID) m_receivers << KeyOfItem(item);
        m_saveToOutbox = false;
    } else {
        // A single receiver: the key of the chosen item, with the outbox copy as ticked.
        m_receivers << KeyOfItem(m_receiver->currentText());
        m_saveToOutbox = m_outbox->isChecked();
    }
    // The message is stored only after every check passed; the base accept then closes the dialog.
    m_message = std::move(msg);
    TBaseModalForm::accept();
}
