#include "base/Text.h"

#include <cstdlib>

namespace tolvane::text {

std::string TrimRight(const std::string& s) {
    std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool IsBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string Cut(const std::string& s, std::size_t capacity) {
    return s.size() > capacity ? s.substr(0, capacity) : s;
}

std::string Pad(const std::string& s, std::size_t width) {
    std::string out = Cut(s, width);
    out.resize(width, ' ');
    return out;
}

std::string Upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        // Only a to z: the meaning of bytes above 127 depends on the code page.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string Decimal(long long n) { return std::to_string(n); }

long long ToNumber(const std::string& s) {
    std::size_t i = s.find_first_not_of(' ');
    std::size_t end = s.find_last_not_of(' ');
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    if (i > end) return 0;
    long long value = 0;
    for (; i <= end; ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        // Saturate instead of overflowing on absurdly long digit runs.
        if (value < 100000000000000000LL) value = value * 10 + (s[i] - '0');
    }
    return negative ? -value : value;
}

std::string MessageBoxText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The character at `at`, or U+FFFD for a byte that starts no character.
char32_t CharacterAt(const std::string& s, std::size_t at, std::size_t& length) {
    char32_t cp = 0;
    return DecodeUtf8(s, at, cp, length) ? cp : kReplacement;
}

}  // namespace

bool DecodeUtf8(const std::string& s, std::size_t at, char32_t& cp, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    cp = lead;
    if (lead < 0x80) return true;
    std::size_t extra = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (at + extra >= s.size()) return false;
    for (std::size_t i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
    length = extra + 1;
    cp = value;
    return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u16string Utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 0;
        const char32_t cp = CharacterAt(utf8, at, length);
        at += length;
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

bool Utf8ToUtf16Strict(const std::string& utf8, std::u16string& utf16) {
    utf16.clear();
    if (!IsUtf8(utf8)) return false;
    utf16 = Utf8ToUtf16(utf8);
    return true;
}

std::string Utf16ToUtf8(const std::u16string& utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        const char16_t unit = utf16[at];
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < utf16.size() && utf16[at + 1] >= 0xDC00 &&
            utf16[at + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (utf16[at + 1] - 0xDC00));
            ++at;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

bool IsUtf8(const std::string& s) {
    for (std::size_t at = 0; at < s.size();) {
        std::size_t length = 0;
        char32_t cp = 0;
        if (!DecodeUtf8(s, at, cp, length)) return false;
        at += length;
    }
    return true;
}

std::size_t Utf16Length(const std::string& utf8) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 0;
        units += CharacterAt(utf8, at, length) >= 0x10000 ? 2 : 1;
        at += length;
    }
    return units;
}

std::string CutUtf16(const std::string& utf8, std::size_t units) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t length = 0;
        const std::size_t take = CharacterAt(utf8, at, length) >= 0x10000 ? 2 : 1;
        if (used + take > units) break;
        used += take;
        at += length;
    }
    return utf8.substr(0, at);
}

bool FileTextToUtf8(const std::string& bytes, std::string& utf8) {
    const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0;
    const bool big = bytes.compare(0, 2, "\xFE\xFF") == 0;
    if (!little && !big) {
        utf8 = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
        return true;
    }
    if (bytes.size() % 2 != 0) return false;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t at = 2; at < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        units += static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
    }
    for (std::size_t at = 0; at < units.size(); ++at) {
        const char16_t unit = units[at];
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (at + 1 >= units.size() || units[at + 1] < 0xDC00 || units[at + 1] > 0xDFFF) {
                return false;
            }
            ++at;
        }
    }
    utf8 = Utf16ToUtf8(units);
    return true;
}

}  // namespace tolvane::text
