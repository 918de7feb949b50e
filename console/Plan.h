// The one change plan of every command that writes: the values and keys it
// changes, in places of either view or the current user's, grouped in parts
// under headings (a driver, a data source), applied through the registry
// plan, and printed the same way whether it ran or was a dry run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/Commands.h"
#include "console/Json.h"
#include "platform/Registry.h"

namespace tolvane::console {

// Where a value lives: the machine's in one view, or the user's, which
// both views share.
struct Place {
    RegRoot root = RegRoot::LocalMachine;
    RegView view = kDriverView;
};

Place SystemPlace(RegView view);
Place UserPlace();
bool IsUser(const Place& p);
// "system, 32-bit view" or "user, shared by 32-bit and 64-bit programs".
std::string PlaceText(const Place& p);
// {"scope": "system" | "user", "view": "32-bit" | "64-bit" | "shared"}.
json PlaceJson(const Place& p);
// "HKLM\path (32-bit view)" or "HKCU\path".
std::string KeyText(const Place& p, const std::string& path);

// One registry change: a value set or deleted, or a key deleted whole; or,
// with `step`, a usage count moved by `step` from what is there at the
// moment of the write (`after` then says what the plan expects it to be).
struct Change {
    Place place;
    std::string path;
    std::string name;  // the value; empty for a key deleted whole
    bool deleteKey = false;
    std::optional<RegistryValue> before;
    std::optional<RegistryValue> after;
    std::vector<NamedValue> held;  // what a key deleted whole held
    std::int32_t step = 0;
};

// The changes of one data source or driver, under one heading; `quiet` is
// what the heading says when there is none.
struct Part {
    std::string heading;
    json about;
    std::string quiet = "unchanged";
    std::size_t first = 0;
    std::size_t count = 0;
};

struct Plan {
    std::vector<Change> changes;
    std::vector<Part> parts;

    void Begin(const std::string& heading, json about);
    void Add(Change change);
    bool Changed() const { return !changes.empty(); }
};

// What a part changes in the end, value by value: the first `before` and the
// last `after` of each value, a key deleted whole shown as its values.
struct Net {
    Place place;
    std::string path;
    std::string name;
    bool deletedKey = false;
    std::optional<RegistryValue> before;
    std::optional<RegistryValue> after;
};
std::vector<Net> NetChanges(const Plan& plan, const Part& part);

// Prints the plan: a heading per part, its changed values key by key, and
// for a dry run a last line saying that nothing was written; or, as JSON,
// {"command", "dryRun", "changed", partsName: [...]}.
void Report(Context& c, const Plan& plan, bool asJson, bool dryRun, const std::string& command,
            const char* partsName);

// The words in which a failed write is told: a driver's registration names
// its keys without the 32-bit view and says what it put back value by value;
// the data source commands name every key's view.
enum class Words : std::uint8_t { DataSource, Driver };

// Applies the plan through the registry plan, which reads every change
// back (each part before the next one starts) and on a failure takes back
// every change made; says what failed and what is left. 0, or the exit code.
int Apply(Context& c, const Plan& plan, Words words = Words::DataSource);

// Applies the plan unless it is a dry run or changes nothing, then prints it.
int Finish(Context& c, const Plan& plan, bool asJson, bool dryRun, const std::string& command,
           const char* partsName);

}  // namespace tolvane::console
