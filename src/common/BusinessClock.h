#pragma once
#include <QDateTime>

// The program clock (business date and time): set at start, replaced at
// login, advanced every second by the main window, adjustable by the
// business-date dialog.
QDateTime BusinessDateTime();
void SetBusinessDateTime(const QDateTime& value);
