#pragma once
// The office's dashboard: the registers as large tiles on two pages, each tile
// with the number of rows its table holds. It only starts other windows
// through the main window's actions; it edits no data.
#include "common/User.h"
#include "forms/BaseMDIChildForm.h"

class QCheckBox;
class QFrame;
class QListWidget;
class QListWidgetItem;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;

class TFrmNavigate : public TBaseMDIChildForm {
    Q_OBJECT
public:
    static constexpr int HelpContextNumber = 4;
    // Below this the panel's buttons and check box no longer fit.
    static constexpr int MinPanelWidth = 153;

    explicit TFrmNavigate(QWidget* parent = nullptr);
    ~TFrmNavigate() override;

    QTabWidget* PageControl1() const { return m_pages; }
    QListWidget* ListView_InitData() const { return m_listInit; }
    QListWidget* ListView_VS() const { return m_listVS; }
    QFrame* Panel1() const { return m_panel; }
    QSplitter* Splitter1() const { return m_splitter; }
    QCheckBox* CheckBox1() const { return m_check; }

    void SelectPage(int index);
    // Opens the item with that code after the right check.
    void OpenItem(int code);
    // Takes the counts again (the page was shown again, or the language changed).
    void RefreshLists();
    // Cleaned action caption: cut before the first "(", no "..." and no "&".
    static QString CleanCaption(const QString& caption);

    void DoLanguageChange() override;
    bool canClose() override;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fillList(QListWidget* list, int page);
    void applyPanelWidthRules();
    void retranslatePanel();
    int storedPanelWidth() const;

    QFrame* m_panel = nullptr;
    QLabel* m_star = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_btnBasic = nullptr;
    QPushButton* m_btnVS = nullptr;
    QPushButton* m_btnExit = nullptr;
    QCheckBox* m_check = nullptr;
    QSplitter* m_splitter = nullptr;
    QTabWidget* m_pages = nullptr;
    QListWidget* m_listInit = nullptr;
    QListWidget* m_listVS = nullptr;
    QLabel* m_groupInit = nullptr;
    QLabel* m_groupVS = nullptr;
    bool m_adjusting = false;
    bool m_activationHooked = false;
};
