/*
 * Registers, reads and removes a per-user autostart entry that launches the program with -dserver.
 * On Windows it is a value under the Run registry key, handled through QSettings; elsewhere it is
 * an XDG desktop file. AutoStartCommand builds the quoted command. On desktops, WriteAutoStart
 * doubles its backslashes once more for the file's string escapes, and AutoStartEntry undoes that
 * layer. As a result, the entry read back can be compared with AutoStartCommand for the same
 * program.
 */
#include "dserver/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QSettings>

namespace {
const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kValue = QStringLiteral("DServer");
} // namespace

QString AutoStartLocation() { return kRunKey + QLatin1Char('\\') + kValue; }

QString AutoStartCommand(const QString& program)
{
    // Only native separators and the surrounding quotes are applied; the path is not escaped
    // further.
    return QStringLiteral("\"%1\" -dserver").arg(QDir::toNativeSeparators(program));
}

QString AutoStartEntry() { return QSettings(kRunKey, QSettings::NativeFormat).value(kValue).toString(); }

// True when the value exists, whatever command it holds.
bool AutoStartExists() { return QSettings(kRunKey, QSettings::NativeFormat).contains(kValue); }

bool WriteAutoStart(const QString& program, const QString&, QString* error)
{
    QSettings run(kRunKey, QSettings::NativeFormat);
    run.setValue(kValue, AutoStartCommand(program));
    run.sync();
    // sync() writes the change through, and its status tells whether it was stored; the error text
    // names only the key's path.
    if (run.status() == QSettings::NoError) return true;
    if (error) *error = AutoStartLocation();
    return false;
}

bool RemoveAutoStart(QString* error)
{
    QSettings run(kRunKey, QSettings::NativeFormat);
    run.remove(kValue);
    run.sync();
    if (run.status() == QSettings::NoError) return true;
    if (error) *error = AutoStartLocation();
    return false;
}

#else

namespace {
const QLatin1String kExecKey("Exec=");

// The Exec value as the desktop entry reader gives it back: the string
// escapes first (\\ \s \n \t \r), then the quoting of the argument.
QString unescapeExec(const QString& value)
{
    // Only one layer is undone: four backslashes in the file give two, which is the command's own
    // quoting escape as AutoStartCommand produced it. A lone backslash at the very end is kept as
    // it is.
    QString s;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            if (n == QLatin1Char('s')) s += QLatin1Char(' ');
            else if (n == QLatin1Char('n')) s += QLatin1Char('\n');
            else if (n == QLatin1Char('t')) s += QLatin1Char('\t');
            else if (n == QLatin1Char('r')) s += QLatin1Char('\r');
            else s += n;
        } else {
            s += c;
        }
    }
    return s;
}
} // namespace

QString AutoStartLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/dorvex-dserver.desktop");
}

QString AutoStartCommand(const QString& program)
{
    QString quoted;
    for (const QChar c : program) {
        // Inside double quotes these four need a backslash; % starts a field code.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // % is doubled rather than backslash-escaped, so a path containing % is not read as a
        // field code.
        if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
        quoted += c;
    }
    return QStringLiteral("\"%1\" -dserver").arg(quoted);
}

QString AutoStartEntry()
{
    QFile f(AutoStartLocation());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    bool inEntry = false;
    while (!f.atEnd()) {
        // Group headers switch the state; only an Exec key inside [Desktop Entry] counts, and the
        // first one found is returned.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(kExecKey)) return unescapeExec(line.mid(kExecKey.size()));
    }
    return {};
}

// Only the file's presence is checked, not its contents.
bool AutoStartExists() { return QFileInfo::exists(AutoStartLocation()); }

bool WriteAutoStart(const QString& program, const QString& name, QString* error)
{
    const QString file = AutoStartLocation();
    // Creates the autostart folder when it is missing; a failure here shows up as the open error
    // below.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The string escapes of the desktop entry apply to the whole value
    // before its quoting: a backslash of the quoted command is doubled again.
    QString exec = AutoStartCommand(program);
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    QString title = name;
    // A newline in the name would start a new line in the file, so it is replaced by a space.
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nTerminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(title, exec);
    // QSaveFile writes to a temporary file and renames it on commit, so an older entry is either
    // replaced whole or left as it was.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit()) return true;
    if (error) *error = file + QStringLiteral(": ") + out.errorString();
    return false;
}

bool RemoveAutoStart(QString* error)
{
    QFile f(AutoStartLocation());
    // A missing file counts as removed.
    if (!f.exists() || f.remove()) return true;
    if (error) *error = f.fileName() + QStringLiteral(": ") + f.errorString();
    return false;
}

#endif
