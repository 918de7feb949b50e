#include "platform/Registry.h"

#include "base/Text.h"

namespace tolvane {

RegistryValue StringValue(const std::string& text, RegType type) {
    RegistryValue v{type, {}};
    const std::u16string utf16 = text::Utf8ToUtf16(text) + u'\0';
    v.data.reserve(utf16.size() * 2);
    for (char16_t unit : utf16) {
        v.data.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        v.data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return v;
}

RegistryValue DwordValue(std::uint32_t number) {
    RegistryValue v{RegType::Dword, {}};
    for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    return v;
}

std::string ValueText(const RegistryValue& value) {
    const std::vector<std::uint8_t>& d = value.data;
    std::u16string utf16;
    std::size_t at = 0;
    for (; at + 1 < d.size(); at += 2) {
        const auto unit = static_cast<char16_t>(d[at] | (d[at + 1] << 8));
        if (unit == 0) return text::Utf16ToUtf8(utf16);
        utf16 += unit;
    }
    // Half a character at the end: a zero byte ends the text, anything else
    // is not a character.
    if (at < d.size() && d[at] != 0) utf16 += u'\xFFFD';
    return text::Utf16ToUtf8(utf16);
}

std::uint32_t DwordNumber(const RegistryValue& value) {
    const std::vector<std::uint8_t>& d = value.data;
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
}

}  // namespace tolvane
