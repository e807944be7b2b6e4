/*
 * Reads the first 4 KB of a dump and, for larger files, also its last 512 bytes, decodes both as
 * text, recognises the header style by its opening lines and pulls the database name and date out
 * with line-anchored patterns. Dumps made by the server's own tools write their completion date at
 * the end, which is why the tail is kept; every other date comes from the head. A file that cannot
 * be opened gives ok false with the file's error text. An unrecognised header leaves producer and
 * database empty.
 */
#include "data/DumpInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {
// The head of a dump as text: UTF-16LE after FF FE (a Unicode backup), UTF-8
// otherwise; header comments are ASCII apart from names.
QString decodeHead(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

// Returns the first capture group of the first match, trimmed, or an empty string when nothing
// matches; MultilineOption lets ^ match at the start of every line.
QString captured(const QString& text, const char* pattern)
{
    const QRegularExpression re(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}
} // namespace

DumpFileInfo ReadDumpFileInfo(const QString& fileName)
{
    DumpFileInfo info;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        info.error = f.errorString();
        return info;
    }
    info.ok = true;
    info.size = f.size();
    info.modified = QFileInfo(f).lastModified();
    const QString head = decodeHead(f.read(4096));
    QString tail;
    if (info.size > 4096) {
        f.seek(info.size - 512);
        tail = decodeHead(f.read(512));
    } else {
        tail = head;
    }

    if (head.startsWith(QLatin1String("# Qelmar(TM) Management System"))) {
        info.producer = QStringLiteral("Dorvex");
        info.database = captured(head, "^# Database : ([^\\r\\n]*)");
        info.date = captured(head, "^# Dump date ([^\\r\\n]*)");
    } else if (head.contains(QLatin1String("Navicat"))) {
        info.producer = QStringLiteral("Navicat");
        info.database = captured(head, "^\\s*Source (?:Schema|Database)\\s*: ([^\\r\\n]*)");
        info.date = captured(head, "^\\s*Date: ([^\\r\\n]*)");
    } else if (head.contains(QLatin1String("-- MySQL dump")) || head.contains(QLatin1String("-- MariaDB dump"))) {
        info.producer = head.contains(QLatin1String("-- MariaDB dump")) ? QStringLiteral("mariadb-dump")
                                                                        : QStringLiteral("mysqldump");
        info.database = captured(head, "^-- Host: .*Database: ([^\\r\\n]*)");
        if (info.database.isEmpty()) info.database = captured(head, "^-- Current Database: `([^`]*)`");
        info.date = captured(tail, "^-- Dump completed on ([^\\r\\n]*)");
    }
    // A header without a date, including an unrecognised one, falls back to the modification time
    // in the system's short format.
    if (info.date.isEmpty()) info.date = QLocale::system().toString(info.modified, QLocale::ShortFormat);
    return info;
}
