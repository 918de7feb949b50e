#include "foundation/KWWindowsClass.h"

#include <optional>

#include "base/Text.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/System.h"

namespace tolvane {

namespace {

constexpr std::uint32_t kVersionRecordSize = 148;  // sizeof(OSVERSIONINFOA)
const char kPolicyKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// A registry value as text: a DWORD as its unsigned decimal, a string up
// to its terminating zero in the ANSI code page, anything else empty.
std::string SettingText(const std::optional<RegistryValue>& value) {
    if (!value) return std::string();
    switch (value->type) {
        case RegType::Dword:
            return value->data.size() < 4 ? std::string() : text::Decimal(DwordNumber(*value));
        case RegType::String:
        case RegType::ExpandString:
            return Current().system->Utf8ToAnsi(ValueText(*value));
        default:
            return std::string();
    }
}

// A value of HKEY_LOCAL_MACHINE in the process's own view (query access,
// no view flag), or nothing when the key, the value or the read fails.
std::optional<RegistryValue> ReadMachineValue(const std::string& keyPath, const std::string& name) {
    RegistryValue value;
    if (Current().registry->GetValue(RegView::Native, RegRoot::LocalMachine, keyPath, name,
                                     value) != kErrorSuccess) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

KWWindowsClass::KWWindowsClass() {
    CHILDWINDOWS = NewList<TWindowRecord>();
    TOPWINDOWS = NewList<TWindowRecord>();
    MODULEWINDOWS = NewList<TWindowRecord>();
    QueryOSVersion();
    THEMEDCONTROLS = NewList<TThemeControls>();
}

KWWindowsClass::~KWWindowsClass() { WindowsDestruction(); }

void KWWindowsClass::WindowsDestruction() {
    // Removing the records and releasing the list are one step for records
    // that own nothing.
    CHILDWINDOWS.reset();
    TOPWINDOWS.reset();
    MODULEWINDOWS.reset();
    THEMEDCONTROLS.reset();
}

std::string KWWindowsClass::QueryOSVersion() {
    const OsVersion v = Current().system->QueryVersion(kVersionRecordSize);
    MAJORVERSION = static_cast<std::int32_t>(v.major);
    MINORVERSION = static_cast<std::int32_t>(v.minor);
    VERSIONBUILDNR = static_cast<std::int32_t>(v.build);
    VERSIONPLATFORMID = static_cast<std::int32_t>(v.platformId);
    VERSIONINFORMATION = v.servicePack;
    ISVISTA = MAJORVERSION >= 6 ? 1 : 0;
    const std::string lua = SettingText(ReadMachineValue(kPolicyKey, "EnableLUA"));
    VISTAHASUAC = static_cast<std::uint8_t>(text::ToNumber(lua) & 0xFF);
    return text::Decimal(MAJORVERSION) + "." + text::Decimal(MINORVERSION);
}

}  // namespace tolvane
