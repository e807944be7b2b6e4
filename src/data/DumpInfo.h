#pragma once
// What an operator wants to see of a dump file before restoring it: its size,
// when it was made and from which database, read from the comment header that
// our backup, mysqldump / mariadb-dump and Navicat write.
#include <QDateTime>
#include <QString>

struct DumpFileInfo {
    bool ok = false;          // the file could be read
    QString error;            // why not
    qint64 size = 0;          // bytes
    QString producer;         // "Dorvex", "mysqldump", "mariadb-dump", "Navicat"; empty when unknown
    QString database;         // the database the dump was made from; empty when the header names none
    QString date;             // as the header writes it; the file's modification time when it has none
    QDateTime modified;       // the file's modification time
};

DumpFileInfo ReadDumpFileInfo(const QString& fileName);
