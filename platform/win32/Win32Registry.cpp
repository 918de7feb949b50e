#include "platform/win32/Win32Registry.h"

#include <windows.h>

#include <algorithm>

#include "base/Text.h"
#include "platform/win32/Library.h"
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

// A UTF-8 path or name as the wide calls take it. Malformed UTF-8, and a
// zero inside (the calls would end the name there), are refused: no name is
// guessed at, so no other key or value is ever reached.
bool Wide(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty()) return true;
    if (utf8.find('\0') != std::string::npos) return false;
    std::u16string utf16;
    if (!text::Utf8ToUtf16Strict(utf8, utf16)) return false;
    wide.assign(utf16.begin(), utf16.end());
    return true;
}

// A name the registry gave back, as UTF-8.
std::string Narrow(const wchar_t* wide, DWORD length) {
    return text::Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(wide), length));
}

LONG OpenKey(RegView view, RegRoot root, const std::string& keyPath, REGSAM access,
             KeyHandle& key) {
    std::wstring path;
    if (!Wide(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return ::RegOpenKeyExW(RootKey(root), path.c_str(), 0, access | ViewFlag(view), key.Receive());
}

// The longest subkey name, value name and value data of an open key, names
// in characters without their zero; the enumeration grows its buffers past
// these when the key changes meanwhile.
struct KeySizes {
    DWORD subkeyName = 0;
    DWORD valueName = 0;
    DWORD valueData = 0;
};

LONG QuerySizes(HKEY key, KeySizes& sizes) {
    return ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &sizes.subkeyName, nullptr,
                              nullptr, &sizes.valueName, &sizes.valueData, nullptr, nullptr);
}

// Key names are at most 255 characters and value names 16383, so a name
// buffer that keeps failing is not grown for ever.
constexpr std::size_t kNameLimit = 32768;

// The names of an open key's direct subkeys, as the system spells them.
LONG EnumSubkeys(HKEY key, std::vector<std::wstring>& names) {
    names.clear();
    KeySizes sizes;
    LONG status = QuerySizes(key, sizes);
    if (status != ERROR_SUCCESS) return status;
    std::vector<wchar_t> name(std::max<DWORD>(sizes.subkeyName, 255) + 1);
    for (DWORD index = 0;;) {
        DWORD length = static_cast<DWORD>(name.size());
        status =
            ::RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status == ERROR_MORE_DATA && name.size() < kNameLimit) {
            name.resize(name.size() * 2);
            continue;
        }
        if (status != ERROR_SUCCESS) return status;
        names.emplace_back(name.data(), length);
        ++index;
    }
}

// RegDeleteKeyExW names the view of the key to delete; Windows XP of 32 bits
// has one view and lacks the function, so it is looked up by name there.
LONG DeleteOneKey(RegView view, RegRoot root, const std::wstring& path) {
    using Fn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
    Library advapi32("advapi32.dll");
    Fn deleteKeyEx = advapi32.Loaded() ? advapi32.Find<Fn>("RegDeleteKeyExW") : nullptr;
    if (deleteKeyEx != nullptr) return deleteKeyEx(RootKey(root), path.c_str(), ViewFlag(view), 0);
    return ::RegDeleteKeyW(RootKey(root), path.c_str());
}

// Deletes a key and its subkeys, deepest first, each by its full path in
// the same view: a handle opened in one view does not carry the view into
// keys opened beneath it on every system, so nothing is opened relative to
// another key. Names stay in the system's own spelling throughout.
LONG DeleteTree(RegView view, RegRoot root, const std::wstring& path) {
    std::vector<std::wstring> subkeys;
    {
        KeyHandle key;
        LONG status = ::RegOpenKeyExW(RootKey(root), path.c_str(), 0,
                                      KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | ViewFlag(view),
                                      key.Receive());
        if (status != ERROR_SUCCESS) return status;
        status = EnumSubkeys(key.Get(), subkeys);
        if (status != ERROR_SUCCESS) return status;
    }
    for (const std::wstring& subkey : subkeys) {
        const LONG status = DeleteTree(view, root, path + L"\\" + subkey);
        // One that went meanwhile is as good as deleted.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    }
    return DeleteOneKey(view, root, path);
}

}  // namespace

bool Win32Registry::HasSeparateViews() {
    // A 32-bit program runs under WOW64 exactly on 64-bit Windows; where
    // the question cannot be asked, there is one view.
    bool wow64 = false;
    Win32System().IsWow64(wow64);
    return wow64;
}

std::int32_t Win32Registry::SetValue(RegView view, RegRoot root, const std::string& keyPath,
                                     const std::string& name, const RegistryValue& value) {
    std::wstring path;
    std::wstring valueName;
    if (!Wide(keyPath, path) || !Wide(name, valueName)) return ERROR_INVALID_PARAMETER;
    KeyHandle key;
    LONG status =
        ::RegCreateKeyExW(RootKey(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE | ViewFlag(view), nullptr, key.Receive(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    // The bytes as they are: the wide call converts nothing, whatever the type.
    return ::RegSetValueExW(key.Get(), valueName.c_str(), 0, static_cast<DWORD>(value.type),
                            value.data.data(), static_cast<DWORD>(value.data.size()));
}

std::int32_t Win32Registry::GetValue(RegView view, RegRoot root, const std::string& keyPath,
                                     const std::string& name, RegistryValue& value) {
    std::wstring valueName;
    if (!Wide(name, valueName)) return ERROR_INVALID_PARAMETER;
    KeyHandle key;
    LONG status = OpenKey(view, root, keyPath, KEY_QUERY_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    DWORD type = 0;
    DWORD size = 0;
    status = ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    // The value may grow between asking its size and reading it.
    std::vector<std::uint8_t> data;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        data.resize(size);
        status =
            ::RegQueryValueExW(key.Get(), valueName.c_str(), nullptr, &type, data.data(), &size);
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
    std::vector<std::wstring> wide;
    status = EnumSubkeys(key.Get(), wide);
    if (status != ERROR_SUCCESS) return status;
    for (const std::wstring& name : wide) {
        names.push_back(Narrow(name.data(), static_cast<DWORD>(name.size())));
    }
    return ERROR_SUCCESS;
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
    std::vector<wchar_t> name(std::max<DWORD>(sizes.valueName, 255) + 1);
    std::vector<std::uint8_t> data(sizes.valueData);
    for (DWORD index = 0;;) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataLength = static_cast<DWORD>(data.size());
        DWORD type = 0;
        status = ::RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr, &type,
                                 data.data(), &dataLength);
        if (status == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (status == ERROR_MORE_DATA) {
            // Either buffer may be short: the data's grows to the size the
            // call reports, the name's within the limit.
            if (dataLength > data.size()) {
                data.resize(dataLength);
            } else if (name.size() < kNameLimit) {
                name.resize(name.size() * 2);
            } else {
                return status;
            }
            continue;
        }
        if (status != ERROR_SUCCESS) return status;
        NamedValue named;
        named.name = Narrow(name.data(), nameLength);
        named.value.type = static_cast<RegType>(type);
        named.value.data.assign(data.begin(), data.begin() + dataLength);
        values.push_back(std::move(named));
        ++index;
    }
}

std::int32_t Win32Registry::DeleteValue(RegView view, RegRoot root, const std::string& keyPath,
                                        const std::string& name) {
    std::wstring valueName;
    if (!Wide(name, valueName)) return ERROR_INVALID_PARAMETER;
    KeyHandle key;
    LONG status = OpenKey(view, root, keyPath, KEY_SET_VALUE, key);
    if (status != ERROR_SUCCESS) return status;
    return ::RegDeleteValueW(key.Get(), valueName.c_str());
}

std::int32_t Win32Registry::DeleteKey(RegView view, RegRoot root, const std::string& keyPath) {
    std::wstring path;
    if (!Wide(keyPath, path)) return ERROR_INVALID_PARAMETER;
    return DeleteTree(view, root, path);
}

}  // namespace tolvane::win32
