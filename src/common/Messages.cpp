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
    if (provider()) {
        const QString t = provider()(key);
        if (!t.isEmpty()) return t;
    }
    return key;
}
