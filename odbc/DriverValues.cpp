#include "odbc/DriverValues.h"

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

std::vector<RegistryWrite> DriverWrites(const std::string& driverName,
                                        const std::string& odbcPath) {
    std::string name = text::TrimRight(driverName);
    std::string path = text::TrimRight(odbcPath);
    std::string key = DriverKeyPath(name);
    return {
        Write(key, "Driver", path, RegType::String),
        Write(key, "Setup", path, RegType::String),
        Write(key, "APILevel", "1", RegType::String),
        Write(key, "ConnectFunctions", "YYN", RegType::String),
        Write(key, "FileExtns", "*.tps", RegType::String),
        Write(key, "UsageCount", "1", RegType::Dword),
        Write(kDriverListKey, name, "Installed", RegType::String),
    };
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
