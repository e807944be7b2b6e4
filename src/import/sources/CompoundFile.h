#pragma once
// OLE2 compound files (the container of .xls workbooks): reading streams by
// name, and writing a file of a few streams. Version 3 (512-byte sectors).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class CompoundFileReader {
public:
    // Parses the header, the allocation tables and the directory; throws
    // ImportError naming `label` when the file is damaged.
    CompoundFileReader(QByteArray bytes, QString label);

    QStringList streamNames() const; // streams of the root storage
    bool hasStream(const QString& name) const;
    // Whole stream (names compared without regard to case).
    QByteArray stream(const QString& name) const;

private:
    struct Entry {
        QString name;
        int type = 0; // 1 storage, 2 stream, 5 root
        uint32_t start = 0;
        uint64_t size = 0;
        uint32_t left = 0xFFFFFFFF, right = 0xFFFFFFFF, child = 0xFFFFFFFF;
    };
    QByteArray chain(const std::vector<uint32_t>& fat, uint32_t start, uint64_t size, bool mini) const;
    const Entry* find(const QString& name) const;
    std::vector<const Entry*> rootStreams() const;
    [[noreturn]] void fail(const QString& what) const;

    QByteArray m_bytes;
    QString m_label;
    uint32_t m_sectorSize = 512;
    uint32_t m_miniSectorSize = 64;
    uint32_t m_miniCutoff = 4096;
    std::vector<uint32_t> m_fat;
    std::vector<uint32_t> m_miniFat;
    QByteArray m_miniStream;
    std::vector<Entry> m_entries;
};

// Writes streams into a compound file. Streams below 4096 bytes go into the
// mini stream, as readers expect.
class CompoundFileWriter {
public:
    void addStream(const QString& name, const QByteArray& data);
    QByteArray build() const;

private:
    std::vector<std::pair<QString, QByteArray>> m_streams;
};
