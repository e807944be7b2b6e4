#pragma once
// Small pieces the register windows and their dialogs share: the required-
// field complaint, the add/edit caption suffix, the dialog that keeps a
// refused row. Message boxes come from common/MessageBoxes.h.
#include "common/MessageBoxes.h"
#include "forms/BasicDataFLInputU.h"
#include "forms/CodePageText.h"

#include <QList>
#include <QPair>

#include <QString>
#include <functional>
#include <optional>

class DataSet;
class QAction;
class QDialog;
class QMenu;
class QObject;
class QLabel;
class QLineEdit;
class QWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TKeyComboBox;
class TBaseDataForm;

// When the trimmed text of `edit` is empty: a balloon under it ("notEmpty"
// formatted with the label's caption), the focus goes there, and false.
bool RequireText(QWidget* edit, const QString& text, const QLabel* label);
// A balloon with the "MTInformation" title under `edit` and the focus there.
void ComplainAt(QWidget* edit, const QString& text);

// "caption - <xg>" while the data set is being edited, "caption - <zj>" while
// it is inserting, the caption alone otherwise.
QString StateCaption(const QString& caption, const DataSet* ds);

// The code of a new row, or the changed code of an edited row, must not be
// in table.column yet; otherwise a balloon with the text of `existsKey`
// under the code box and false. A count that fails refuses too, with the
// server's text.
bool RequireFreeCode(QLineEdit* edit, const DataSet* ds, const QString& oldCode, const QString& table,
                     const QString& column, const QString& existsKey);

// Whether table has rows matching condition. A count that fails shows the
// server's text and gives nothing: the caller refuses what it guards.
std::optional<bool> HasRecords(QWidget* parent, const QString& table, const QString& condition);
// The table a tree action works on, opened when it is not open yet; a
// failure is shown ("TreeNotRead" with the server's text) and false.
bool OpenTreeTable(QWidget* parent, DataSet* table);
// Writes the next free code of table.column into the same field of the
// current record of `ds`; when the code cannot be found the server's text
// is shown, the new record dropped, and false.
bool SetNewCode(QWidget* parent, DataSet* ds, const QString& table, const QString& column);
// Saves the record being edited in `ds` and what `children` writes (its
// entries, members, group, photograph) in one transaction: all or nothing.
// On failure the server's text is shown and the record's change stays
// pending in `ds`, so the dialog can show it again.
bool SaveRecordWithChildren(QWidget* parent, DataSet* ds, const std::function<bool(QString& error)>& children);

// Shows `dialog` (on the row of `ds`, in insert or edit state) until `save`
// succeeds. A row the server refuses (save shows why) comes back into the
// same dialog with everything typed; Cancel drops the row and its pending
// change. True when saved.
bool ExecUntilSaved(QDialog& dialog, DataSet* ds, const std::function<bool()>& save);

// A tree node's typed name was not saved: the node shows its stored name
// again, and its editor opens again on what was typed once the editor that
// delivered it has closed (Escape there leaves the stored name).
void EditNodeAgain(QTreeWidget* tree, QTreeWidgetItem* node, const QString& stored);

// A translated menu item of a window's own menu.
QAction* AddMenuItem(QMenu* menu, QObject* owner, const char* name, const QString& caption);

// A filter box of a register: slot `slot` of the browser's filter becomes
// "column=<key of the box>" (empty when nothing is chosen), then the list is
// read again.
void ApplyKeyFilter(TBaseDataForm* window, int slot, const QString& column, const TKeyComboBox* box);

// Writes the delegation chosen in a "code - name" box into the record:
// DBDID its code, DBDName its name (at most 255 characters).
void SetDelegationFields(DataSet* ds, const TKeyComboBox* box);

// The athlete's photograph, shown by every tree window whose grid has a
// YDYID column (athletes, members, individual entries).
TBasicDataFLInputForm::PhotoSource AthletePhoto();

// Escaped text for a statement where it stands between double quotes.
QString Quoted(const QString& text);

// Rewrites bare column names of a search condition into qualified ones
// (joined statements name some columns in several tables). Names compare
// without regard to case and as whole words; quoted text and names that are
// already qualified stay as they are. Each name is rewritten once, by the
// first pair that names it.
QString QualifyColumns(const QString& condition, const QList<QPair<QString, QString>>& names);
