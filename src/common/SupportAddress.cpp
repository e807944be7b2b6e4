#include "common/SupportAddress.h"

#include "common/Messages.h"

namespace {
// A key without text in the language files comes back empty, or as the key
// itself before the language files are loaded.
QString KeyText(const QString& key)
{
    const QString text = MessageText(key).trimmed();
    return text == key ? QString() : text;
}
} // namespace

QString SupportHomePage()
{
    const QString text = KeyText(QStringLiteral("homepage"));
    return text.isEmpty() ? QStringLiteral("https://dorvex.example.org/") : text;
}

QString SupportMailAddress() { return QStringLiteral("support@dorvex.example.org"); }

QString SupportAddress(const QString& key)
{
    const QString text = KeyText(key);
    return text.isEmpty() ? SupportHomePage() : text;
}
