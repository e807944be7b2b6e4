#pragma once
#include <QComboBox>

// A combo box that announces every drop-down before its list opens, so the
// owner can refill the list with fresh items first.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        emit DropDown();
        QComboBox::showPopup();
    }

signals:
    void DropDown();
};
