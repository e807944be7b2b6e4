#pragma once
// A program folder of its own for the register tests: the installed language
// files, a stock.ini pointing at the suite's database and a connected data
// module, with the operator Administrator holding every right.
#include "common/AnsiCodec.h"
#include "data/DMU.h"
#include "support/MessageBoxCatcher.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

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

// Answers every message box by clicking one of its buttons (the static
// QMessageBox functions read the button clicked, not the dialog's result),
// remembering what the boxes said.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer);
    QStringList texts;
    QString text() const { return texts.isEmpty() ? QString() : texts.last(); }
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int count() const { return int(texts.size()); }

private:
    QTimer m_timer;
};

// The text of the balloon shown now (empty when none).
QString BalloonText();
// Writes `bytes` into a file of the temporary folder and returns its name.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);
// A valid PNG picture padded after its end to exactly `size` bytes.
QByteArray PngOfSize(qsizetype size, QColor colour = Qt::red);
