#pragma once
// A program folder of its own for the register tests: the installed language
// files, a stock.ini pointing at the suite's database and a connected data
// module, with the operator Administrator holding every right.
#include "common/AnsiCodec.h"
#include "data/DMU.h"
#include "support/MessageBoxCatcher.h"
#include "support/ModalScript.h"
#include "support/TestDatabase.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <memory>

// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class RegistryEnv : public ::testing::Test {
protected:
    // Each suite passes its own database name.
    static void SetUpEnv(const QString& database);
    static void TearDownEnv();
    void SetUp() override;
    void TearDown() override;

    // Empties the register tables (the class tree keeps its stock rows).
    static void ClearRegisters();
    // Runs SQL written as text (Chinese converted to the code page).
    static void Exec(const QString& sql);
    static QList<QList<QString>> Rows(const QString& sql);
    static QString Value(const QString& sql);

    static inline TestDatabase* db = nullptr;
    static inline QTemporaryDir* folder = nullptr;
    static inline TDM* dm = nullptr;
};

// Answers every message box with one button, remembering what they said.
class BoxAnswerer : public MessageHook {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer)
        : MessageHook(answer)
    {
    }
    QStringList texts;
    QString text() const { return texts.isEmpty() ? QString() : texts.last(); }
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int count() const { return int(texts.size()); }

protected:
    void seen(const MessageRequest& r) override
    {
        texts << r.text;
        title = r.caption;
        icon = r.icon;
        defaultButton = r.defaultButton;
    }
};

// Message text of a key, formatted.
QString Msg(const char* key, const QVariantList& args = {});
// Types like the operator: every character as a key event (QTest::keyClicks
// knows only ASCII), replacing what the box held.
void Type(QWidget* edit, const QString& text);
bool ShowActive(QWidget* w);

// Shows each window once and expects its section to be complete in both
// shipped language files; a failure lists the missing keys with the
// window's texts, ready to be copied into the files.
void ExpectLanguageSectionsComplete(std::vector<std::unique_ptr<QWidget>>& windows);

// Runs test_messages_peer, a second workstation of the program in its own
// process on its own connection, on the program folder `folder`; returns its
// standard output (a failure of the peer fails the test).
QString RunPeer(const QString& folder, const QStringList& args);

// Renames the current node of `tree` (`rename` opens its editor) to a name
// the code page cannot hold: the question names `field` and the character;
// No stores nothing, shows the stored name and opens the editor again on
// what was typed (Escape leaves it), Yes stores the name with "?"
// (`stored` reads the stored name).
void ExpectTreeNameAskedAbout(QTreeWidget* tree, const std::function<void()>& rename, const QString& field,
                              const std::function<QString()>& stored);

// The text of the balloon shown now (empty when none).
QString BalloonText();
// Writes `bytes` into a file of the temporary folder and returns its name.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// A valid PNG picture padded after its end to exactly `size` bytes.
QByteArray PngOfSize(qsizetype size, QColor colour = Qt::red, QSize pixels = QSize(24, 32));
