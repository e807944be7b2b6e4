#pragma once
// Small pieces the benchmarks share: a fatal stop, a connection to the
// benchmark server and the best wall time of a few runs.
#include "data/Connection.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// The benchmark server: the test run's private server unless --host, --port,
// --user or --password name another.
inline ConnectionParams BenchServerFromArguments(const QStringList& a, int defaultPort)
{
    ConnectionParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = defaultPort;
    p.user = p.password = QStringLiteral("dorvex");
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--port")) p.port = a[++i].toInt();
        else if (a[i] == QLatin1String("--host")) p.host = a[++i];
        else if (a[i] == QLatin1String("--user")) p.user = a[++i];
        else if (a[i] == QLatin1String("--password")) p.password = a[++i];
    }
    return p;
}

[[noreturn]] inline void BenchDie(const char* bench, const QString& what)
{
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(what));
    std::exit(1);
}

inline std::unique_ptr<Connection> BenchConnect(const ConnectionParams& server, const QString& database, const char* bench)
{
    ConnectionParams p = server;
    p.database = database;
    p.readTimeout = p.writeTimeout = 3600;
    auto c = std::make_unique<Connection>(p);
    if (!c->Open()) BenchDie(bench, c->ErrorText());
    return c;
}

inline void BenchExec(Connection& c, const QByteArray& sql, const char* bench)
{
    if (!c.ExecRaw(sql)) BenchDie(bench, c.ErrorText());
}

// Best wall time of `runs` calls, in milliseconds.
inline double BenchBest(int runs, const std::function<void()>& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
