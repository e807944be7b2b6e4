// The designer with a template of 300 objects: how long it takes to open,
// and how many frames per second it paints while a 50-object selection is
// dragged across the page (every mouse move is followed by a synchronous
// paint of the page, as a screen would show it). Offscreen; not a test.
//
//   bench_designer [--shot designer.png <template.fr3>]
#include "common/ProgramFolder.h"
#include "i18n/Language.h"
#include "report/Fr3File.h"
#include "report/designer/DesignerCanvas.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/ReportDesigner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollArea>
#include <cstdio>

using namespace report;
using namespace report::designer;

namespace {

// Builds a one-page template in memory: the first band is a page header and the rest are master
// data bands on frxDBDataset1, 100 units apart and 80 high. Each band holds perBand memos in rows
// of ten, 71 apart across and 26 down, so with (10, 30) there are 300 memos and Memo3_12 (i = 11)
// sits at left 71, top 26.
Report ManyObjects(int bands, int perBand)
{
    Report r;
    Page p;
    p.name = QStringLiteral("Page1");
    for (int b = 0; b < bands; ++b) {
        Band band;
        band.kind = b == 0 ? BandKind::PageHeader : BandKind::MasterData;
        band.className = BandClassName(band.kind);
        band.name = QStringLiteral("Band%1").arg(b + 1);
        band.top = b * 100.0;
        band.width = 718;
        band.height = 80;
        band.dataSetName = b == 0 ? QString() : QStringLiteral("frxDBDataset1");
        for (int i = 0; i < perBand; ++i) {
            View v;
            v.className = QStringLiteral("TfrxMemoView");
            v.name = QStringLiteral("Memo%1_%2").arg(b + 1).arg(i + 1);
            v.left = (i % 10) * 71.0;
            v.top = (i / 10) * 26.0;
            v.width = 68;
            v.height = 22;
            v.frame.typ = 15;
            v.text = QStringLiteral("[frxDBDataset1.\"YDYName\"] 第%1格").arg(i + 1);
            band.views.push_back(v);
        }
        p.bands.push_back(band);
    }
    r.pages.push_back(p);
    return r;
}

// Delivers a synthetic mouse event at once through sendEvent; moves carry no triggering button,
// press and release carry the left one, and buttons gives the held state.
void Send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetProgramFolder(QCoreApplication::applicationDirPath());
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    LoadMessageTexts();

    // --shot needs both the picture path (argv[2]) and the template (argv[3]).
    if (argc >= 4 && QLatin1String(argv[1]) == QLatin1String("--shot")) {
        // A picture of the designer on a template, for the documentation.
        Report r;
        QString error;
        if (!LoadFr3File(QString::fromLocal8Bit(argv[3]), &r, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        TFrmReportDesigner d;
        // The designer lives on the stack, so closing must not delete it.
        d.setAttribute(Qt::WA_DeleteOnClose, false);
        d.resize(1280, 800);
        d.open(r, QString::fromLocal8Bit(argv[3]));
        d.show();
        QStringList sel;
        for (const Band& b : d.document()->page()->bands)
            if (b.isData())
                for (const View& v : b.views) sel << v.name;
        // Selects the second to fourth views of the data bands, so the picture shows a selection.
        d.document()->setSelection(sel.mid(1, 3));
        QApplication::processEvents();
        return d.grab().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }

    // The opening time covers building the designer, opening the template, showing it, processing
    // events and one synchronous canvas paint.
    QElapsedTimer t;
    t.start();
    TFrmReportDesigner d;
    d.setAttribute(Qt::WA_DeleteOnClose, false);
    d.resize(1280, 900);
    d.open(ManyObjects(10, 30), QStringLiteral("many.fr3"));
    d.show();
    QApplication::processEvents();
    d.canvas()->repaint();
    const double openMs = t.nsecsElapsed() / 1e6;

    DesignerCanvas* canvas = d.canvas();
    QStringList sel;
    // The first ten memos of bands 2 to 6 make the 50-object selection.
    for (int b = 2; b <= 6; ++b)
        for (int i = 1; i <= 10; ++i) sel << QStringLiteral("Memo%1_%2").arg(b).arg(i);
    d.document()->setSelection(sel);
    // Pressing at the centre of the first selected memo makes the moves drag the whole selection.
    const QPointF start = canvas->widgetRect(sel.first()).center();
    // With 239 moves the release lands at offset (239 % 120, (239 / 3) % 40) = (119, 39), away
    // from the press.
    const int frames = 239; // the release lands away from the press
    Send(canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    t.restart();
    for (int i = 1; i <= frames; ++i) {
        // Offsets cycle x through 0 to 119 and move y one step every third move, up to 39.
        Send(canvas, QEvent::MouseMove, start + QPointF(i % 120, (i / 3) % 40), Qt::LeftButton);
        canvas->repaint();
    }
    const double dragMs = t.nsecsElapsed() / 1e6;
    Send(canvas, QEvent::MouseButtonRelease, start + QPointF(frames % 120, (frames / 3) % 40), Qt::NoButton);

    std::printf("designer: 300 objects opened and painted in %.1f ms\n", openMs);
    std::printf("designer: 50-object selection dragged, %d moves with a paint each in %.1f ms: %.1f frames/s (goal 60)\n",
                frames, dragMs, frames * 1000.0 / dragMs);
    // The count is read after the release, so one entry means the whole drag was recorded as a
    // single step.
    std::printf("designer: the move is %s step on the undo stack\n",
                d.document()->undoStack()->count() == 1 ? "one" : "NOT one");
    return 0;
}
