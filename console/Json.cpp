#include "console/Json.h"

namespace tolvane::console {

json ValueJson(const RegistryValue* value) {
    if (value == nullptr) return nullptr;
    json shown = {{"type", TypeName(value->type)}};
    if (value->type == RegType::String || value->type == RegType::ExpandString) {
        shown["data"] = ValueText(*value);
    } else if (value->type == RegType::Dword && value->data.size() == 4) {
        shown["data"] = DwordNumber(*value);
    } else {
        shown["size"] = value->data.size();
    }
    return shown;
}

json ChangeJson(const std::string& key, const std::string& view, const std::string& name,
                const RegistryValue* before, const RegistryValue* after) {
    const bool changed =
        (before == nullptr) != (after == nullptr) || (before != nullptr && *before != *after);
    return {{"key", key},
            {"view", view},
            {"name", name},
            {"before", ValueJson(before)},
            {"after", ValueJson(after)},
            {"changed", changed}};
}

void PrintJson(Context& c, const json& document) {
    c.output.out = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    c.output.json = true;
}

}  // namespace tolvane::console
