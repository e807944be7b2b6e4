#pragma once
// The data both entry windows' tests start from: two delegations, athletes
// (one of a delegation that does not exist), individual and collective
// events, groups of both kinds and a few entries.
#include "RegistryTestSupport.h"

#include "registry/EntryInputU.h"
#include "registry/EntryWindow.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

class EntriesEnv : public RegistryEnv {
protected:
    void SetUp() override
    {
        RegistryEnv::SetUp();
        Exec(QStringLiteral(
            "delete from kf_tuan_ti; delete from kf_tuan_ti_ren_yuan; delete from kf_tuan_ti_bi_sai;"
            "delete from kf_zhu_bie_tt where ZID<>'0000000000';"
            "insert into kf_dai_biao_dui (DBDID,DBDName) values ('0001','北京队'),('0002','上海队');"
            "insert into kf_yun_dong_yuan (YDYID,YDYName,YDYSex,YDYBirthDay,DBDID) values "
            "('000001','张三','男','1990-03-07','0001'),('000002','李四','女','1992-11-21','0002'),"
            "('000003','王五','男',NULL,'0009'),('000004','赵六','男',NULL,'0001');"
            "insert into xmfl values ('0100000000','拳术'),('0301000000','集体拳');"
            "insert into kf_bi_sai_xiang_mu values ('A01','长拳','0100000000'),('A02','南拳','0100000000'),"
            "('A03','太极拳','0200000000'),('C01','集体长拳','0300000000'),('C02','对练','0400000000');"
            "insert into kf_zhu_bie values ('0100000000','甲组'),('0101000000','男子'),('0200000000','乙组');"
            "insert into kf_zhu_bie_tt values ('0100000000','甲组'),('0101000000','男子'),('0200000000','乙组')"));
    }

    template <class W> static std::unique_ptr<W> Open()
    {
        auto w = std::make_unique<W>(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1100, 640);
        EXPECT_TRUE(ShowActive(w.get()));
        return w;
    }

    static void Select(TEntryWindow* w, const QString& code)
    {
        QTreeWidgetItem* node = w->Zhu()->FindNode(code);
        ASSERT_NE(node, nullptr) << code.toStdString();
        w->TreeView1()->setCurrentItem(node);
        w->TreeView1Click();
    }

    // The keys of the listed entries, "key/XMID", in list order.
    static QStringList Listed(TEntryWindow* w)
    {
        QStringList out;
        DataSet* q = w->Query1();
        const int k = q->FieldIndex(w->EntryKey()), x = q->FieldIndex(QStringLiteral("XMID"));
        for (int r = 0; r < q->RecordCount(); ++r) out << q->DisplayTextAt(r, k) + QLatin1Char('/') + q->DisplayTextAt(r, x);
        out.sort();
        return out;
    }

    template <class D> static D* As(QWidget* w)
    {
        auto* d = qobject_cast<D*>(w);
        EXPECT_NE(d, nullptr) << "unexpected dialog " << (w ? w->metaObject()->className() : "none");
        return d;
    }
};

// Presses one key on the widget of `window` that has the focus, counting it.
inline void Press(QWidget* window, int& count, Qt::Key key, const QString& text = {})
{
    QWidget* f = window->focusWidget();
    ASSERT_NE(f, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(f, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(f, &release);
    ++count;
}

// Types a text character by character on the focused widget, counting keys.
inline void TypeKeys(QWidget* window, int& count, const QString& text)
{
    for (QChar ch : text) Press(window, count, Qt::Key_unknown, QString(ch));
}
