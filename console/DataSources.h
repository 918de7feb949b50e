// TolvaneCmd's data source commands (dsn list, add, remove, move, export,
// import), the removal of a driver's registration from the 64-bit view, and
// the words with which check points at them.
#pragma once

#include <string>

#include "console/Commands.h"

namespace tolvane::console {

// Runs `dsn list|add|remove|move|export|import`.
int DataSources(const Arguments& args, Context& c);

// `remove --view 64`: deletes the driver `name`'s registration from the
// 64-bit view, by remove's rules: on a machine with one view, for a key that
// is a translator's and for a bad name, exit 2; a usage count above 1 keeps
// it unless `force`; data sources that name it are a warning.
int RemoveFrom64BitView(const std::string& name, bool force, bool dryRun, bool json, Context& c);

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
