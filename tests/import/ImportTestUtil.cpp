/*
 * Helpers for the import tests: connection strings built the way the wizard builds them, table
 * rows flattened to "a|b|<null>" lines, whole-file writes and reads, and small zip archives built
 * with libzip. MakeZip writes each archive into a temporary directory and then reads the bytes
 * back, so callers only ever handle the archive's bytes.
 */
#include "ImportTestUtil.h"
#include "import/sources/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

QString WizardConnectionString(const QString& file) { return BuildConnectionString(file); }

QString NullMark() { return QStringLiteral("<null>"); }

QStringList TableLines(ImportTable& table)
{
    QStringList lines;
    // The loop rewinds with first() and leaves the cursor at eof. A row of "1", null and ""
    // becomes "1|<null>|", so null and empty cells stay distinct.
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
    // A fatal assertion in a void helper only returns from WriteFile; the calling test goes on
    // running.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, the same as an empty file.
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
    // The buffers are registered with freep 0, and libzip reads them only at zip_close, so keep
    // holds the copies until then.
    std::vector<QByteArray> keep;
    keep.reserve(size_t(parts.size()));
    for (const auto& p : parts) {
        keep.push_back(p.second);
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t i = zip_file_add(z, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(z, zip_uint64_t(i), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    }
    // The archive is written at zip_close and read back before the temporary directory is removed
    // on return.
    zip_close(z);
    return ReadFile(path);
}
