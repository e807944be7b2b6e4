/*
 * Builds the path of a help page from a context number and opens it, first telling the operator
 * when the file is missing.
 */
#include "forms/Help.h"
#include "common/MessageBoxes.h"

#include "common/Messages.h"
#include "common/Pictures.h"
#include "common/ProgramFolder.h"
#include "i18n/Language.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

QString HelpFolder() { return ProgramFolder() + QStringLiteral("HELP/") + CurrentLanguage() + QLatin1Char('/'); }

QString HelpFileForContext(int context)
{
    // Zero and negative contexts both map to index.html; context 12 gives 12.html.
    if (context <= 0) return HelpFolder() + QStringLiteral("index.html");
    return HelpFolder() + QString::number(context) + QStringLiteral(".html");
}

bool ShowHelpContext(int context, QWidget* parent)
{
    const QString f = HelpFileForContext(context);
    if (!QFileInfo::exists(f)) {
        InformKey(parent, QStringLiteral("FileDoesNotExist"), {f});
        return false;
    }
    return OpenDocument(f);
}
