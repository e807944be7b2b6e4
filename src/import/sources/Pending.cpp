#include "import/sources/Readers.h"
std::unique_ptr<ImportSource> OpenDbfFolder(const QString& f) { throw ImportError(f + QStringLiteral(": .dbf not readable yet")); }
std::unique_ptr<ImportSource> OpenAccess(const QString& f) { throw ImportError(f + QStringLiteral(": .mdb not readable yet")); }
std::unique_ptr<ImportSource> OpenOdbc(const QString&, const QString& f) { throw ImportError(f + QStringLiteral(": ODBC not readable yet")); }
