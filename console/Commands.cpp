#include "console/Commands.h"

#include "framework/Text.h"
#include "odbc/DriverValues.h"
#include "odbc/ProblemCodes.h"
#include "odbc/StatusText.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace tolvane::console {

namespace {

// A number in hexadecimal of at least `digits` digits, with the letters of
// `digitSet`. (printf would bring mingw's whole C99 formatter into the program.)
std::string Hex(std::uint32_t number, std::size_t digits, const char* digitSet) {
    std::string out;
    do {
        out.insert(out.begin(), digitSet[number & 0xF]);
        number >>= 4;
    } while (number != 0 || out.size() < digits);
    return out;
}

// Registry key names hold at most 255 characters.
constexpr std::size_t kKeyNameSize = 255;

// The next code point of UTF-8 text from `at`, moving `at` past it; a byte
// that starts no valid sequence is returned alone, as itself.
std::uint32_t NextCodePoint(const std::string& s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(at);
    const std::size_t extra = lead >= 0xF0 && lead < 0xF5   ? 3
                              : lead >= 0xE0 && lead < 0xF0 ? 2
                              : lead >= 0xC2 && lead < 0xE0 ? 1
                                                            : 0;
    if (extra == 0 || at + extra >= s.size()) {
        ++at;
        return lead;
    }
    std::uint32_t code = lead & (0x3F >> extra);
    for (std::size_t i = 1; i <= extra; ++i) {
        if (at + i >= s.size() || (byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += extra + 1;
    return code;
}

// The simple upper case of the letters FoldName covers.
std::uint32_t UpperCase(std::uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A: pairs of capital and small letters; U+0131, the
    // dotless i, has no pair here, as it has none in Windows' names.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c & ~1u;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return c - 0x20;
    if (c == 0x3C2) return 0x3A3;  // final sigma
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 0x20;
    return c;
}

}  // namespace

std::vector<RegView> Views(Registry& registry) {
    if (registry.HasSeparateViews()) return {RegView::Bits32, RegView::Bits64};
    return {RegView::Bits32};
}

const char* ViewName(RegView view) { return view == RegView::Bits64 ? "64-bit" : "32-bit"; }

std::string KeyName(RegRoot root, const std::string& path) {
    return (root == RegRoot::CurrentUser ? "HKCU\\" : "HKLM\\") + path;
}

std::string Shown(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const std::uint32_t c = NextCodePoint(text, at);
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // C0, DEL, the C1 controls that terminals act on, and a
                // byte that is no UTF-8.
                if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||
                    (c >= 0x80 && at - start == 1)) {
                    out += "\\x" + Hex(c, 2, "0123456789ABCDEF");
                } else {
                    out.append(text, start, at - start);
                }
        }
    }
    return out;
}

std::string FoldName(const std::string& utf8) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t start = at;
        const std::uint32_t c = NextCodePoint(utf8, at);
        if (at - start == 1 && c >= 0x80) {
            out += utf8[start];  // a stray byte stays as it is
        } else {
            text::AppendUtf8(out, UpperCase(c));
        }
    }
    return out;
}

bool SameName(const std::string& a, const std::string& b) { return FoldName(a) == FoldName(b); }

bool IsAbsolutePath(const std::string& path) {
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return true;
    const bool letter = path.size() >= 3 &&
                        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::string TypeName(RegType type) {
    static const char* const kNames[] = {"REG_NONE",
                                         "REG_SZ",
                                         "REG_EXPAND_SZ",
                                         "REG_BINARY",
                                         "REG_DWORD",
                                         "REG_DWORD_BIG_ENDIAN",
                                         "REG_LINK",
                                         "REG_MULTI_SZ",
                                         "REG_RESOURCE_LIST",
                                         "REG_FULL_RESOURCE_DESCRIPTOR",
                                         "REG_RESOURCE_REQUIREMENTS_LIST",
                                         "REG_QWORD"};
    const auto n = static_cast<std::uint32_t>(type);
    if (n < sizeof kNames / sizeof kNames[0]) return kNames[n];
    return "type " + text::Decimal(static_cast<long long>(n));
}

std::string Describe(const RegistryValue* value, bool escaped) {
    if (value == nullptr) return "missing";
    switch (value->type) {
        case RegType::String:
        case RegType::ExpandString:
            return TypeName(value->type) + " \"" +
                   (escaped ? Shown(ValueText(*value)) : ValueText(*value)) + "\"";
        case RegType::Dword:
            if (value->data.size() == 4) {
                return "REG_DWORD 0x" + Hex(DwordNumber(*value), 1, "0123456789abcdef");
            }
            break;
        default:
            break;
    }
    const std::size_t size = value->data.size();
    return TypeName(value->type) + ", " + text::Decimal(static_cast<long long>(size)) +
           (size == 1 ? " byte" : " bytes");
}

const RegistryValue* FindValue(const std::vector<NamedValue>& values, const std::string& name) {
    for (const NamedValue& v : values) {
        if (SameName(v.name, name)) return &v.value;
    }
    return nullptr;
}

std::string DriverKey(const std::string& name) {
    return std::string(kOdbcInstKey) + "\\" + text::TrimRight(name);
}

int CheckName(Context& c, const std::string& name, bool forInstall) {
    if (text::IsBlank(name)) return BadInput(c, "the driver name is empty");
    const std::string trimmed = text::TrimRight(name);
    const std::string refused = "\"" + Shown(name) + "\" cannot be a driver name: ";
    if (trimmed.find('\\') != std::string::npos) {
        return BadInput(c, refused +
                               "it holds a backslash, which would make it a key below "
                               "another key");
    }
    for (const char* own : {"ODBC Drivers", "ODBC Core", "ODBC Translators"}) {
        if (SameName(trimmed, own)) {
            return BadInput(
                c, refused + "it is the name of the driver manager's own key \"" + own + "\"");
        }
    }
    const std::size_t length = text::Utf16Length(trimmed);
    const std::size_t path = std::string(kOdbcInstKey).size() + 1 + length;
    if (forInstall && path > kKeyNameSize) {
        return BadInput(c, refused + "its key path HKLM\\" + kOdbcInstKey + "\\... would be " +
                               text::Decimal(static_cast<long long>(path)) +
                               " characters long, more than the 255 that install allows");
    }
    if (length > kKeyNameSize) {
        return BadInput(c, refused + "it is " + text::Decimal(static_cast<long long>(length)) +
                               " characters long, more than the 255 of a registry key's name");
    }
    return kDone;
}

std::int32_t ReadRegistration(Registry& registry, RegView view, const std::string& name,
                              Registration& r) {
    r = Registration{};
    const std::string key = DriverKey(name);
    std::int32_t status = registry.ListValues(view, RegRoot::LocalMachine, key, r.values);
    if (status != 0 && status != kNotFound) return status;
    r.key = status == 0;
    if (r.key) {
        status = registry.ListSubkeys(view, RegRoot::LocalMachine, key, r.subkeys);
        if (status != 0) return status;
    }
    status = registry.GetValue(view, RegRoot::LocalMachine, kDriverListKey, text::TrimRight(name),
                               r.entry);
    if (status != 0 && status != kNotFound) return status;
    r.listed = status == 0;
    RegistryValue translator;
    status = registry.GetValue(view, RegRoot::LocalMachine, kTranslatorListKey,
                               text::TrimRight(name), translator);
    if (status != 0 && status != kNotFound) return status;
    r.translator = status == 0 || FindValue(r.values, "Translator") != nullptr;
    return 0;
}

bool PathOf(System& system, const RegistryValue& value, RegView view, std::string& path) {
    if (value.type == RegType::String) {
        path = ValueText(value);
        return true;
    }
    if (value.type == RegType::ExpandString) {
        path = system.ExpandEnvironment(ValueText(value), view);
        return true;
    }
    return false;
}

bool SamePath(const std::string& a, const std::string& b) { return SameName(a, b); }

DllVerdict JudgeDll(Context& c, const std::string& path, RegView view) {
    DllVerdict v;
    v.machine = "unknown";
    const std::string& shown = path;  // as stored: the printer escapes each line
    if (!IsAbsolutePath(path)) {
        v.code = kDllPathRelative;
        v.message = "The DLL path \"" + shown +
                    "\" is not absolute: the driver manager looks for it from the folder of "
                    "each program that loads it.";
        return v;
    }
    const FileFacts facts = c.files.Inspect(path, view);
    if (!facts.exists) {
        if (facts.status == 2 ||
            facts.status == 3) {  // the file or a folder on its path is missing
            v.code = kDllMissing;
            v.machine = "missing";
            v.message = "The DLL " + shown + " does not exist.";
        } else {
            v.code = kDllUnreadable;
            v.message = "The DLL " + shown + " cannot be reached: " + StatusText(facts.status);
        }
        return v;
    }
    if (facts.folder) {
        v.code = kDllIsFolder;
        v.machine = "missing";
        v.message = shown + " is a folder, not a DLL.";
        return v;
    }
    v.exists = true;
    const PeImage image = ReadPeImage(c.files, path, view);
    if (!image.readable) {
        v.code = kDllUnreadable;
        v.message = shown + " cannot be read: " + StatusText(image.status);
        return v;
    }
    v.machine = image.pe ? MachineName(image.machine) : "other";
    // The 64-bit view's driver manager runs in 64-bit programs: x64 there.
    const bool x64 = view == RegView::Bits64;
    v.code = x64 ? kDllNotX64 : kDllNotX86;
    if (!image.pe) {
        v.message = shown + " is not a Windows DLL.";
    } else if (image.machine != (x64 ? kMachineX64 : kMachineX86)) {
        v.message = shown + " is built for " + MachineName(image.machine) +
                    (x64 ? ", not x64: the 64-bit driver manager cannot load it."
                         : ", not x86: the 32-bit driver manager cannot load it.");
    } else if (!image.dll) {
        v.message = shown + " is a program, not a DLL.";
    } else {
        v.code = nullptr;
    }
    return v;
}

std::int32_t FindDataSources(Registry& registry, const std::string& driverName,
                             std::vector<DataSource>& found) {
    found.clear();
    struct Place {
        RegRoot root;
        RegView view;
    };
    std::vector<Place> places;
    for (RegView view : Views(registry)) places.push_back({RegRoot::LocalMachine, view});
    places.push_back({RegRoot::CurrentUser, kDriverView});
    const std::string wanted = FoldName(text::TrimRight(driverName));
    for (const Place& p : places) {
        std::vector<NamedValue> values;
        std::int32_t status = registry.ListValues(p.view, p.root, kDataSourcesKey, values);
        if (status == kNotFound) continue;
        if (status != 0) return status;
        for (const NamedValue& v : values) {
            if (FoldName(text::TrimRight(ValueText(v.value))) == wanted) {
                found.push_back({v.name, p.root == RegRoot::CurrentUser, p.view});
            }
        }
    }
    return 0;
}

std::string DataSourceLine(const DataSource& source) {
    return Shown(source.name) +
           (source.user ? " (user)" : std::string(" (system, ") + ViewName(source.view) + " view)");
}

int BadInput(Context& c, const std::string& message) {
    c.output.err += "error: " + Shown(message) + "\n";
    return kBadInput;
}

int Refused(Context& c, const std::string& what, std::int32_t status) {
    c.output.err += "error: " + Shown(what) + ": " + StatusText(status) + "\n";
    return kRefused;
}

WritersLock::WritersLock(System& system) : system_(system) {
    status = system_.LockWriters(kWritersWaitMs);
}

WritersLock::~WritersLock() {
    if (status == 0) system_.UnlockWriters();
}

int LockRefused(Context& c, std::int32_t status) {
    if (status == 258) {  // WAIT_TIMEOUT
        c.output.err +=
            "error: another run of TolvaneCmd or Tolvane has been writing the "
            "registry for " +
            text::Decimal(kWritersWaitMs / 1000) +
            " seconds and has not finished; nothing was written. Run this command "
            "again later.\n";
        return kRefused;
    }
    return Refused(c, "waiting for other runs that write the registry", status);
}

}  // namespace tolvane::console
