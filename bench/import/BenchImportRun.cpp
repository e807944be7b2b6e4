// The import run against the mariadb client, in the same run (not part of ctest):
//   bench_import_run [--rows N] [--port N] [--host H] [--user U] [--password P]
// Defaults: 20,000 athletes, the private test server of this build tree
// (start it with scripts/db). Three measurements, best of three each:
//   1. our run: open an .xlsx of N athletes, read it, insert every row
//      (overwrite import off; multi-row statements with autocommit), against
//      the mariadb client running the same N single-row insert statements
//      with autocommit;
//   2. overwrite import on, half of the rows already in the table (the code
//      is the primary key: one insert-or-update statement per row), against
//      the same client run;
//   3. reading the .xlsx alone (open, sheet to table).
#include "BenchSupport.h"
#include "TestConfig.h"

#include "data/DMU.h"
#include "import/sources/ImportSource.h"
#include "import/wizard/ImportEngine.h"
#include "import/writers/SpreadsheetWriter.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const char* kBench = "bench_import_run";
ConnectionParams g_server;

// Builds the mariadb client arguments. --no-defaults ignores option files, so only the server
// given here and latin1 apply, and the database name comes last.
QStringList ClientArgs(const QString& database)
{
    return {QStringLiteral("--no-defaults"), QStringLiteral("-h%1").arg(g_server.host),
            QStringLiteral("-P%1").arg(g_server.port), QStringLiteral("-u%1").arg(g_server.user),
            QStringLiteral("-p%1").arg(g_server.password), QStringLiteral("--default-character-set=latin1"), database};
}

// The sheet headings, in the order of both the workbook's columns and Columns().
const QStringList kTitles = {QStringLiteral("运动员编号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                             QStringLiteral("出生年月"), QStringLiteral("身份证号"), QStringLiteral("电话"),
                             QStringLiteral("代表队编号")};

// Maps each table field to the heading it is read from and gives its type. Only YDYBirthDay is a
// Date.
QList<ImportColumn> Columns()
{
    return {{QStringLiteral("YDYID"), kTitles[0], FieldType::String},     {QStringLiteral("YDYName"), kTitles[1], FieldType::String},
            {QStringLiteral("YDYSex"), kTitles[2], FieldType::String},    {QStringLiteral("YDYBirthDay"), kTitles[3], FieldType::Date},
            {QStringLiteral("idcard"), kTitles[4], FieldType::String},    {QStringLiteral("phone"), kTitles[5], FieldType::String},
            {QStringLiteral("DBDID"), kTitles[6], FieldType::String}};
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_server.host = QStringLiteral("127.0.0.1");
    g_server.port = DORVEX_TEST_DB_PORT;
    g_server.user = g_server.password = QStringLiteral("dorvex");
    int rows = 20000;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--rows")) rows = a[++i].toInt();
        else if (a[i] == QLatin1String("--port")) g_server.port = a[++i].toInt();
        else if (a[i] == QLatin1String("--host")) g_server.host = a[++i];
        else if (a[i] == QLatin1String("--user")) g_server.user = a[++i];
        else if (a[i] == QLatin1String("--password")) g_server.password = a[++i];
    }
    const QString db = QStringLiteral("dorvex_bench_import");
    {
        // The database is dropped and recreated on every run, so every round starts from a fresh
        // athletes table.
        auto c = BenchConnect(g_server, QString(), kBench);
        BenchExec(*c, "drop database if exists dorvex_bench_import", kBench);
        BenchExec(*c, "create database dorvex_bench_import default character set latin1", kBench);
    }
    auto admin = BenchConnect(g_server, db, kBench);
    // The athletes' table as the creation script has it.
    BenchExec(*admin,
              "create table kf_yun_dong_yuan (YDYID varchar(6) not null, YDYName varchar(40) not null default '',"
              " YDYSex varchar(4), YDYBirthDay date, DBDID varchar(4), idcard varchar(20), Memo varchar(255),"
              " phone varchar(50), memberid varchar(30), address varchar(200), Photograph mediumblob,"
              " primary key (YDYID), key DBDID (DBDID)) engine=InnoDB default charset=latin1",
              kBench);

    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("athletes.xlsx"));
    {
        auto w = CreateXlsxWriter(xlsx);
        QList<ExportColumn> cols;
        for (const QString& t : kTitles) cols << ExportColumn{t, ExportAlignment::Left, ExportFormat::Text};
        w->beginSheet(QStringLiteral("报名表"), cols);
        const QStringList surnames = {QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("赵")};
        // Row i has code i + 1 padded to six digits (000001 for i = 0), a name starting with one
        // of four surnames, a birthday such as 1990-01-01, an 18-character idcard, an 11-character
        // phone and a delegation from 0001 to 0040. Even i gives 男.
        for (int i = 0; i < rows; ++i)
            w->addRow({QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')), surnames[i % 4] + QStringLiteral("运动员%1").arg(i),
                       i % 2 ? QStringLiteral("女") : QStringLiteral("男"),
                       QStringLiteral("%1-%2-%3").arg(1990 + i % 20).arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                       QStringLiteral("1101051990%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')),
                       QStringLiteral("%1").arg(1 + i % 40, 4, 10, QLatin1Char('0'))});
        // A failed save ends the benchmark with the writer's error text.
        if (!w->save()) BenchDie(kBench, w->errorText());
    }

    TDM dm;
    ConnectionParams p = g_server;
    p.database = db;
    dm.dmglobal.setParams(p);
    if (!dm.dmglobal.Open()) BenchDie(kBench, dm.dmglobal.ErrorText());
    ImportParams params;
    params.tableName = QStringLiteral("kf_yun_dong_yuan");
    params.columns = Columns();
    params.keyFields = {QStringLiteral("YDYID")};
    // For each field of Columns(), in order, mapping names the sheet heading it is read from.
    const QStringList mapping = kTitles;

    // The client's statements: exactly what our run sends without overwrite.
    const QString sqlFile = dir.filePath(QStringLiteral("inserts.sql"));
    {
        // Reads the workbook the same way the run does. Each row's insert from buildRow(...,
        // false) is encoded by dmglobal and ended with ";\n", so the client executes them as
        // separate statements, each committed on its own under autocommit.
        auto src = OpenImportSource(xlsx);
        auto table = src->openTable(src->tableNames().value(0));
        ImportRunner r(params, &dm);
        r.prepare(*table, mapping);
        QByteArray text;
        for (table->first(); !table->eof(); table->next()) text += dm.dmglobal.Encode(r.buildRow(*table, false).insert) + ";\n";
        QFile f(sqlFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) BenchDie(kBench, f.errorString());
    }
    // truncate empties the table, so the insert-only runs never meet existing keys.
    auto clear = [&] { BenchExec(*admin, "truncate table kf_yun_dong_yuan", kBench); };
    auto client = [&] {
        QProcess proc;
        // The statements file is piped to the client. A failed start or a non-zero exit ends the
        // benchmark.
        proc.setStandardInputFile(sqlFile);
        proc.start(QStringLiteral("mariadb"), ClientArgs(db));
        if (!proc.waitForFinished(-1) || proc.exitCode() != 0)
            BenchDie(kBench, QStringLiteral("mariadb: ") + QString::fromLocal8Bit(proc.readAllStandardError()));
    };
    auto ours = [&](bool overwrite) {
        auto src = OpenImportSource(xlsx);
        auto table = src->openTable(src->tableNames().value(0));
        ImportRunner r(params, &dm);
        qint64 failed = 0;
        // Every report line containing ERROR counts as a failure. Any failure, or inserted plus
        // updated differing from rows, ends the benchmark, so every timed run is a complete one.
        r.report = [&](const QString& line) { failed += line.contains(u"ERROR") ? 1 : 0; };
        const ImportCounters n = r.run(*table, mapping, overwrite);
        if (n.inserted + n.updated != rows || failed) BenchDie(kBench, QStringLiteral("the run wrote %1 rows").arg(n.inserted + n.updated));
    };
    auto halfPresent = [&] {
        clear();
        BenchExec(*admin,
                  QStringLiteral("insert into kf_yun_dong_yuan (YDYID,YDYName) select lpad(seq,6,'0'),'old' from seq_1_to_%1 where seq mod 2 = 0")
                      .arg(rows)
                      .toLatin1(),
                  kBench);
    };

    double clientBest = 1e30, insertBest = 1e30, overwriteBest = 1e30, readBest = 1e30;
    // Each round runs the client and our insert on an emptied table, the overwrite run on a
    // half-filled one, and the read alone. Each measurement keeps its best of three.
    for (int round = 0; round < 3; ++round) {
        clear();
        clientBest = std::min(clientBest, BenchBest(1, client));
        clear();
        insertBest = std::min(insertBest, BenchBest(1, [&] { ours(false); }));
        halfPresent();
        overwriteBest = std::min(overwriteBest, BenchBest(1, [&] { ours(true); }));
        readBest = std::min(readBest, BenchBest(1, [&] {
            auto src = OpenImportSource(xlsx);
            auto table = src->openTable(src->tableNames().value(0));
            // The read also checks that the sheet yields exactly rows rows.
            if (table->rowCount() != rows) BenchDie(kBench, QStringLiteral("rows read: %1").arg(table->rowCount()));
        }));
    }
    std::printf("%d athletes from .xlsx (best of 3)\n", rows);
    std::printf("  mariadb client, %d inserts, autocommit : %8.0f ms\n", rows, clientBest);
    // A ratio below 1 means our run was faster than the client.
    std::printf("  our import, overwrite off               : %8.0f ms  ours/client %.2f (goal <= 1.0)\n", insertBest,
                insertBest / clientBest);
    std::printf("  our import, overwrite on, half present  : %8.0f ms  ours/client %.2f (goal <= 1.5)\n", overwriteBest,
                overwriteBest / clientBest);
    std::printf("  of which reading the .xlsx              : %8.0f ms\n", readBest);
    // The benchmark database is dropped once all measurements are printed.
    BenchExec(*admin, "drop database dorvex_bench_import", kBench);
    return 0;
}
