// TolvaneCmd's data source commands (dsn list, add, remove, move, export,
// import), the removal of a driver's registration from the 64-bit view, and
// the words with which check points at them.
#pragma once

#include <string>

#include "console/Commands.h"
#include "console/Plan.h"

namespace tolvane::console {

// Runs `dsn list|add|remove|move|export|import`.
int DataSources(const Arguments& args, Context& c);

// `remove --view 64`: deletes the driver `name`'s registration from the
// 64-bit view, by remove's rules: on a machine with one view, for a key that
// is a translator's and for a bad name, exit 2; a usage count above 1 keeps
// it unless `force`; data sources that name it are a warning.
// With `withDataSources`, as remove --with-data-sources does (below).
int RemoveFrom64BitView(const std::string& name, bool force, bool dryRun, bool json, Context& c,
                        bool withDataSources = false);

// remove --with-data-sources: what a run that deletes the driver `driver`
// from `view` does to the data sources that name it. The system ones of that
// view go, each a part of `plan`; the current user's too, which programs of
// both views read, unless the driver stays registered in the other view,
// which `keptUser` then names ("64-bit").
struct SourcesOfDriver {
    Plan plan;
    std::vector<DataSource> removed;
    std::string keptUser;
};
int PlanSourcesOfDriver(Context& c, const std::string& driver, RegView view, SourcesOfDriver& out);
// Adds the parts of `sources` to `plan`, after its own.
void AddSourceParts(Plan& plan, const SourcesOfDriver& sources);
// Whether `removed` holds the data source.
bool IsRemoved(const SourcesOfDriver& sources, const DataSource& source);
// The line that says why the data sources naming a driver that stays were
// left alone, after remove's own words for its outcome ("in-use",
// "share-returned", "not-registered"), or for the user's when the driver
// stays in another view; and its JSON field's value.
std::string KeptSourcesLine(const std::string& driver, const std::string& why,
                            const std::string& view = "");

// The command line that mends each of check's problems, and the message
// that names it.
std::string MoveCommand(const std::string& dataSource);
std::string DsnIn64BitViewMessage(const std::string& dataSource);
// A data source of the 64-bit view whose driver's 64-bit registration is
// there, but not healthy.
std::string DsnUnhealthy64Message(const std::string& dataSource, const std::string& driver);
// check --view 64 of a driver that the 64-bit view does not register.
std::string NotIn64BitViewMessage(const std::string& driver);
std::string RemoveFrom64BitViewCommand(const std::string& driver);
std::string Only64BitViewMessage(const std::string& driver);

// An argument as a line pasted into cmd would carry it: in double quotes
// when it holds a space, a tab, a quote or a character cmd reads, with
// backslashes before a quote doubled; cmd and the C run-time's splitting
// both give back exactly `argument`.
std::string QuotedArgument(const std::string& argument);

}  // namespace tolvane::console
