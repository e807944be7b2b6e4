// One libFuzzer entry per reader; the target is chosen at compile time.
// Every input must end in rows or an ImportError, nothing else.
#include "import/sources/ConnectionString.h"
#include "import/sources/Readers.h"
#include "import/sources/TextDecode.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void ReadAll(ImportSource& source)
{
    for (const QString& name : source.tableNames()) {
        auto t = source.openTable(name);
        for (t->first(); !t->eof(); t->next())
            for (int f = 0; f < t->fieldCount(); ++f) (void)t->value(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
#if defined(FUZZ_TARGET_xls)
        auto source = OpenXlsBytes(bytes, QStringLiteral("fuzz.xls"));
        ReadAll(*source);
#elif defined(FUZZ_TARGET_xlsx)
        auto source = OpenXlsxBytes(bytes, QStringLiteral("fuzz.xlsx"));
        ReadAll(*source);
#elif defined(FUZZ_TARGET_csv)
        auto table = ParseCsvTable(bytes, QStringLiteral("fuzz#csv"), QStringLiteral("fuzz.csv"));
        for (table->first(); !table->eof(); table->next()) (void)table->value(0);
#elif defined(FUZZ_TARGET_conn)
        // Parsing only: opening would reach the file system and ODBC.
        const QString text = QString::fromUtf8(bytes);
        (void)ConnectionProperties::parse(text);
        (void)ParseConnectionString(text);
#elif defined(FUZZ_TARGET_dbf)
        // shapelib reads files: the input goes to a memory-backed file, with
        // the same bytes as a memo file beside it.
        static QTemporaryDir dir(QStringLiteral("/dev/shm/dorvex-fuzz-XXXXXX"));
        const QString file = dir.filePath(QStringLiteral("t.dbf"));
        for (const QString& name : {file, dir.filePath(QStringLiteral("t.fpt"))}) {
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
            f.write(bytes);
        }
        auto table = ReadDbfFile(file);
        for (table->first(); !table->eof(); table->next()) (void)table->value(0);
#endif
    } catch (const ImportError&) {
    }
    return 0;
}
