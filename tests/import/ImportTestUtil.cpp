#include "ImportTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

QString WizardConnectionString(const QString& file)
{
    const QString q = QStringLiteral("\"");
    const QString ext = u'.' + QFileInfo(file).suffix().toLower();
    auto jetTail = [&](const QString& engine) {
        return QStringLiteral("Jet OLEDB:System database=%1%1;Jet OLEDB:Registry Path=%1%1;Jet OLEDB:Database Password=%1%1;").arg(q)
            + engine
            + QStringLiteral("Jet OLEDB:Database Locking Mode=0;Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
                             "Jet OLEDB:New Database Password=%1%1;Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;"
                             "Jet OLEDB:Don't Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False")
                  .arg(q);
    };
    QString folder = QFileInfo(file).absolutePath() + QDir::separator();
    if (ext == u".et" || ext == u".xls")
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=%1%1;User ID=Admin;Data Source=").arg(q) + file
            + QStringLiteral(";Mode=Share Deny Write;Extended Properties=%1HDR=YES;%1;").arg(q) + jetTail(QStringLiteral("Jet OLEDB:Engine Type=35;"));
    if (ext == u".xlsx")
        return QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Password=%1%1;User ID=Admin;Data Source=").arg(q) + file
            + QStringLiteral(";Mode=Share Deny Write;Extended Properties=%1HDR=YES;%1;").arg(q) + jetTail(QStringLiteral("Jet OLEDB:Engine Type=35;"));
    if (ext == u".csv" || ext == u".txt")
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=") + folder
            + QStringLiteral(";Mode=Share Deny None;Extended Properties=text;") + jetTail(QStringLiteral("Jet OLEDB:Engine Type=96;"));
    if (ext == u".mdb")
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=%1%1;User ID=Admin;Data Source=").arg(q) + file
            + QStringLiteral(";Mode=Share Deny None;Extended Properties=%1%1;").arg(q) + jetTail(QStringLiteral("Jet OLEDB:Engine Type=5;"));
    if (ext == u".dbf")
        return QStringLiteral("Provider=MSDASQL.1;Extended Properties=%1Driver={Microsoft Visual FoxPro Driver};UID=;PWD=;SourceDB=").arg(q)
            + folder + QStringLiteral(";SourceType=DBF;Exclusive=No;BackgroundFetch=Yes;Collate=Machine;%1").arg(q);
    return {};
}

QString NullMark() { return QStringLiteral("<null>"); }

QStringList TableLines(ImportTable& table)
{
    QStringList lines;
    for (table.first(); !table.eof(); table.next()) {
        QStringList cells;
        for (int f = 0; f < table.fieldCount(); ++f) cells << (table.isNull(f) ? NullMark() : table.value(f));
        lines << cells.join(u'|');
    }
    return lines;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray MakeZip(const QList<QPair<QString, QByteArray>>& parts, bool deflate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("z.zip"));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return {};
    std::vector<QByteArray> keep;
    keep.reserve(size_t(parts.size()));
    for (const auto& p : parts) {
        keep.push_back(p.second);
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t i = zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, zip_uint64_t(i), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    }
    zip_close(z);
    return ReadFile(path);
}
