#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// One INI file held in memory: read whole, changed, rewritten whole by
// UpdateFile(). Section and key names are compared without regard to case;
// the first spelling seen is kept when the file is written again. The text is
// in the installation's ANSI code page (AnsiCodec.h). A missing or unreadable
// file reads as empty.
class IniFile {
public:
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return m_fileName; }

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    QStringList SectionKeys(const QString& section) const;

    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    // Absent or not an integer: the default.
    int ReadInteger(const QString& section, const QString& key, int def = 0) const;
    // Read as an integer; any non-zero value is true.
    bool ReadBool(const QString& section, const QString& key, bool def = false) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

    // Writes the whole file at once. On failure returns false with the file
    // error in *error ("Cannot create file ...: <reason>").
    bool UpdateFile(QString* error = nullptr);

private:
    struct Entry {
        QString key;   // empty for a line that is not key=value (comment, blank)
        QString value; // the raw line when key is empty
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;

    QString m_fileName;
    QList<Section> m_sections; // m_sections[0] holds lines before the first [section]
};

// Comma text: a list written as one line. Writing: items separated by commas;
// an item that is empty or contains a blank, a control character, a comma or
// a double quote is enclosed in double quotes, inner double quotes doubled.
// Reading follows the same rules leniently: blanks outside quotes also
// separate items, an unclosed quote runs to the end of the text.
QString CommaTextJoin(const QStringList& items);
QStringList CommaTextSplit(const QString& text);

// Single-key access: open the file, read or write one value, and for writes
// save the whole file at once. A write that cannot save returns false with the
// file error (callers report it).
QString ReadIniString(const QString& file, const QString& section, const QString& key, const QString& def = {});
int ReadIniInteger(const QString& file, const QString& section, const QString& key, int def = 0);
bool ReadIniBool(const QString& file, const QString& section, const QString& key, bool def = false);
bool WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value,
                    QString* error = nullptr);
bool WriteIniInteger(const QString& file, const QString& section, const QString& key, int value,
                     QString* error = nullptr);
bool WriteIniBool(const QString& file, const QString& section, const QString& key, bool value,
                  QString* error = nullptr);
