#pragma once
// The classification tree of events (table xmfl) and the group trees: the
// pieces the tree windows and pickers need beside the code rules of
// data/TreeCode.h, without any window, so they can be checked on their own.
#include "data/DMU.h"
#include "data/TreeCode.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QTreeWidgetItem;

struct ClassNode {
    QString code;
    QString caption;
    int parent = -1;           // index into the forest, -1 at the top level
    std::vector<int> children; // sorted by caption
};
struct ClassForest {
    std::vector<ClassNode> nodes; // in the order the rows came
    std::vector<int> top;         // top-level nodes, sorted by caption
};
// Rows (code, name) ordered by code; the first row is the root. Every other
// row hangs under the node carrying its parent code, or at the top level
// when there is none. Captions are the names without surrounding blanks;
// children at every level and the top level are sorted by caption.
ClassForest BuildClassForest(const QList<QPair<QString, QString>>& rows);
// Creates the items of a forest through `make(parent, node index)` (parent
// null at the top level), each node after its parent, and expands every
// node that has children. Returns the item of the first row (the root), or
// null for an empty forest.
QTreeWidgetItem* FillTree(const ClassForest& forest,
                          const std::function<QTreeWidgetItem*(QTreeWidgetItem* parent, int index)>& make);
// The rows of xmfl ordered by code (false with the error text).
bool ReadClassRows(Connection& c, QList<QPair<QString, QString>>& rows, QString* error = nullptr);

// The message key that refuses deleting a class before the question is
// asked, in the order the checks run (empty: go on and ask).
QString ClassDeleteRefusal(bool nodeSelected, bool hasChildren, const QString& code);
// Events that carry exactly this class code (-1 on error).
qlonglong OwnEventCount(Connection& c, const QString& code);

// New class rows and their names, each written at once.
bool InsertClass(Connection& c, const QString& code, QString* error = nullptr);
bool RenameClass(Connection& c, const QString& code, const QString& name, QString* error = nullptr);
bool DeleteClass(Connection& c, const QString& code, QString* error = nullptr);
