#pragma once
// MyExecuteSQLScript as its callers see it (resolved with QLibrary).
#include "mydll/Postfix.h"

// Size of the error buffer the caller hands over, cleared to zero.
inline constexpr std::size_t ScriptErrorSize = 256;

// MyExecuteSQLScript(server, port, user, password, database, scriptFile,
// error, mode): connects to the server (texts in the installation's ANSI code
// page, the file name in the system's 8-bit encoding) and runs the script
// statement by statement, as the program's own script runner does. Returns
// non-zero on success; on zero the buffer of ScriptErrorSize bytes holds the
// error as zero-terminated ANSI text: the server's "ERROR <number>: <message>",
// the number and line of the failing statement. Statements before a failing
// one stay done. mode: callers pass 1 (stop at the first failing statement);
// no other mode exists.
using ExecuteSQLScriptFunc = int(MYDLL_CALL*)(const char* server, int port, const char* user, const char* password,
                                              const char* database, const char* scriptFile, char* error, int mode);
