#pragma once
// The data manager tests' environment: an account with a short password,
// a window whose dialogs are answered when they are shown, and databases
// with photographs and GBK text.
#include "AdminTestSupport.h"
#include "admin/DataManagerU.h"
#include "common/AnsiCodec.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QTabWidget>


// Answers every modal window the data manager opens: message boxes with the
// next of `answers` (Ok once they run out), file dialogs with `file`, the
// name prompt with `name`. The progress window is left to the worker.
class Answerer : public QObject {
public:
    struct Box {
        QString title, text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
    };
    explicit Answerer(QList<QMessageBox::StandardButton> a = {})
        : answers(std::move(a))
    {
        m_timer.setInterval(10);
        // The answer is given outside the timer's own call: answering may open
        // the next dialog (a file dialog asks before replacing a file), and a
        // timer is not called again while its call is running.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == m_pending) return;
            m_pending = w;
            QTimer::singleShot(0, this, [this, w = QPointer<QWidget>(w)] {
                if (w) answer(w);
                m_pending = nullptr;
            });
        });
        m_timer.start();
    }
    QList<QMessageBox::StandardButton> answers;
    QString file;           // for file dialogs; empty: Cancel
    QString name;           // for the name prompt; empty: Cancel
    QList<Box> boxes;
    QStringList dialogs;    // objectName of each file dialog
    QString proposed;       // the file name a save dialog proposed
    QStringList filters;
    bool sawProgress = false;

    const Box& last() const { return boxes.constLast(); }

private:
    void answer(QWidget* w)
    {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            if (qobject_cast<QFileDialog*>(box->parentWidget())) {
                // The file dialog asks before replacing a file: yes.
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
                else box->accept();
                return;
            }
            boxes << Box{box->windowTitle(), box->text(), box->icon(), box->standardButton(box->defaultButton())};
            const auto a = answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
            if (QAbstractButton* b = box->button(a)) b->click();
            else box->done(a);
        } else if (auto* dlg = qobject_cast<QFileDialog*>(w)) {
            dialogs << dlg->objectName();
            proposed = dlg->selectedFiles().value(0);
            filters = dlg->nameFilters();
            if (file.isEmpty()) {
                dlg->reject();
                return;
            }
            // As the operator does: the whole name typed into the name box, then Open/Save.
            if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(file);
            else dlg->selectFile(file);
            static_cast<QDialog*>(dlg)->accept();
        } else if (auto* q = qobject_cast<TFrmInputQuery*>(w)) {
            if (name.isEmpty()) {
                q->reject();
                return;
            }
            q->Edit1()->setText(name);
            q->accept();
        } else if (qobject_cast<QProgressDialog*>(w)) {
            sawProgress = true;
        }
    }
    QTimer m_timer;
    QPointer<QWidget> m_pending;
};

// An account whose password is shorter than six characters: the data manager
// fills it in and lists the databases at once.
inline const char* kShortUser = "dm_short";
inline const char* kShortPassword = "ab5cd";

class DataManagerTest : public AdminEnv {
protected:
    static void SetUpTestSuite()
    {
        AdminEnv::SetUpTestSuite();
        const QString error = CreateAccountLikeProgram(QString::fromLatin1(kShortUser), QString::fromLatin1(kShortPassword));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    void SetUp() override
    {
        AdminEnv::SetUp();
        useShortPasswordAccount();
    }
    static void useShortPasswordAccount()
    {
        setIni(QStringLiteral("UserName"), QString::fromLatin1(kShortUser));
        setIni(QStringLiteral("Password"), ScramblePassword(QString::fromLatin1(kShortPassword)));
    }
    // Chooses a database on the first page as the operator does; an empty
    // one is filled from the creation script (the question answered Yes).
    static void chooseDatabase(TFrmDataManager& w, const QString& name)
    {
        Answerer a({QMessageBox::Yes});
        w.FrameConnect1()->ListDatabases();
        choose(*w.FrameConnect1(), name);
        ASSERT_EQ(w.FrameConnect1()->SelectedDatabase(), name);
    }
    static QString path(const QTemporaryDir& d, const char* name) { return d.filePath(QString::fromUtf8(name)); }
    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Backs the window's database up into `file` through the backup page.
    static void backup(TFrmDataManager& w, const QString& file)
    {
        Answerer a;
        a.file = file;
        w.button("btnSel")->click();
        ASSERT_TRUE(w.button("btnBak")->isEnabled());
        w.button("btnBak")->click();
        ASSERT_EQ(a.boxes.size(), 1);
        EXPECT_EQ(a.last().title, QStringLiteral("Information"));
        EXPECT_EQ(a.last().text, Msg("Finished")) << a.last().text.toStdString();
    }
    // Picks the file on the restore page.
    static void pickRestoreFile(TFrmDataManager& w, const QString& file)
    {
        Answerer a;
        a.file = file;
        w.button("btnSel1")->click();
        ASSERT_EQ(w.EdtRestoreFile()->text(), file);
    }
    // Fills a competition database with photographs (every byte value) and
    // GBK names whose second byte is a backslash or a quote.
    static void fillWithPhotosAndGbk(TestDatabase& db)
    {
        QByteArray photo;
        for (int i = 0; i < 70000; ++i) photo += char(i * 7 % 256);
        const QByteArray gbk = ToAnsi(QStringLiteral("张三\u79B1\u4E57'\"\\ 李四"));
        QByteArray sql = "INSERT INTO kf_dai_biao_dui (DBDID, DBDName) VALUES ('0001', 0x" + gbk.toHex() + ");";
        ASSERT_EQ(db.exec(sql), QString());
        for (int i = 1; i <= 30; ++i) {
            const QByteArray id = QByteArray::number(i).rightJustified(6, '0');
            sql = "INSERT INTO kf_yun_dong_yuan (YDYID, YDYName, DBDID, Photograph) VALUES ('" + id + "', 0x" +
                  gbk.toHex() + ", '0001', " + (i % 3 ? "0x" + photo.toHex() : QByteArray("NULL")) + ")";
            ASSERT_EQ(db.exec(sql), QString());
        }
    }
    static QString mariadbDump(const QString& database, const QString& file, const QStringList& extra = {})
    {
        QProcess p;
        p.setStandardOutputFile(file);
        p.start(QStringLiteral("mariadb-dump"),
                QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"),
                            QStringLiteral("-P%1").arg(TestServer::port()), QStringLiteral("-udorvex"),
                            QStringLiteral("-pdorvex"), QStringLiteral("--default-character-set=latin1")} +
                    extra + QStringList{database});
        if (!p.waitForFinished(120000)) return QStringLiteral("mariadb-dump did not finish");
        return p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAllStandardError());
    }
};
