// dorvex-ini <file> <section> <key> [value]      print or write one value
// dorvex-ini <file> <section> <key> --password <plain>   write a stored password
#include "common/AnsiCodec.h"
#include "common/IniFile.h"
#include "common/Password.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    QTextStream err(stderr), out(stdout);
    if (a.size() < 4) {
        err << "usage: dorvex-ini <file> <section> <key> [value | --password <plain>]\n";
        return 2;
    }
    IniFile ini(a[1]);
    if (a.size() == 4) {
        out << ini.ReadString(a[2], a[3]) << "\n";
        return 0;
    }
    QString value = a[4];
    if (value == QLatin1String("--password")) value = ScramblePassword(a.value(5));
    ini.WriteString(a[2], a[3], value);
    QString error;
    if (!ini.UpdateFile(&error)) {
        err << error << "\n";
        return 1;
    }
    return 0;
}
