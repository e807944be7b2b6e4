#pragma once
#include <QString>
#include <functional>

// Message texts are looked up by key in the language files (i18n). The
// common routines below it only need the lookup itself; the i18n library
// installs its provider at start; from then on a key missing from the
// language files gives an empty text. Without a provider the key itself is
// returned.
using MessageTextProvider = std::function<QString(const QString& key)>;
void SetMessageTextProvider(MessageTextProvider provider);
QString MessageText(const QString& key);
