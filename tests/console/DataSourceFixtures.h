// Data sources laid into the sim's registry as the data source commands
// leave them, and the plain lines the tests expect, for the tests of the
// commands that write data sources.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {

using Attributes = std::vector<std::pair<std::string, std::string>>;

inline constexpr char kIni[] = "SOFTWARE\\ODBC\\ODBC.INI";

// Lines as the program ends them.
inline std::string LinesOf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

inline std::string KeyOf(const std::string& source) { return std::string(kIni) + "\\" + source; }

// A data source in place: its key's values (Driver first) and its entry.
inline void Source(sim::SimRegistry& r, RegView view, RegRoot root, const std::string& name,
                   const std::string& driverName, const std::string& dll,
                   const Attributes& attributes) {
    r.Set(view, root, KeyOf(name), "Driver", Sz(dll));
    for (const auto& a : attributes) r.Set(view, root, KeyOf(name), a.first, Sz(a.second));
    r.Set(view, root, kSources, name, Sz(driverName));
}

}  // namespace tolvane::testing
