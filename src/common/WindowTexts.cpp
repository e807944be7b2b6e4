/*
 * Holds one process-wide text lookup the caller installs, answers empty text until then, and
 * shares one reload-signal object.
 */
#include "common/WindowTexts.h"

namespace {
WindowTextProvider& provider()
{
    static WindowTextProvider p;
    return p;
}
} // namespace

void SetWindowTextProvider(WindowTextProvider p) { provider() = std::move(p); }

QString WindowText(const QString& section, const QString& key) { return provider() ? provider()(section, key) : QString(); }

LanguageTextEvents* LanguageTextEvents::instance()
{
    static auto* events = new LanguageTextEvents;
    return events;
}
