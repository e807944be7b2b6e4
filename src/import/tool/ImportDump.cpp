// dorvex-import-dump <file or connection string> [table]
// Prints what the import wizard would see in a source, as tab-separated
// text: without a table, the table names one per line; with one, its field
// names and then every row (a null value prints as an empty field). For
// support work and for checking a file a delegation sent before importing.
#include "import/sources/ConnectionString.h"
#include "import/sources/ImportSource.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {
void Print(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
}
// Tabs and line breaks inside a value would break the columns.
QString Cell(QString v)
{
    v.replace(u'\t', u' ');
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // --check: read every table, print nothing; exit 0, or 1 with the reason.
    const bool check = !args.isEmpty() && args[0] == u"--check";
    if (check) args.removeFirst();
    if (args.isEmpty() || args.size() > 2 || args[0] == u"--help" || args[0] == u"-h") {
        std::fputs("usage: dorvex-import-dump [--check] <file or connection string> [table]\n"
                   "  --check: read every table; exit status 0, or 1 with the reason\n"
                   "  without a table: the names of the source's tables, one per line\n"
                   "  with a table: its field names, then its rows, tab-separated\n",
                   args.isEmpty() || args.size() > 2 ? stderr : stdout);
        return args.isEmpty() || args.size() > 2 ? 2 : 0;
    }
    // A plain file name gets the string the wizard's open-file mode builds.
    QString source = args[0];
    if (QFileInfo(source).isFile() && !BuildConnectionString(source).isEmpty()) source = BuildConnectionString(source);
    try {
        auto src = OpenImportSource(source);
        if (check) {
            for (const QString& t : src->tableNames()) src->openTable(t);
            return 0;
        }
        if (args.size() == 1) {
            for (const QString& t : src->tableNames()) Print(t);
            return 0;
        }
        auto table = src->openTable(args[1]);
        QStringList names;
        for (const QString& n : table->fieldNames()) names << Cell(n);
        Print(names.join(u'\t'));
        for (table->first(); !table->eof(); table->next()) {
            QStringList cells;
            for (int f = 0; f < table->fieldCount(); ++f) cells << (table->isNull(f) ? QString() : Cell(table->value(f)));
            Print(cells.join(u'\t'));
        }
        return 0;
    } catch (const ImportError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
