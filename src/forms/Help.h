#pragma once
#include <QString>

// Help is HTML under HELP/<LANGUAGE>/ beside the program, opened in the
// browser. A context number n opens "<n>.html" when it exists, otherwise the
// index page.
QString HelpFolder();
QString HelpFileForContext(int context);
bool ShowHelpContext(int context);
