// A second workstation for the message tests: the program's own windows and
// services on a connection of their own, in a process of their own, driven by
// the command line. The tests start it next to their own instance.
//   test_messages_peer <program folder> login <name> <password>
//       logs in and prints "right <column> <0|1>" per right
//   test_messages_peer <program folder> send <name> <password> <receiver item> <title> <file>...
//       sends through the platform's compose dialog
//   test_messages_peer <program folder> receive <name> <password> <target folder>
//       opens the newest inbox message and each of its files through the
//       platform, copying what it opened into the target folder; prints
//       "title <title>"
#include "common/ProgramFolder.h"
#include "common/User.h"
#include "data/DMU.h"
#include "i18n/Language.h"
#include "messages/MailListModel.h"
#include "messages/MsgPlatformU.h"
#include "messages/SendMsgU.h"
#include "shell/LoginU.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>

namespace {
int Fail(const QString& what)
{
    std::fprintf(stderr, "peer: %s\n", qPrintable(what));
    return 2;
}

class Opened : public QObject {
    Q_OBJECT
public:
    QStringList paths;
public Q_SLOTS:
    void open(const QUrl& url) { paths << url.toLocalFile(); }
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) return Fail(QStringLiteral("usage: folder mode name password ..."));
    SetProgramFolder(a[1]);
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    LoadMessageTexts();
    TDM dm;
    if (!dm.ConnectDatabase()) return Fail(dm.GetErrorText());
    QString error;
    if (!CheckLogin(a[3], a[4], &error)) return Fail(error);
    const QString mode = a[2];
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    if (mode == QLatin1String("login")) {
        for (const RightInfo& r : Rights())
            out << "right " << r.column << ' ' << int(CurrentUser().*(r.member)) << '\n';
        return 0;
    }
    TfrmMsgPlatform w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QApplication::processEvents();
    if (mode == QLatin1String("send") && a.size() >= 7) {
        bool filled = false;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TFrmSendMsg*>(QApplication::activeModalWidget());
            if (!d || filled) return;
            filled = true;
            d->cboReceiver()->setCurrentIndex(d->cboReceiver()->findText(a[5]));
            d->lbedtanswertitle()->setText(a[6]);
            d->AddAttachmentFiles(a.mid(7));
            d->BitBtn1()->click();
            if (d->isVisible()) d->reject();
        });
        t.start(10);
        w.btnMsg_Send()->click();
        return filled ? 0 : Fail(QStringLiteral("no compose dialog"));
    }
    if (mode == QLatin1String("receive") && a.size() >= 6) {
        if (w.shownModel()->rowCount() == 0) return Fail(QStringLiteral("empty inbox"));
        out << "title " << w.shownModel()->Title(0) << '\n';
        Opened opened;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
        for (int i = 0; i < w.lvAttachments()->count(); ++i) {
            w.lvAttachments()->setCurrentRow(i);
            if (!w.OpenAttachment() || opened.paths.isEmpty()) return Fail(QStringLiteral("cannot open ") + w.lvAttachments()->item(i)->text());
            const QString target = QDir(a[5]).filePath(w.lvAttachments()->item(i)->text());
            QFile::remove(target);
            if (!QFile::copy(opened.paths.last(), target)) return Fail(QStringLiteral("cannot copy to ") + target);
        }
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        return 0;
    }
    return Fail(QStringLiteral("unknown mode ") + mode);
}

#include "MessagePeer.moc"
