/*
 * A document window over the operator's inbox and outbox, built on the Mailbox functions. ShowBox
 * does the central refresh: it clears the shown model, the body text and the attachment panel,
 * then reloads the list from MailListStatement. It uses the query that the constructor sent ahead
 * when that statement still matches. Selecting a row opens the message, marking inbox rows read
 * and emitting unreadChanged; attachments are fetched on demand to open or save. m_box picks which
 * list and model every action works on, and m_openedId records whose body is shown, so deletes and
 * attachment actions stay in step.
 */
#include "messages/MsgPlatformU.h"
#include "common/MessageBoxes.h"

#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/ExportToExcelProcU.h"
#include "i18n/Language.h"
#include "messages/MailListModel.h"
#include "messages/SendMsgU.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// A function-local static shared by every platform window. It is empty until SetSaveFileChooser
// sets it, and while it is empty SaveAttachment uses QFileDialog.
TfrmMsgPlatform::SaveFileChooser& saveChooser()
{
    static TfrmMsgPlatform::SaveFileChooser f;
    return f;
}


// Cells of the report-style lists with their grid lines. The text columns
// are drawn here with one text layout per cell (the style lays the text out
// twice, once only to learn whether it must be shortened): a box of many
// thousands of messages repaints as fast as its first screen is drawn. The
// icon column, with its tick box and picture, goes through the style.
class MailCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() == MailListModel::ColIcon) QStyledItemDelegate::paint(p, option, index);
        else paintText(p, option, index);
        // The grid lines are drawn after the cell content, so a selection background does not
        // cover them: one light-grey pixel along the bottom and one along the right of every cell.
        const QRect& r = option.rect;
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(0xd8, 0xd8, 0xd8));
        p->fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(0xd8, 0xd8, 0xd8));
    }

private:
    void paintText(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QWidget* w = o.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, p, w);
        // The text keeps one pixel more than the focus frame's horizontal margin on each side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const QRect box = o.rect.adjusted(margin, 0, -margin, 0);
        if (!o.text.isEmpty() && box.width() > 0) {
            QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
            to.setWrapMode(QTextOption::NoWrap);
            // The layout takes the painter's device, so its metrics match what is being painted
            // on.
            QTextLayout layout(o.text, o.font, p->device());
            layout.setTextOption(to);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            // Without wrapping the line holds the whole text, however wide.
            line.setLineWidth(box.width());
            layout.endLayout();
            // naturalTextWidth is the width of the whole unwrapped text. For example, text 140
            // wide in a 100-wide box is elided to fit 100 and laid out a second time.
            if (line.naturalTextWidth() > box.width()) {
                // Too wide: shortened with "…" like the style does.
                const QString shortened = QFontMetrics(o.font, p->device()).elidedText(o.text, Qt::ElideRight, box.width());
                layout.setText(shortened);
                layout.beginLayout();
                line = layout.createLine();
                line.setLineWidth(box.width());
                layout.endLayout();
            }
            // Disabled is checked before inactive, so a disabled cell uses the disabled colours
            // even in an inactive window.
            const QPalette::ColorGroup group = !(o.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                               : !(o.state & QStyle::State_Active) ? QPalette::Inactive
                                                                                   : QPalette::Normal;
            p->save();
            p->setPen(o.palette.color(group, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
            // The clip keeps glyph overhang inside the cell's own box.
            p->setClipRect(box, Qt::IntersectClip);
            line.draw(p, QPointF(box.left(), box.top() + (box.height() - line.height()) / 2.0));
            p->restore();
        }
        if (o.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect f;
            // Only the base QStyleOption fields are copied into the focus option.
            f.QStyleOption::operator=(o);
            f.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &o, w);
            f.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            f.backgroundColor = o.palette.color(QPalette::Normal, (o.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &f, p, w);
        }
    }
};
} // namespace

void TfrmMsgPlatform::SetSaveFileChooser(SaveFileChooser f) { saveChooser() = std::move(f); }

// OpenAttachment adds one subfolder per message under this folder.
QString TfrmMsgPlatform::AttachmentFolder()
{
    return QDir(TempFolder()).filePath(QStringLiteral("dorvex-attachments"));
}

TfrmMsgPlatform::TfrmMsgPlatform(QWidget* parent)
    : TBaseMDIChildForm(parent)
{
    // The server lists the inbox while the window builds and shows itself.
    if (TDM* dm = TDM::Instance(); dm && dm->dmglobal.IsOpen() && CurrentUser().ID != 0) {
        // The list statement is kept so that ShowBox can tell whether the result sent ahead is the
        // one it needs. It is built with an empty search, like the first ShowBox while the search
        // field is still empty.
        m_sentList = MailListStatement(MailBox::In, CurrentUser().ID);
        m_sentTicket = dm->dmglobal.SendQuery(dm->dmglobal.Encode(m_sentList));
    }
    setObjectName(QStringLiteral("frmMsgPlatform"));
    setWindowTitle(QStringLiteral("广播信息平台"));
    setHelpContext(HelpContextNumber);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    // Passing a null icon name gives a text-only button.
    auto tool = [this, bar](const char* name, const char* caption, const char* icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        if (icon) b->setIcon(NamedIcon(QString::fromLatin1(icon)));
        bar->addWidget(b);
        return b;
    };
    m_btnIn = tool("btnMsg_In", "收件箱", "unreadedmail");
    m_btnOut = tool("btnMsg_Out", "发件箱", "readedmail");
    m_btnIn->setCheckable(true);
    m_btnOut->setCheckable(true);
    // Auto-exclusive makes the inbox and outbox buttons behave as a radio pair.
    m_btnIn->setAutoExclusive(true);
    m_btnOut->setAutoExclusive(true);
    m_btnIn->setChecked(true);
    m_btnSend = tool("btnMsg_Send", "发送", "sendmail");
    m_btnSelectAll = tool("btnSelectAll", "全选(&A)", nullptr);
    m_btnDelete = tool("btnDelete", "删除(&D)", nullptr);
    bar->addSpacing(12);
    auto* lblSearch = new QLabel(QStringLiteral("查找(&F)"), this);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setPlaceholderText(QStringLiteral("发件人、标题或内容"));
    m_search->setMaximumWidth(260);
    lblSearch->setBuddy(m_search);
    bar->addWidget(lblSearch);
    bar->addWidget(m_search);
    bar->addStretch(1);
    m_btnExit = tool("btnExit", "退出", "Close");
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Only Escape reaches it: the window closes by the exit button too.
    m_btnCancel->setFixedSize(0, 0);
    m_btnCancel->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(m_btnCancel);
    outer->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    m_stack = new QStackedWidget(split);
    m_modelIn = new MailListModel(MailBox::In, this);
    m_modelOut = new MailListModel(MailBox::Out, this);
    m_lstIn = makeList("lstInBox", m_modelIn);
    m_lstOut = makeList("lstOutBox", m_modelOut);
    m_stack->addWidget(m_lstIn);
    m_stack->addWidget(m_lstOut);
    auto* lower = new QSplitter(Qt::Horizontal, split);
    m_memo = new QPlainTextEdit(lower);
    m_memo->setObjectName(QStringLiteral("MemoMsgView"));
    m_memo->setReadOnly(true);
    m_memo->setAccessibleName(QStringLiteral("内容"));
    m_panelAttachments = new QFrame(lower);
    m_panelAttachments->setObjectName(QStringLiteral("PanelAttachments"));
    m_panelAttachments->setFrameShape(QFrame::StyledPanel);
    auto* pv = new QVBoxLayout(m_panelAttachments);
    pv->setContentsMargins(2, 2, 2, 2);
    m_attachHeader = new QLabel(QStringLiteral("附件"), m_panelAttachments);
    m_attachHeader->setObjectName(QStringLiteral("PanelAttachHeader"));
    m_attachHeader->setProperty("noCaptionEdit", true);
    m_attachments = new QListWidget(m_panelAttachments);
    m_attachments->setObjectName(QStringLiteral("lvAttachments"));
    m_attachments->setAccessibleName(QStringLiteral("附件"));
    m_attachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_attachHeader->setBuddy(m_attachments);
    pv->addWidget(m_attachHeader);
    pv->addWidget(m_attachments, 1);
    m_panelAttachments->hide();
    // The list takes three parts of the height and the body and attachments take two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    outer->addWidget(split, 1);

    // Context menus.
    auto* menuIn = new QMenu(this);
    menuIn->setObjectName(QStringLiteral("PopupMenuInBox"));
    m_actReply = menuIn->addAction(QStringLiteral("回复发件人..."));
    m_actReply->setObjectName(QStringLiteral("MenuItemReply"));
    m_actExportIn = menuIn->addAction(QStringLiteral("导出Excel"));
    m_actExportIn->setObjectName(QStringLiteral("MenuItemExportIn"));
    auto* menuOut = new QMenu(this);
    menuOut->setObjectName(QStringLiteral("PopupMenuOutBox"));
    m_actExportOut = menuOut->addAction(QStringLiteral("导出"));
    m_actExportOut->setObjectName(QStringLiteral("MenuItemExportOut"));
    auto* menuAtt = new QMenu(this);
    menuAtt->setObjectName(QStringLiteral("PopupMenuAttachments"));
    m_actOpenAtt = menuAtt->addAction(QStringLiteral("打开附件"));
    m_actOpenAtt->setObjectName(QStringLiteral("MenuItemOpenAttachment"));
    m_actSaveAtt = menuAtt->addAction(QStringLiteral("另存为"));
    m_actSaveAtt->setObjectName(QStringLiteral("MenuItemSaveAttachment"));
    // Each menu pops up where the click happened, mapped from the view's viewport to global
    // coordinates.
    auto popup = [](QAbstractItemView* v, QMenu* m) {
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(v, &QWidget::customContextMenuRequested, m,
                         [v, m](const QPoint& p) { m->popup(v->viewport()->mapToGlobal(p)); });
    };
    popup(m_lstIn, menuIn);
    popup(m_lstOut, menuOut);
    popup(m_attachments, menuAtt);

    connect(m_btnIn, &QToolButton::clicked, this, [this] { ShowBox(MailBox::In); });
    connect(m_btnOut, &QToolButton::clicked, this, [this] { ShowBox(MailBox::Out); });
    connect(m_btnSend, &QToolButton::clicked, this, &TfrmMsgPlatform::Send);
    connect(m_btnSelectAll, &QToolButton::clicked, this, &TfrmMsgPlatform::SelectAll);
    connect(m_btnDelete, &QToolButton::clicked, this, &TfrmMsgPlatform::DeleteTicked);
    connect(m_btnExit, &QToolButton::clicked, this, &QWidget::close);
    connect(m_btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_search, &QLineEdit::returnPressed, this, &TfrmMsgPlatform::Search);
    // Clearing the field reloads the whole inbox at once; any other text waits for Return.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (t.isEmpty()) Search();
    });
    connect(m_actReply, &QAction::triggered, this, &TfrmMsgPlatform::Reply);
    connect(m_actExportIn, &QAction::triggered, this, &TfrmMsgPlatform::Export);
    connect(m_actExportOut, &QAction::triggered, this, &TfrmMsgPlatform::Export);
    connect(m_actOpenAtt, &QAction::triggered, this, &TfrmMsgPlatform::OpenAttachment);
    connect(m_actSaveAtt, &QAction::triggered, this, &TfrmMsgPlatform::SaveAttachment);
    connect(m_attachments, &QListWidget::itemClicked, this, [this] { OpenAttachment(); });
    // Double-clicking is only wired on the inbox list, since replying needs a sender.
    connect(m_lstIn, &QTreeView::doubleClicked, this, [this] { Reply(); });
    resize(900, 600);
}

TfrmMsgPlatform::~TfrmMsgPlatform()
{
    // ShowBox zeroes m_sentTicket once it takes it, so this drops only a result that no list ever
    // used.
    if (TDM* dm = TDM::Instance(); dm && m_sentTicket) dm->dmglobal.DropSentResult(m_sentTicket);
}

QTreeView* TfrmMsgPlatform::makeList(const char* name, MailListModel* model)
{
    auto* v = new QTreeView(m_stack);
    v->setObjectName(QString::fromLatin1(name));
    v->setModel(model);
    v->setRootIsDecorated(false);
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Single selection: the current row is the message shown. The tick boxes are a separate choice
    // used by deleting.
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setItemDelegate(new MailCellDelegate(v));
    v->header()->setSectionsClickable(true);
    v->header()->setSortIndicatorShown(false); // until the operator sorts
    v->setColumnWidth(MailListModel::ColIcon, 48);
    v->setColumnWidth(MailListModel::ColWho, 180);
    v->setColumnWidth(MailListModel::ColTitle, 360);
    connect(v->header(), &QHeaderView::sectionClicked, this, &TfrmMsgPlatform::headerClicked);
    connect(v->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, v](const QModelIndex& cur) {
                // This reacts only for the list on screen, so a change of current row in the
                // hidden list opens nothing.
                if (v == shownList() && cur.isValid()) OpenMessage(cur.row());
            });
    return v;
}

QTreeView* TfrmMsgPlatform::shownList() const { return m_box == MailBox::In ? m_lstIn : m_lstOut; }
MailListModel* TfrmMsgPlatform::shownModel() const { return m_box == MailBox::In ? m_modelIn : m_modelOut; }

int TfrmMsgPlatform::currentRow() const
{
    const QModelIndex i = shownList()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TfrmMsgPlatform::FormShow()
{
    // Each showing reloads the current box.
    TBaseMDIChildForm::FormShow();
    ShowBox(m_box);
}

void TfrmMsgPlatform::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape goes through the cancel button, so it closes the window the same way a click
        // would.
        m_btnCancel->click();
        return;
    }
    TBaseMDIChildForm::keyPressEvent(e);
}

void TfrmMsgPlatform::ShowBox(MailBox box)
{
    m_box = box;
    (box == MailBox::In ? m_btnIn : m_btnOut)->setChecked(true);
    // The search applies only to the inbox; the outbox always lists everything.
    m_search->setEnabled(box == MailBox::In);
    m_stack->setCurrentWidget(shownList());
    MailListModel* model = shownModel();
    model->Clear();
    m_memo->clear();
    m_panelAttachments->hide();
    m_attachments->clear();
    // With no opened message, the attachment actions refuse until a row is opened again.
    m_openedId = 0;
    TDM* dm = TDM::Instance();
    if (!dm) return;
    const QString search = box == MailBox::In ? m_search->text() : QString();
    const QString sql = MailListStatement(box, CurrentUser().ID, search);
    // The statement sent ahead serves once, if it is still the one wanted.
    quint64 ticket = 0;
    // The swap takes the ticket and zeroes the member, so the result sent ahead is used at most
    // once. If the operator typed a search before the first showing, sql differs from m_sentList,
    // so the result is dropped and the list is loaded with ticket 0.
    std::swap(ticket, m_sentTicket);
    if (ticket && sql != m_sentList) {
        dm->dmglobal.DropSentResult(ticket);
        ticket = 0;
    }
    if (!model->Load(dm->dmglobal, sql, ticket)) {
        // The model was already cleared, so after a failure the list stays empty apart from the
        // error shown.
        ShowErrorText(this, dm->dmglobal.ErrorText());
        return;
    }
    // Making the first row current fires currentRowChanged, which opens that message at once.
    if (model->rowCount() > 0) shownList()->setCurrentIndex(model->index(0, MailListModel::ColWho));
}

void TfrmMsgPlatform::Search()
{
    if (m_box == MailBox::In) ShowBox(MailBox::In);
}

void TfrmMsgPlatform::OpenMessage(int row)
{
    MailListModel* model = shownModel();
    const int id = model->MessageId(row);
    // An ID of 0 means the row gives no message, so the view is left as it was.
    if (id == 0) return;
    TDM* dm = TDM::Instance();
    QString error;
    // The message is marked read before its content is fetched. If marking fails, nothing is shown
    // and the count is not refreshed.
    if (m_box == MailBox::In && model->IsUnread(row)) {
        if (!MarkMailRead(dm, id)) {
            ShowErrorText(this, dm->dmglobal.ErrorText());
            return;
        }
        Q_EMIT unreadChanged();
    }
    QString body;
    QList<MailAttachmentInfo> files;
    if (!MailContent(dm, m_box, id, &body, &files, &error)) {
        ShowErrorText(this, error);
        return;
    }
    m_openedId = id;
    m_memo->setPlainText(body);
    // An opened row always takes the read icon; whether it shows the attachment form follows the
    // files just fetched.
    model->SetIcon(row, files.isEmpty() ? IconRead : IconReadAttach);
    m_attachments->clear();
    for (const MailAttachmentInfo& f : files) {
        auto* item = new QListWidgetItem(f.fileName, m_attachments);
        // Each item keeps its message ID in UserRole, and fetchAttachment asks the server by that
        // ID and the item's name.
        item->setData(Qt::UserRole, f.messageId);
        SetFileIcon(item);
    }
    // The header shows the file count through the "attach" message text.
    m_attachHeader->setText(FormatText(GetMessageText(QStringLiteral("attach")), {int(files.size())}));
    m_panelAttachments->setVisible(!files.isEmpty());
}

void TfrmMsgPlatform::headerClicked(int section)
{
    // Every click reverses the direction of the previous sort, whichever
    // column it was on.
    m_sortDescending = !m_sortDescending;
    const Qt::SortOrder order = m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    shownList()->header()->setSortIndicatorShown(true);
    shownList()->header()->setSortIndicator(section, order);
    shownModel()->sort(section, order);
}

bool TfrmMsgPlatform::compose(TFrmSendMsg& dlg)
{
    // Returns true only when the dialog was accepted and delivery succeeded. A failed delivery
    // shows the server's text after the dialog has closed.
    if (dlg.exec() != QDialog::Accepted) return false;
    QString error;
    if (!DeliverMessage(TDM::Instance(), CurrentUser().ID, dlg.Receivers(), dlg.Message(), dlg.SaveToOutbox(), &error)) {
        ShowErrorText(this, error);
        return false;
    }
    return true;
}

void TfrmMsgPlatform::Send()
{
    TFrmSendMsg dlg(this);
    const bool sent = compose(dlg);
    // The count is refreshed only after a delivery. The box is reloaded either way, so an outbox
    // copy appears when the outbox is shown.
    if (sent) Q_EMIT unreadChanged();
    ShowBox(m_box);
}

void TfrmMsgPlatform::Reply()
{
    if (m_box != MailBox::In) return;
    const int row = currentRow();
    if (row < 0) return;
    TFrmSendMsg dlg(this);
    // The reply takes its title and receiver from the current inbox row.
    dlg.SetReplyMode(m_modelIn->Title(row));
    dlg.PresetReceiver(m_modelIn->Correspondent(row));
    if (compose(dlg)) Q_EMIT unreadChanged();
    ShowBox(m_box);
}

void TfrmMsgPlatform::SelectAll()
{
    MailListModel* model = shownModel();
    // Ticks every row of the box on screen, not only the visible ones.
    for (int r = 0; r < model->rowCount(); ++r) model->SetChecked(r, true);
}

void TfrmMsgPlatform::DeleteTicked()
{
    MailListModel* model = shownModel();
    TDM* dm = TDM::Instance();
    bool any = false;
    // Walking backwards keeps the indices still to be visited valid. With rows 1 and 2 ticked, row
    // 2 goes first, so row 1 has not moved.
    for (int r = model->rowCount() - 1; r >= 0; --r) {
        if (!model->IsChecked(r)) continue;
        const int id = model->MessageId(r);
        // A delete the server refuses still leaves the list; the message
        // comes back the next time the box is shown.
        DeleteMail(dm, m_box, id);
        // Deleting the opened message also empties the body and the attachment panel.
        if (id == m_openedId) {
            m_memo->clear();
            m_attachments->clear();
            m_panelAttachments->hide();
            m_openedId = 0;
        }
        model->RemoveRow(r);
        any = true;
    }
    // The count is refreshed after any deletion, whichever box it was in.
    if (any) Q_EMIT unreadChanged();
}

void TfrmMsgPlatform::Export() { ExportGrids({shownList()}); }

bool TfrmMsgPlatform::fetchAttachment(QByteArray* bytes, QString* name)
{
    QListWidgetItem* item = m_attachments->currentItem();
    // With no current item, the first selected item is used. Nothing is fetched until a message
    // has been opened.
    if (!item && !m_attachments->selectedItems().isEmpty()) item = m_attachments->selectedItems().first();
    if (!item || m_openedId == 0) return false;
    *name = item->text();
    QString error;
    if (!MailAttachmentBody(TDM::Instance(), m_box, item->data(Qt::UserRole).toInt(), *name, bytes, &error)) {
        ShowErrorText(this, error);
        return false;
    }
    return true;
}

namespace {
bool WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The file is truncated, and the write succeeds only if every byte is written and flushed.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}
} // namespace

bool TfrmMsgPlatform::OpenAttachment()
{
    QByteArray bytes;
    QString name;
    if (!fetchAttachment(&bytes, &name)) return false;
    // A folder of the message's own, outside the program's folder: a file
    // named like one of the program's files never replaces it, and files of
    // the same name in two messages stay apart.
    const QString dir = QDir(AttachmentFolder()).filePath(QString::number(m_openedId));
    const QString path = QDir(dir).filePath(name);
    // mkpath creates every missing level. An existing file of that name is overwritten, so opening
    // the same attachment again writes its bytes once more.
    if (!QDir().mkpath(dir) || !WriteWholeFile(path, bytes)) {
        ShowErrorKey(this, QStringLiteral("AttachCannotWrite"), {QDir::toNativeSeparators(path)});
        return false;
    }
    OpenDocument(path);
    return true;
}

bool TfrmMsgPlatform::SaveAttachment()
{
    QByteArray bytes;
    QString name;
    if (!fetchAttachment(&bytes, &name)) return false;
    // An empty target means the chooser or the dialog was cancelled, so nothing is written.
    const QString target = saveChooser() ? saveChooser()(this, name) : QFileDialog::getSaveFileName(this, QString(), name);
    if (target.isEmpty()) return false;
    if (!WriteWholeFile(target, bytes)) {
        ShowErrorKey(this, QStringLiteral("AttachCannotWrite"), {QDir::toNativeSeparators(target)});
        return false;
    }
    return true;
}
