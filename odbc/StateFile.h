// A machine's ODBC state in one file, as `state export` writes it and
// `apply` reads it: odbc.ini's tradition (";" or "#" comments, KEY = VALUE),
// one section per driver or data source, named by kind, view and name:
//
//     [Driver 32-bit: TopSpeed ODBC Driver]      every value of the key but UsageCount
//     [Data Source 64-bit: Reports]              Driver = the driver's name, then attributes
//     [User Data Source: Mine]
//     [Remove Driver 64-bit: Old Driver]         no lines
//     [Remove Data Source 32-bit: Old Accounts]
//     [Remove User Data Source: Gone]
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace tolvane {

enum class StateKind : std::uint8_t { Driver, DataSource, RemoveDriver, RemoveDataSource };

// Where a section's driver or data source lives: a registry view, or (for
// data sources only) the current user's, which both views share.
enum class StateScope : std::uint8_t { Bits32, Bits64, User };

struct StateSection {
    StateKind kind = StateKind::Driver;
    StateScope scope = StateScope::Bits32;
    std::string name;
    // In the file's order. A driver's holds Driver and Setup among the
    // others; a data source's holds its Driver (the driver's name) first.
    std::vector<std::pair<std::string, std::string>> values;
    bool operator==(const StateSection& o) const {
        return kind == o.kind && scope == o.scope && name == o.name && values == o.values;
    }
};

// The value of `name` (in any case) among the section's, or null.
const std::string* StateValue(const StateSection& section, const std::string& name);

// A section's heading without its brackets: "Driver 32-bit: NAME".
std::string StateHeading(const StateSection& section);

// The registry view a scope's keys are in (the user's: the 32-bit one, as
// both views share HKEY_CURRENT_USER).
RegView ScopeView(StateScope scope);

// Why a driver's name cannot travel in a section heading and name a key of
// its own, or empty.
std::string StateDriverNameProblem(const std::string& name);

// Why a value of a driver's key cannot be a line of a driver section, or
// empty: the attribute rule of data sources (Driver allowed), and never
// UsageCount, which install keeps.
std::string DriverValueProblem(const std::string& key, const std::string& value);

// Reads a state file with the template's line rules (odbc/OdbcIniFile.h):
// UTF-8, or UTF-16 after its byte-order mark. False, with "line N: what is
// wrong" in `error` and no section, for a line the rules refuse, a heading of
// no known kind or view, a name the driver or data source rule refuses, a
// driver or data source given twice (in any case; its removal counts), a
// driver section without Driver or with UsageCount, a data source section
// without Driver, a line in a Remove section, a value given twice, a value
// the attribute rule refuses, or a file without any section.
bool ReadStateFile(const std::string& bytes, std::vector<StateSection>& sections,
                   std::string& error);

// The file of `sections`: the "; TolvaneCmd state" line, then each section,
// lines ending in CR LF and a blank line between sections. Callers leave
// out what the rules above refuse, so that it reads back the same.
std::string WriteStateFile(const std::vector<StateSection>& sections);

}  // namespace tolvane
