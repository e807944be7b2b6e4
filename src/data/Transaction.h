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
// A transaction the server gives up for a conflict with another
// workstation (see IsTransactionConflict) is rolled back and run again from
// the start, up to TransactionAttempts times with a short growing pause;
// so the body reads what it needs inside itself and keeps no state from an
// earlier run.
// False with the reason in *error; nothing of the body stays on the server.
bool RunInTransaction(Connection& connection, const std::function<bool(QString& error)>& body,
                      QString* error = nullptr);

// Server errors after which a transaction, run again from its start, may
// well succeed: a deadlock (1213; a Galera node also reports with it that
// another node's commit of the same rows came first) and a lock wait that
// ran out (1205).
bool IsTransactionConflict(unsigned errorNumber);
inline constexpr int TransactionAttempts = 4;
// The pause before the given attempt (2, 3, ...): growing, and spread a
// little so that two workstations in conflict do not meet again at once.
int TransactionRetryPauseMs(int attempt);
