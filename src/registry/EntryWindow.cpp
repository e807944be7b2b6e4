/*
 * Implements the entry register window for individuals or collectives and a small drag handle over
 * its grid's current row. The window points the data set's updates at the entry table, keyed by
 * the entry key and XMID. It adds the delegation and event filter boxes and edits rows through the
 * dialog that CreateDialog returns. The handle follows the current row and starts drags that carry
 * that row's key and XMID. A drop on the group tree reads them back through EntryOf and hands them
 * to the tree's DropEntry. Adding and importing need a group other than the root to be selected.
 */
#include "registry/EntryWindow.h"
#include "data/TreeCode.h"

#include "forms/controls/DBGridH.h"
#include "import/wizard/ImportWizard.h"
#include "common/Messages.h"
#include "data/DMU.h"
#include "forms/controls/DBGridH.h"
#include "forms/controls/KeyComboBox.h"
#include "forms/controls/SPBtnClearComboBox.h"
#include "registry/ClassTree.h"
#include "registry/EntryInputU.h"
#include "registry/RegistryCommon.h"
#include "registry/dbdU.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>

// Sixteen writable columns: the entry key, XMID and ZID, the marks s1 to s9, then s, Score, place
// and memo.
QStringList EntryColumns(const QString& entryKey)
{
    QStringList c{entryKey, QStringLiteral("XMID"), QStringLiteral("ZID")};
    for (int i = 1; i <= 9; ++i) c << QStringLiteral("s%1").arg(i);
    c << QStringLiteral("s") << QStringLiteral("Score") << QStringLiteral("place") << QStringLiteral("memo");
    return c;
}

// The result columns of the grid (field, caption, width); their fields are the writable ones that
// follow ZID, in the same order.
QList<TGridColumn> ResultColumns()
{
    QList<TGridColumn> c;
    for (int i = 1; i <= 9; ++i) c.append({QStringLiteral("s%1").arg(i), QStringLiteral("裁判%1行分").arg(i), 64});
    c.append({QStringLiteral("s"), QStringLiteral("裁判长行分"), 72});
    c.append({QStringLiteral("Score"), QStringLiteral("最后得分"), 72});
    c.append({QStringLiteral("place"), QStringLiteral("名次"), 64});
    c.append({QStringLiteral("memo"), QStringLiteral("备注"), 120});
    return c;
}

// ---- row handle --------------------------------------------------------------------

TEntryRowHandle::TEntryRowHandle(TBaseDataForm* window, QString entryKey)
    : QLabel(QStringLiteral(">"), window->DBGrid1())
    , m_grid(window->DBGrid1())
    , m_query(window->Query1())
    , m_key(std::move(entryKey))
{
    setObjectName(QStringLiteral("PanelDrag"));
    // A handle to drag, not a caption the operator edits in place.
    setProperty("noCaptionEdit", true);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(QStringLiteral("PanelDrag"));
    QFont f = font();
    f.setPixelSize(9);
    f.setBold(true);
    setFont(f);
    // Stays hidden until Place finds the current row fully visible.
    hide();
    TDBGridH* grid = window->DBGrid1();
    DataSet* q = window->Query1();
    // Each of these signals can move the current row's place on screen, so each one places the
    // handle again.
    connect(q, &DataSet::CurrentRowChanged, this, &TEntryRowHandle::Place);
    connect(q, &DataSet::Reset, this, &TEntryRowHandle::Place);
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, &TEntryRowHandle::Place);
    connect(grid->verticalHeader(), &QHeaderView::sectionResized, this, &TEntryRowHandle::Place);
    // Resizing and showing the grid also place the handle again, through eventFilter.
    grid->installEventFilter(this);
    // The row titles are wide enough for the handle, which never hides a cell.
    grid->verticalHeader()->setMinimumWidth(grid->DefaultRowHeight() + 6);
}

// Packs the two strings with QDataStream under the window's own MIME type, and also as
// tab-separated text for targets that only read text.
QMimeData* TEntryRowHandle::EntryMime(const QString& key, const QString& xmid)
{
    auto* mime = new QMimeData;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << key << xmid;
    mime->setData(QString::fromLatin1(MimeType), data);
    mime->setText(key + QLatin1Char('\t') + xmid);
    return mime;
}

bool TEntryRowHandle::EntryOf(const QMimeData* mime, QString* key, QString* xmid)
{
    // Data without this type, such as a drag from another program, is refused.
    if (!mime || !mime->hasFormat(QString::fromLatin1(MimeType))) return false;
    QByteArray data = mime->data(QString::fromLatin1(MimeType));
    QDataStream in(&data, QIODevice::ReadOnly);
    QString k, x;
    in >> k >> x;
    // Truncated or malformed data leaves the stream not Ok, so the outputs are left as they were.
    if (in.status() != QDataStream::Ok) return false;
    if (key) *key = k;
    if (xmid) *xmid = x;
    return true;
}

void TEntryRowHandle::Place()
{
    TDBGridH* grid = m_grid;
    DataSet* q = m_query;
    if (!grid || !q) return;
    // The record number is used as the grid row, so the handle follows the record at that grid
    // row.
    const int row = q->Active() ? q->RecNo() : -1;
    if (row < 0) {
        hide();
        return;
    }
    const int top = grid->rowViewportPosition(row);
    const int height = grid->rowHeight(row);
    const QRect viewport = grid->viewport()->geometry();
    // Hidden when the row is scrolled away or cut off; for example, with a viewport 200 high, a
    // row at 190 that is 20 high ends at 210 and hides the handle.
    if (top < 0 || height <= 0 || top + height > viewport.height()) {
        hide();
        return;
    }
    // At the left edge of the row, over the row's title cell.
    setGeometry(2, viewport.top() + top + 2, height + 1, 11);
    show();
    raise();
}

void TEntryRowHandle::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = e->position().toPoint();
    }
    QLabel::mousePressEvent(e);
}

void TEntryRowHandle::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressed || !(e->buttons() & Qt::LeftButton)) return;
    // A move shorter than the platform's drag distance leaves the press a plain click.
    if ((e->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag, so one press starts at most one drag.
    m_pressed = false;
    DataSet* q = m_query;
    if (!q || !q->Active() || q->RecNo() < 0) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(EntryMime(q->AsString(m_key), q->AsString(QStringLiteral("XMID"))));
    drag->setPixmap(grab());
    drag->setHotSpot(m_pressAt);
    // Move is the default and copy is also offered; exec returns only when the drag ends.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void TEntryRowHandle::mouseReleaseEvent(QMouseEvent* e)
{
    m_pressed = false;
    QLabel::mouseReleaseEvent(e);
}

bool TEntryRowHandle::eventFilter(QObject* o, QEvent* e)
{
    // Compared with the grid the handle watches, so events from other watched objects are passed
    // on untouched.
    if (o == m_grid.data() && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) Place();
    return QLabel::eventFilter(o, e);
}

// ---- window ------------------------------------------------------------------------

TEntryWindow::TEntryWindow(ZhuKind kind, QWidget* parent)
    : TBasicDataFLInputForm(parent)
    , m_kind(kind)
    , m_tables(ZhuTablesOf(kind))
{
    // Updates name the entry table, its sixteen columns, and the pair of the entry key and XMID as
    // the key of a row.
    Query1()->SetUpdateDescription({m_tables.entryTable, EntryColumns(m_tables.entryKey),
                                    {m_tables.entryKey, QStringLiteral("XMID")}});
    m_zhu = new TZhuTree(this, kind);
    // Individual entries list athletes: the panel shows the current one's photograph.
    if (kind == ZhuKind::Individual) SetPhotoSource(AthletePhoto());
    // Created after the tree and the photo source, over the grid, hidden until placed.
    m_handle = new TEntryRowHandle(this, m_tables.entryKey);

    auto addDelegation = [this] {
        const TDelegationFilter f = AddDelegationFilter(this);
        m_cboDBD = f.box;
        m_clearDBD = f.clear;
    };
    auto addEvent = [this] {
        m_cboXM = addFilter("Panel2", "Label2", QStringLiteral("项目"), "cboXM", "sbtnClearXM", &m_clearXM);
    };
    // The individual window offers the delegation first, the collective one the event.
    if (kind == ZhuKind::Individual) {
        addDelegation();
        addEvent();
    } else {
        addEvent();
        addDelegation();
    }
    // The filters stand in a panel of their own above the sort band, which
    // keeps the band narrow enough for the tree beside it.
    auto* top = new QFrame(GridArea());
    top->setObjectName(QStringLiteral("PanelTop"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(2, 2, 2, 2);
    topRow->setSpacing(8);
    for (TKeyComboBox* box : kind == ZhuKind::Individual ? QList<TKeyComboBox*>{m_cboDBD, m_cboXM}
                                                          : QList<TKeyComboBox*>{m_cboXM, m_cboDBD}) {
        box->setMinimumWidth(120);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        // Each box's parent is the panel built in addFilter, so the label, the box and its clear
        // button move out of the grid band into this row together.
        topRow->addWidget(box->parentWidget());
    }
    topRow->addStretch(1);
    // Put first in the grid area only when that area has a box layout.
    if (auto* area = qobject_cast<QBoxLayout*>(GridArea()->layout())) area->insertWidget(0, top);
    connect(m_cboDBD, &TKeyComboBox::Change, this, &TEntryWindow::cboDBDChange);
    connect(m_cboXM, &TKeyComboBox::Change, this, &TEntryWindow::cboXMChange);
    // Plain Enter on the grid is caught in eventFilter to edit the row.
    DBGrid1()->installEventFilter(this);
}

TKeyComboBox* TEntryWindow::addFilter(const char* panelName, const char* labelName, const QString& caption,
                                      const char* boxName, const char* clearName, TSPBtnClearComoBox** clearOut)
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QString::fromLatin1(panelName));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* label = new QLabel(caption, panel);
    label->setObjectName(QString::fromLatin1(labelName));
    auto* box = new TKeyComboBox(panel);
    box->setObjectName(QString::fromLatin1(boxName));
    box->setMinimumWidth(180);
    box->setMaxVisibleItems(20);
    auto* clear = new TSPBtnClearComoBox(panel);
    clear->setObjectName(QString::fromLatin1(clearName));
    // Ties the clear button to its box.
    clear->SetComoboxObject(box);
    clear->setAccessibleName(caption);
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box);
    row->addWidget(clear);
    // The panel starts in the grid band; the constructor then moves it into the top panel.
    AddToGridBand(panel);
    *clearOut = clear;
    return box;
}

void TEntryWindow::FormShow()
{
    // The filter boxes are filled before the tree's click fetches the entries.
    const QString dbd = m_cboDBD->KeyText();
    // The key is read before the refill so that the chosen delegation survives a new showing.
    FillDelegationBox(m_cboDBD);
    if (!dbd.isEmpty()) m_cboDBD->SetKeyText(dbd);
    QStringList events;
    TDM::Instance()->LoadKeyTextList(events, QStringLiteral("kf_bi_sai_xiang_mu"), CollectiveClassCondition(m_kind == ZhuKind::Collective),
                                     QStringLiteral("XMName"), QStringLiteral("XMID"));
    const QString xm = m_cboXM->KeyText();
    m_cboXM->clear();
    m_cboXM->addItems(events);
    // Set to -1 first, so a saved key that is no longer listed leaves no event chosen.
    m_cboXM->setCurrentIndex(-1);
    if (!xm.isEmpty()) m_cboXM->SetKeyText(xm);
    TBasicDataFLInputForm::FormShow();
    // Placed after the base class has shown the data, when the current row is known.
    m_handle->Place();
}

void TEntryWindow::cboDBDChange() { ApplyKeyFilter(this, 2, QStringLiteral("b.DBDID"), m_cboDBD); }

void TEntryWindow::cboXMChange() { ApplyKeyFilter(this, 3, QStringLiteral("a.XMID"), m_cboXM); }

void TEntryWindow::LoadTree() { m_zhu->LoadTree(); }

void TEntryWindow::TreeView1Click() { m_zhu->TreeClick(); }

void TEntryWindow::TreeView1DragDrop(QDropEvent* e, QTreeWidgetItem* target, QTreeWidgetItem* dragged)
{
    // A dragged tree item is a node moved inside the tree, not an entry, so nothing is done here.
    if (dragged) return;
    QString key, xmid;
    // The payload is used first, because it names the dragged row even if the current row changed
    // since.
    if (e && TEntryRowHandle::EntryOf(e->mimeData(), &key, &xmid)) {
        m_zhu->DropEntry(target, key, xmid);
        return;
    }
    // Anything else dropped from this window's grid moves the current row's entry.
    if (!e || e->source() != m_handle || Query1()->RecNo() < 0) return;
    m_zhu->DropEntry(target, Query1()->AsString(EntryKey()), Query1()->AsString(QStringLiteral("XMID")));
}

void TEntryWindow::AdjustSearchCondition()
{
    // The joined statement names these columns in several tables; DBDID
    // is the delegation's (e.DBDID), the rest the entry's.
    SearchCondition = QualifyColumns(SearchCondition, {{EntryKey(), QStringLiteral("a.") + EntryKey()},
                                                       {QStringLiteral("XMID"), QStringLiteral("a.XMID")},
                                                       {QStringLiteral("ZID"), QStringLiteral("a.ZID")},
                                                       {QStringLiteral("DBDID"), QStringLiteral("e.DBDID")},
                                                       {QStringLiteral("memo"), QStringLiteral("a.memo")}});
}

bool TEntryWindow::frxReport1GetValue(const QString& name, QVariant* value)
{
    // The report variables DBD and XM, in any case, give the filter boxes' visible text; all other
    // names go to the base class.
    if (name.compare(QLatin1String("DBD"), Qt::CaseInsensitive) == 0) {
        *value = m_cboDBD->currentText();
        return true;
    }
    if (name.compare(QLatin1String("XM"), Qt::CaseInsensitive) == 0) {
        *value = m_cboXM->currentText();
        return true;
    }
    return TBasicDataFLInputForm::frxReport1GetValue(name, value);
}

bool TEntryWindow::runDialog(bool* refreshed)
{
    DataSet* q = Query1();
    std::unique_ptr<TEntryInputForm> dlg = CreateDialog();
    dlg->SetDataSource(q);
    // The group the row had before the dialog: a refused save may already
    // have put the new one into the row.
    const QString groupBefore = q->AsString(QStringLiteral("ZID"));
    bool regrouped = false;
    // Writes the dialog's choices into the row and gives SaveEdits's result to ExecUntilSaved.
    const bool saved = ExecUntilSaved(*dlg, q, [&] {
        q->SetValue(EntryKey(), dlg->EntrantKey());
        q->SetValue(QStringLiteral("XMID"), dlg->EventKey());
        // The event name is cut to 255 characters.
        q->SetValue(QStringLiteral("XMName"), dlg->EventName().left(255));
        // Adds the fields of the athlete or the collective that belong to this kind of window.
        FillEntrant(*dlg);
        const QString group = dlg->GroupCode();
        regrouped = group != groupBefore;
        // ZID is written only when it differs from the value already in the row.
        if (group != q->AsString(QStringLiteral("ZID"))) q->SetValue(QStringLiteral("ZID"), group);
        return SaveEdits();
    });
    // An entry moved into another group may leave the listed ones.
    if (saved && regrouped) RefreshData();
    // Tells the caller whether the list was read again, which also moved the current row.
    if (refreshed) *refreshed = saved && regrouped;
    return saved;
}

void TEntryWindow::BtnAddClick()
{
    if (!BeginAdd()) return;
    if (!m_zhu->SelectedNode()) return;
    const QString group = m_zhu->SelectedCode();
    // The root is not a group, so entries cannot be added to it.
    if (group == QLatin1String(RootClassCode)) {
        InformKey(this, QStringLiteral("plsselzhu"));
        return;
    }
    DataSet* q = Query1();
    // After each saved row another one is appended in the same group; the loop ends when Append
    // fails or a dialog ends without a save.
    for (;;) {
        if (!q->Append()) return;
        q->SetValue(QStringLiteral("ZID"), group);
        if (!runDialog()) return;
    }
}

void TEntryWindow::BtnEditClick()
{
    if (!BeginEdit()) return;
    if (!Query1()->Edit()) return;
    runDialog();
}

bool TEntryWindow::eventFilter(QObject* o, QEvent* e)
{
    if (o == DBGrid1() && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only a plain Enter on an existing row; with modifiers the key goes on to the base class.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::NoModifier &&
            Query1()->Active() && Query1()->RecNo() >= 0) {
            // The key is used up even when editing cannot start, so it never reaches the grid.
            if (!BeginEdit() || !Query1()->Edit()) return true;
            bool refreshed = false;
            // A list read again starts at its first row: there is no "next" of the edited one.
            if (runDialog(&refreshed) && !refreshed && Query1()->RecNo() < Query1()->RecordCount() - 1) Query1()->Next();
            return true;
        }
    }
    return TBasicDataFLInputForm::eventFilter(o, e);
}

void TEntryWindow::btnImportClick()
{
    if (!BeginImport()) return;
    if (!m_zhu->SelectedNode()) return;
    if (m_zhu->SelectedCode() == QLatin1String(RootClassCode)) {
        InformKey(this, QStringLiteral("plsselzhu"));
        return;
    }
    // Entries are imported into the selected group; what the list joins in
    // about the athlete or collective and the event is never written.
    const TFieldsEx group = {{QStringLiteral("ZID"), m_zhu->SelectedCode()}};
    // Individual entries are imported into kf_ge_ren_bi_sai and collective ones into
    // kf_tuan_ti_bi_sai; the last list names the joined columns that are left out.
    if (m_kind == ZhuKind::Individual)
        ShowImportWizard(QStringLiteral("kf_ge_ren_bi_sai"), DBGrid1(), group, {},
                         {QStringLiteral("YDYName"), QStringLiteral("YDYSex"), QStringLiteral("YDYBirthDay"),
                          QStringLiteral("DBDID"), QStringLiteral("DBDName"), QStringLiteral("XMName")},
                         this);
    else
        ShowImportWizard(QStringLiteral("kf_tuan_ti_bi_sai"), DBGrid1(), group, {},
                         {QStringLiteral("TTName"), QStringLiteral("DBDID"), QStringLiteral("DBDName"), QStringLiteral("XMName")},
                         this);
    // Read again after the wizard, whatever it did, so imported rows show up.
    RefreshData();
}
