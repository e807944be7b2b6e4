#pragma once
// Translation of a window's controls from the language files.
//
// Every window owns one TMultilanguage (a child QObject). Setting Active
// builds the language menu (ShowLanguageMenu), writes missing keys in
// development runs (AutoGenIniFile) and translates the window. The window's
// section in the language files is its objectName (the class name without
// its first letter); each control is found by its objectName and its keys
// are "<name>.<property>" as docs/localization.md lists them by kind.
//
//     auto* ml = new TMultilanguage(this);
//     ml->setAutoGenIniFile(true);
//     ml->setActive(true);           // translates now
//     connect(ml, &TMultilanguage::OnLanguageChange, this, ...);
//
// Or, for a window without a component of its own: TMultilanguage::Translate(window).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QWidget;
class IniFile;

// Grids and list views whose column titles are not simply the model's
// horizontal header data implement this (Q_INTERFACES(TColumnTitles)).
// Indexes are design positions: a column keeps its index when the operator
// moves it. Without the interface the model's headerData/setHeaderData is used.
class TColumnTitles {
public:
    virtual ~TColumnTitles() = default;
    virtual int columnTitleCount() const = 0;
    virtual QString columnTitle(int designIndex) const = 0;
    virtual void setColumnTitle(int designIndex, const QString& title) = 0;
};
#define TColumnTitles_iid "org.dorvex.TColumnTitles/1"
Q_DECLARE_INTERFACE(TColumnTitles, TColumnTitles_iid)

// Process-wide news of the language: raised after the operator picked
// another language and the message texts were reloaded.
class TLanguageEvents : public QObject {
    Q_OBJECT
public:
    static TLanguageEvents* instance();
Q_SIGNALS:
    void languageChanged(const QString& language);
};

class TMultilanguage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(bool ShowLanguageMenu READ ShowLanguageMenu WRITE setShowLanguageMenu)
    Q_PROPERTY(bool AutoGenIniFile READ AutoGenIniFile WRITE setAutoGenIniFile)
public:
    explicit TMultilanguage(QWidget* owner);
    ~TMultilanguage() override;

    bool Active() const { return m_active; }
    void setActive(bool active);
    bool ShowLanguageMenu() const { return m_showLanguageMenu; }
    void setShowLanguageMenu(bool on) { m_showLanguageMenu = on; }
    bool AutoGenIniFile() const { return m_autoGenIniFile; }
    void setAutoGenIniFile(bool on) { m_autoGenIniFile = on; }

    QWidget* ownerWindow() const { return m_owner; }
    // The window's section in the language files.
    QString section() const { return SectionOf(m_owner); }

    // Applies the current language to the owner window; raises
    // OnLanguageChange when the window's section was applied. Returns
    // false when nothing was applied (no installed file, no section).
    bool TranslateForm();

    // The "&Language" menu added to the window's main menu (built once).
    QMenu* languageMenu() const { return m_languageMenu; }
    // What choosing an item of that menu does: store the language in
    // Lang.ini, reload the message texts, translate the owner window (which
    // raises OnLanguageChange) and tell TLanguageEvents.
    void ChooseLanguage(const QString& language);

    // Writes missing keys of the owner window into the installed language
    // file when the development switch is on; returns how many were written.
    int GenerateMissingKeys();
    // Every key of the owner window's controls with its current text, in
    // the order the generator writes them.
    QList<std::pair<QString, QString>> KeyTexts() const;
    // The keys of KeyTexts() that the window's section of a language file
    // lacks: a window's test can require its section to be complete.
    QStringList MissingKeys(const QString& languageFile) const;
    // The development switch: the environment variable DORVEX_LANG_AUTOGEN
    // set to 1, or a debugger attached to the process.
    static bool DevelopmentRun();

    // The first component of a window (nullptr when it has none).
    static TMultilanguage* Of(const QWidget* window);
    // Every component alive, in creation order: the main window retranslates
    // the other windows with it after a language change.
    static QList<TMultilanguage*> All();
    // Translates a window through its own component, or once without one.
    static bool Translate(QWidget* window);
    // objectName of the window, else its class name without the first letter.
    static QString SectionOf(const QWidget* window);

    // Keys the operator's own edits are stored under (local language file):
    // a label's caption ("lbl.Caption", "edt.EditLabel.Caption" for the
    // label of a labelled edit, "frame.lbl.Caption" inside a frame) and a
    // grid column's title.
    static QString LabelCaptionKey(const QLabel* label);
    static QString GridColumnTitleKey(const QString& gridName, int designIndex);
    static QString ListViewColumnKey(const QString& listViewName, int designIndex);

Q_SIGNALS:
    void OnLanguageChange(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLanguageMenu();
    QMenuBar* mainMenu() const;
    void installShowHint(QWidget* w);
    void showHint(QWidget* w);

    QPointer<QWidget> m_owner;
    bool m_active = false;
    bool m_showLanguageMenu = false;
    bool m_autoGenIniFile = false;
    QPointer<QMenu> m_languageMenu;
};
