#pragma once
#include <QString>

class QWidget;

// Help is HTML under HELP/<LANGUAGE>/ beside the program, opened in the
// desktop's browser. A context number n is the page "<n>.html"; 0 (a window
// without a page of its own) is "index.html".
QString HelpFolder();
QString HelpFileForContext(int context);
// Opens the page; when it is not installed, tells the operator which file is
// missing and returns false.
bool ShowHelpContext(int context, QWidget* parent = nullptr);
