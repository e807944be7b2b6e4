#pragma once
// Small pieces the register windows and their dialogs share: the required-
// field complaint, the add/edit caption suffix and the message boxes whose
// texts and captions come from message keys.
#include <QMessageBox>
#include <QString>

class DataSet;
class QLabel;
class QWidget;

// When the trimmed text of `edit` is empty: a balloon under it ("notEmpty"
// formatted with the label's caption), the focus goes there, and false.
bool RequireText(QWidget* edit, const QString& text, const QLabel* label);
// A balloon with the "MTInformation" title under `edit` and the focus there.
void ComplainAt(QWidget* edit, const QString& text);

// "caption - <xg>" while the data set is being edited, "caption - <zj>" while
// it is inserting, the caption alone otherwise.
QString StateCaption(const QString& caption, const DataSet* ds);

// Message boxes with the texts of message keys.
void InformKey(QWidget* parent, const QString& key);
void InformText(QWidget* parent, const QString& text);
void ShowErrorText(QWidget* parent, const QString& text);
// Yes/No question under "MTInformation", No the default button.
bool AskYesNo(QWidget* parent, const QString& text);

// Escaped text for a statement where it stands between double quotes.
QString Quoted(const QString& text);
