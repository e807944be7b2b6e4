#pragma once
// Parsing of OLE DB and ODBC connection strings into what our readers need.
#include <QList>
#include <QPair>
#include <QString>

// key=value pairs separated by ";". Values may stand between double or single
// quotes (a doubled quote inside stands for one) or, ODBC style, between
// braces. Keys are trimmed; lookups ignore letter case.
class ConnectionProperties {
public:
    static ConnectionProperties parse(const QString& text);

    bool contains(const QString& key) const;
    QString value(const QString& key) const; // empty when absent
    const QList<QPair<QString, QString>>& items() const { return m_items; }

private:
    QList<QPair<QString, QString>> m_items;
};

enum class SourceKind {
    Spreadsheet, // .xls/.et/.xlsx: the file's content decides the reader
    TextFolder,  // a folder of .csv/.txt files
    DbfFolder,   // a folder of .dbf files
    Access,      // .mdb
    Odbc,        // a typed ODBC string, read through the driver manager
};

struct ConnectionTarget {
    SourceKind kind = SourceKind::Spreadsheet;
    QString path;          // file, or folder for the two folder kinds
    QString odbcString;    // for Odbc: the string handed to SQLDriverConnect
    bool header = true;    // spreadsheets: first row holds the field names
};

// Recognises the provider and data source. Throws ImportError for an empty
// string, an unknown provider (named in the text) or a missing data source.
ConnectionTarget ParseConnectionString(const QString& text);

// The connection string the import wizard's open-file mode builds for a
// chosen file: Jet/ACE strings for .et/.xls/.xlsx/.csv/.txt/.mdb and the
// FoxPro ODBC string for .dbf (text and dBase sources name the file's folder,
// with its trailing separator). The extension decides, in any letter case;
// any other extension gives an empty text.
QString BuildConnectionString(const QString& fileName);
