/*
 * Wraps a unit of work in a server transaction and repeats it when the server reports a deadlock
 * or a lock-wait timeout. RunInTransaction either joins an open transaction or owns one, calling
 * StartTransaction, the body and Commit, and Rollback on failure; TransactionRetryPauseMs spaces
 * the repeats.
 */
#include "data/Transaction.h"
#include "data/Connection.h"
#include "common/PublicU.h"

#include <QRandomGenerator>
#include <QThread>

bool IsTransactionConflict(unsigned errorNumber) { return errorNumber == 1213 || errorNumber == 1205; }

int TransactionRetryPauseMs(int attempt)
{
    const int base = 30 * (attempt - 1);
    // The pause is base plus a random share of up to base: attempt 2 waits 30 to 60 ms, attempt 3
    // waits 60 to 120 ms, and attempt 4 waits 90 to 180 ms.
    return base + int(QRandomGenerator::global()->bounded(base + 1));
}

bool RunInTransaction(Connection& connection, const std::function<bool(QString& error)>& body, QString* error)
{
    QString e;
    // Prefers the body's own text and falls back to the connection's error.
    auto fail = [&] {
        if (e.isEmpty()) e = connection.ErrorText();
        if (error) *error = e;
        return false;
    };
    if (connection.InTransaction()) {
        // A joined transaction is never repeated here, because only its owner can roll it back and
        // start again.
        if (body(e)) return true;
        return fail();
    }
    for (int attempt = 1;; ++attempt) {
        e.clear();
        if (!connection.StartTransaction()) return fail();
        if (body(e) && connection.Commit()) return true;
        // The number of the statement that failed, taken before the
        // rollback clears it; 0 when the body refused for its own reason.
        const unsigned failed = connection.ErrorNumber();
        if (e.isEmpty()) e = connection.ErrorText();
        connection.Rollback();
        // Any other error, or a conflict on the last attempt, ends the loop.
        if (!IsTransactionConflict(failed) || attempt >= TransactionAttempts) {
            if (IsTransactionConflict(failed))
                WriteLog(QStringLiteral("Transaction given up after %1 attempts: %2").arg(attempt).arg(e));
            return fail();
        }
        const int pause = TransactionRetryPauseMs(attempt + 1);
        WriteLog(QStringLiteral("Transaction run again (attempt %1 of %2, after %3 ms): %4")
                     .arg(attempt + 1)
                     .arg(TransactionAttempts)
                     .arg(pause)
                     .arg(e));
        QThread::msleep(unsigned(pause));
    }
}
