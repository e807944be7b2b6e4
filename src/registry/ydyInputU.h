#pragma once
// The athlete dialog: the athlete's own columns (bound to the row of the
// caller's data set), the delegation, the individual events the athlete
// enters with their competition group, and the photograph. The dialog never
// posts the row: the caller posts and applies it and then calls SaveEntries
// and SavePhoto, which write the entries and the picture by the code typed.
#include "forms/BaseModalForm.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace Ui {
class FrmydyInput;
}
class TFitPicture;
#include "data/DataSet.h"
class TDataBinder;
class TKeyComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

// The date of birth an identity-card number holds: 18 characters give
// year 7-10, month 11-12, day 13-14; 15 characters give "19" + 7-8, month
// 9-10, day 11-12 (positions from 1).
enum class IdCardDate { NotApplicable, Valid, Malformed };
IdCardDate BirthDayFromIdCard(const QString& idcard, QDate* date);

class TFrmydyInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmydyInput(QWidget* parent = nullptr);
    ~TFrmydyInput() override;

    static constexpr int HelpContextNumber = 102;
    // Pictures from this size on are confirmed before they are taken.
    static constexpr qint64 BigPictureBytes = 32 * 1024;

    void SetDataSource(DataSet* ds);
    DataSet* DataSource() const { return m_ds; }
    // The athlete code at opening of an edit (empty for a new athlete).
    void setOldYDYID(const QString& code) { m_oldYDYID = code; }

    // Fills the events list and ticks the athlete's entries; fills the group
    // box and selects the group of the athlete's entries. False (the
    // server's text in *error) when the entries could not be read: the
    // list is disabled and a save leaves the stored entries as they are.
    bool LoadEntries(QString* error = nullptr);
    // Writes the ticked events (an unticked entry that already has a final
    // score stays) and moves every entry of the athlete into the chosen
    // group. False with the server's text at the first failed statement.
    bool SaveEntries(QString* error = nullptr);
    // Writes the photograph (or NULL) into the athlete's row; a photograph
    // that could not be read when the dialog opened, and was not replaced
    // or cleared since, stays as it is stored.
    bool SavePhoto(QString* error = nullptr);

    // Photograph operations behind the five buttons.
    void OpenPicture();                          // file dialog, then LoadPictureFile
    bool LoadPictureFile(const QString& fileName); // with the checks and questions
    void CopyPicture();
    bool PastePicture();
    void ClearPicture();
    void TakePhoto();
    // Shows the picture in the system's viewer from the temporary folder.
    void ShowPictureFullSize();
    bool HasPicture() const { return !m_photo.isEmpty(); }
    const QByteArray& PictureBytes() const { return m_photo; }
    // Largest picture the server takes in one statement (hexadecimal text
    // doubles its size) and that fits the column.
    static qint64 MaxPictureBytes(unsigned long maxAllowedPacket);

    // Leaving the identity-card box: the date of birth from the number.
    void edtidcardExit();
    // The delegation picker behind "...".
    void btnSelDBDClick();

    int XMColumns() const { return m_xmColumns; }
    const QStringList& GroupCodes() const { return m_groupCodes; }

    QLineEdit* edtYDYID() const;
    QLineEdit* edtYDYName() const;
    QLineEdit* edtidcard() const;
    TKeyComboBox* cboDBD() const;
    TKeyComboBox* cboZhu() const;
    QListWidget* clbXM() const;
    TFitPicture* Image1() const;
    QToolButton* photoButton(int index) const; // 0 open .. 4 camera

    void accept() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool setPicture(const QByteArray& bytes, QString* format = nullptr);
    void showPicture();
    void layoutEventColumns();

    std::unique_ptr<Ui::FrmydyInput> m_ui;
    QPointer<DataSet> m_ds;
    TDataBinder* m_binder = nullptr;
    QString m_oldYDYID;
    QStringList m_groupCodes; // parallel to the group box's items
    QByteArray m_photo;       // the picture's bytes in its own format
    bool m_photoUnread = false; // the stored photograph could not be read
    int m_xmColumns = 1;
};
