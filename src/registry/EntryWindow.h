#pragma once
// What the individual and the collective entries windows share: the group
// tree at the left (TZhuTree), the ">" handle over the grid's focused row
// that drags an entry onto a group, the delegation and event filter boxes,
// the qualified search names, the report variables "DBD" and "XM", and the
// add/edit flow around the window's entry dialog. An entry is keyed by
// (YDYID, XMID) or (TTID, XMID); its marks, score and place are typed by the
// operator and stored as typed.
#include "forms/BasicDataFLInputU.h"
#include "registry/ZhuTree.h"

#include <QLabel>
#include <QPoint>
#include <QPointer>

class QFrame;
class QMimeData;
class TKeyComboBox;
class TSPBtnClearComoBox;
class TEntryInputForm;

// The small ">" panel at the left edge of the grid's focused row. The
// operator drags it onto a group of the tree; the drag carries the entry's
// key and event code, so the drop moves the entry that was picked up.
class TEntryRowHandle : public QLabel {
    Q_OBJECT
public:
    TEntryRowHandle(TBaseDataForm* window, QString entryKey);

    static constexpr const char* MimeType = "application/x-dorvex-entry";
    static QMimeData* EntryMime(const QString& key, const QString& xmid);
    // The entry a drag carries; false for anything else.
    static bool EntryOf(const QMimeData* mime, QString* key, QString* xmid);

    // Puts the handle at the focused row (hidden without one or when the row
    // is scrolled out of sight).
    void Place();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The grid and the data set, not the window: the grid's last events and
    // the data set's last signals can arrive while the window is being
    // destroyed, when asking the window for them is no longer allowed.
    QPointer<TDBGridH> m_grid;
    QPointer<DataSet> m_query;
    QString m_key;
    QPoint m_pressAt;
    bool m_pressed = false;
};

class TEntryWindow : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    TEntryWindow(ZhuKind kind, QWidget* parent);

    ZhuKind Kind() const { return m_kind; }
    // YDYID or TTID: the entry's key besides XMID.
    QString EntryKey() const { return m_tables.entryKey; }
    TZhuTree* Zhu() const { return m_zhu; }
    TEntryRowHandle* RowHandle() const { return m_handle; }

    TKeyComboBox* cboDBD() const { return m_cboDBD; }
    TSPBtnClearComoBox* sbtnClearDBD() const { return m_clearDBD; }
    TKeyComboBox* cboXM() const { return m_cboXM; }
    TSPBtnClearComoBox* sbtnClearXM() const { return m_clearXM; }
    // Filter boxes: slot 2 the delegation, slot 3 the event, then fetch.
    void cboDBDChange();
    void cboXMChange();

    void LoadTree() override;
    void TreeView1Click() override;
    // Only entries move: a drop of the row handle (or of entry data) onto a
    // group. Nodes of the tree itself are not moved here.
    void TreeView1DragDrop(QDropEvent* e, QTreeWidgetItem* target, QTreeWidgetItem* dragged) override;
    void AdjustSearchCondition() override;
    // "DBD" and "XM", without regard to case: the filter boxes' texts.
    bool frxReport1GetValue(const QString& name, QVariant* value) override;

    // Adds entries into the selected group (not the root) until the dialog
    // is cancelled.
    void BtnAddClick() override;
    void BtnEditClick() override;
    void btnImportClick() override;

protected:
    void FormShow() override;
    // Enter on a row of the grid edits it; after OK the next row is the
    // current one, so a results desk goes down the list by Enter alone.
    bool eventFilter(QObject* o, QEvent* e) override;

    // The window's entry dialog, on nothing yet.
    virtual std::unique_ptr<TEntryInputForm> CreateDialog() = 0;
    // Writes what the row shows of its athlete or collective (not part of
    // the entry) after the dialog's OK.
    virtual void FillEntrant(const TEntryInputForm& dialog) = 0;

private:
    // The dialog on the current row (inserting or editing) until it is
    // saved or cancelled. True when saved.
    bool runDialog(bool* refreshed = nullptr);
    TKeyComboBox* addFilter(const char* panel, const char* label, const QString& caption, const char* box,
                            const char* clear, TSPBtnClearComoBox** clearOut);

    ZhuKind m_kind;
    ZhuTables m_tables;
    TZhuTree* m_zhu = nullptr;
    TEntryRowHandle* m_handle = nullptr;
    TKeyComboBox* m_cboDBD = nullptr;
    TSPBtnClearComoBox* m_clearDBD = nullptr;
    TKeyComboBox* m_cboXM = nullptr;
    TSPBtnClearComoBox* m_clearXM = nullptr;
};

// The columns an entry row is written with: key, XMID, ZID, the nine marks,
// the chief judge's mark, the final score, the place and the remark.
QStringList EntryColumns(const QString& entryKey);
// The grid columns of the results: the nine marks, the chief judge's mark,
// the final score, the place and the remark.
QList<TGridColumn> ResultColumns();
