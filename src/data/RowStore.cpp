/*
 * Implements the chunked row store. append measures a row's encoded size, reserves that many
 * contiguous bytes at the end of the last chunk, and writes each cell's prefix and bytes there.
 * cell and cells decode a row by walking those prefixes from the RowRef's offset. A row never
 * spans two chunks, and a RowRef holds indices rather than pointers, so it keeps finding its row
 * until reset drops every chunk.
 */
#include "data/RowStore.h"

#include <cstring>

namespace {
constexpr qsizetype ChunkSize = 1 << 20;

inline int varintSize(quint64 v)
{
    int n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

// Seven bits go into each byte, low bits first, with the high bit set on every byte but the last:
// 201 is written as 0xC9 0x01.
inline char* putVarint(char* p, quint64 v)
{
    while (v >= 0x80) {
        *p++ = char((v & 0x7F) | 0x80);
        v >>= 7;
    }
    *p++ = char(v);
    return p;
}

inline const char* getVarint(const char* p, quint64& v)
{
    v = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80)) return p;
        shift += 7;
    }
}
} // namespace

void RowStore::reset(int fieldCount)
{
    m_chunks.clear();
    m_fields = fieldCount;
}

char* RowStore::reserve(qsizetype size, RowRef& ref)
{
    // When the row does not fit into the rest of the last chunk, a new chunk is started and that
    // rest stays unused.
    if (m_chunks.empty() || m_chunks.back().size - m_chunks.back().used < size) {
        // Small results stay small: chunks grow from 4 KB up to 1 MB.
        Chunk c;
        qsizetype want = m_chunks.empty() ? 4096 : qMin<qsizetype>(ChunkSize, m_chunks.back().size * 2);
        // A row larger than the planned size gets a chunk of exactly its size. The chunk after it
        // doubles from that size, capped at 1 MB.
        c.size = size > want ? size : want;
        c.data.reset(new char[size_t(c.size)]);
        m_chunks.push_back(std::move(c));
    }
    Chunk& c = m_chunks.back();
    ref.chunk = quint32(m_chunks.size() - 1);
    ref.offset = quint32(c.used);
    char* p = c.data.get() + c.used;
    c.used += size;
    return p;
}

RowRef RowStore::append(const char* const* cells, const unsigned long* lengths)
{
    qsizetype size = 0;
    for (int i = 0; i < m_fields; ++i)
        size += cells[i] ? varintSize(quint64(lengths[i]) + 1) + qsizetype(lengths[i]) : 1;
    RowRef ref;
    char* p = reserve(size, ref);
    for (int i = 0; i < m_fields; ++i) {
        if (!cells[i]) {
            *p++ = 0;
            continue;
        }
        p = putVarint(p, quint64(lengths[i]) + 1);
        if (lengths[i]) {
            std::memcpy(p, cells[i], lengths[i]);
            p += lengths[i];
        }
    }
    return ref;
}

RowRef RowStore::append(const std::vector<CellView>& cells)
{
    std::vector<const char*> ptrs(size_t(m_fields), nullptr);
    std::vector<unsigned long> lens(size_t(m_fields), 0);
    static const char empty = 0;
    for (int i = 0; i < m_fields && i < int(cells.size()); ++i) {
        if (cells[size_t(i)].isNull) continue;
        // A non-NULL cell without data points at a static byte, so that the pointer form does not
        // read it as NULL. Fields beyond the vector's end stay NULL.
        ptrs[size_t(i)] = cells[size_t(i)].data ? cells[size_t(i)].data : &empty;
        lens[size_t(i)] = (unsigned long)cells[size_t(i)].size;
    }
    return append(ptrs.data(), lens.data());
}

CellView RowStore::cell(RowRef r, int field) const
{
    const char* p = m_chunks[r.chunk].data.get() + r.offset;
    quint64 v = 0;
    // Each earlier cell is skipped by its prefix, so reaching field k costs k prefix reads;
    // cells() decodes a whole row in a single walk instead.
    for (int i = 0; i < field; ++i) {
        p = getVarint(p, v);
        if (v) p += v - 1;
    }
    p = getVarint(p, v);
    if (!v) return {};
    return CellView{p, qsizetype(v - 1), false};
}

void RowStore::cells(RowRef r, std::vector<CellView>& out) const
{
    out.resize(size_t(m_fields));
    const char* p = m_chunks[r.chunk].data.get() + r.offset;
    quint64 v = 0;
    for (int i = 0; i < m_fields; ++i) {
        p = getVarint(p, v);
        if (!v) {
            out[size_t(i)] = CellView{};
            continue;
        }
        out[size_t(i)] = CellView{p, qsizetype(v - 1), false};
        p += v - 1;
    }
}

qsizetype RowStore::memoryUsage() const
{
    qsizetype n = qsizetype(m_chunks.capacity() * sizeof(Chunk));
    for (const Chunk& c : m_chunks) n += c.size;
    return n;
}
