/*
 * Reads a driver's registration from one registry view: its ODBCINST.INI key's values and subkeys,
 * its "ODBC Drivers" entry, and whether it counts as a translator. A missing key or entry is
 * recorded as false rather than refused; any other nonzero status ends the read and is returned.
 */
#include "odbc/Registration.h"

#include "base/Text.h"
#include "odbc/DriverValues.h"

namespace tolvane {

namespace {

constexpr std::int32_t kNotFound = 2;

// The registry matches names in any case; for the ASCII names here an
// ASCII fold is the same rule.
bool SameAscii(const std::string& a, const char* b) { return text::Upper(a) == text::Upper(b); }

}  // namespace

bool IsInstallValue(const std::string& name) {
    for (const char* own : kInstallValues) {
        if (SameAscii(name, own)) return true;
    }
    return false;
}

std::int32_t ReadRegistration(Registry& registry, RegView view, const std::string& name,
                              Registration& r) {
    // Reset first, so nothing from an earlier read survives; a refusal returns with whatever was
    // read before it.
    r = Registration{};
    const std::string trimmed = text::TrimRight(name);
    const std::string key = std::string(kOdbcInstKey) + "\\" + trimmed;
    std::int32_t status = registry.ListValues(view, RegRoot::LocalMachine, key, r.values);
    // kNotFound means no key: values stays empty and subkeys are not listed.
    if (status != 0 && status != kNotFound) return status;
    r.key = status == 0;
    if (r.key) {
        status = registry.ListSubkeys(view, RegRoot::LocalMachine, key, r.subkeys);
        if (status != 0) return status;
    }
    // The entry is looked up even when the key is missing.
    status = registry.GetValue(view, RegRoot::LocalMachine, kDriverListKey, trimmed, r.entry);
    if (status != 0 && status != kNotFound) return status;
    r.listed = status == 0;
    RegistryValue translator;
    status =
        registry.GetValue(view, RegRoot::LocalMachine, kTranslatorListKey, trimmed, translator);
    if (status != 0 && status != kNotFound) return status;
    r.translator = status == 0;
    // Either a "Translator" value, in any case, or a translator-list entry marks it.
    for (const NamedValue& v : r.values)
        r.translator = r.translator || SameAscii(v.name, "Translator");
    return 0;
}

}  // namespace tolvane
