// The registry as the program needs it: write one value, read one value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

enum class RegRoot : std::uint32_t { CurrentUser = 0x80000001u, LocalMachine = 0x80000002u };

// Which registry view a call reaches. Native: no view flag, the process's own
// view (a 32-bit process on 64-bit Windows sees the 32-bit one). Bits32 and
// Bits64 add KEY_WOW64_32KEY or KEY_WOW64_64KEY; 32-bit Windows has one view,
// which both reach.
enum class RegView : std::uint8_t { Native, Bits32, Bits64 };

// The value types the program writes or understands, with their Windows numbers.
enum class RegType : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4
};

struct RegistryValue {
    RegType type = RegType::None;
    std::vector<std::uint8_t> data;  // exactly as stored: REG_SZ with its zero byte
    bool operator==(const RegistryValue& o) const { return type == o.type && data == o.data; }
    bool operator!=(const RegistryValue& o) const { return !(*this == o); }
};

// A value with its name, as a key lists it.
struct NamedValue {
    std::string name;
    RegistryValue value;
};

// A string value (REG_SZ, or REG_EXPAND_SZ): the characters and one zero byte.
RegistryValue StringValue(const std::string& text, RegType type = RegType::String);
// A REG_DWORD value: 32 bits, little-endian.
RegistryValue DwordValue(std::uint32_t number);
// The text a value holds: its bytes up to the first zero, whatever its type.
std::string ValueText(const RegistryValue& value);
// The number in the first four bytes, little-endian; the value has at least four.
std::uint32_t DwordNumber(const RegistryValue& value);

class Registry {
  public:
    virtual ~Registry() = default;
    // Creates the key and any missing parents with write access and no view
    // flag, sets the value and closes the key. Returns the Windows status.
    virtual std::int32_t WriteValue(RegRoot root, const std::string& keyPath,
                                    const std::string& name, const RegistryValue& value) = 0;
    // Opens the key with `access`, asks for the value's type and size, reads
    // it and closes the key; nothing when any step fails.
    virtual std::optional<RegistryValue> ReadValue(RegRoot root, const std::string& keyPath,
                                                   const std::string& name,
                                                   std::uint32_t access) = 0;

    // True on 64-bit Windows, where the 64-bit view is apart from the 32-bit one.
    virtual bool HasSeparateViews() = 0;
    // Creates the key and missing parents, sets the value. Windows status.
    virtual std::int32_t SetValue(RegView view, RegRoot root, const std::string& keyPath,
                                  const std::string& name, const RegistryValue& value) = 0;
    // Reads a value with its type and data: 0, or 2 (ERROR_FILE_NOT_FOUND)
    // when the key or the value is missing, or the status the system refused with.
    virtual std::int32_t GetValue(RegView view, RegRoot root, const std::string& keyPath,
                                  const std::string& name, RegistryValue& value) = 0;
    // The names of the key's direct subkeys: 0, 2 when the key is missing, or a refusal.
    virtual std::int32_t ListSubkeys(RegView view, RegRoot root, const std::string& keyPath,
                                     std::vector<std::string>& names) = 0;
    // The key's values with their types and data: 0, 2 when the key is missing, or a refusal.
    virtual std::int32_t ListValues(RegView view, RegRoot root, const std::string& keyPath,
                                    std::vector<NamedValue>& values) = 0;
    // Deletes one value: 0, 2 when it or its key is missing, or a refusal.
    virtual std::int32_t DeleteValue(RegView view, RegRoot root, const std::string& keyPath,
                                     const std::string& name) = 0;
    // Deletes a key with its subkeys and values: 0, 2 when it is missing, or a refusal.
    virtual std::int32_t DeleteKey(RegView view, RegRoot root, const std::string& keyPath) = 0;
};

}  // namespace tolvane
