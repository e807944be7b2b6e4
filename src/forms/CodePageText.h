#pragma once
// Text the database's code page cannot hold is stored as "?": the operator
// is asked before any typed value goes to the server.
#include <QString>

class QWidget;

// When `text` holds characters the code page cannot store, names the field
// (`caption`) and the characters and asks whether to save anyway (No is the
// default). True when the value may be saved.
bool AcceptCodePageValue(QWidget* parent, const QString& caption, const QString& text);

// The same for every enabled edit box shown in `dialog`, each named by the
// label that is its buddy; after a No the focus goes to that box. True
// when the values may be saved.
bool AcceptCodePageText(QWidget* dialog);
