// The quiet script run of the data manager: the program's script runner on a
// connection of its own, behind a C entry point that never lets an exception
// cross into the caller.
#include "mydll/ScriptExec.h"

#include "common/AnsiCodec.h"
#include "data/Connection.h"
#include "data/ScriptRunner.h"

#include <QString>
#include <cstring>

#define MYDLL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
QString text(const char* s) { return s ? FromAnsi(QByteArray(s)) : QString(); }

// The error as ANSI bytes, cut to the buffer without splitting a character.
void putError(char* buffer, const QString& error)
{
    if (!buffer) return;
    QByteArray bytes = ToAnsi(error);
    const qsizetype room = qsizetype(ScriptErrorSize) - 1;
    if (bytes.size() > room) {
        qsizetype cut = room;
        // Walk the double-byte characters from the start to find the last whole one.
        qsizetype i = 0;
        while (i < room) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            const qsizetype len = c >= 0x81 && c <= 0xFE ? 2 : 1;
            if (i + len > room) break;
            i += len;
        }
        cut = i;
        bytes.truncate(cut);
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}
} // namespace

MYDLL_EXPORT int MYDLL_CALL MyExecuteSQLScript(const char* server, int port, const char* user, const char* password,
                                               const char* database, const char* scriptFile, char* error, int /*mode*/)
{
    try {
        ConnectionParams p;
        p.host = text(server);
        p.port = port > 0 ? port : 3306;
        p.user = text(user);
        p.password = text(password);
        p.database = text(database);
        p.compress = true;
        // Bytes pass unchanged until the script sets its own character set.
        p.charset = QStringLiteral("latin1");
        Connection conn(p);
        if (!conn.Open()) {
            putError(error, conn.ErrorText());
            return 0;
        }
        ScriptRunner runner(conn);
        if (!runner.RunFile(scriptFile ? QString::fromLocal8Bit(scriptFile) : QString())) {
            putError(error, runner.ErrorText());
            return 0;
        }
        return 1;
    } catch (const std::exception& e) {
        putError(error, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        putError(error, QStringLiteral("The script could not be run."));
    }
    return 0;
}
