#include "data/Transaction.h"
#include "data/Connection.h"

bool RunInTransaction(Connection& connection, const std::function<bool(QString& error)>& body, QString* error)
{
    QString e;
    auto fail = [&] {
        if (e.isEmpty()) e = connection.ErrorText();
        if (error) *error = e;
        return false;
    };
    if (connection.InTransaction()) {
        if (body(e)) return true;
        return fail();
    }
    if (!connection.StartTransaction()) return fail();
    if (body(e) && connection.Commit()) return true;
    if (e.isEmpty()) e = connection.ErrorText();
    connection.Rollback();
    return fail();
}
