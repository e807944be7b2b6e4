#pragma once
// Where the program sends operators for help: the home page, the support
// mailbox and the consultation links. One place, so that the About box, the
// main window's support actions and the connect dialog name the same
// addresses.
#include <QString>

// The home page: message text "homepage" when the language file has one.
QString SupportHomePage();
// The support mailbox, without "mailto:".
QString SupportMailAddress();
// A consultation link by message key ("tempqq", "tempskype", "homepage");
// the home page when the language file has no text for it.
QString SupportAddress(const QString& key);
