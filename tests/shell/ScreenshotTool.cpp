// Takes the screenshots kept in docs/: the login dialog over the main window
// and a document window with its tab, at a given screen size. Run under
// xvfb-run against the database of scripts/run:
//   xvfb-run -s "-screen 0 1024x768x24" build/bin/shell_screenshots docs 1024 768
#include "common/ProgramFolder.h"
#include "common/Settings.h"
#include "common/User.h"
#include "data/DMU.h"
#include "data/DataSetModel.h"
#include "forms/BaseMDIChildForm.h"
#include "forms/controls/DBGridH.h"
#include "i18n/Language.h"
#include "shell/LoginU.h"
#include "shell/MainU.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A document window whose grid shows the delegation table through a DataSet; the query runs in the
// constructor, so a connected TDM must exist before the window is created.
class TFrmDelegationList : public TBaseMDIChildForm {
public:
    explicit TFrmDelegationList(QWidget* parent = nullptr)
        : TBaseMDIChildForm(parent)
    {
        setObjectName(QStringLiteral("FrmDelegationList"));
        setWindowTitle(QStringLiteral("代表队清单"));
        auto* l = new QVBoxLayout(this);
        // The DataSet is parented to the form, so it is deleted together with the window.
        m_ds = new DataSet(&TDM::Instance()->dmglobal, this);
        m_ds->Open(QStringLiteral("select DBDID as `编号`, DBDName as `代表队名称`, LingDuiName as `领队`, JiaoLianName as `教练` from kf_dai_biao_dui"));
        // A failed query only logs a warning, so the screenshot is still taken, with an empty
        // grid.
        if (!m_ds->Active()) qWarning("%s", qPrintable(m_ds->GetErrorText()));
        auto* grid = new TDBGridH(this);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->setModel(new DataSetModel(m_ds, grid));
        l->addWidget(grid);
    }
    DataSet* m_ds;
};

// Processes pending events first so the latest layout is painted, then grabs the whole screen
// (window id 0) rather than one widget, so a dialog shown over the main window appears in the same
// picture.
void snap(const QString& file)
{
    QApplication::processEvents();
    QScreen* s = QGuiApplication::primaryScreen();
    s->grabWindow(0).save(file);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString out = a.value(1, QStringLiteral("."));
    // With no arguments this yields "1024x768", which is used only in the file names.
    const QString size = a.value(2, QStringLiteral("1024")) + QLatin1Char('x') + a.value(3, QStringLiteral("768"));
    SetProgramFolder(QCoreApplication::applicationDirPath());
    LoadMessageTexts();
    LoadSettings();
    // Nothing can be shown without a database, so a failed connection ends the run with exit code
    // 1.
    TDM dm;
    if (!dm.ConnectDatabase()) {
        qWarning("cannot connect: %s", qPrintable(dm.GetErrorText()));
        return 1;
    }
    TFrmMain main;
    main.setAskOnClose(false);
    main.showMaximized();
    // Xvfb has no window manager to maximize it.
    main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    TFrmLogin login(&main);
    // The timer fires inside login.exec()'s modal loop; rejecting the dialog after the snapshot is
    // what lets exec() return.
    QTimer::singleShot(800, [&] {
        snap(QDir(out).filePath(QStringLiteral("screenshot-login-%1.png").arg(size)));
        login.reject();
    });
    login.exec();
    QString error;
    // Logs the operator in directly, without the dialog, so AfterLogin and the document window
    // have a current user.
    CheckLogin(QStringLiteral("Administrator"), QStringLiteral("admin"), &error);
    main.AfterLogin();
    main.OpenDocumentWindow(TFrmDelegationList::staticMetaObject, [] { return new TFrmDelegationList; });
    // This timer runs inside app.exec() below; quitting there ends the program once the second
    // picture is saved.
    QTimer::singleShot(800, [&] {
        snap(QDir(out).filePath(QStringLiteral("screenshot-main-%1.png").arg(size)));
        app.quit();
    });
    return app.exec();
}
