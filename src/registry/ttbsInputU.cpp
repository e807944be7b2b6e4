/*
 * Specialises the shared entry dialog for collectives. The first box and its label are renamed and
 * relabelled, the box is filled from kf_tuan_ti, and the picker button opens the collective
 * picker.
 */
#include "registry/ttbsInputU.h"

#include "data/DMU.h"
#include "forms/controls/KeyComboBox.h"
#include "registry/RegistryCommon.h"
#include "registry/TuanU.h"

#include <QLabel>
#include <QToolButton>

TFrmttbsInput::TFrmttbsInput(QWidget* parent)
    : TEntryInputForm(ZhuKind::Collective, parent)
{
    setObjectName(QStringLiteral("FrmttbsInput"));
    setWindowTitle(QStringLiteral("集体参赛及成绩"));
    setHelpContext(HelpContextNumber);
    // The shared layout's first box chooses a collective here.
    cboTT()->setObjectName(QStringLiteral("cboTT"));
    btnSelTT()->setObjectName(QStringLiteral("btnSelTT"));
    btnSelTT()->setAccessibleName(QStringLiteral("选择集体"));
    cboEntrantLabel()->setObjectName(QStringLiteral("cboTT_EditLabel"));
    // The property ties the label to its box under the box's new name.
    cboEntrantLabel()->setProperty("editLabelOf", QStringLiteral("cboTT"));
    cboEntrantLabel()->setText(QStringLiteral("*集体"));
}

void TFrmttbsInput::LoadEntrants(const QString& onlyKey)
{
    QStringList items;
    // An empty key lists every collective; otherwise only the collective with that TTID is listed.
    TDM::Instance()->LoadKeyTextList(items, QStringLiteral("kf_tuan_ti"),
                                     onlyKey.isEmpty() ? QString() : QStringLiteral("TTID=") + Quoted(onlyKey),
                                     QStringLiteral("TTName"), QStringLiteral("TTID"));
    cboTT()->clear();
    cboTT()->addItems(items);
    cboTT()->setCurrentIndex(-1);
}

void TFrmttbsInput::btnSelEntrantClick()
{
    // The refill callback reloads every collective, so a register changed inside the picker shows
    // in full.
    PickInto<TFrmGetTuan>(this, cboEntrant(), QStringLiteral("TTID"), [this] { LoadEntrants(QString()); });
}
