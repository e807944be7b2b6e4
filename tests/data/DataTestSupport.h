#pragma once
// Shared pieces of the data-access tests: connection parameters of the test
// server and a GBK text with a second byte 0x5C (a backslash byte).
#include "support/TestDatabase.h"
#include "data/Connection.h"

#include <QMap>

inline ConnectionParams TestParams(const QString& database)
{
    ConnectionParams p;
    p.host = TestServer::host();
    p.port = TestServer::port();
    p.user = TestServer::user();
    p.password = TestServer::password();
    p.database = database;
    p.connectTimeout = 10;
    p.readTimeout = 60;
    p.writeTimeout = 60;
    return p;
}

// The server's root account, which logs in over the socket only.
inline ConnectionParams RootParams()
{
    ConnectionParams p;
    p.user = QStringLiteral("root");
    p.unixSocket = TestServer::socket();
    p.connectTimeout = 10;
    return p;
}

// "禱" is B6 5C and "乗" is 81 5C in GBK: the second byte is a backslash.
inline QString TrickyGbkText() { return QStringLiteral("张三\u79B1\u4E57'\"\\ 李四"); }
