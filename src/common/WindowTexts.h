#pragma once
// Window texts for the windows of libraries below i18n that cannot own a
// translation component (the report preview): the value of a key
// ("<control>.<property>") in a window's section of the language files.
// The i18n library installs the lookup together with the message texts;
// without it, or for a key the files lack, the text is empty and the window
// keeps its design text.
#include <QObject>
#include <QString>
#include <functional>

using WindowTextProvider = std::function<QString(const QString& section, const QString& key)>;
void SetWindowTextProvider(WindowTextProvider provider);
QString WindowText(const QString& section, const QString& key);

// Raised each time the language texts were loaded again (after the operator
// chose another language, or edited the local file): windows that fill their
// texts themselves fill them again.
class LanguageTextEvents : public QObject {
    Q_OBJECT
public:
    static LanguageTextEvents* instance();
    void announceReload() { Q_EMIT reloaded(); }
Q_SIGNALS:
    void reloaded();
};
