#include "common/Messages.h"

namespace {
MessageTextProvider& provider()
{
    static MessageTextProvider p;
    return p;
}
} // namespace

void SetMessageTextProvider(MessageTextProvider p) { provider() = std::move(p); }

QString MessageText(const QString& key)
{
    // Once the language files are loaded their answer stands, also when it is
    // empty: a key missing from the files shows no text rather than the key.
    if (provider()) return provider()(key);
    return key;
}
