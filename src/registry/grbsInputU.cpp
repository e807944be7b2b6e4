/*
 * Specialises the shared entry dialog for athletes: its entrant box lists kf_yun_dong_yuan and its
 * picker button opens the athlete picker.
 */
#include "registry/grbsInputU.h"

#include "data/DMU.h"
#include "forms/controls/KeyComboBox.h"
#include "registry/RegistryCommon.h"
#include "registry/ydyU.h"

TFrmgrbsInput::TFrmgrbsInput(QWidget* parent)
    : TEntryInputForm(ZhuKind::Individual, parent)
{
    setObjectName(QStringLiteral("FrmgrbsInput"));
    setWindowTitle(QStringLiteral("个人参赛及成绩"));
    setHelpContext(HelpContextNumber);
}

void TFrmgrbsInput::LoadEntrants(const QString& onlyKey)
{
    QStringList items;
    // An empty key lists every athlete; otherwise only the athlete with that YDYID is listed.
    TDM::Instance()->LoadKeyTextList(items, QStringLiteral("kf_yun_dong_yuan"),
                                     onlyKey.isEmpty() ? QString() : QStringLiteral("YDYID=") + Quoted(onlyKey),
                                     QStringLiteral("YDYName"), QStringLiteral("YDYID"));
    cboYDY()->clear();
    cboYDY()->addItems(items);
    cboYDY()->setCurrentIndex(-1);
}

void TFrmgrbsInput::btnSelEntrantClick()
{
    // The refill callback reloads every athlete, not only the one selected.
    PickInto<TFrmGetydy>(this, cboEntrant(), QStringLiteral("YDYID"), [this] { LoadEntrants(QString()); });
}
