#include "console/ChangeLines.h"

#include <algorithm>

#include "console/Commands.h"

namespace tolvane::console {

namespace {

const RegistryValue* Ptr(const std::optional<RegistryValue>& v) { return v ? &*v : nullptr; }

}  // namespace

std::string ChangeLines(const std::vector<ChangeLine>& changes, const std::string& indent) {
    std::vector<std::string> deleted;
    for (const ChangeLine& ch : changes) {
        if (ch.keyDeleted) deleted.push_back(ch.key);
    }
    const auto isDeleted = [&](const std::string& key) {
        return std::find(deleted.begin(), deleted.end(), key) != deleted.end();
    };
    std::string out;
    const auto line = [&](const std::string& text) { out += Shown(text) + "\n"; };
    std::vector<std::string> marked;  // deleted keys whose line is written
    bool inKey = false;
    std::string key;
    for (const ChangeLine& ch : changes) {
        if (ch.keyDeleted && std::find(marked.begin(), marked.end(), ch.key) != marked.end()) {
            continue;  // already said, above its values
        }
        if (!inKey || ch.key != key || ch.keyDeleted) {
            key = ch.key;
            inKey = true;
            const bool gone = isDeleted(key);
            if (gone) marked.push_back(key);
            line(indent + key + (gone ? " (the key deleted)" : ""));
        }
        if (ch.keyDeleted) continue;
        line("    " + ch.name + ": " + Describe(Ptr(ch.before), false) + " -> " +
             Describe(Ptr(ch.after), false));
    }
    return out;
}

std::string DryRunLine() { return "Dry run: nothing was written.\n"; }

}  // namespace tolvane::console
