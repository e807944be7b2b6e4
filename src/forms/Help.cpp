#include "forms/Help.h"

#include "common/Pictures.h"
#include "common/ProgramFolder.h"
#include "i18n/Language.h"

#include <QFileInfo>

QString HelpFolder() { return ProgramFolder() + QStringLiteral("HELP/") + CurrentLanguage() + QLatin1Char('/'); }

QString HelpFileForContext(int context)
{
    const QString topic = HelpFolder() + QString::number(context) + QStringLiteral(".html");
    if (context > 0 && QFileInfo::exists(topic)) return topic;
    return HelpFolder() + QStringLiteral("index.html");
}

bool ShowHelpContext(int context)
{
    const QString f = HelpFileForContext(context);
    return QFileInfo::exists(f) && OpenDocument(f);
}
