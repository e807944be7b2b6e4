#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
struct CodecState {
    QString name = QStringLiteral("GBK");
    int generation = 0; // counts changes of the code page
};
CodecState& state()
{
    static CodecState s;
    return s;
}
} // namespace

QString AnsiCodePageName() { return state().name; }

void SetAnsiCodePage(const QString& name)
{
    QString n = name.trimmed();
    if (n.isEmpty()) n = QStringLiteral("GBK");
    // An unknown name would silently lose every non-ASCII character: keep the default.
    QStringEncoder probe(n.toUtf8().constData());
    state().name = probe.isValid() ? n : QStringLiteral("GBK");
    ++state().generation;
}

namespace {
// Setting up a converter costs far more than converting one cell: each
// thread keeps one of each for the current code page.
template <class Converter> Converter& cachedConverter()
{
    thread_local Converter converter;
    thread_local int generation = -1;
    if (generation != state().generation) {
        converter = Converter(state().name.toUtf8().constData());
        generation = state().generation;
    }
    return converter;
}
} // namespace

void InitAnsiCodePageFromStockIni()
{
    QFile f(ProgramFolder() + QStringLiteral("stock.ini"));
    if (!f.open(QIODevice::ReadOnly)) return;
    bool inSystem = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inSystem = line.toLower() == "[system]";
            continue;
        }
        int eq = line.indexOf('=');
        if (inSystem && eq > 0 && line.left(eq).trimmed().toLower() == "ansicodepage") {
            SetAnsiCodePage(QString::fromLatin1(line.mid(eq + 1).trimmed()));
            return;
        }
    }
}

QString FromAnsi(const QByteArray& bytes) { return FromAnsi(bytes.constData(), bytes.size()); }

QString FromAnsi(const char* data, qsizetype size)
{
    // Pure ASCII is by far the most common cell: skip the decoder.
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) { ascii = false; break; }
    if (ascii) return QString::fromLatin1(data, size);
    QStringDecoder& dec = cachedConverter<QStringDecoder>();
    if (!dec.isValid()) return QString::fromLatin1(data, size);
    QString text = dec.decode(QByteArrayView(data, size));
    // Each text stands alone: nothing of a cut-off character carries over.
    dec.resetState();
    return text;
}

QByteArray ToAnsi(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) { ascii = false; break; }
    if (ascii) return text.toLatin1();
    QStringEncoder& enc = cachedConverter<QStringEncoder>();
    if (!enc.isValid()) return text.toUtf8();
    QByteArray bytes = enc.encode(text);
    enc.resetState();
    return bytes;
}
