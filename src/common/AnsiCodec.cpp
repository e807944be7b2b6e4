#include "common/AnsiCodec.h"
#include "common/ProgramFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
struct CodecState {
    QString name = QStringLiteral("GBK");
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
}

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
    QStringDecoder dec(state().name.toUtf8().constData());
    if (!dec.isValid()) return QString::fromLatin1(data, size);
    return dec.decode(QByteArrayView(data, size));
}

QByteArray ToAnsi(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) { ascii = false; break; }
    if (ascii) return text.toLatin1();
    QStringEncoder enc(state().name.toUtf8().constData());
    if (!enc.isValid()) return text.toUtf8();
    return enc.encode(text);
}
