// The plain printer of a plan's changes, for every command that writes:
// install, remove in either view and the dsn commands list what they change
// (or would change, in a dry run) in the same words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace tolvane::console {

// A value set or deleted, or (with `keyDeleted` and no name) a key deleted
// whole; the key as the command names it ("HKLM\path", perhaps with its
// view), everything as stored.
struct ChangeLine {
    std::string key;
    std::string name;
    std::optional<RegistryValue> before;
    std::optional<RegistryValue> after;
    bool keyDeleted = false;
};

// A line per key, "KEY" or "KEY (the key deleted)" after `indent`, and below
// it a line per value, "    name: before -> after"; a key deleted whole
// is marked on its own line where its values are listed, or stands alone
// when it held none. Each line escaped once, here.
std::string ChangeLines(const std::vector<ChangeLine>& changes, const std::string& indent = "");

// The last line of a dry run.
std::string DryRunLine();

}  // namespace tolvane::console
