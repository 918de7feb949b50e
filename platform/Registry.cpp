#include "platform/Registry.h"

namespace tolvane {

RegistryValue StringValue(const std::string& text, RegType type) {
    RegistryValue v{type, std::vector<std::uint8_t>(text.begin(), text.end())};
    v.data.push_back(0);
    return v;
}

RegistryValue DwordValue(std::uint32_t number) {
    RegistryValue v{RegType::Dword, {}};
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    return v;
}

std::string ValueText(const RegistryValue& value) {
    std::string s(value.data.begin(), value.data.end());
    return s.substr(0, s.find('\0'));
}

std::uint32_t DwordNumber(const RegistryValue& value) {
    const std::vector<std::uint8_t>& d = value.data;
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

}  // namespace tolvane
