/*
 * Edits one athlete row in a modal dialog: fields bound through TDataBinder, delegation and group
 * boxes, a check list of individual events and a photograph. FormShow reads the entries, the group
 * and the picture for the athlete code. Accept validates the input and writes the typed values
 * into the record. SaveEntries and SavePhoto write the entries and the picture with their own
 * statements on the global connection. The picture is held as bytes in m_photo, set through
 * setPicture from a file, the clipboard or the camera, and left untouched in the table when it
 * could not be read.
 */
#include "registry/ydyInputU.h"
#include "data/TreeCode.h"
#include "registry/CheckList.h"
#include "ui_ydyInputU.h"
#include "forms/controls/FitPicture.h"

#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/UiHelpers.h"
#include "common/User.h"
#include "data/DMU.h"
#include "forms/controls/DataBinder.h"
#include "i18n/Language.h"
#include "registry/CameraU.h"
#include "registry/RegistryCommon.h"
#include "registry/dbdU.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>

namespace {
// This is the largest value the photograph column takes; a picture must fit both this and the
// packet limit.
constexpr qint64 kPictureColumnCapacity = 16777215; // mediumblob
// Room for the statement around the hexadecimal picture text.
constexpr qint64 kStatementOverhead = 256;

// Why a picture of `size` bytes cannot be stored; empty when it can.
QString PictureTooLargeText(qint64 size)
{
    // The limit is checked against the packet size the server reports now. For example, a
    // 3,000,000-byte picture against a 4,194,304-byte packet exceeds the 2,097,024-byte limit, and
    // the text gives 2929, 2047 and 4096 KB.
    const unsigned long packet = TDM::Instance()->dmglobal.MaxAllowedPacket();
    const qint64 max = TFrmydyInput::MaxPictureBytes(packet);
    if (size <= max) return {};
    return FormatText(MessageText(QStringLiteral("PicTooLarge")),
                      {int(size / 1024), int(max / 1024), int(packet / 1024)});
}

} // namespace

IdCardDate BirthDayFromIdCard(const QString& idcard, QDate* date)
{
    QString y, m, d;
    // An 18-character number holds the year at positions 6 to 9, the month at 10 and 11 and the
    // day at 12 and 13.
    if (idcard.size() == 18) {
        y = idcard.mid(6, 4);
        m = idcard.mid(10, 2);
        d = idcard.mid(12, 2);
    } else if (idcard.size() == 15) {
        // A 15-character number has a two-digit year, read as 19xx. For example, the digits 900215
        // at positions 6 to 11 give 1990-02-15.
        y = QStringLiteral("19") + idcard.mid(6, 2);
        m = idcard.mid(8, 2);
        d = idcard.mid(10, 2);
    } else {
        // Any other length, the empty text included, is not treated as an identity number.
        return IdCardDate::NotApplicable;
    }
    // Only the date digits are checked; the other characters may be anything.
    for (const QString* part : {&y, &m, &d})
        for (QChar c : *part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return IdCardDate::Malformed;
    const QDate result(y.toInt(), m.toInt(), d.toInt());
    // Digits that name no real day, such as month 02 with day 30, count as malformed.
    if (!result.isValid()) return IdCardDate::Malformed;
    // The date is written only on success, and only when a pointer was given.
    if (date) *date = result;
    return IdCardDate::Valid;
}

TFrmydyInput::TFrmydyInput(QWidget* parent)
    : TBaseModalInputForm(parent)
    , m_ui(std::make_unique<Ui::FrmydyInput>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("FrmydyInput"));
    setWindowTitle(QStringLiteral("参赛运动员"));
    setHelpContext(HelpContextNumber);
    m_binder = new TDataBinder(this);
    // OK can be used only with the athlete right; without it the dialog can only be cancelled.
    BitBtn1()->setEnabled(Granted(Right::ydy));

    QStringList items;
    // Delegations are loaded once here; PickDelegationInto refills the box later if the register
    // has changed.
    TDM::Instance()->LoadKeyTextList(items, QStringLiteral("kf_dai_biao_dui"), {}, QStringLiteral("DBDName"),
                                     QStringLiteral("DBDID"));
    m_ui->cboDBD->addItems(items);
    m_ui->cboDBD->setCurrentIndex(-1);

    // The event filter routes the list's resizes and the picture's clicks to eventFilter.
    m_ui->Image1->installEventFilter(this);
    m_ui->clbXM->installEventFilter(this);
    m_ui->clbXM->setWrapping(true);
    connect(m_ui->edtidcard, &QLineEdit::editingFinished, this, &TFrmydyInput::edtidcardExit);
    connect(m_ui->btnSelDBD, &QToolButton::clicked, this, &TFrmydyInput::btnSelDBDClick);
    connect(m_ui->sbtnOpen, &QToolButton::clicked, this, &TFrmydyInput::OpenPicture);
    connect(m_ui->sbtnCopy, &QToolButton::clicked, this, &TFrmydyInput::CopyPicture);
    connect(m_ui->sbtnPaste, &QToolButton::clicked, this, &TFrmydyInput::PastePicture);
    connect(m_ui->sbtnClear, &QToolButton::clicked, this, &TFrmydyInput::ClearPicture);
    connect(m_ui->sbtnCamera, &QToolButton::clicked, this, &TFrmydyInput::TakePhoto);
}

TFrmydyInput::~TFrmydyInput() = default;

QLineEdit* TFrmydyInput::edtYDYID() const { return m_ui->edtYDYID; }
QLineEdit* TFrmydyInput::edtYDYName() const { return m_ui->edtYDYName; }
QLineEdit* TFrmydyInput::edtidcard() const { return m_ui->edtidcard; }
TKeyComboBox* TFrmydyInput::cboDBD() const { return m_ui->cboDBD; }
TKeyComboBox* TFrmydyInput::cboZhu() const { return m_ui->cboZhu; }
QListWidget* TFrmydyInput::clbXM() const { return m_ui->clbXM; }
TFitPicture* TFrmydyInput::Image1() const { return m_ui->Image1; }

QToolButton* TFrmydyInput::photoButton(int index) const
{
    QToolButton* b[] = {m_ui->sbtnOpen, m_ui->sbtnCopy, m_ui->sbtnPaste, m_ui->sbtnClear, m_ui->sbtnCamera};
    // Indexes 0 to 4 follow open, copy, paste, clear and camera; any other index gives null.
    return index >= 0 && index < 5 ? b[index] : nullptr;
}

void TFrmydyInput::SetDataSource(DataSet* ds)
{
    m_ds = ds;
    m_binder->SetDataSet(ds);
    m_binder->BindChildren(clientPanel());
}

void TFrmydyInput::FormShow()
{
    TBaseModalInputForm::FormShow();
    // The glyph names line up with photoButton's order.
    const char* glyphs[] = {"FolderOpen", "Copy", "Paste", "Delete", "Camra"};
    for (int i = 0; i < 5; ++i) photoButton(i)->setIcon(NamedIcon(QString::fromLatin1(glyphs[i])));
    setWindowTitle(StateCaption(windowTitle(), m_ds));
    // What cannot be read now is kept as stored, and the operator is told.
    QString unread;
    // Entries are read first, so their failure is the one reported. A picture failure is named
    // only when the entries were read.
    LoadEntries(&unread);
    QByteArray bytes;
    TDM* dm = TDM::Instance();
    if (dm->LoadPictureFromTable(QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"), m_ui->edtYDYID->text(),
                                 nullptr, QStringLiteral("Photograph"), &bytes)) {
        setPicture(bytes);
    } else {
        // ClearPicture resets m_photoUnread, so the flag must be set after it, from the
        // connection's error state.
        ClearPicture();
        // No picture and a failed read look alike; the failed read leaves its error behind.
        m_photoUnread = dm->dmglobal.HasError();
        if (m_photoUnread && unread.isEmpty()) unread = dm->GetErrorText();
    }
    // With an unread picture the photo buttons stay disabled, so the stored picture cannot be
    // replaced and SavePhoto leaves it alone.
    for (int i = 0; i < 5; ++i) photoButton(i)->setEnabled(!m_photoUnread);
    // A single message covers whatever could not be read.
    if (!unread.isEmpty()) ShowServerError(this, QStringLiteral("RecordPartNotRead"), unread);
    m_ui->PageControl1->setCurrentIndex(0);
    m_ui->edtYDYName->setFocus();
    // The event columns are laid out once the list has the size it is shown with.
    layoutEventColumns();
}

// ---- entries ---------------------------------------------------------------

bool TFrmydyInput::LoadEntries(QString* error)
{
    TDM* dm = TDM::Instance();
    QStringList items;
    // The events offered are those that CollectiveClassCondition(false) selects.
    dm->LoadKeyTextList(items, QStringLiteral("kf_bi_sai_xiang_mu"),
                        CollectiveClassCondition(false),
                        QStringLiteral("XMName"), QStringLiteral("XMID"));
    const QString code = m_ui->edtYDYID->text();
    // A new athlete has no code yet, so no query is given and nothing is checked. Otherwise the
    // athlete's entries are read as code and name texts, in the same form as the list items, and
    // checked.
    const bool read = FillCheckList(m_ui->clbXM, items,
                                    code.isEmpty() ? QString()
                                                   : QStringLiteral("select concat(a.XMID,\" - \",b.XMName) from kf_ge_ren_bi_sai a,"
                                                                    "kf_bi_sai_xiang_mu b where a.XMID=b.XMID and a.YDYID=") +
                                                         Quoted(code),
                                    error);
    QStringList names;
    // m_groupCodes receives the codes in the same order as the names, so a box index is also an
    // index into it.
    dm->LoadGroupList(names, m_groupCodes, 0);
    m_ui->cboZhu->clear();
    m_ui->cboZhu->addItems(names);
    m_ui->cboZhu->setCurrentIndex(-1);
    DataSet z(&dm->dmglobal);
    // The group of the first entry row returned is selected. A code that is not found gives -1,
    // which leaves the box empty.
    if (z.Open(QStringLiteral("select ZID from kf_ge_ren_bi_sai where YDYID=") + Quoted(code)) && !z.IsEmpty() &&
        !z.IsNull(0))
        m_ui->cboZhu->setCurrentIndex(int(m_groupCodes.indexOf(z.DisplayTextAt(0, 0))));
    // The result reports only whether the event check list was read; the group read does not
    // change it.
    return read;
}

bool TFrmydyInput::SaveEntries(QString* error)
{
    Connection& c = TDM::Instance()->dmglobal;
    const QString code = m_ui->edtYDYID->text();
    // The checked events are written as the athlete's entry rows first; a failure there stops
    // before the group.
    if (!SaveChildChoices(c, IndividualEntryRows(), code, CheckListChoices(m_ui->clbXM), error)) return false;
    const int g = m_ui->cboZhu->currentIndex();
    // When no group is chosen (index -1), the group update is skipped and counts as success.
    // Otherwise the chosen code is set on the athlete's entry rows.
    return g < 0 || g >= m_groupCodes.size() || SetChildGroup(c, IndividualEntryRows(), code, m_groupCodes[g], error);
}

// ---- photograph ------------------------------------------------------------

qint64 TFrmydyInput::MaxPictureBytes(unsigned long maxAllowedPacket)
{
    // Hexadecimal text takes two characters per byte after the statement overhead. For example, a
    // 4,194,304-byte packet allows 2,097,024 bytes, a 67,108,864-byte packet is capped at the
    // column's 16,777,215, and a packet under 256 bytes gives 0.
    const qint64 byPacket = (qint64(maxAllowedPacket) - kStatementOverhead) / 2;
    return qMax<qint64>(0, qMin(byPacket, kPictureColumnCapacity));
}

bool TFrmydyInput::SavePhoto(QString* error)
{
    // A picture that could not be read is left as stored and counts as saved.
    if (m_photoUnread) return true;
    Connection& c = TDM::Instance()->dmglobal;
    const QByteArray where = " where YDYID=" + SqlTextLiteral(m_ui->edtYDYID->text());
    QByteArray sql;
    if (m_photo.isEmpty()) {
        // An empty picture sets the column to NULL.
        sql = "update kf_yun_dong_yuan set photograph=NULL" + where;
    } else {
        // A picture over the limit is refused before any statement is built.
        if (const QString tooLarge = PictureTooLargeText(m_photo.size()); !tooLarge.isEmpty()) {
            if (error) *error = tooLarge;
            return false;
        }
        sql = "update kf_yun_dong_yuan set photograph=" + SqlHexLiteral(m_photo) + where;
        // The statement as it goes out must fit the server's packet: a
        // larger one would make the server drop the connection.
        const unsigned long packet = c.MaxAllowedPacket();
        // The built statement is measured as well, since a long code in the where clause can push
        // it past the packet even when the picture passed.
        if (qint64(sql.size()) >= qint64(packet)) {
            if (error)
                *error = FormatText(MessageText(QStringLiteral("PicTooLarge")),
                                    {int(m_photo.size() / 1024), int(MaxPictureBytes(packet) / 1024), int(packet / 1024)});
            return false;
        }
    }
    if (c.ExecRaw(sql)) return true;
    // On failure the connection's error text is handed back.
    if (error) *error = c.ErrorText();
    return false;
}

bool TFrmydyInput::setPicture(const QByteArray& bytes, QString* format)
{
    // start is the offset where the picture data begins; the bytes before it are dropped and not
    // stored.
    qsizetype start = 0;
    const QString f = DetectPictureFormat(bytes, &start);
    // Unrecognised data changes nothing, and the current picture stays.
    if (f.isEmpty()) return false;
    const QByteArray pic = bytes.mid(start);
    if (f != QLatin1String("wmf") && f != QLatin1String("emf")) {
        QImage img;
        // The detected format is tried by name first, then by Qt's own detection. If neither
        // decodes the data, the picture stays as it was.
        if (!img.loadFromData(pic, f.toLatin1().constData()) && !img.loadFromData(pic)) return false;
        m_ui->Image1->setPixmap(QPixmap::fromImage(img));
    } else {
        // Metafiles are kept and written back; there is nothing to draw them with.
        m_ui->Image1->clear();
        m_ui->Image1->setText(f.toUpper());
    }
    // Only an accepted picture replaces m_photo, and these trimmed bytes are what SavePhoto
    // writes.
    m_photo = pic;
    if (format) *format = f;
    showPicture();
    return true;
}

void TFrmydyInput::showPicture()
{
    // The box fills the panel and scales the picture into it, keeping its proportions.
    m_ui->Image1->update();
}

void TFrmydyInput::OpenPicture()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), QString(),
        QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.png *.wmf *.emf *.ico);;All files (*)"));
    // A cancelled file dialog gives an empty name, and nothing happens.
    if (!file.isEmpty()) LoadPictureFile(file);
}

bool TFrmydyInput::LoadPictureFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        InformKey(this, QStringLiteral("FileDoesNotExist"), {fileName});
        return false;
    }
    const qint64 size = f.size();
    // Only the first 64 bytes are inspected; peek leaves the read position at the start for
    // readAll.
    if (DetectPictureFormat(f.peek(64)).isEmpty()) {
        InformKey(this, QStringLiteral("NotAPicture"), {fileName});
        return false;
    }
    // Refused before anything is sent: the server would drop the statement.
    if (const QString tooLarge = PictureTooLargeText(size); !tooLarge.isEmpty()) {
        InformText(this, tooLarge);
        return false;
    }
    const qint64 kb = size / 1024;
    // At or above BigPictureBytes the operator must confirm, and is told the size in KB and MB.
    // For example, 3072 KB shows as 3072 and 3.0.
    if (kb >= BigPictureBytes / 1024 &&
        !AskYesNoKey(this, QStringLiteral("BigPic"), {double(kb), double(kb) / 1024.0}))
        return false;
    // The full content can still fail to decode even when its header was recognised.
    if (!setPicture(f.readAll())) {
        InformKey(this, QStringLiteral("NotAPicture"), {fileName});
        return false;
    }
    return true;
}

void TFrmydyInput::CopyPicture()
{
    const QPixmap p = m_ui->Image1->pixmap();
    // Copying needs both stored bytes and a pixmap drawn in the box.
    if (!m_photo.isEmpty() && !p.isNull()) QGuiApplication::clipboard()->setImage(p.toImage());
}

bool TFrmydyInput::PastePicture()
{
    const QImage img = QGuiApplication::clipboard()->image();
    if (img.isNull()) {
        InformKey(this, QStringLiteral("NoClipboardPicture"));
        return false;
    }
    // A clipboard picture has no file format of its own: it is kept as PNG.
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // The limit applies to the PNG bytes, since these are what would be stored.
    if (const QString tooLarge = PictureTooLargeText(png.size()); !tooLarge.isEmpty()) {
        InformText(this, tooLarge);
        return false;
    }
    return setPicture(png);
}

void TFrmydyInput::ClearPicture()
{
    // Clearing also drops the unread flag, so a later SavePhoto writes NULL.
    m_photoUnread = false;
    m_photo.clear();
    m_ui->Image1->clear();
}

namespace {
// The athlete code as part of a file name in the temporary folder.
QString TempPictureBase(const QString& code)
{
    // For example, the code " A/1 " gives "A_1", and an empty code gives "photo".
    QString name = code.trimmed();
    for (QChar& ch : name)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':')) ch = QLatin1Char('_');
    if (name.isEmpty()) name = QStringLiteral("photo");
    return TempFolder() + name;
}
} // namespace

void TFrmydyInput::TakePhoto()
{
    TFrmCamera camera(this);
    if (camera.exec() != QDialog::Accepted) return;
    const QString file = TempPictureBase(m_ui->edtYDYID->text()) + QStringLiteral(".jpg");
    // Any old file with this name is removed first, so a failed capture cannot load a stale
    // picture.
    QFile::remove(file);
    camera.VideoCapture1()->SaveFrameToJpeg(file, 80);
    QFile f(file);
    // A missing file and an undecodable frame are both reported as a missing file.
    if (!f.open(QIODevice::ReadOnly) || !setPicture(f.readAll()))
        ShowErrorKey(this, QStringLiteral("FileDoesNotExist"), {file});
}

void TFrmydyInput::ShowPictureFullSize()
{
    if (m_photo.isEmpty()) return;
    // The picture goes to a temporary file named after the athlete code and is shown from there.
    const QString file = SavePictureToTempFile(m_photo, TempPictureBase(m_ui->edtYDYID->text()));
    if (!file.isEmpty()) ShowPictureFile(file);
}

// ---- fields ----------------------------------------------------------------

void TFrmydyInput::edtidcardExit()
{
    QDate born;
    switch (BirthDayFromIdCard(m_ui->edtidcard->text(), &born)) {
    case IdCardDate::NotApplicable:
        // Lengths other than 15 or 18 are ignored without a message.
        return;
    case IdCardDate::Malformed:
        InformKey(this, QStringLiteral("InvalidIDCard"), {m_ui->edtidcard->text()});
        return;
    case IdCardDate::Valid:
        break;
    }
    // Without a data set the date is not stored.
    if (!m_ds) return;
    // A row still in browse state is put into edit state before the birthday is written.
    if (m_ds->state() == DataSet::State::Browse) m_ds->Edit();
    m_ds->SetValue(QStringLiteral("YDYBirthDay"), born);
}

// The result is not needed: a cancelled pick keeps the box's choice, and a changed register is
// refilled either way.
void TFrmydyInput::btnSelDBDClick() { PickDelegationInto(this, m_ui->cboDBD); }

void TFrmydyInput::layoutEventColumns()
{
    QListWidget* list = m_ui->clbXM;
    // One column is given per 150 pixels of width, at least one. For example, 480 pixels give 3
    // and 100 pixels give 1.
    m_xmColumns = qMax(1, list->width() / 150);
    LayoutCheckListColumns(list, m_xmColumns);
}

bool TFrmydyInput::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_ui->clbXM && e->type() == QEvent::Resize) layoutEventColumns();
    if (o == m_ui->Image1 && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        ShowPictureFullSize();
    // Every event also goes on to the base filter, including the ones handled here.
    return TBaseModalInputForm::eventFilter(o, e);
}

void TFrmydyInput::accept()
{
    const QString code = m_ui->edtYDYID->text();
    // The checks run in order, and the first failure returns and keeps the dialog open.
    if (!RequireText(m_ui->edtYDYID, code, m_ui->edtYDYID_EditLabel)) return;
    // m_oldYDYID holds the code the row had when the edit began, so an unchanged code on an edited
    // row is not reported as taken.
    if (!RequireFreeCode(m_ui->edtYDYID, m_ds, m_oldYDYID, QStringLiteral("kf_yun_dong_yuan"), QStringLiteral("YDYID"),
                         QStringLiteral("YDYExists")))
        return;
    if (!RequireText(m_ui->edtYDYName, m_ui->edtYDYName->text(), m_ui->edtYDYName_EditLabel)) return;
    // A delegation is required, and text of only spaces counts as empty.
    if (m_ui->cboDBD->currentText().trimmed().isEmpty()) {
        InformKey(this, QStringLiteral("notEmpty"), {m_ui->cboDBD_EditLabel->text()});
        m_ui->cboDBD->setFocus();
        return;
    }
    if (!AcceptCodePageText(this)) return;
    QString error;
    // Values reach the record only after every check passed. A binder failure shows its text and
    // keeps the dialog open.
    if (!m_binder->UpdateRecord(&error)) {
        ShowErrorText(this, error);
        return;
    }
    TBaseModalInputForm::accept();
}
