#pragma once
#include <QString>
#include <QVariantList>
#include <functional>

// Message texts are looked up by key in the language files (i18n). The
// common routines below it only need the lookup itself; the i18n library
// installs its provider at start; from then on a key missing from the
// language files gives an empty text. Without a provider the key itself is
// returned.
using MessageTextProvider = std::function<QString(const QString& key)>;
void SetMessageTextProvider(MessageTextProvider provider);
QString MessageText(const QString& key);

// Delphi-style format of message texts: %s, %d, %u, %x, %f, %e, %g, %n, %m
// with optional argument index ("%1:s"), '-' flag, width and precision
// ("%.2f", "%5d"); "%%" is a percent sign. %f, %n and %m default to two
// decimals. A missing or unsuitable argument formats as empty text or 0;
// nothing is ever thrown.
QString FormatText(const QString& format, const QVariantList& args);
