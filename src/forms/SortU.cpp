/*
 * Builds the three-level sort dialog on the base modal form's client panel and maps a level number
 * to its field box and descending button. SetLevels fills every box with the same list and
 * preselects a column and direction per level; LevelField and LevelDescending read the operator's
 * choice back.
 */
#include "forms/SortU.h"
#include "ui_SortU.h"

TfrmSort::TfrmSort(QWidget* parent)
    : TBaseModalForm(parent)
    , m_ui(std::make_unique<Ui::frmSort>())
{
    m_ui->setupUi(clientPanel());
    setObjectName(QStringLiteral("frmSort"));
    setWindowTitle(QStringLiteral("排序"));
    setHelpContext(8);
}

TfrmSort::~TfrmSort() = default;

// Levels 0 and 1 map to the first two boxes; any other number, negative ones included, gives the
// third.
QComboBox* TfrmSort::cboFields(int level) const
{
    switch (level) {
    case 0: return m_ui->cboFields1;
    case 1: return m_ui->cboFields2;
    default: return m_ui->cboFields3;
    }
}

QRadioButton* TfrmSort::rbDesc(int level) const
{
    switch (level) {
    case 0: return m_ui->rbDesc1;
    case 1: return m_ui->rbDesc2;
    default: return m_ui->rbDesc3;
    }
}

void TfrmSort::SetLevels(const QStringList& items, const std::array<int, 3>& positions,
                         const std::array<bool, 3>& descending)
{
    const std::array<QRadioButton*, 3> asc{m_ui->rbAsc1, m_ui->rbAsc2, m_ui->rbAsc3};
    for (int level = 0; level < 3; ++level) {
        QComboBox* box = cboFields(level);
        box->clear();
        box->addItems(items);
        // Position 2 selects entry 3; -1, or a position past the list, gives entry 0, the empty
        // one.
        const int at = positions[size_t(level)] + 1; // items begin with the empty entry
        box->setCurrentIndex(at > 0 && at < box->count() ? at : 0);
        if (descending[size_t(level)]) rbDesc(level)->setChecked(true);
        else asc[size_t(level)]->setChecked(true);
    }
}

QString TfrmSort::LevelField(int level) const { return cboFields(level)->currentText(); }

bool TfrmSort::LevelDescending(int level) const { return rbDesc(level)->isChecked(); }
