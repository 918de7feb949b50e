#include "platform/win32/Win32Registry.h"

#include <windows.h>

#include "framework/Text.h"
#include "platform/win32/Win32System.h"

namespace tolvane::win32 {

namespace {

// Closes the key however the function is left.
class KeyHandle {
  public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (key_ != nullptr) ::RegCloseKey(key_);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* Receive() { return &key_; }
    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

HKEY RootKey(RegRoot root) {
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<std::uint32_t>(root)));
}

// The access bit that picks the view; none for the process's own.
REGSAM ViewFlag(RegView view) {
    switch (view) {
        case RegView::Bits32:
            return KEY_WOW64_32KEY;
        case RegView::Bits64:
            return KEY_WOW64_64KEY;
        case RegView::Native:
            break;
    }
    return 0;
}

LONG OpenKey(RegView view, RegRoot root, const std::string& keyPath, REGSAM access,
             KeyHandle& key) {
    return ::RegOpenKeyExA(RootKey(root), keyPath.c_str(), 0, access | ViewFlag(view),
                           key.Receive());
}

// The longest subkey name, value name and value data of an open key, in bytes
// without the names' zero; the enumeration grows its buffers past these when
// the key changes meanwhile.
struct KeySizes {
    DWORD subkeyName = 0;
    DWORD valueName = 0;
    DWORD valueData = 0;
};

LONG QuerySizes(HKEY key, KeySizes& sizes) {
    return ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &sizes.subkeyName, nullptr,
                              nullptr, &sizes.valueName, &sizes.valueData, nullptr, nullptr);
}

// Registry names are at most 255 characters and data at most what the
// system reports, so a buffer that keeps failing is not grown for ever.
constexpr DWORD kNameLimit = 32767;

}  // namespace

std::int32_t Win32Registry::WriteValue(RegRoot root, const std::string& keyPath,
                                       const std::string& name, const RegistryValue& value) {
    // Plain write access and no view flag: a 32-bit process on 64-bit
    // Windows so writes the view that the 32-bit driver manager reads.
    KeyHandle key;
    LONG status =
        ::RegCreateKeyExA(RootKey(root), text::TrimRight(keyPath).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Receive(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    return ::RegSetValueExA(key.Get(), text::TrimRight(name).c_str(), 0,
                            static_cast<DWORD>(value.type), value.data.data(),
                            static_cast<DWORD>(value.data.size()));
}

std::optional<RegistryValue> Win32Registry::ReadValue(RegRoot root, const std::string& keyPath,
                                                      const std::string& name,
                                                      std::uint32_t access) {
    KeyHandle key;
    if (::RegOpenKeyExA(RootKey(root), keyPath.c_str(), 0, access, key.Receive()) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegistryValue value;
    value.type = static_cast<RegType>(type);
    value.data.resize(size);
    if (size > 0 && ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, value.data.data(),
                                       &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.data.resize(size);
    return value;
}

bool Win32Registry::HasSeparateViews() {
    // A 32-bit program runs under WOW64 exactly on 64-bit Windows; where
    // the question cannot be asked, there is one view.
    bool wow64 = false;
    Win32System().IsWow64(wow64);
    return wow64;
}

std::int32_t Win32Registry::SetValue(RegView view, RegRoot root, const std::string& keyPath,
                                     const std::string& name, const RegistryValue& value) {
    KeyHandle key;
    LONG status =
        ::RegCreateKeyExA(RootKey(root), keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE | ViewFlag(view), nullptr, key.Receive(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    return ::RegSetValueExA(key.Get(), name.c_str(), 0, static_cast<DWORD>(value.type),
                            value.data.data(), static_cast<DWORD>(value.data.size()));
}

std::int32_t Win32Registry::GetValue(RegView view, RegRoot root, const std::string& keyPath,
                                     const std::string& name, RegistryValue& value) {
    KeyHandle key;
    LONG status = OpenKey(view, root, keyPath, KEY_QUERY_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    DWORD type = 0;
    DWORD size = 0;
    status = ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size);
    // The value may grow between asking its size and reading it.
    std::vector<std::uint8_t> data;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        data.resize(size);
        status = ::RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, data.data(), &size);
        if (status == ERROR_SUCCESS) {
            data.resize(size);
            value.type = static_cast<RegType>(type);
            value.data = std::move(data);
            return ERROR_SUCCESS;
        }
    }
    return status;
}

std::int32_t Win32Registry::ListSubkeys(RegView view, RegRoot root, const std::string& keyPath,
                                        std::vector<std::string>& names) {
    names.clear();
    KeyHandle key;
    LONG status = OpenKey(view, root, keyPath, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    KeySizes sizes;
    status = QuerySizes(key.Get(), sizes);
    if (status != ERROR_SUCCESS) return status;
    std::vector<char> name(sizes.subkeyName + 1);
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(name.size());
        status = ::RegEnumKeyExA(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr,
                                 nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status == ERROR_MORE_DATA && name.size() <= kNameLimit) {
            name.resize(name.size() * 2);
            continue;
        }
        if (status != ERROR_SUCCESS) return status;
        names.emplace_back(name.data(), length);
        ++index;
    }
}

std::int32_t Win32Registry::ListValues(RegView view, RegRoot root, const std::string& keyPath,
                                       std::vector<NamedValue>& values) {
    values.clear();
    KeyHandle key;
    LONG status = OpenKey(view, root, keyPath, KEY_QUERY_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    KeySizes sizes;
    status = QuerySizes(key.Get(), sizes);
    if (status != ERROR_SUCCESS) return status;
    std::vector<char> name(sizes.valueName + 1);
    std::vector<std::uint8_t> data(sizes.valueData);
    for (DWORD index = 0;;) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataLength = static_cast<DWORD>(data.size());
        DWORD type = 0;
        status = ::RegEnumValueA(key.Get(), index, name.data(), &nameLength, nullptr, &type,
                                 data.data(), &dataLength);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status == ERROR_MORE_DATA) {
            // Either buffer may be short: grow the name's within the limit,
            // and the data's to the size the call reports.
            if (name.size() <= kNameLimit) name.resize(name.size() * 2);
            if (dataLength > data.size()) data.resize(dataLength);
            if (name.size() > kNameLimit && dataLength <= data.size()) return status;
            continue;
        }
        if (status != ERROR_SUCCESS) return status;
        NamedValue named;
        named.name.assign(name.data(), nameLength);
        named.value.type = static_cast<RegType>(type);
        named.value.data.assign(data.begin(), data.begin() + dataLength);
        values.push_back(std::move(named));
        ++index;
    }
}

std::int32_t Win32Registry::DeleteValue(RegView view, RegRoot root, const std::string& keyPath,
                                        const std::string& name) {
    KeyHandle key;
    LONG status = OpenKey(view, root, keyPath, KEY_SET_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    return ::RegDeleteValueA(key.Get(), name.c_str());
}

std::int32_t Win32Registry::DeleteKey(RegView view, RegRoot root, const std::string& keyPath) {
    // Subkeys first, each by its full path in the same view: a handle opened
    // in one view does not carry the view into keys opened beneath it on
    // every system, so nothing here is opened relative to another key.
    std::vector<std::string> subkeys;
    LONG status = ListSubkeys(view, root, keyPath, subkeys);
    if (status != ERROR_SUCCESS) return status;
    for (const std::string& subkey : subkeys) {
        status = DeleteKey(view, root, keyPath + "\\" + subkey);
        // One that went meanwhile is as good as deleted.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    }
    return ::RegDeleteKeyExA(RootKey(root), keyPath.c_str(), ViewFlag(view), 0);
}

}  // namespace tolvane::win32
