#include "platform/sim/SimRegistry.h"

#include <utility>

#include "base/Names.h"
#include "base/Text.h"
#include "platform/Types.h"
#include "platform/sim/SimLog.h"

namespace tolvane::sim {

namespace {

constexpr std::int32_t kFileNotFound = 2;

const char* OpName(SimRegOp op) {
    switch (op) {
        case SimRegOp::Set:
            return "RegSet";
        case SimRegOp::Get:
            return "RegGet";
        case SimRegOp::ListSubkeys:
            return "RegListSubkeys";
        case SimRegOp::ListValues:
            return "RegListValues";
        case SimRegOp::DeleteValue:
            return "RegDeleteValue";
        case SimRegOp::DeleteKey:
            return "RegDeleteKey";
    }
    return "";
}

const char* ViewName(RegView view) {
    switch (view) {
        case RegView::Native:
            return "native";
        case RegView::Bits32:
            return "32";
        case RegView::Bits64:
            return "64";
    }
    return "";
}

}  // namespace

std::string SimRegistry::KeyOf(RegView view, RegRoot root, const std::string& keyPath) const {
    // The 64-bit view is a tree of its own only for HKEY_LOCAL_MACHINE on a
    // 64-bit machine; every other call reaches the one shared tree.
    bool apart = bits64 && view == RegView::Bits64 && root == RegRoot::LocalMachine;
    return std::string(apart ? "64|" : "32|") + text::Decimal(static_cast<long long>(root)) + "\\" +
           text::FoldName(keyPath);
}

const SimRegistry::Key* SimRegistry::FindKey(RegView view, RegRoot root,
                                             const std::string& keyPath) const {
    auto key = keys_.find(KeyOf(view, root, keyPath));
    return key == keys_.end() ? nullptr : &key->second;
}

SimRegistry::Key* SimRegistry::FindKey(RegView view, RegRoot root, const std::string& keyPath) {
    return const_cast<Key*>(std::as_const(*this).FindKey(view, root, keyPath));
}

std::pair<SimRegistry::KeyMap::iterator, SimRegistry::KeyMap::iterator> SimRegistry::Below(
    const std::string& self) {
    // Every key below `self` starts with `self` and a backslash; the next
    // character after the backslash closes the range.
    return {keys_.lower_bound(self + '\\'), keys_.lower_bound(self + char('\\' + 1))};
}

void SimRegistry::CreateKey(RegView view, RegRoot root, const std::string& keyPath) {
    // Every parent exists as a key of its own, as in the real tree.
    std::size_t pos = 0;
    while (true) {
        std::size_t slash = keyPath.find('\\', pos);
        std::string part = slash == std::string::npos ? keyPath : keyPath.substr(0, slash);
        Key& key = keys_[KeyOf(view, root, part)];
        if (key.path.empty()) key.path = part;
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
}

std::int32_t SimRegistry::Enter(SimRegOp op, RegView view, const std::string& keyPath,
                                const std::string& name) {
    int n = ++counts[op];
    if (log != nullptr)
        log->Add(std::string(OpName(op)) + " " + ViewName(view) + " " + keyPath +
                 (name.empty() ? "" : " " + name));
    for (const SimRegFailure& f : failures) {
        if (f.op != op) continue;
        if (f.nth != 0 ? f.nth == n : text::FoldName(f.keyPath) == text::FoldName(keyPath)) {
            return f.status;
        }
    }
    return kErrorSuccess;
}

std::int32_t SimRegistry::SetValue(RegView view, RegRoot root, const std::string& keyPath,
                                   const std::string& name, const RegistryValue& value) {
    std::int32_t status = Enter(SimRegOp::Set, view, keyPath, name);
    if (status == kErrorSuccess) Set(view, root, keyPath, name, value);
    calls.push_back({SimRegOp::Set, view, root, keyPath, name, value, status});
    return status;
}

std::int32_t SimRegistry::GetValue(RegView view, RegRoot root, const std::string& keyPath,
                                   const std::string& name, RegistryValue& value) {
    std::int32_t status = Enter(SimRegOp::Get, view, keyPath, name);
    const RegistryValue* found =
        status == kErrorSuccess ? Find(view, root, keyPath, name) : nullptr;
    if (status == kErrorSuccess && found == nullptr) status = kFileNotFound;
    if (found != nullptr) {
        value = *found;
        for (const Tampered& t : tampered) {
            if (text::FoldName(t.keyPath) == text::FoldName(keyPath) &&
                text::FoldName(t.name) == text::FoldName(name)) {
                value = t.value;
            }
        }
    }
    calls.push_back({SimRegOp::Get, view, root, keyPath, name,
                     found != nullptr ? value : RegistryValue{}, status});
    return status;
}

std::int32_t SimRegistry::ListSubkeys(RegView view, RegRoot root, const std::string& keyPath,
                                      std::vector<std::string>& names) {
    names.clear();
    if (std::int32_t status = Enter(SimRegOp::ListSubkeys, view, keyPath, "")) return status;
    if (FindKey(view, root, keyPath) == nullptr) return kFileNotFound;
    const auto below = Below(KeyOf(view, root, keyPath));
    for (auto it = below.first; it != below.second; ++it) {
        std::string rest = it->second.path.substr(keyPath.size() + 1);
        if (rest.find('\\') == std::string::npos) names.push_back(rest);
    }
    return kErrorSuccess;
}

std::int32_t SimRegistry::ListValues(RegView view, RegRoot root, const std::string& keyPath,
                                     std::vector<NamedValue>& values) {
    values.clear();
    if (std::int32_t status = Enter(SimRegOp::ListValues, view, keyPath, "")) return status;
    Key* key = FindKey(view, root, keyPath);
    if (key == nullptr) return kFileNotFound;
    for (const auto& v : key->values) values.push_back({v.second.first, v.second.second});
    return kErrorSuccess;
}

std::int32_t SimRegistry::DeleteValue(RegView view, RegRoot root, const std::string& keyPath,
                                      const std::string& name) {
    if (std::int32_t status = Enter(SimRegOp::DeleteValue, view, keyPath, name)) return status;
    Key* key = FindKey(view, root, keyPath);
    if (key == nullptr || key->values.erase(text::FoldName(name)) == 0) return kFileNotFound;
    return kErrorSuccess;
}

std::int32_t SimRegistry::DeleteKey(RegView view, RegRoot root, const std::string& keyPath) {
    if (std::int32_t status = Enter(SimRegOp::DeleteKey, view, keyPath, "")) return status;
    std::string self = KeyOf(view, root, keyPath);
    if (keys_.erase(self) == 0) return kFileNotFound;
    const auto below = Below(self);
    keys_.erase(below.first, below.second);
    return kErrorSuccess;
}

void SimRegistry::Set(RegRoot root, const std::string& keyPath, const std::string& name,
                      const RegistryValue& value) {
    Set(RegView::Native, root, keyPath, name, value);
}

void SimRegistry::Set(RegView view, RegRoot root, const std::string& keyPath,
                      const std::string& name, const RegistryValue& value) {
    CreateKey(view, root, keyPath);
    keys_[KeyOf(view, root, keyPath)].values[text::FoldName(name)] = {name, value};
}

void SimRegistry::AddKey(RegView view, RegRoot root, const std::string& keyPath) {
    CreateKey(view, root, keyPath);
}

const RegistryValue* SimRegistry::Find(RegRoot root, const std::string& keyPath,
                                       const std::string& name) const {
    return Find(RegView::Native, root, keyPath, name);
}

const RegistryValue* SimRegistry::Find(RegView view, RegRoot root, const std::string& keyPath,
                                       const std::string& name) const {
    const Key* key = FindKey(view, root, keyPath);
    if (key == nullptr) return nullptr;
    auto value = key->values.find(text::FoldName(name));
    return value == key->values.end() ? nullptr : &value->second.second;
}

bool SimRegistry::KeyExists(RegRoot root, const std::string& keyPath) const {
    return KeyExists(RegView::Native, root, keyPath);
}

bool SimRegistry::KeyExists(RegView view, RegRoot root, const std::string& keyPath) const {
    return FindKey(view, root, keyPath) != nullptr;
}

std::vector<std::string> SimRegistry::ValueNames(RegRoot root, const std::string& keyPath) const {
    std::vector<std::string> names;
    const Key* key = FindKey(RegView::Native, root, keyPath);
    if (key == nullptr) return names;
    for (const auto& v : key->values) names.push_back(v.second.first);
    return names;
}

std::string SimRegistry::Dump() const {
    std::string out;
    for (const auto& key : keys_) {
        out += key.first.substr(0, key.first.find('\\') + 1) + key.second.path + "\n";
        for (const auto& v : key.second.values) {
            const RegistryValue& value = v.second.second;
            out += "  " + v.second.first + " " + text::Decimal(static_cast<long long>(value.type)) +
                   ":";
            const bool isString =
                value.type == RegType::String || value.type == RegType::ExpandString;
            if (isString && StringValue(ValueText(value), value.type) == value) {
                out += " \"" + ValueText(value) + "\"";
            } else {
                for (std::uint8_t b : value.data) out += " " + text::Decimal(b);
            }
            out += "\n";
        }
    }
    return out;
}

}  // namespace tolvane::sim
