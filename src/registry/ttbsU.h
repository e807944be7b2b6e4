#pragma once
// Collective entries and results: every entry of kf_tuan_ti_bi_sai with its
// collective, the collective's delegation, event and group, beside the
// group tree of kf_zhu_bie_tt. Its reports also receive the members of the
// listed collectives ("frxDBDataset2").
#include "registry/EntryWindow.h"

namespace report {
class TableDataSource;
}

class TFrmttbs : public TEntryWindow {
    Q_OBJECT
public:
    explicit TFrmttbs(QWidget* parent = nullptr);

    static constexpr int HelpContextNumber = 201;

    // The members statement for the listed entries: each member of a listed
    // collective once per grouped entry of that collective (none for an
    // empty list).
    QString MembersSQL() const;
    // Opens the members data set, hands its rows to the report and closes it.
    QList<std::shared_ptr<const report::ReportDataSource>> ReportDataSources() override;
    // The members rows the last print, preview or design received.
    std::shared_ptr<const report::TableDataSource> LastMembers() const { return m_lastMembers; }
    DataSet* Members() const { return m_members; }

protected:
    std::unique_ptr<TEntryInputForm> CreateDialog() override;
    // The collective's name, for display.
    void FillEntrant(const TEntryInputForm& dialog) override;

private:
    DataSet* m_members = nullptr;
    std::shared_ptr<const report::TableDataSource> m_lastMembers;
};
