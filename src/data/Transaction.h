#pragma once
// One transaction around a piece of work: a record and its child rows are
// written all or nothing.
#include <QString>
#include <functional>

class Connection;

// Runs `body` between START TRANSACTION and COMMIT on `connection`. The body
// returns false (with a text in its argument, or leaving the connection's
// error) to roll everything back. When a transaction is already open the
// body joins it and the owner of that transaction commits or rolls back.
// The body may be run more than once (a transaction the server aborts for a
// deadlock can be tried again from the start), so it reads what it needs
// inside itself and keeps no state from an earlier run.
// False with the reason in *error; nothing of the body stays on the server.
bool RunInTransaction(Connection& connection, const std::function<bool(QString& error)>& body,
                      QString* error = nullptr);
