// Templates written by the program that made the ".fr3" form, opened in the
// designer: one object dragged with the mouse and saved. The file keeps
// everything the designer does not know as it was read (only the moved
// object's place differs), and renders as before apart from that object.
#include "DesignerTestSupport.h"

#include "common/ProgramFolder.h"
#include "i18n/Language.h"
#include "report/Fr3File.h"
#include "report/Renderer.h"
#include "report/designer/DesignerCanvas.h"
#include "report/designer/DesignerDocument.h"
#include "report/designer/ReportDesigner.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace report;
using namespace report::designer;
using namespace designertest;

namespace {

PreparedReport RenderWithoutRows(const Report& r)
{
    RenderOptions opt;
    opt.now = QDateTime(QDate(2015, 10, 10), QTime(9, 30));
    PreparedReport out;
    QString error;
    EXPECT_TRUE(RenderReport(r, opt, &out, &error)) << error.toStdString();
    return out;
}

// The first object of a band that prints without rows (title, page header).
QString FirstFixedObject(const Report& r)
{
    for (const Band& b : r.pages.front().bands)
        if ((b.kind == BandKind::ReportTitle || b.kind == BandKind::PageHeader || b.kind == BandKind::PageFooter) &&
            !b.views.empty())
            for (const View& v : b.views)
                if (v.kind == ViewKind::Memo && !v.text.isEmpty()) return v.name;
    return {};
}

TEST(DesignerFixtures, MovedObjectIsTheOnlyDifferenceAfterSaving)
{
    const QString dir = TestServer::fixturesDir();
    if (dir.isEmpty()) GTEST_SKIP() << "../shared/fixtures is absent";
    SetProgramFolder(TestServer::binDir());
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    LoadMessageTexts();
    for (const char* name : {"report_Cur.fr3", "rptCliente.fr3", "02-CustomerSales-MasterDetail.fr3"}) {
        SCOPED_TRACE(name);
        const QString file = dir + QStringLiteral("/fr3/") + QLatin1String(name);
        Report original;
        QString error;
        ASSERT_TRUE(LoadFr3File(file, &original, &error)) << error.toStdString();
        const QString object = FirstFixedObject(original);
        ASSERT_FALSE(object.isEmpty());

        TFrmReportDesigner d;
        d.setAttribute(Qt::WA_DeleteOnClose, false);
        d.open(original, file);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        const QRectF r = d.canvas()->widgetRect(object);
        Drag(d.canvas(), r.center(), r.center() + QPointF(13, 0));
        const View* moved = d.document()->view(object);
        ASSERT_NE(moved, nullptr);

        Report expected = original;
        QPointF by;
        for (Band& b : expected.pages.front().bands)
            for (View& v : b.views)
                if (v.name == object) {
                    by = QPointF(moved->left - v.left, moved->top - v.top);
                    v.left = moved->left;
                    v.top = moved->top;
                }
        EXPECT_GT(by.x(), 8);
        EXPECT_LT(std::abs(by.y()), 4); // the grid may pull it up or down a little

        QTemporaryDir out;
        const QString saved = out.filePath(QStringLiteral("saved.fr3"));
        ASSERT_TRUE(d.saveAs(saved));
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), WriteFr3(expected));
        Report again;
        ASSERT_TRUE(LoadFr3File(saved, &again, &error)) << error.toStdString();
        EXPECT_EQ(again.unknownNames, original.unknownNames);
        ExpectSameApartFromMove(RenderWithoutRows(original), RenderWithoutRows(again), object, by);
        d.document()->undoStack()->setClean();
    }
}

} // namespace
