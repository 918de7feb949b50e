#include "odbc/DriverValues.h"

#include <algorithm>

#include "base/Names.h"
#include "base/Text.h"

namespace tolvane {

namespace {

// Windows counts a key path's length in UTF-16 units.
constexpr std::size_t kKeyPathSize = 255;

// One value as the registry write takes it: key path, value name and text
// lose their trailing spaces, and a DWORD's text becomes its number.
RegistryWrite Write(const std::string& path, const std::string& name, const std::string& data,
                    RegType type) {
    RegistryWrite w;
    w.root = RegRoot::LocalMachine;
    w.path = text::TrimRight(text::CutUtf16(text::TrimRight(path), kKeyPathSize));
    w.name = text::TrimRight(name);
    std::string value = text::TrimRight(data);
    w.value = type == RegType::Dword ? DwordValue(static_cast<std::uint32_t>(text::ToNumber(value)))
                                     : StringValue(value);
    return w;
}

}  // namespace

std::string DriverKeyPath(const std::string& driverName) {
    std::string key = std::string(kOdbcInstKey) + "\\" + text::TrimRight(driverName);
    return text::TrimRight(text::CutUtf16(key, kKeyPathSize));
}

std::vector<RegistryWrite> DriverWrites(const std::string& driverName, const std::string& odbcPath,
                                        const std::string& setupPath,
                                        const std::vector<DriverAttribute>& attributes) {
    std::string name = text::TrimRight(driverName);
    std::string path = text::TrimRight(odbcPath);
    std::string setup = text::IsBlank(setupPath) ? path : text::TrimRight(setupPath);
    std::string key = DriverKeyPath(name);
    std::vector<DriverAttribute> values = {
        {"APILevel", "1"}, {"ConnectFunctions", "YYN"}, {"FileExtns", "*.tps"}};
    for (const DriverAttribute& a : attributes) {
        auto same = std::find_if(values.begin(), values.end(), [&](const DriverAttribute& d) {
            return text::SameName(d.name, a.name);
        });
        if (same != values.end()) {
            same->value = a.value;
        } else {
            values.push_back(a);
        }
    }
    std::vector<RegistryWrite> writes = {Write(key, "Driver", path, RegType::String),
                                         Write(key, "Setup", setup, RegType::String)};
    for (const DriverAttribute& a : values) {
        if (!a.value.empty()) writes.push_back(Write(key, a.name, a.value, RegType::String));
    }
    writes.push_back(Write(key, "UsageCount", "1", RegType::Dword));
    writes.push_back(Write(kDriverListKey, name, "Installed", RegType::String));
    return writes;
}

std::string AttributeNameError(const std::string& name) {
    if (text::IsBlank(name)) return "the attribute's name is empty";
    if (name.find('\\') != std::string::npos) {
        return "the attribute \"" + name + "\" holds a backslash";
    }
    for (const char* own : {"Driver", "Setup", "UsageCount", "ODBC Drivers"}) {
        if (text::SameName(text::TrimRight(name), own)) {
            return std::string("\"") + own + "\" is not an attribute --set writes" +
                   (text::SameName(name, "Setup")    ? ": --setup names the Setup DLL"
                    : text::SameName(name, "Driver") ? ": --dll names the driver's DLL"
                                                     : ": install keeps it");
        }
    }
    return "";
}

std::string AttributeForm(const std::string& name) {
    if (text::SameName(name, "APILevel") || text::SameName(name, "FileUsage")) return "0, 1 or 2";
    if (text::SameName(name, "ConnectFunctions")) {
        return "three characters, each Y or N (such as YYN)";
    }
    if (text::SameName(name, "DriverODBCVer")) {
        return "nn.nn, two digits, a dot and two digits (such as 03.80)";
    }
    return "";
}

std::string AttributeFormError(const std::string& name, const std::string& value) {
    const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    bool ok = true;
    if (text::SameName(name, "APILevel") || text::SameName(name, "FileUsage")) {
        ok = value.size() == 1 && value[0] >= '0' && value[0] <= '2';
    } else if (text::SameName(name, "ConnectFunctions")) {
        ok = value.size() == 3;
        for (char ch : value) ok = ok && (ch == 'Y' || ch == 'N');
    } else if (text::SameName(name, "DriverODBCVer")) {
        ok = value.size() == 5 && digit(value[0]) && digit(value[1]) && value[2] == '.' &&
             digit(value[3]) && digit(value[4]);
    }
    return ok ? std::string() : name + " takes " + AttributeForm(name) + ", not \"" + value + "\"";
}

bool IsSafeDriverName(const std::string& driverName) {
    std::string name = text::TrimRight(driverName);
    if (name.find('\\') != std::string::npos) return false;
    // A longer name would be cut with the key path, perhaps to another key's.
    if (text::Utf16Length(std::string(kOdbcInstKey) + "\\" + name) > kKeyPathSize) return false;
    for (const char* own : {"ODBC Drivers", "ODBC Core", "ODBC Translators"}) {
        if (text::SameName(name, own)) return false;
    }
    return true;
}

}  // namespace tolvane
