#pragma once
// Starting the dynamic server when the user logs on. On the desktops of
// Linux and BSD this is an XDG autostart entry in the user's configuration
// folder ($XDG_CONFIG_HOME/autostart, usually ~/.config/autostart); on
// Windows the value DServer under the user's Run key. Either holds the
// program's full path in double quotes followed by " -dserver".
#include <QString>

// The entry's file (the registry key's path on Windows).
QString AutoStartLocation();
// The command: "<program>" -dserver, quoted and escaped as the desktop
// entry's Exec key requires ($, `, " and \ inside the quotes, % doubled).
QString AutoStartCommand(const QString& program);
// The command the entry holds; empty when there is none.
QString AutoStartEntry();
bool AutoStartExists();
// Writes the entry for the program (replacing an older one); false with a
// text naming the file and the reason when it cannot be written.
bool WriteAutoStart(const QString& program, const QString& name, QString* error = nullptr);
// Removes the entry; no entry is no error.
bool RemoveAutoStart(QString* error = nullptr);
