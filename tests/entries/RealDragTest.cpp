// A real drag on an X display (xvfb): the operator presses the row handle
// of an entry, moves the mouse over a group of the tree and lets go there;
// the entry moves into that group. Runs on the xcb platform, where the drag
// goes through the platform's own drag and drop.
#include "EntriesTestSupport.h"

#include "registry/grbsU.h"

#include <QCursor>
#include <QDrag>
#include <QTimer>

namespace {

class RealDrag : public EntriesEnv {
protected:
    static void SetUpTestSuite() { SetUpEnv(QStringLiteral("dorvex_entries_drag")); }
    static void TearDownTestSuite() { TearDownEnv(); }
    void SetUp() override
    {
        EntriesEnv::SetUp();
        Exec(QStringLiteral("insert into kf_ge_ren_bi_sai (YDYID,XMID,ZID) values ('000001','A01','0100000000'),"
                            "('000002','A01','0100000000'),('000004','A02','0200000000')"));
    }
};

// Moves the pointer over `target` and releases the button there once the
// drag started by the handle is running (its loop is the one that turns).
class DropWhenDragging : public QObject {
public:
    DropWhenDragging(QWidget* source, QWidget* target, QPoint at)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this, source, target, at] {
            if (!source->findChild<QDrag*>()) return;
            ++m_step;
            if (m_step <= 3) {
                // The X pointer goes along: the platform's drag asks the server where it is.
                QCursor::setPos(target->mapToGlobal(at + QPoint(m_step, 0)));
                QTest::mouseMove(target, at + QPoint(m_step, 0));
                return;
            }
            m_timer.stop();
            QTest::mouseRelease(target, Qt::LeftButton, {}, at + QPoint(3, 0));
            dropped = true;
        });
        m_timer.start();
    }
    bool dropped = false;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

TEST_F(RealDrag, DraggingTheRowHandleOntoAGroupMovesTheEntry)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run";
    auto w = Open<TFrmgrbs>();
    Select(w.get(), QStringLiteral("0100000000"));
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID;XMID"), {QStringLiteral("000002"), QStringLiteral("A01")}));
    QApplication::processEvents();
    TEntryRowHandle* handle = w->RowHandle();
    ASSERT_TRUE(handle->isVisible());

    auto dragOnto = [&](const QString& code) {
        QTreeWidget* tree = w->TreeView1();
        QTreeWidgetItem* node = w->Zhu()->FindNode(code);
        tree->scrollToItem(node);
        const QPoint at = tree->visualItemRect(node).center();
        DropWhenDragging drop(handle, tree->viewport(), at);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // Moving past the drag distance starts the drag; it returns after the drop.
        QTest::mouseMove(handle, grip + QPoint(QApplication::startDragDistance() + 4, 0));
        QTest::mouseMove(handle, grip + QPoint(2 * QApplication::startDragDistance() + 8, 0));
        if (!drop.dropped) QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
        return drop.dropped;
    };
    EXPECT_TRUE(dragOnto(QStringLiteral("0200000000")));
    EXPECT_EQ(Value(QStringLiteral("select ZID from kf_ge_ren_bi_sai where YDYID='000002'")), QStringLiteral("0200000000"));
    EXPECT_EQ(Listed(w.get()), QStringList{"000001/A01"}) << "the list of the selected group is re-read";

    // Onto the root: out of every group.
    ASSERT_TRUE(w->Query1()->Locate(QStringLiteral("YDYID"), QStringLiteral("000001")));
    QApplication::processEvents();
    EXPECT_TRUE(dragOnto(QStringLiteral("0000000000")));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from kf_ge_ren_bi_sai where YDYID='000001' and ZID is null")),
              QStringLiteral("1"));
    EXPECT_EQ(Listed(w.get()), QStringList());
}
