/*
 * Builds an in-memory table named frxDBDataset1 of n athletes whose values all derive from the row
 * index, so every render of the same count is the same. The field list and each row's values are
 * appended in the same order, 33 of each, so a value's position in a row matches its field.
 */
#pragma once
// Athletes with every field the reference templates print, and the fields
// of the entry windows that the shipped templates print.
#include "report/ReportData.h"

#include <memory>

inline std::unique_ptr<report::TableDataSource> SampleAthletes(int n)
{
    static const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    static const char* given[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "勇", "军", "杰"};
    static const char* teams[] = {"北京队", "上海队", "广东队", "四川队", "湖北队", "山东队"};
    static const char* events[] = {"长拳", "南拳", "太极拳", "刀术", "剑术", "棍术", "枪术"};
    QStringList fields{QStringLiteral("XM"), QStringLiteral("XB"), QStringLiteral("DBDName"), QStringLiteral("XMName")};
    for (int k = 1; k <= 9; ++k) fields << QStringLiteral("P%1").arg(k);
    fields << QStringLiteral("ZCP") << QStringLiteral("CJ") << QStringLiteral("MC") << QStringLiteral("JJ");
    fields << QStringLiteral("YDYID") << QStringLiteral("YDYName") << QStringLiteral("TTName") << QStringLiteral("ZName");
    for (int k = 1; k <= 9; ++k) fields << QStringLiteral("s%1").arg(k);
    fields << QStringLiteral("s") << QStringLiteral("Score") << QStringLiteral("place");
    auto t = std::make_unique<report::TableDataSource>(QStringLiteral("frxDBDataset1"), fields);
    t->reserve(n);
    for (int i = 0; i < n; ++i) {
        // The surname changes every row and the given name every ten rows, with i % 97 appended;
        // the team changes every seven rows.
        QVariantList r{QString::fromUtf8(surnames[i % 10]) + QString::fromUtf8(given[(i / 10) % 12]) + QString::number(i % 97),
                       i % 2 ? QStringLiteral("女") : QStringLiteral("男"), QString::fromUtf8(teams[(i / 7) % 6]),
                       QString::fromUtf8(events[i % 7])};
        // P1 to P9 lie between 8.00 and 8.95 in steps of 0.05; i = 0, k = 1 gives 8 + 3 / 20 =
        // 8.15.
        for (int k = 1; k <= 9; ++k) r << 8.0 + ((i * 7 + k * 3) % 20) / 20.0;
        // ZCP is -0.1 on every fifth row, CJ falls from 9.60 by 0.01 over runs of 50, and MC is
        // the rank 1 to 50 within that run.
        r << (i % 5 == 0 ? -0.1 : 0.0) << 9.6 - 0.01 * (i % 50) << (i % 50) + 1 << 1000 + (i % 9) * 250.5;
        // Entries: marks as typed (text), grouped in runs of ten.
        static const char* places[] = {"第一名", "第二名", "第三名", "第四名", "第五名", "第六名", "第七名", "第八名"};
        // YDYID is the row number padded to six digits (i = 41 gives "000042"), and YDYName
        // repeats the name from r[0].
        r << QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')) << r[0] << QString::fromUtf8(teams[(i / 7) % 6]) + QStringLiteral("集体")
          << (i / 10 % 2 ? QStringLiteral("成年组") : QStringLiteral("少年甲组"));
        // s1 to s9 repeat P1 to P9 (r[4] to r[12]) as text with two decimals.
        for (int k = 1; k <= 9; ++k) r << QString::number(r[3 + k].toDouble(), 'f', 2);
        // Score repeats CJ with three decimals; the place text cycles every eight rows.
        r << QStringLiteral("0.10") << QString::number(9.6 - 0.01 * (i % 50), 'f', 3) << QString::fromUtf8(places[i % 8]);
        t->addRow(r);
    }
    return t;
}
