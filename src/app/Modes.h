#pragma once
// The program's ways of running, chosen by the first command-line argument,
// and the pieces of the start that need no window: the data module's
// connect-and-check step and the unattended backup.
#include <QString>
#include <QStringList>
#include <functional>


enum class ProgramMode { Interactive, DataManager, DynamicServer, Backup };

struct ModeChoice {
    ProgramMode mode = ProgramMode::Interactive;
    QString backupFile; // Backup only
};

// arguments[0] is the program. Only the first argument counts, compared
// exactly: "-dm", "-dserver", "-bak" with a file name; anything else
// (also "-bak" alone) is the interactive system.
ModeChoice ChooseMode(const QStringList& arguments);

// Backs the configured database up into the file with a connection of its
// own (compression on, user "root" when none is configured). The program
// ignores the result; tests read it.
bool RunUnattendedBackup(const QString& fileName, QString* error = nullptr);

// The window of each mode; an empty handler means that window does not
// exist in this build, which the interactive system says plainly instead.
struct ModeHandlers {
    std::function<int()> interactive;
    std::function<int()> dataManager;
    std::function<int()> dynamicServer;
};
int RunProgramMode(const ModeChoice& choice, const ModeHandlers& handlers);

// Information box saying that a part of the program is not available yet.
void ShowNotAvailable(const QString& what);
