/*
 * Turns a connection string or a bare path into a ConnectionTarget, and builds the string for a
 * chosen file. ConnectionProperties::parse splits the text into ordered key/value pairs, and
 * contains and value look up the first pair whose key matches. ParseConnectionString first treats
 * the text as a path through targetForFile. Otherwise it parses the text and branches on the
 * Provider: no provider (ODBC keys or a Data Source), Jet/ACE (Extended Properties and Engine Type
 * choose the kind), or MSDASQL (whose inner ODBC string is parsed a second time).
 * BuildConnectionString works the other way, from a file's extension to a Jet/ACE or FoxPro ODBC
 * string.
 */
#include "import/sources/ConnectionString.h"
#include "import/sources/ImportSource.h"

#include <QDir>
#include <QFileInfo>

// Makes one left-to-right pass with index i, reading a key, then a value, then the ';' on each
// round. Pairs keep their order and duplicates are kept. Example: `a=1; b='x''y'; c={d;e}` gives
// a→1, b→x'y and c→{d;e}.
ConnectionProperties ConnectionProperties::parse(const QString& text)
{
    ConnectionProperties result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // key up to "=" (";" before "=" means a bare word: skip it)
        qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && text[i] != u';') ++i;
        QString key = text.mid(keyStart, i - keyStart).trimmed();
        // Hitting the end or a ';' before any '=' marks a bare word. ++i steps past the ';' (or
        // past n, which ends the loop) and the word is dropped.
        if (i >= n || text[i] == u';') {
            ++i;
            continue;
        }
        ++i; // '='
        while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
        QString value;
        // A value that opens with a double quote, single quote or brace runs to the matching
        // close, and a doubled close inside stands for one, so `"a""b"` gives a"b. A quote that is
        // never closed takes the rest of the text.
        if (i < n && (text[i] == u'"' || text[i] == u'\'' || text[i] == u'{')) {
            const QChar open = text[i];
            const QChar close = open == u'{' ? QChar(u'}') : open;
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            // The braces are put back so callers see `{...}` for ODBC-style values; stripBraces
            // removes them where only the inner text is wanted.
            if (open == u'{') value = u'{' + value + u'}';
            // anything up to the next ";" after a closing quote is dropped
            while (i < n && text[i] != u';') ++i;
        } else {
            // An unquoted value runs to the next ';' and is trimmed only at its ends, so spaces
            // inside it stay.
            qsizetype valueStart = i;
            while (i < n && text[i] != u';') ++i;
            value = text.mid(valueStart, i - valueStart).trimmed();
        }
        if (i < n) ++i; // ';'
        // A pair with an empty key, as from `=x`, is parsed but not stored.
        if (!key.isEmpty()) result.m_items.append({key, value});
    }
    return result;
}

bool ConnectionProperties::contains(const QString& key) const
{
    for (const auto& item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Returns the first matching pair, so among duplicate keys the earliest wins. An absent key gives
// a null QString, which isEmpty treats the same as an empty value.
QString ConnectionProperties::value(const QString& key) const
{
    for (const auto& item : m_items)
        if (item.first.compare(key, Qt::CaseInsensitive) == 0) return item.second;
    return {};
}

namespace {

QString stripBraces(const QString& v)
{
    // Removes exactly one enclosing pair, so `{X}` → `X`. Text without both braces is returned as
    // it is.
    if (v.startsWith(u'{') && v.endsWith(u'}')) return v.mid(1, v.size() - 2);
    return v;
}

QString folderOf(const QString& dataSource)
{
    // Data Source of a text or dBase source is a folder; a file name there
    // (typed by hand) names its folder.
    QFileInfo fi(dataSource);
    // Only an existing file is mapped to its absolute folder. Any other text, including a path
    // that does not exist, is returned unchanged.
    if (fi.isFile()) return fi.absolutePath();
    return dataSource;
}

ConnectionTarget targetForFile(const QString& path)
{
    ConnectionTarget t;
    const QString ext = QFileInfo(path).suffix().toLower();
    // The folder test comes before the suffix test, so an existing folder named `x.csv` is still
    // classified by its contents.
    if (QFileInfo(path).isDir()) {
        // A folder: dBase when it holds .dbf files, text otherwise.
        const QStringList dbf = QDir(path).entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files);
        t.kind = dbf.isEmpty() ? SourceKind::TextFolder : SourceKind::DbfFolder;
        t.path = path;
    } else if (ext == u"csv" || ext == u"txt") {
        t.kind = SourceKind::TextFolder;
        t.path = folderOf(path);
    } else if (ext == u"dbf") {
        t.kind = SourceKind::DbfFolder;
        t.path = folderOf(path);
    } else if (ext == u"mdb" || ext == u"accdb") {
        t.kind = SourceKind::Access;
        t.path = path;
    } else if (ext == u"xls" || ext == u"et" || ext == u"xlsx" || ext == u"xlsm") {
        t.kind = SourceKind::Spreadsheet;
        t.path = path;
    } else {
        throw ImportError(QStringLiteral("%1: unknown kind of data file (expected .xls, .et, .xlsx, .csv, .txt, .mdb or .dbf)").arg(path));
    }
    return t;
}

} // namespace

ConnectionTarget ParseConnectionString(const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) throw ImportError(QStringLiteral("The connection string is empty"));

    // A plain path: no "key=value" in it, or an existing file/folder.
    if (!text.contains(u'=') || QFileInfo::exists(text)) return targetForFile(text);

    // Only text that contains '=' and is not an existing path gets here.
    const ConnectionProperties props = ConnectionProperties::parse(text);
    const QString provider = props.value(QStringLiteral("Provider"));

    if (provider.isEmpty()) {
        // With no provider, ODBC keys take precedence over Data Source. The whole trimmed text
        // becomes the driver-manager string. The path holds the DSN, or else the Driver without
        // its braces, so a FILEDSN alone leaves the path empty.
        if (props.contains(QStringLiteral("DSN")) || props.contains(QStringLiteral("Driver"))
            || props.contains(QStringLiteral("FILEDSN"))) {
            ConnectionTarget t;
            t.kind = SourceKind::Odbc;
            t.odbcString = text;
            t.path = props.contains(QStringLiteral("DSN")) ? props.value(QStringLiteral("DSN"))
                                                           : stripBraces(props.value(QStringLiteral("Driver")));
            return t;
        }
        const QString ds = props.value(QStringLiteral("Data Source"));
        // A Data Source with no provider is classified in the same way as a plain path.
        if (!ds.isEmpty()) return targetForFile(ds);
        throw ImportError(QStringLiteral("The connection string names neither a provider nor a data source: %1").arg(text));
    }

    // The provider is matched in lower case by prefix, so any version suffix such as `.4.0` or
    // `.12.0` still matches.
    const QString p = provider.toLower();
    const QString dataSource = props.value(QStringLiteral("Data Source"));
    const QString extended = props.value(QStringLiteral("Extended Properties"));

    // The order of tests decides the kind. Text is tested first (`text` prefix or Engine Type 96),
    // then dBase/FoxPro, then spreadsheet (Engine Type 35, an HDR key or an `excel` prefix). Only
    // after that does the suffix choose between spreadsheet and Access. Example: Extended
    // Properties `Excel 8.0;HDR=NO` gives Spreadsheet with header false.
    if (p.startsWith(u"microsoft.jet.oledb") || p.startsWith(u"microsoft.ace.oledb")) {
        if (dataSource.isEmpty()) throw ImportError(QStringLiteral("The connection string has no Data Source"));
        // Extended Properties is itself a ';' list, so it is parsed again to find HDR. The bare
        // word before the first ';' is dropped by that parse, which is why the lower-cased raw
        // text is kept for the prefix tests.
        const ConnectionProperties ext = ConnectionProperties::parse(extended);
        const QString extLower = extended.toLower();
        const QString engine = props.value(QStringLiteral("Jet OLEDB:Engine Type"));
        ConnectionTarget t;
        if (extLower.startsWith(u"text") || engine == u"96") {
            t.kind = SourceKind::TextFolder;
            t.path = folderOf(dataSource);
        } else if (extLower.startsWith(u"dbase") || extLower.startsWith(u"foxpro")) {
            t.kind = SourceKind::DbfFolder;
            t.path = folderOf(dataSource);
        } else if (engine == u"35" || ext.contains(QStringLiteral("HDR")) || extLower.startsWith(u"excel")) {
            t.kind = SourceKind::Spreadsheet;
            t.path = dataSource;
        } else {
            // This is the fallback: any suffix other than xls, xlsx or et, including no suffix at
            // all, is treated as Access.
            const QString suffix = QFileInfo(dataSource).suffix().toLower();
            if (suffix == u"xls" || suffix == u"xlsx" || suffix == u"et") {
                t.kind = SourceKind::Spreadsheet;
            } else {
                t.kind = SourceKind::Access;
            }
            t.path = dataSource;
        }
        // HDR affects only spreadsheets. Any value other than NO (in any letter case) keeps the
        // first row as names, and without HDR the default of true stays.
        if (t.kind == SourceKind::Spreadsheet && ext.contains(QStringLiteral("HDR")))
            t.header = ext.value(QStringLiteral("HDR")).compare(u"NO", Qt::CaseInsensitive) != 0;
        return t;
    }

    if (p.startsWith(u"msdasql")) {
        // OLE DB over ODBC: the ODBC string is in Extended Properties (or the
        // rest of the string when a DSN is given directly).
        QString odbc = extended;
        // With no Extended Properties, the outer pairs except Provider are joined again with ';'.
        // The values are joined as parsed, so their quotes are lost while their braces remain.
        if (odbc.isEmpty()) {
            QStringList parts;
            for (const auto& item : props.items())
                if (item.first.compare(u"Provider", Qt::CaseInsensitive) != 0)
                    parts << item.first + u'=' + item.second;
            odbc = parts.join(u';');
        }
        const ConnectionProperties inner = ConnectionProperties::parse(odbc);
        const QString sourceType = inner.value(QStringLiteral("SourceType"));
        const QString driver = stripBraces(inner.value(QStringLiteral("Driver")));
        // A DBF source is taken either from SourceType=DBF or from a FoxPro driver together with a
        // SourceDB. The .dbf string that BuildConnectionString produces comes back here as
        // DbfFolder on its folder.
        if (sourceType.compare(u"DBF", Qt::CaseInsensitive) == 0
            || (driver.contains(u"FoxPro", Qt::CaseInsensitive) && !inner.value(QStringLiteral("SourceDB")).isEmpty())) {
            ConnectionTarget t;
            t.kind = SourceKind::DbfFolder;
            t.path = folderOf(inner.value(QStringLiteral("SourceDB")));
            // An empty SourceDB passes through folderOf unchanged, so this catches SourceType=DBF
            // given without a folder.
            if (t.path.isEmpty()) throw ImportError(QStringLiteral("The connection string has no SourceDB folder"));
            return t;
        }
        // Any other MSDASQL string is read through ODBC using the inner string, with the DSN or
        // the driver name as the path.
        ConnectionTarget t;
        t.kind = SourceKind::Odbc;
        t.odbcString = odbc;
        t.path = inner.contains(QStringLiteral("DSN")) ? inner.value(QStringLiteral("DSN")) : driver;
        return t;
    }

    throw ImportError(QStringLiteral("Unknown provider \"%1\"").arg(provider));
}

// File kinds embed the file name as given. Text and .dbf embed the absolute folder in native
// separators with a trailing separator, so on Windows `C:/d/a.CSV` gives Data Source `C:\d\`.
QString BuildConnectionString(const QString& fileName)
{
    const QString q = QStringLiteral("\"");
    const QFileInfo info(fileName);
    // The suffix is lower-cased and given a leading dot, so `A.XLS` → `.xls`. A name without a
    // suffix gives `.`, which matches no branch and yields the empty result.
    const QString ext = u'.' + info.suffix().toLower();
    // The fixed tail every Jet/ACE string ends with; only the engine type varies.
    auto jetTail = [&](const QString& engine) {
        // `.arg(q)` turns every %1%1 into two double quotes, an empty quoted value. The engine
        // clause sits between the two fixed halves.
        return QStringLiteral("Jet OLEDB:System database=%1%1;Jet OLEDB:Registry Path=%1%1;"
                              "Jet OLEDB:Database Password=%1%1;")
                   .arg(q)
            + engine
            + QStringLiteral("Jet OLEDB:Database Locking Mode=0;Jet OLEDB:Global Partial Bulk Ops=2;"
                             "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=%1%1;"
                             "Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;"
                             "Jet OLEDB:Don't Copy Locale on Compact=False;"
                             "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False")
                  .arg(q);
    };
    const QString folder = QDir::toNativeSeparators(info.absolutePath()) + QDir::separator();
    const QString jetWithPassword = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=%1%1;User ID=Admin;Data Source=").arg(q);
    // The inner ';' in `"HDR=YES;"` stays inside the quotes, so parse reads the whole thing as one
    // value and ParseConnectionString later finds HDR=YES in it.
    const QString spreadsheetProps = QStringLiteral(";Mode=Share Deny Write;Extended Properties=%1HDR=YES;%1;").arg(q);
    const QString engine35 = QStringLiteral("Jet OLEDB:Engine Type=35;");
    // .et and .xls share the Jet 4.0 string with engine 35. The .xlsx string below differs only in
    // using the ACE 12.0 provider.
    if (ext == u".et" || ext == u".xls") return jetWithPassword + fileName + spreadsheetProps + jetTail(engine35);
    if (ext == u".xlsx")
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Password=%1%1;User ID=Admin;Data Source=").arg(q) + fileName
            + spreadsheetProps + jetTail(engine35);
    if (ext == u".csv" || ext == u".txt")
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=") + folder
            + QStringLiteral(";Mode=Share Deny None;Extended Properties=text;") + jetTail(QStringLiteral("Jet OLEDB:Engine Type=96;"));
    // .mdb gets engine 5 and empty Extended Properties, which ParseConnectionString sends to its
    // suffix fallback and so to Access.
    if (ext == u".mdb")
        return jetWithPassword + fileName + QStringLiteral(";Mode=Share Deny None;Extended Properties=%1%1;").arg(q)
            + jetTail(QStringLiteral("Jet OLEDB:Engine Type=5;"));
    if (ext == u".dbf")
        return QStringLiteral("Provider=MSDASQL.1;Extended Properties=%1Driver={Microsoft Visual FoxPro Driver};UID=;PWD=;SourceDB=").arg(q)
            + folder + QStringLiteral(";SourceType=DBF;Exclusive=No;BackgroundFetch=Yes;Collate=Machine;%1").arg(q);
    return {};
}
