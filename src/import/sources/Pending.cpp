/*
 * Refuses ODBC sources: opening one always throws ImportError naming the label.
 */
#include "import/sources/Readers.h"
std::unique_ptr<ImportSource> OpenOdbc(const QString&, const QString& f) { throw ImportError(f + QStringLiteral(": ODBC not readable yet")); }
