#include "console/Commands.h"

#include "base/Hex.h"
#include "base/Text.h"
#include "odbc/DriverValues.h"
#include "odbc/ProblemCodes.h"
#include "odbc/StatusText.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace tolvane::console {

namespace {

// Registry key names hold at most 255 characters.
constexpr std::size_t kKeyNameSize = 255;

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
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        std::size_t length = 0;
        const bool character = text::DecodeUtf8(text, at, c, length);
        const std::size_t start = at;
        at += length;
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
                if (!character || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
                    out += "\\x" + text::Hex(c, 2);
                } else {
                    out.append(text, start, at - start);
                }
        }
    }
    return out;
}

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
                return "REG_DWORD 0x" + text::Hex(DwordNumber(*value), 1, text::HexCase::Lower);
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

DllVerdict JudgeDll(Context& c, const std::string& path, RegView view,
                    const std::function<const PeTables&()>& tables) {
    DllVerdict v;
    v.machine = "unknown";
    v.path = path;
    v.view = view;
    if (!IsAbsolutePath(path)) {
        v.code = kDllPathRelative;
        return v;
    }
    const FileFacts facts = c.files.Inspect(path, view);
    if (!facts.exists) {
        if (facts.status == 2 ||
            facts.status == 3) {  // the file or a folder on its path is missing
            v.code = kDllMissing;
            v.machine = "missing";
        } else {
            v.code = kDllUnreadable;
            v.status = facts.status;
        }
        return v;
    }
    if (facts.folder) {
        v.code = kDllIsFolder;
        v.machine = "missing";
        return v;
    }
    v.exists = true;
    const PeTables* read = tables ? &tables() : nullptr;
    PeImage image = read != nullptr ? read->image : ReadPeImage(c.files, path, view);
    if (!image.readable) {
        v.code = kDllUnreadable;
        v.status = read != nullptr ? read->status : image.status;
        return v;
    }
    v.machine = image.pe ? MachineName(image.machine) : "other";
    // The 64-bit view's driver manager runs in 64-bit programs: x64 there.
    const bool x64 = view == RegView::Bits64;
    v.pe = image.pe;
    v.neDll = image.neDll;
    v.imageMachine = image.machine;
    v.dll = image.dll;
    const bool good = image.pe && image.machine == (x64 ? kMachineX64 : kMachineX86) && image.dll;
    v.code = good ? nullptr : x64 ? kDllNotX64 : kDllNotX86;
    if (good) {
        // A DLL of the right machine that the loader refuses to map loads nowhere.
        v.mapFault = read != nullptr ? MapFaultOf(*read) : ReadPeMapFault(c.files, path, view);
        if (!v.mapFault.empty()) v.code = kDllUnreadable;
    }
    return v;
}

std::int32_t ReadDataSources(Registry& registry, std::vector<Named>& found) {
    struct Place {
        RegRoot root;
        RegView view;
    };
    std::vector<Place> places;
    for (RegView view : Views(registry)) places.push_back({RegRoot::LocalMachine, view});
    places.push_back({RegRoot::CurrentUser, kDriverView});
    for (const Place& p : places) {
        std::vector<NamedValue> values;
        const std::int32_t status = registry.ListValues(p.view, p.root, kDataSourcesKey, values);
        if (status == kNotFound) continue;
        if (status != 0) return status;
        for (const NamedValue& v : values) {
            found.push_back({{v.name, p.root == RegRoot::CurrentUser, p.view}, ValueText(v.value)});
        }
    }
    return 0;
}

std::int32_t FindDataSources(Registry& registry, const std::string& driverName,
                             std::vector<DataSource>& found) {
    found.clear();
    std::vector<Named> all;
    if (std::int32_t status = ReadDataSources(registry, all)) return status;
    const std::string wanted = FoldName(text::TrimRight(driverName));
    for (const Named& n : all) {
        if (FoldName(text::TrimRight(n.driver)) == wanted) found.push_back(n.where);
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

int StartWriting(Context& c, WritersLock& lock, bool dryRun) {
    if (lock.status != 0) return LockRefused(c, lock.status);
    if (dryRun) return kDone;
    if (std::int32_t status = TakeBackStoppedPlan(c.registry, kDriverView)) {
        return Refused(c, "taking back the changes of a run that was stopped midway", status);
    }
    return kDone;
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
