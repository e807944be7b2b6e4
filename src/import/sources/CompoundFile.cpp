/*
 * Reads and writes the compound-file container of Excel 97-2003 workbooks. The reader takes the
 * whole file, checks the header, gathers the sector allocation table (FAT) from the header and
 * DIFAT sectors, parses the directory and loads the mini FAT and mini stream; stream() then finds
 * a stream directly under the root by name, case-insensitively, and follows its sector chain
 * through chain(). Any inconsistency ends in fail(), which throws ImportError naming the file's
 * label. The writer collects named streams, and build() lays them out in 512-byte sectors, with
 * streams under 4096 bytes in the mini stream.
 */
#include "import/sources/CompoundFile.h"
#include "import/sources/ImportSource.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <set>

namespace {
constexpr uint32_t FreeSect = 0xFFFFFFFF;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FatSect = 0xFFFFFFFD;
constexpr uint32_t DifSect = 0xFFFFFFFC;
constexpr uint32_t NoStream = 0xFFFFFFFF;

uint16_t u16(const char* p) { return qFromLittleEndian<uint16_t>(p); }
uint32_t u32(const char* p) { return qFromLittleEndian<uint32_t>(p); }
} // namespace

void CompoundFileReader::fail(const QString& what) const
{
    throw ImportError(QStringLiteral("%1: damaged compound file (%2)").arg(m_label, what));
}

CompoundFileReader::CompoundFileReader(QByteArray bytes, QString label)
    : m_bytes(std::move(bytes))
    , m_label(std::move(label))
{
    if (!m_bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        throw ImportError(QStringLiteral("%1: not an Excel 97-2003 workbook (no compound-file signature)").arg(m_label));
    // Below 512 bytes there is no full header, and every header field read below lies in those
    // bytes.
    if (m_bytes.size() < 512) fail(QStringLiteral("cut short after %1 bytes").arg(m_bytes.size()));
    const char* h = m_bytes.constData();
    const uint16_t shift = u16(h + 0x1E);
    const uint16_t miniShift = u16(h + 0x20);
    if (shift != 9 && shift != 12) fail(QStringLiteral("sector size 2^%1").arg(shift));
    if (miniShift != 6) fail(QStringLiteral("mini sector size 2^%1").arg(miniShift));
    m_sectorSize = 1u << shift;
    m_miniSectorSize = 1u << miniShift;
    m_miniCutoff = u32(h + 0x38);
    const uint32_t fatCount = u32(h + 0x2C);
    const uint32_t dirStart = u32(h + 0x30);
    const uint32_t miniFatStart = u32(h + 0x3C);
    uint32_t difatStart = u32(h + 0x44);
    const uint32_t difatCount = u32(h + 0x48);
    // Sector n starts at (n + 1) times the sector size, after the header, so this count, rounded
    // up from the file size, bounds every valid sector number: a 2048-byte file with 512-byte
    // sectors gives 4.
    const uint64_t sectorCount = (uint64_t(m_bytes.size()) + m_sectorSize - 1) / m_sectorSize; // upper bound
    if (fatCount > sectorCount) fail(QStringLiteral("%1 allocation sectors in a file of %2").arg(fatCount).arg(sectorCount));

    // Where the allocation table lives: 109 entries in the header, the rest in DIFAT sectors.
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(u32(h + 0x4C + 4 * i));
    std::set<uint32_t> seen;
    for (uint32_t d = 0; d < difatCount && fatSectors.size() < fatCount; ++d) {
        // Each DIFAT sector must lie inside the file and be visited only once, so a looping chain
        // fails instead of running forever.
        if (difatStart >= sectorCount - 1 || !seen.insert(difatStart).second) fail(QStringLiteral("DIFAT chain"));
        const char* s = h + (uint64_t(difatStart) + 1) * m_sectorSize;
        if ((uint64_t(difatStart) + 2) * m_sectorSize > uint64_t(m_bytes.size())) fail(QStringLiteral("DIFAT sector beyond the end"));
        // A DIFAT sector holds sectorSize/4 - 1 FAT sector numbers and names the next DIFAT sector
        // in its last entry: 127 numbers with 512-byte sectors.
        const uint32_t per = m_sectorSize / 4 - 1;
        for (uint32_t i = 0; i < per && fatSectors.size() < fatCount; ++i) fatSectors.push_back(u32(s + 4 * i));
        difatStart = u32(s + 4 * per);
    }
    if (fatSectors.size() < fatCount) fail(QStringLiteral("allocation table incomplete"));
    m_fat.reserve(fatSectors.size() * (m_sectorSize / 4));
    // Each FAT sector contributes sectorSize/4 entries, so the table is indexed directly by sector
    // number.
    for (uint32_t fs : fatSectors) {
        const uint64_t off = (uint64_t(fs) + 1) * m_sectorSize;
        if (fs >= FatSect || off + m_sectorSize > uint64_t(m_bytes.size())) {
            // A short last sector is common in files cut by a careless writer;
            // entries beyond the end are free.
            if (fs < FatSect && off < uint64_t(m_bytes.size())) {
                const uint64_t avail = uint64_t(m_bytes.size()) - off;
                // Only whole 4-byte entries inside the file are taken, so the table simply ends
                // there.
                for (uint64_t i = 0; i + 4 <= avail; i += 4) m_fat.push_back(u32(h + off + i));
                continue;
            }
            fail(QStringLiteral("allocation sector %1 beyond the end").arg(fs));
        }
        for (uint32_t i = 0; i < m_sectorSize; i += 4) m_fat.push_back(u32(h + off + i));
    }

    // Directory: its size is not stored; follow its chain.
    const QByteArray dir = chain(m_fat, dirStart, UINT64_MAX, false);
    for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
        const char* e = dir.constData() + off;
        Entry entry;
        // The stored name length is in bytes and includes the terminating zero, capped at 64: 20
        // bytes give 9 UTF-16 characters.
        const uint16_t nameLen = std::min<uint16_t>(u16(e + 64), 64);
        entry.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(e), std::max(0, nameLen / 2 - 1));
        entry.type = static_cast<unsigned char>(e[66]);
        entry.left = u32(e + 68);
        entry.right = u32(e + 72);
        entry.child = u32(e + 76);
        entry.start = u32(e + 116);
        entry.size = u32(e + 120);
        if (m_sectorSize == 4096) entry.size |= uint64_t(u32(e + 124)) << 32;
        m_entries.push_back(entry);
    }
    // Entry 0 must be the root storage (type 5); rootStreams() and the mini stream both start from
    // it.
    if (m_entries.empty() || m_entries[0].type != 5) fail(QStringLiteral("no root entry"));

    if (miniFatStart != EndOfChain && miniFatStart != FreeSect) {
        const QByteArray mf = chain(m_fat, miniFatStart, UINT64_MAX, false);
        m_miniFat.reserve(size_t(mf.size() / 4));
        for (qsizetype i = 0; i + 4 <= mf.size(); i += 4) m_miniFat.push_back(u32(mf.constData() + i));
        // The mini stream is the root entry's data, kept in regular sectors; mini sector numbers
        // index into it.
        m_miniStream = chain(m_fat, m_entries[0].start, m_entries[0].size, false);
    }
}

QByteArray CompoundFileReader::chain(const std::vector<uint32_t>& fat, uint32_t start, uint64_t size, bool mini) const
{
    const uint32_t unit = mini ? m_miniSectorSize : m_sectorSize;
    const QByteArray& base = mini ? m_miniStream : m_bytes;
    // Known sizes above ImportLimits::MaxPartBytes fail at once; unknown sizes are read up to that
    // limit.
    const uint64_t limit = std::min<uint64_t>(size, uint64_t(ImportLimits::MaxPartBytes));
    if (size != UINT64_MAX && size > uint64_t(ImportLimits::MaxPartBytes)) fail(QStringLiteral("stream of %1 bytes").arg(size));
    QByteArray out;
    if (size != UINT64_MAX) out.reserve(qsizetype(std::min<uint64_t>(size, base.size())));
    uint32_t sector = start;
    size_t steps = 0;
    while (uint64_t(out.size()) < limit) {
        if (sector == EndOfChain) {
            if (size == UINT64_MAX) break;
            fail(QStringLiteral("a stream ends after %1 of its %2 bytes").arg(out.size()).arg(size));
        }
        // Steps cannot exceed the number of FAT entries, so a looping chain fails as broken rather
        // than growing without end.
        if (sector >= fat.size() || ++steps > fat.size()) fail(QStringLiteral("broken sector chain"));
        // Mini sectors count from the start of the mini stream; regular sectors skip the header
        // sector.
        const uint64_t off = mini ? uint64_t(sector) * unit : (uint64_t(sector) + 1) * unit;
        if (off >= uint64_t(base.size())) fail(QStringLiteral("sector %1 beyond the end").arg(sector));
        // The last sector is cut to the stream size: 1000 bytes in 512-byte sectors take 512 and
        // then 488.
        const uint64_t take = std::min<uint64_t>({uint64_t(unit), uint64_t(base.size()) - off, limit - uint64_t(out.size())});
        out.append(base.constData() + off, qsizetype(take));
        sector = fat[sector];
    }
    // An unknown-length chain that fills MaxPartBytes without ending is taken as endless.
    if (size == UINT64_MAX && out.size() >= ImportLimits::MaxPartBytes) fail(QStringLiteral("endless sector chain"));
    return out;
}

std::vector<const CompoundFileReader::Entry*> CompoundFileReader::rootStreams() const
{
    // Walk the root storage's tree of children (guarded against cycles).
    std::vector<const Entry*> out;
    // Only the root's child and the left and right links below it are followed, so the result
    // holds the type-2 entries (streams) directly under the root, in stack order.
    std::vector<uint32_t> stack{m_entries[0].child};
    std::set<uint32_t> visited;
    while (!stack.empty()) {
        const uint32_t i = stack.back();
        stack.pop_back();
        if (i == NoStream || i >= m_entries.size() || !visited.insert(i).second) continue;
        if (m_entries[i].type == 2) out.push_back(&m_entries[i]);
        stack.push_back(m_entries[i].left);
        stack.push_back(m_entries[i].right);
    }
    return out;
}

const CompoundFileReader::Entry* CompoundFileReader::find(const QString& name) const
{
    for (const Entry* e : rootStreams())
        if (e->name.compare(name, Qt::CaseInsensitive) == 0) return e;
    return nullptr;
}

QStringList CompoundFileReader::streamNames() const
{
    QStringList names;
    for (const Entry* e : rootStreams()) names << e->name;
    return names;
}

bool CompoundFileReader::hasStream(const QString& name) const { return find(name) != nullptr; }

QByteArray CompoundFileReader::stream(const QString& name) const
{
    const Entry* e = find(name);
    if (!e) fail(QStringLiteral("no stream \"%1\"").arg(name));
    // Streams smaller than the header's cutoff live in the mini stream and use the mini FAT; a
    // stream of size 0 returns empty at once without following its start.
    if (e->size < m_miniCutoff) return chain(m_miniFat, e->start, e->size, true);
    return chain(m_fat, e->start, e->size, false);
}

// ---------------------------------------------------------------------------

void CompoundFileWriter::addStream(const QString& name, const QByteArray& data) { m_streams.emplace_back(name, data); }

QByteArray CompoundFileWriter::build() const
{
    constexpr uint32_t SS = 512;
    constexpr uint32_t Per = SS / 4;
    auto sectorsFor = [](uint64_t bytes, uint32_t unit) { return uint32_t((bytes + unit - 1) / unit); };

    // Small streams go into the mini stream, 64-byte units.
    std::vector<uint32_t> starts(m_streams.size(), EndOfChain);
    QByteArray mini;
    std::vector<uint32_t> miniFat;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        const QByteArray& d = m_streams[i].second;
        // Streams of 4096 bytes or more go to regular sectors; empty streams keep EndOfChain as
        // their start and take no space.
        if (d.size() >= 4096 || d.isEmpty()) continue;
        const uint32_t first = uint32_t(mini.size() / 64);
        const uint32_t n = sectorsFor(uint64_t(d.size()), 64);
        // A stream's mini sectors are consecutive, so entry k points to k + 1 and the last ends
        // the chain: a 100-byte stream at mini offset 0 takes units 0 and 1 and is zero-padded to
        // 128 bytes.
        for (uint32_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + k + 1 : EndOfChain);
        mini.append(d);
        mini.append(QByteArray(qsizetype(n) * 64 - d.size(), '\0'));
        starts[i] = first;
    }

    // Regular sectors in file order: big streams, mini stream, mini FAT, directory.
    std::vector<uint32_t> fat;
    QByteArray body;
    // Appends data as whole 512-byte sectors right after the header, so FAT index and sector
    // number agree; returns the first sector, or EndOfChain for empty data.
    auto place = [&](const QByteArray& data) -> uint32_t {
        if (data.isEmpty()) return EndOfChain;
        const uint32_t first = uint32_t(fat.size());
        const uint32_t n = sectorsFor(uint64_t(data.size()), SS);
        for (uint32_t k = 0; k < n; ++k) fat.push_back(k + 1 < n ? first + k + 1 : EndOfChain);
        body.append(data);
        body.append(QByteArray(qsizetype(n) * SS - data.size(), '\0'));
        return first;
    };
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (m_streams[i].second.size() >= 4096) starts[i] = place(m_streams[i].second);
    const uint32_t miniStart = place(mini);
    QByteArray miniFatBytes;
    for (uint32_t v : miniFat) {
        char b[4];
        qToLittleEndian(v, b);
        miniFatBytes.append(b, 4);
    }
    const uint32_t miniFatStart = place(miniFatBytes);

    // Directory: root, then the streams chained to the right in the order
    // readers search them (shorter names first, then by upper-case name).
    std::vector<size_t> order(m_streams.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Shorter names sort first, then by upper-case text: "Book" comes before "Workbook".
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const QString& x = m_streams[a].first;
        const QString& y = m_streams[b].first;
        if (x.size() != y.size()) return x.size() < y.size();
        return x.toUpper() < y.toUpper();
    });
    QByteArray dir(qsizetype(128 * (1 + m_streams.size())), '\0');
    auto writeEntry = [&](size_t slot, const QString& name, uint8_t type, uint32_t right, uint32_t child, uint32_t start, uint32_t size) {
        char* e = dir.data() + 128 * slot;
        // Names keep at most 31 characters, and the stored length counts a terminating zero in
        // bytes: "Workbook" gives 18.
        const QString n = name.left(31);
        for (qsizetype k = 0; k < n.size(); ++k) qToLittleEndian<uint16_t>(n[k].unicode(), e + 2 * k);
        qToLittleEndian<uint16_t>(uint16_t((n.size() + 1) * 2), e + 64);
        e[66] = char(type);
        e[67] = 1; // black
        // No entry has a left link; each stream's right link names the next slot, so the tree is a
        // single right-leaning line.
        qToLittleEndian<uint32_t>(NoStream, e + 68);
        qToLittleEndian<uint32_t>(right, e + 72);
        qToLittleEndian<uint32_t>(child, e + 76);
        qToLittleEndian<uint32_t>(start, e + 116);
        qToLittleEndian<uint32_t>(size, e + 120);
    };
    writeEntry(0, QStringLiteral("Root Entry"), 5, NoStream, order.empty() ? NoStream : uint32_t(1),
               mini.isEmpty() ? EndOfChain : miniStart, uint32_t(mini.size()));
    for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        writeEntry(k + 1, m_streams[i].first, 2, k + 1 < order.size() ? uint32_t(k + 2) : NoStream, NoStream, starts[i],
                   uint32_t(m_streams[i].second.size()));
    }
    // pad the directory to whole sectors with empty entries
    while (dir.size() % SS) {
        QByteArray empty(128, '\0');
        qToLittleEndian<uint32_t>(NoStream, empty.data() + 68);
        qToLittleEndian<uint32_t>(NoStream, empty.data() + 72);
        qToLittleEndian<uint32_t>(NoStream, empty.data() + 76);
        dir.append(empty);
    }
    const uint32_t dirStart = place(dir);

    // The allocation table covers itself and the DIFAT sectors.
    const uint32_t used = uint32_t(fat.size());
    uint32_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        // DIFAT sectors are needed only beyond 109 FAT sectors, each holding 127 more numbers,
        // rounded up.
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + Per - 2) / (Per - 1) : 0;
        // The FAT must cover the used sectors plus its own and the DIFAT sectors: with 300 used, 1
        // and 2 FAT sectors fall short (128 < 301, 256 < 302) and 3 suffice (384 >= 303).
        if (uint64_t(fatSectors) * Per >= uint64_t(used) + fatSectors + difatSectors) break;
        ++fatSectors;
    }
    // FAT sectors follow the body and DIFAT sectors follow them, so their numbers start at used;
    // their entries hold FatSect and DifSect, and the rest of the last FAT sector is free.
    const uint32_t fatFirst = used;
    for (uint32_t k = 0; k < fatSectors; ++k) fat.push_back(FatSect);
    const uint32_t difatFirst = uint32_t(fat.size());
    for (uint32_t k = 0; k < difatSectors; ++k) fat.push_back(DifSect);
    fat.resize(size_t(fatSectors) * Per, FreeSect);

    QByteArray header(SS, '\0');
    char* h = header.data();
    memcpy(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    qToLittleEndian<uint16_t>(0x3E, h + 0x18);
    qToLittleEndian<uint16_t>(3, h + 0x1A);
    qToLittleEndian<uint16_t>(0xFFFE, h + 0x1C);
    qToLittleEndian<uint16_t>(9, h + 0x1E);
    qToLittleEndian<uint16_t>(6, h + 0x20);
    qToLittleEndian<uint32_t>(fatSectors, h + 0x2C);
    qToLittleEndian<uint32_t>(dirStart, h + 0x30);
    // The cutoff 4096 matches the rule above that put smaller streams in the mini stream.
    qToLittleEndian<uint32_t>(4096, h + 0x38);
    qToLittleEndian<uint32_t>(miniFat.empty() ? EndOfChain : miniFatStart, h + 0x3C);
    qToLittleEndian<uint32_t>(sectorsFor(uint64_t(miniFatBytes.size()), SS), h + 0x40);
    qToLittleEndian<uint32_t>(difatSectors ? difatFirst : EndOfChain, h + 0x44);
    qToLittleEndian<uint32_t>(difatSectors, h + 0x48);
    for (uint32_t k = 0; k < 109; ++k) qToLittleEndian<uint32_t>(k < fatSectors ? fatFirst + k : FreeSect, h + 0x4C + 4 * k);

    QByteArray out;
    out.reserve(header.size() + body.size() + qsizetype(fat.size()) * 4 + qsizetype(difatSectors) * SS);
    out.append(header);
    out.append(body);
    for (uint32_t v : fat) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    // DIFAT sector d carries FAT sector numbers from 109 + d*127 on, and its last entry names the
    // next DIFAT sector or ends the chain.
    for (uint32_t d = 0; d < difatSectors; ++d) {
        QByteArray s(SS, '\0');
        for (uint32_t k = 0; k < Per - 1; ++k) {
            const uint32_t idx = 109 + d * (Per - 1) + k;
            qToLittleEndian<uint32_t>(idx < fatSectors ? fatFirst + idx : FreeSect, s.data() + 4 * k);
        }
        qToLittleEndian<uint32_t>(d + 1 < difatSectors ? difatFirst + d + 1 : EndOfChain, s.data() + 4 * (Per - 1));
        out.append(s);
    }
    return out;
}
