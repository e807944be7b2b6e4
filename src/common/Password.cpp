/*
 * Reversibly scrambles a password into upper-case hexadecimal and back, chaining each output byte
 * into the next. Scrambling writes the start byte, then takes each ANSI byte, adds the previous
 * output byte modulo 255 and XORs the sum with the next key byte, cycling through the key.
 * Unscrambling undoes the XOR and then the addition, using the same key and the same chaining.
 */
#include "common/Password.h"
#include "common/AnsiCodec.h"

#include <QRandomGenerator>

namespace {
// Key positions are 1-based and wrap around: a 3-byte key is used at positions 1, 2, 3, 1, ...
int nextKeyPos(int k, int keyLen) { return k < keyLen ? k + 1 : 1; }
QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
} // namespace

QString ScramblePasswordWithStart(const QString& plain, int startByte, const QString& key)
{
    if (plain.isEmpty() || key.isEmpty()) return {};
    const QByteArray k = key.toLatin1();
    const QByteArray bytes = ToAnsi(plain);
    int b = startByte & 0xFF;
    QString out = hex2(b);
    int pos = 0;
    for (char ch : bytes) {
        const int x = static_cast<unsigned char>(ch);
        // Example: a previous byte of 0x10, a password byte of 0x41 and a key byte of 0x34 give
        // (16+65)%255 = 0x51, and 0x51^0x34 = 0x65.
        int t = (b + x) % 255;
        pos = nextKeyPos(pos, k.size());
        t ^= static_cast<unsigned char>(k[pos - 1]);
        out += hex2(t);
        b = t;
    }
    return out;
}

QString ScramblePassword(const QString& plain, const QString& key)
{
    return ScramblePasswordWithStart(plain, int(QRandomGenerator::global()->bounded(256)), key);
}

bool UnscramblePassword(const QString& stored, QString* plain, QString* error, const QString& key)
{
    if (plain) plain->clear();
    if (stored.isEmpty()) return true;
    auto pairAt = [&](int i, int* v) {
        bool ok = false;
        *v = stored.mid(i, 2).toInt(&ok, 16);
        return ok && stored.mid(i, 2).size() == 2;
    };
    auto fail = [&](int i) {
        if (error) *error = QStringLiteral("'%1' is not a valid hexadecimal value").arg(stored.mid(i, 2));
        return false;
    };
    const QByteArray k = key.toLatin1();
    if (k.isEmpty()) return fail(0);
    int b = 0;
    if (!pairAt(0, &b)) return fail(0);
    QByteArray out;
    int pos = 0;
    for (int i = 2; i < stored.size(); i += 2) {
        int c = 0;
        if (!pairAt(i, &c)) return fail(i);
        pos = nextKeyPos(pos, k.size());
        const int d = c ^ static_cast<unsigned char>(k[pos - 1]);
        // Undoes the modulo-255 addition; continuing the example, 0x65^0x34 = 81 and 81-16 = 65.
        const int x = (b < d) ? d - b : d - b + 255;
        out += char(x & 0xFF);
        b = c;
    }
    if (plain) *plain = FromAnsi(out);
    return true;
}
