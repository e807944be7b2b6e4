#pragma once
// The address-lookup web service: four base addresses tried in order, plain
// GET requests whose answers are XML documents.
#include <QString>
#include <QStringList>

// Copy of the current list (safe from any thread).
QStringList ServiceBaseList();
// Replaces the list (the dynamic server window reorders it).
void SetServiceBaseList(const QStringList& bases);
// The four built-in bases in their fixed order.
QStringList DefaultServiceBaseList();
// The list for the lookup service chosen by its key: key 1 keeps the first
// two bases in their order, any other key swaps them; the third and fourth
// follow unchanged.
QStringList ServiceBasesForChoice(const QString& key, const QStringList& fixed = DefaultServiceBaseList());

// One GET request: true with the body when the server answered with a
// success status within timeoutMs. Blocking; usable from any thread. On a
// worker thread a pending interruption request (QThread::requestInterruption)
// aborts the request within a twentieth of a second, so a silent server
// never holds up the end of the program.
bool FetchUrl(const QString& url, int timeoutMs, QByteArray* body);

// Sends base + pathAndQuery to each base in order; the first answer that is
// XML and has the child element `element` under its document element ends
// the search with that element's text (even when empty). *answered tells
// whether any base answered. Blocking; usable from any thread; stops at an
// interruption request of the calling thread like FetchUrl.
QString QueryServiceElement(const QString& pathAndQuery, const QString& element, bool* answered = nullptr,
                            int timeoutMs = 5000);

// A host made of digits only is a server number registered with the
// service: returns the registered address, or the host unchanged when it is
// not digits only or nobody answers with an address.
QString LookupServerAddress(const QString& host);
