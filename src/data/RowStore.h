#pragma once
// Compact storage of a whole result: every row is one byte block inside large
// shared chunks, each cell written as a length prefix (varint of length + 1,
// 0 for NULL) followed by its bytes. No per-cell heap object; a cell is
// located by walking the prefixes of the cells before it.
#include <QtGlobal>
#include <memory>
#include <vector>

struct CellView {
    const char* data = nullptr;
    qsizetype size = 0;
    bool isNull = true;
};

// Position of one row image in the store.
struct RowRef {
    quint32 chunk = 0;
    quint32 offset = 0;
    quint64 key() const { return (quint64(chunk) << 32) | offset; }
};

class RowStore {
public:
    explicit RowStore(int fieldCount = 0) : m_fields(fieldCount) {}
    void reset(int fieldCount);
    int fieldCount() const { return m_fields; }

    // Appends one image made of `fieldCount` cells (nullptr data = NULL).
    RowRef append(const char* const* cells, const unsigned long* lengths);
    // Same from a vector of optional cells.
    RowRef append(const std::vector<CellView>& cells);

    CellView cell(RowRef r, int field) const;
    // Every cell of a row at once (one walk).
    void cells(RowRef r, std::vector<CellView>& out) const;

    // Bytes held by the chunks (capacity, not only what is used).
    qsizetype memoryUsage() const;

private:
    char* reserve(qsizetype size, RowRef& ref);
    struct Chunk {
        std::unique_ptr<char[]> data;
        qsizetype size = 0;
        qsizetype used = 0;
    };
    std::vector<Chunk> m_chunks;
    int m_fields = 0;
};
