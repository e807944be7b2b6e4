/*
 * Parses an INI file into ordered sections of entries, keeping comments and blank lines as keyless
 * entries, and writes the whole text back through a save file. Lookups and writes go through
 * findSection and a case-insensitive key scan, so the first of duplicate keys wins and later
 * duplicates are dropped at load. The comma-text helpers quote and split list values. Each
 * ReadIni/WriteIni function builds a fresh IniFile, so every write rereads and rewrites the file.
 */
#include "common/IniFile.h"
#include "common/AnsiCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

IniFile::IniFile(const QString& fileName)
    : m_fileName(fileName)
{
    // Slot 0 is the unnamed preamble, present even when the file cannot be opened, so last() below
    // and UpdateFile always have a section.
    m_sections.append(Section{});
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return;
    // The file is decoded whole with the installation code page, then split on LF; a CR left
    // before the LF is chopped below, so CRLF and LF files read alike.
    const QString text = FromAnsi(f.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // A file ending in a newline leaves one empty piece after the split; skipping it keeps
        // each rewrite from adding a blank line.
        if (i == lines.size() - 1 && line.isEmpty()) break;
        const QString t = line.trimmed();
        // The name is the trimmed text between the leading '[' and the first ']'; anything after
        // the ']' is not kept, so "[Main] ; note" becomes section "Main".
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
            if (!findSection(name)) m_sections.append(Section{name, {}});
            // A repeated section continues the first one, as lookups find only that one.
            continue;
        }
        // Each non-header line joins the section appended last, which is the preamble until the
        // first header.
        Section& cur = m_sections.last();
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 needs some text before '=', and a line starting with ';' stays a comment even
        // when it holds '='; only the key is trimmed, the value keeps its spaces.
        if (eq > 0 && !t.startsWith(QLatin1Char(';'))) {
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1);
            // Only the first occurrence of a key in a section is kept; later ones are dropped from
            // memory and so vanish on the next UpdateFile.
            bool dup = false;
            for (const Entry& e : cur.entries)
                if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) { dup = true; break; }
            if (!dup && !key.isEmpty()) {
                cur.entries.append(Entry{key, value});
                continue;
            }
            if (dup) continue;
        }
        // A blank line, a comment, a line without '=' or starting with '=', or a key that trims to
        // empty is kept verbatim so the rewrite reproduces it.
        cur.entries.append(Entry{QString(), line});
    }
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // Starts at 1 so the preamble is never returned, not even for an empty name.
    for (int i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(name, Qt::CaseInsensitive) == 0) return &m_sections[i];
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    // Shares the search with the non-const overload; the result goes back as const.
    return const_cast<IniFile*>(this)->findSection(name);
}

bool IniFile::SectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool IniFile::ValueExists(const QString& section, const QString& key) const
{
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList IniFile::Sections() const
{
    QStringList out;
    for (int i = 1; i < m_sections.size(); ++i) out << m_sections[i].name;
    return out;
}

QStringList IniFile::SectionKeys(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty()) out << e.key;
    return out;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    if (const Section* s = findSection(section))
        for (const Entry& e : s->entries)
            if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) return e.value;
    return def;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    // Going through ReadString with an empty default makes an absent key and an empty value both
    // fall to def.
    const QString v = ReadString(section, key).trimmed();
    if (v.isEmpty()) return def;
    bool ok = false;
    int n = 0;
    // Examples: "$1F" and "0x1f" give 31, " 42 " gives 42, "4.2" and "abc" give def.
    if (v.startsWith(QLatin1Char('$')))
        n = v.mid(1).toInt(&ok, 16); // hexadecimal as Delphi's StrToInt accepts it
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    else
        n = v.toInt(&ok, 10);
    return ok ? n : def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    // The default goes in as 1 or 0, so an absent or non-numeric value yields def, while "2" or
    // "-1" yield true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // A missing section is appended at the end of the file, spelled as this call gives it.
    Section* s = findSection(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (Entry& e : s->entries)
        if (!e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    // Insert after the last key, before trailing blank lines of the section.
    int pos = s->entries.size();
    while (pos > 0 && s->entries[pos - 1].key.isEmpty() && s->entries[pos - 1].value.trimmed().isEmpty()) --pos;
    // Example: a section holding a=1, b=2 and two blank lines gets c right after b, the blanks
    // still separating it from the next header.
    s->entries.insert(pos, Entry{key, value});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::DeleteKey(const QString& section, const QString& key)
{
    // Removes every matching entry; a missing section is left alone.
    if (Section* s = findSection(section))
        s->entries.removeIf([&](const Entry& e) { return !e.key.isEmpty() && e.key.compare(key, Qt::CaseInsensitive) == 0; });
}

void IniFile::EraseSection(const QString& section)
{
    // Only the first section of that name is removed, together with its comment and blank lines.
    for (int i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.removeAt(i);
            return;
        }
}

bool IniFile::UpdateFile(QString* error)
{
    QString text;
    // Section 0 gets no header line, so the preamble is written as read; every line ends in CRLF
    // whatever the file used before.
    for (int i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        if (i > 0) text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Entry& e : s.entries)
            text += (e.key.isEmpty() ? e.value : e.key + QLatin1Char('=') + e.value) + QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Cannot create file \"%1\". %2").arg(m_fileName, f.errorString());
        return false;
    }
    // stock.ini holds the database password: only its owner reads it.
    if (QFileInfo(m_fileName).fileName().compare(QLatin1String("stock.ini"), Qt::CaseInsensitive) == 0)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The text is encoded with the installation code page; a negative write or a failed commit
    // reports the file error.
    if (f.write(ToAnsi(text)) < 0 || !f.commit()) {
        if (error) *error = QStringLiteral("Cannot create file \"%1\". %2").arg(m_fileName, f.errorString());
        return false;
    }
    return true;
}

QString CommaTextJoin(const QStringList& items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const QString& it : items) {
        // An empty item is quoted so a split gives it back; code points up to 32 cover space and
        // control characters. Example: items a b, c and x"y join to "a b",c,"x""y".
        bool quote = it.isEmpty();
        for (QChar c : it)
            if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"')) { quote = true; break; }
        if (quote) {
            QString q = it;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << it;
        }
    }
    return parts.join(QLatin1Char(','));
}

QStringList CommaTextSplit(const QString& text)
{
    QStringList out;
    const int n = text.size();
    // blank() is false past the end of the text, so the skipping loops stop there.
    auto blank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= 32; };
    int p = 0;
    while (blank(p)) ++p;
    while (p < n) {
        QString item;
        // Inside quotes a doubled quote stands for one quote and everything else, commas and
        // blanks included, is taken literally.
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            // An unquoted item ends at the first blank or comma, so a b splits into two items.
            const int start = p;
            while (p < n && text[p].unicode() > 32 && text[p] != QLatin1Char(',')) ++p;
            item = text.mid(start, p - start);
        }
        out << item;
        while (blank(p)) ++p;
        // One comma is consumed per item; a second comma right after leaves an empty item on the
        // next round, as the unquoted branch then reads nothing. Example: "a,,b" gives a, empty,
        // b; "a," gives a and an empty item; empty text gives no items.
        if (p < n && text[p] == QLatin1Char(',')) {
            if (p + 1 == n) out << QString(); // a trailing comma ends with an empty item
            ++p;
            while (blank(p)) ++p;
        }
    }
    return out;
}

// Each call parses the whole file again, once per key read this way.
QString ReadIniString(const QString& file, const QString& section, const QString& key, const QString& def)
{
    return IniFile(file).ReadString(section, key, def);
}

int ReadIniInteger(const QString& file, const QString& section, const QString& key, int def)
{
    return IniFile(file).ReadInteger(section, key, def);
}

bool ReadIniBool(const QString& file, const QString& section, const QString& key, bool def)
{
    return IniFile(file).ReadBool(section, key, def);
}

bool WriteIniString(const QString& file, const QString& section, const QString& key, const QString& value,
                    QString* error)
{
    // The file is reread just before the change, so what other IniFile objects saved earlier is
    // kept, and a key not there yet is added.
    IniFile ini(file);
    ini.WriteString(section, key, value);
    return ini.UpdateFile(error);
}

bool WriteIniInteger(const QString& file, const QString& section, const QString& key, int value, QString* error)
{
    IniFile ini(file);
    ini.WriteInteger(section, key, value);
    return ini.UpdateFile(error);
}

bool WriteIniBool(const QString& file, const QString& section, const QString& key, bool value, QString* error)
{
    IniFile ini(file);
    ini.WriteBool(section, key, value);
    return ini.UpdateFile(error);
}
