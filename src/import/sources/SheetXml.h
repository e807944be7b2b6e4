#pragma once
// A small XML scanner for the worksheet parts of .xlsx files, which hold
// nearly all the bytes of a workbook. It walks tags and character data of a
// buffer without building anything; the rest of a workbook goes through
// QXmlStreamReader. Namespace prefixes are dropped from names.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class SheetXmlScanner {
public:
    enum Token { StartTag, EndTag, EmptyTag, End };

    explicit SheetXmlScanner(QByteArrayView xml) : m_xml(xml) {}

    // Next tag (character data between tags is skipped unless read with text()).
    // Throws ImportError on malformed markup (through `fail`).
    Token next();
    QByteArrayView name() const { return m_name; }
    // Raw value of an attribute of the current tag (entities not decoded), or
    // a null view when absent.
    QByteArrayView attribute(QByteArrayView localName) const;
    // Three attributes in one pass over the tag.
    void attributes(QByteArrayView n1, QByteArrayView* v1, QByteArrayView n2, QByteArrayView* v2, QByteArrayView n3,
                    QByteArrayView* v3) const;
    // Character data from here up to the next tag, entities decoded.
    QString text();
    // Character data up to the next tag as it stands (no entity decoding).
    QByteArrayView rawText();
    qsizetype offset() const { return m_pos; }
    const QString& error() const { return m_error; }

private:
    bool fail(const char* what);

    QByteArrayView m_xml;
    qsizetype m_pos = 0;
    QByteArrayView m_name;
    QByteArrayView m_attrs;
    QString m_error;
    std::vector<QByteArrayView> m_open; // elements not yet closed
};

// Decodes the five named entities and numeric character references.
QString DecodeXmlText(QByteArrayView raw);
