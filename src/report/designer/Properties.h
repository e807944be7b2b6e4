#pragma once
// The property tables of the designer: for each kind of object the
// properties the panel shows, how to read and write them on the model, and
// the editor each needs. Commands and the panel go through these tables
// only, so a property added here is editable and undoable at once.
#include "report/ReportModel.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace report::designer {

enum class PropType {
    Text,       // one line
    Expression, // memo text with [expressions]: an editor with fields, variables and functions
    Number,
    Bool,
    Choice, // one of `choices`
    Color,  // colour number of the file (0x00BBGGRR, ColorNone for none)
    Font,   // font family name
    Picture // picture bytes
};

template <class T> struct PropertyDef {
    QString key;     // also the name of the editor and its label in the language files
    QString caption; // Chinese default of the label
    PropType type;
    QStringList choices;
    std::function<bool(const T&)> applies;
    std::function<QVariant(const T&)> get;
    std::function<void(T&, const QVariant&)> set;
};

using ViewProperty = PropertyDef<View>;
using BandProperty = PropertyDef<Band>;
using PageProperty = PropertyDef<Page>;

const std::vector<ViewProperty>& ViewProperties();
const std::vector<BandProperty>& BandProperties();
const std::vector<PageProperty>& PageProperties();

const ViewProperty* FindViewProperty(const QString& key);
const BandProperty* FindBandProperty(const QString& key);
const PageProperty* FindPageProperty(const QString& key);

// An attribute kept as read (AttrList) by name; empty when absent.
QString ExtraValue(const AttrList& attrs, const QString& name);
// Sets or removes (empty value) a kept attribute.
void SetExtraValue(AttrList* attrs, const QString& name, const QString& value);

// A new object of a kind with the sizes a designer gives it.
View NewView(ViewKind kind, const QString& name);
Band NewBand(BandKind kind, const QString& name, double width);

} // namespace report::designer
