// Damaged, cut and mislabelled files: each gives an ImportError naming the
// file and what is wrong, never a crash, a hang or unbounded memory.
#include "ImportTestUtil.h"
#include "import/sources/CompoundFile.h"
#include "import/sources/Readers.h"
#include "import/writers/SpreadsheetWriter.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

namespace {

// Runs open and passes only if it throws an ImportError whose text holds the full file path, with
// its case exact, and the expected words in any case. A normal return is reported as "accepted".
// Any other exception escapes to gtest and fails the test.
void ExpectError(const std::function<void()>& open, const QString& file, const QString& what)
{
    try {
        open();
        ADD_FAILURE() << "accepted " << file.toStdString();
    } catch (const ImportError& e) {
        EXPECT_TRUE(e.text().contains(file)) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(what, Qt::CaseInsensitive)) << what.toStdString() << " / " << e.text().toStdString();
    }
}

// Forces a complete read: it lists the tables, opens each one and touches column 0 of every row,
// so readers that decode lazily still reach the damaged bytes.
void ReadEverything(const QString& connection)
{
    auto source = OpenImportSource(connection);
    for (const QString& t : source->tableNames()) {
        auto table = source->openTable(t);
        for (table->first(); !table->eof(); table->next()) (void)table->value(0);
    }
}

// Spaces produced on demand, so a bomb of hundreds of megabytes never sits in memory.
struct Filler {
    // Bytes served first. Every byte after them, up to total, is a space.
    QByteArray head;
    // Uncompressed length of the entry in bytes: 600 MiB in the bomb test.
    zip_uint64_t total = 0;
    // Current read offset, reset on each ZIP_SOURCE_OPEN.
    zip_uint64_t pos = 0;
};

// A libzip source callback over a Filler: libzip sends commands and this function answers each
// one, returning -1 for any it does not list. libzip pulls the data during zip_close, so the
// Filler must live until then.
zip_int64_t FillerCallback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* f = static_cast<Filler*>(state);
    switch (cmd) {
    // Resetting pos lets libzip open and read the source more than once.
    case ZIP_SOURCE_OPEN: f->pos = 0; return 0;
    case ZIP_SOURCE_READ: {
        // Never reads past total. Near the end this gives a short read, and then 0, which tells
        // libzip the data has ended.
        const zip_uint64_t n = std::min(len, f->total - f->pos);
        auto* out = static_cast<char*>(data);
        for (zip_uint64_t i = 0; i < n; ++i) {
            const zip_uint64_t at = f->pos + i;
            // Example: head is 22 bytes, so offsets 0 to 21 copy "<worksheet><sheetData>" and
            // offset 22 onward is ' '.
            out[i] = at < zip_uint64_t(f->head.size()) ? f->head[qsizetype(at)] : ' ';
        }
        f->pos += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // libzip takes the entry's uncompressed size from this field.
        st->size = f->total;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    // libzip asks for an error pair of two ints. Zeros report no error.
    case ZIP_SOURCE_ERROR: memset(data, 0, std::min<zip_uint64_t>(len, 2 * sizeof(int))); return 2 * sizeof(int);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Tells libzip which commands the callback answers. The list ends at -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
                                              ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

TEST(BadInput, ZipBombIsRefused)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bomb.xlsx"));
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    const QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "</Relationships>";
    const QByteArray book = "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                            "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // zip_source_buffer with freep 0 leaves book and rels owned here, so they must stay alive
    // until zip_close writes the archive.
    zip_file_add(z, "xl/workbook.xml", zip_source_buffer(z, book.constData(), zip_uint64_t(book.size()), 0), 0);
    zip_file_add(z, "xl/_rels/workbook.xml.rels", zip_source_buffer(z, rels.constData(), zip_uint64_t(rels.size()), 0), 0);
    // An unclosed sheetData followed by 600 MiB of spaces.
    Filler filler{"<worksheet><sheetData>", 600ULL * 1024 * 1024, 0};
    const zip_int64_t i = zip_file_add(z, "xl/worksheets/sheet1.xml", zip_source_function(z, FillerCallback, &filler), 0);
    // i is the index zip_file_add returned for the sheet. Deflate level 1 is enough, because the
    // spaces shrink to a small fraction of their size.
    zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_DEFLATE, 1);
    ASSERT_EQ(zip_close(z), 0);
    // Confirms the premise: a file under 4 MiB on disk whose sheet expands to 600 MiB, which the
    // error must call a "zip bomb".
    ASSERT_LT(QFileInfo(file).size(), 4 * 1024 * 1024);
    ExpectError([&] { ReadEverything(WizardConnectionString(file)); }, file, QStringLiteral("zip bomb"));
}

// Writes a 300-row .xls with a text column and a number column through the export writer, then
// returns its bytes. The folder is removed when dir goes out of scope, after ReadFile. The 300
// rows give the patches below their 101st NUMBER and 51st LABELSST records.
QByteArray SmallXls()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.xls"));
    auto w = CreateXlsWriter(file);
    w->beginSheet(QStringLiteral("S"), {{QStringLiteral("a"), ExportAlignment::Left, ExportFormat::Text},
                                        {QStringLiteral("b"), ExportAlignment::Right, ExportFormat::Number}});
    for (int r = 0; r < 300; ++r) w->addRow({QStringLiteral("text %1").arg(r), QString::number(r)});
    EXPECT_TRUE(w->save());
    return ReadFile(file);
}

// The workbook stream with one change, packed again.
QByteArray PatchWorkbook(const QByteArray& xls, const std::function<void(QByteArray&)>& patch)
{
    CompoundFileReader r(xls, QStringLiteral("x"));
    QByteArray stream = r.stream(QStringLiteral("Workbook"));
    patch(stream);
    // Only the Workbook stream is added to the new compound file.
    CompoundFileWriter w;
    w.addStream(QStringLiteral("Workbook"), stream);
    return w.build();
}

// Walks the BIFF records (2-byte id, 2-byte data length, then the data) from offset 0. It returns
// the offset of the header of the (nth+1)-th record with that id, or -1. nth counts down only on
// matching ids. Example: a record at 0 with length 8 is followed by the next header at 12.
qsizetype FindRecord(const QByteArray& stream, uint16_t id, int nth = 0)
{
    // p + 4 <= size stops before a header that would read past the end. A length that runs past
    // the end just ends the loop.
    for (qsizetype p = 0; p + 4 <= stream.size();) {
        if (qFromLittleEndian<uint16_t>(stream.constData() + p) == id && nth-- == 0) return p;
        p += 4 + qFromLittleEndian<uint16_t>(stream.constData() + p + 2);
    }
    return -1;
}

TEST(BadInput, DamagedXlsFiles)
{
    QTemporaryDir dir;
    const QByteArray good = SmallXls();
    struct Case {
        const char* name;
        QByteArray bytes;
        // Words the error text must contain, compared in any case.
        const char* what;
    } cases[] = {
        {"cut.xls", good.left(good.size() / 2), "compound file"},
        {"header.xls", good.left(300), "compound file"},
        {"longrecord.xls", PatchWorkbook(good, [](QByteArray& s) {
             const qsizetype p = FindRecord(s, 0x0203, 100); // a NUMBER cell deep in the sheet
             // The NUMBER record now claims 0xFFF0, or 65520, data bytes, far more than its cell
             // holds.
             qToLittleEndian<uint16_t>(0xFFF0, s.data() + p + 2);
         }), "BIFF record"},
        {"shortrecord.xls", PatchWorkbook(good, [](QByteArray& s) {
             const qsizetype p = FindRecord(s, 0x00FD, 50); // a LABELSST cell
             // The LABELSST record had 14 bytes: a 4-byte header and 10 data bytes. Cut to 4 data
             // bytes, it leaves 6 bytes, which the next two lines turn into a second LABELSST with
             // 2 data bytes, so the walk resumes at p + 14.
             qToLittleEndian<uint16_t>(4, s.data() + p + 2);
             qToLittleEndian<uint16_t>(0x00FD, s.data() + p + 8); // keep the stream walkable
             qToLittleEndian<uint16_t>(2, s.data() + p + 10);
         }), "too short"},
        {"sheetoffset.xls", PatchWorkbook(good, [](QByteArray& s) {
             const qsizetype p = FindRecord(s, 0x0085);
             // The first four data bytes of the first BOUNDSHEET record give the sheet's stream
             // offset. 0x7FFFFFF0 lies far beyond this small stream.
             qToLittleEndian<uint32_t>(0x7FFFFFF0, s.data() + p + 4);
         }), "beyond"},
        {"sst.xls", PatchWorkbook(good, [](QByteArray& s) {
             const qsizetype p = FindRecord(s, 0x00FC);
             // p + 8 skips the 4-byte header and the 4-byte total count. 0x0FFFFFFF claims
             // 268,435,455 unique strings.
             qToLittleEndian<uint32_t>(0x0FFFFFFF, s.data() + p + 8); // unique strings
         }), "shared string"},
        {"text.xls", QByteArray("a,b\r\n1,2\r\n"), "not a spreadsheet"},
        {"xlsx-inside.xls", QByteArrayLiteral("PK\x03\x04garbage-after-the-signature"), "zip"},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.name));
        WriteFile(file, c.bytes);
        ExpectError([&] { ReadEverything(WizardConnectionString(file)); }, file, QString::fromUtf8(c.what));
        // Our reader alone, as the fallback would run it.
        if (c.bytes.startsWith(QByteArray::fromHex("D0CF11E0")))
            ExpectError([&] {
                // Runs only for inputs that start with D0 CF 11 E0, as the good .xls does, so
                // text.xls and xlsx-inside.xls are skipped. Tables are opened without reading any
                // rows.
                auto s = OpenXls(file, true, XlsEngine::Biff);
                for (const QString& t : s->tableNames()) s->openTable(t);
            }, file, QString::fromUtf8(c.what));
    }
}

// Builds a dBase III table by hand: a 32-byte header, two 32-byte field descriptors, a 0x0D
// terminator, fixed 19-byte records and a 0x1A end mark. claimedRecords goes into the header's
// count while realRecords are actually written, so the two can differ. Example: DbfBytes(3, 3) is
// 97 + 3 × 19 + 1 = 155 bytes.
QByteArray DbfBytes(uint32_t claimedRecords, int realRecords)
{
    QByteArray h(32, '\0');
    h[0] = 0x03;
    // Date of last update as year since 1900, month and day: 124 is 2024.
    h[1] = 124;
    h[2] = 1;
    h[3] = 1;
    qToLittleEndian<uint32_t>(claimedRecords, h.data() + 4);
    // Header length 97: 32 for the header, 64 for the two field descriptors and 1 for the
    // terminator.
    qToLittleEndian<uint16_t>(32 + 2 * 32 + 1, h.data() + 8);
    // Record length 19: the deletion flag, 10 bytes of NAME and 8 bytes of DAY.
    qToLittleEndian<uint16_t>(1 + 10 + 8, h.data() + 10);
    auto field = [](const char* name, char type, int len) {
        QByteArray f(32, '\0');
        memcpy(f.data(), name, strlen(name));
        f[11] = type;
        // A single byte holds the field length, so len must fit in 0 to 255.
        f[16] = char(len);
        return f;
    };
    QByteArray out = h + field("NAME", 'C', 10) + field("DAY", 'D', 8) + QByteArray("\x0D");
    // The leading space marks a record that is not deleted. DAY holds YYYYMMDD.
    for (int r = 0; r < realRecords; ++r) out += QByteArray(" ") + QByteArray("name").leftJustified(10, ' ') + "20240102";
    out += '\x1A';
    return out;
}

TEST(BadInput, DbfHeaderThatLiesAboutItsRecords)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("ok.dbf")), DbfBytes(3, 3));
    auto t = ReadDbfFile(dir.filePath(QStringLiteral("ok.dbf")));
    EXPECT_EQ(TableLines(*t), (QStringList{QStringLiteral("name|2024-01-02"), QStringLiteral("name|2024-01-02"), QStringLiteral("name|2024-01-02")}));

    // lies.dbf claims 1000000 × 19 = 19,000,000 record bytes but holds 57. cut.dbf ends at byte
    // 20, inside the 32-byte header. zero.dbf has version byte 0.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* what;
    } cases[] = {
        {"lies.dbf", DbfBytes(1000000, 3), "claims 1000000 records but the file holds only 3"},
        {"cut.dbf", DbfBytes(3, 3).left(20), "cut short"},
        {"zero.dbf", QByteArray(64, '\0'), "not a dBase table"},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.name));
        WriteFile(file, c.bytes);
        ExpectError([&] { ReadDbfFile(file); }, file, QString::fromUtf8(c.what));
    }
}

TEST(BadInput, AccessFileThatIsNot)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fake.mdb"));
    WriteFile(file, QByteArray(4096, 'x'));
    // 4096 bytes of 'x' with an .mdb name, refused through the wizard route.
    ExpectError([&] { ReadEverything(WizardConnectionString(file)); }, file, QStringLiteral("not an Access database"));
}

} // namespace
