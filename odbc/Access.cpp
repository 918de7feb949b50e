#include "odbc/Access.h"

#include <cctype>

#include "base/Text.h"
#include "odbc/ProblemCodes.h"

namespace tolvane {

namespace {

constexpr char kEveryone[] = "S-1-1-0";
constexpr char kOwnerRights[] = "S-1-3-4";

constexpr std::uint8_t kInheritOnly = 0x08;

constexpr std::uint32_t kWriteData = 0x0002;  // a folder's "add file"
constexpr std::uint32_t kAppend = 0x0004;     // a folder's "add subfolder"
constexpr std::uint32_t kDeleteChild = 0x0040;
constexpr std::uint32_t kDelete = 0x10000;
constexpr std::uint32_t kWriteDac = 0x40000;
constexpr std::uint32_t kWriteOwner = 0x80000;
constexpr std::uint32_t kFileAll = 0x1F01FF;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;
// What GENERIC_WRITE means for a file: write data, append, write extended
// attributes and attributes, read control, synchronize.
constexpr std::uint32_t kFileGenericWrite = 0x120116;

struct Right {
    std::uint32_t bit;
    const char* name;
};
constexpr Right kFileRights[] = {{kWriteData, "write data"},
                                 {kAppend, "append data"},
                                 {kDelete, "delete"},
                                 {kWriteDac, "write DAC"},
                                 {kWriteOwner, "write owner"}};
constexpr Right kFolderRights[] = {{kWriteData, "add file"},       {kAppend, "add subfolder"},
                                   {kDeleteChild, "delete child"}, {kDelete, "delete"},
                                   {kWriteDac, "write DAC"},       {kWriteOwner, "write owner"}};
constexpr Right kAboveRights[] = {{kDeleteChild, "delete child"},
                                  {kDelete, "delete"},
                                  {kWriteDac, "write DAC"},
                                  {kWriteOwner, "write owner"}};
// On the nearest folder above one that is not there: enough to make it.
constexpr Right kCreateRights[] = {
    {kAppend, "add subfolder"}, {kWriteDac, "write DAC"}, {kWriteOwner, "write owner"}};
constexpr std::int32_t kFileNotFound = 2;
constexpr std::int32_t kPathNotFound = 3;
constexpr Right kPlantRights[] = {
    {kWriteData, "add file"}, {kWriteDac, "write DAC"}, {kWriteOwner, "write owner"}};

// Endpoint security's list of suspicious places for a driver: the Sigma
// rule "Potentially Suspicious ODBC Driver Registered" (SigmaHQ, rule
// e4d22291-f3d5-4b78-9a0c-a1fbaf32a6a4, level high), which matches a Driver
// or Setup value that contains any of these, in any case. Keep it as the
// rule has it.
constexpr const char* kFlaggedLocations[] = {
    ":\\PerfLogs\\",
    ":\\ProgramData\\",
    ":\\Temp\\",
    ":\\Users\\Public\\",
    ":\\Windows\\Registration\\CRMLog",
    ":\\Windows\\System32\\com\\dmp\\",
    ":\\Windows\\System32\\FxsTmp\\",
    ":\\Windows\\System32\\Microsoft\\Crypto\\RSA\\MachineKeys\\",
    ":\\Windows\\System32\\spool\\drivers\\color\\",
    ":\\Windows\\System32\\spool\\PRINTERS\\",
    ":\\Windows\\System32\\spool\\SERVERS\\",
    ":\\Windows\\System32\\Tasks_Migrated\\",
    ":\\Windows\\System32\\Tasks\\Microsoft\\Windows\\SyncCenter\\",
    ":\\Windows\\SysWOW64\\com\\dmp\\",
    ":\\Windows\\SysWOW64\\FxsTmp\\",
    ":\\Windows\\SysWOW64\\Tasks\\Microsoft\\Windows\\PLA\\System\\",
    ":\\Windows\\SysWOW64\\Tasks\\Microsoft\\Windows\\SyncCenter\\",
    ":\\Windows\\Tasks\\",
    ":\\Windows\\Temp\\",
    ":\\Windows\\Tracing\\",
    "\\AppData\\Local\\Temp\\",
    "\\AppData\\Roaming\\",
};

bool SameSid(const std::string& a, const std::string& b) {
    return text::Upper(a) == text::Upper(b);
}

// S-1-5-21-x-y-z-513: a domain's (or a machine's) Domain Users.
bool DomainUsers(const std::string& sid) {
    const std::string s = text::Upper(sid);
    const std::string prefix = "S-1-5-21-";
    if (s.compare(0, prefix.size(), prefix) != 0) return false;
    std::size_t parts = 0;
    std::size_t digits = 0;
    for (std::size_t i = prefix.size(); i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '-') {
            if (digits == 0) return false;
            ++parts;
            digits = 0;
        } else if (std::isdigit(static_cast<unsigned char>(s[i])) != 0) {
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 4 && s.size() > 4 && s.compare(s.size() - 4, 4, "-513") == 0;
}

// The rights an entry's mask gives a file, generic bits mapped.
std::uint32_t Mapped(std::uint32_t mask) {
    if ((mask & kGenericAll) != 0) mask |= kFileAll;
    if ((mask & kGenericWrite) != 0) mask |= kFileGenericWrite;
    return mask;
}

bool Effective(const AccessEntry& e) {
    return e.type != AccessEntry::Type::Other && (e.flags & kInheritOnly) == 0;
}

// The entry that decides `bit` for a member of `group`, when it allows it:
// the first effective entry for the group or for Everyone that names it.
const AccessEntry* Allowing(const AccessList& access, const std::string& group, std::uint32_t bit) {
    for (const AccessEntry& e : access.entries) {
        if (!Effective(e) || (Mapped(e.mask) & bit) == 0) continue;
        if (!SameSid(e.sid, group) && !SameSid(e.sid, kEveryone)) continue;
        return e.type == AccessEntry::Type::Allow ? &e : nullptr;
    }
    return nullptr;
}

// The right as the entry grants it: its generic form or full control
// when it was written so.
std::string RightText(const AccessEntry& e, const Right& right) {
    if ((e.mask & kGenericAll) != 0) return "generic all";
    if ((e.mask & kFileAll) == kFileAll) return "full control";
    if ((e.mask & kGenericWrite) != 0 && (e.mask & right.bit) == 0) return "generic write";
    return right.name;
}

template <std::size_t N>
Exposure ExposedTo(const AccessList& access, const Right (&rights)[N]) {
    Exposure x;
    if (!access.hasDacl) {
        x.exposed = true;
        x.sid = kEveryone;
        x.group = BroadGroup(kEveryone);
        x.right = "full control, no DACL";
        return x;
    }
    for (const AccessEntry& candidate : access.entries) {
        if (!Effective(candidate) || candidate.type != AccessEntry::Type::Allow) continue;
        if (BroadGroup(candidate.sid) == nullptr) continue;
        for (const Right& right : rights) {
            const AccessEntry* e = Allowing(access, candidate.sid, right.bit);
            if (e == nullptr) continue;
            x.exposed = true;
            x.sid = e->sid;
            x.group = BroadGroup(e->sid);
            x.right = RightText(*e, right);
            return x;
        }
    }
    // The owner may change the DACL whatever it says, unless OWNER RIGHTS
    // takes that from it.
    if (BroadGroup(access.owner) != nullptr) {
        for (const AccessEntry& e : access.entries) {
            if (Effective(e) && SameSid(e.sid, kOwnerRights)) return x;
        }
        x.exposed = true;
        x.sid = access.owner;
        x.group = BroadGroup(access.owner);
        x.right = "write DAC as owner";
    }
    return x;
}

// The folders above a path, nearest first, down to its drive root ("C:\")
// or share ("\\server\share\"); none for a relative path.
std::vector<std::string> FoldersAbove(const std::string& path) {
    std::string p = path;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    std::size_t root = 0;  // the root's length, its backslash included
    if (p.size() >= 3 && p[1] == ':' && p[2] == '\\') {
        root = 3;
    } else if (p.compare(0, 2, "\\\\") == 0) {
        std::size_t share = p.find('\\', 2);
        if (share != std::string::npos) share = p.find('\\', share + 1);
        if (share == std::string::npos) return {};
        root = share + 1;
    } else {
        return {};
    }
    std::vector<std::string> folders;
    std::string at = p;
    while (at.size() > root && at.back() == '\\') at.pop_back();
    while (at.size() > root) {
        const std::size_t slash = at.find_last_of('\\');
        at = slash + 1 <= root ? p.substr(0, root) : at.substr(0, slash);
        folders.push_back(at);
    }
    return folders;
}

}  // namespace

const char* BroadGroup(const std::string& sid) {
    static const struct {
        const char* sid;
        const char* name;
    } kGroups[] = {{"S-1-1-0", "Everyone"},    {"S-1-5-11", "Authenticated Users"},
                   {"S-1-5-32-545", "Users"},  {"S-1-5-4", "INTERACTIVE"},
                   {"S-1-5-32-546", "Guests"}, {"S-1-5-7", "Anonymous"}};
    for (const auto& g : kGroups) {
        if (SameSid(sid, g.sid)) return g.name;
    }
    return DomainUsers(sid) ? "Domain Users" : nullptr;
}

Exposure Exposed(const AccessList& access, AccessRole role) {
    switch (role) {
        case AccessRole::File:
            return ExposedTo(access, kFileRights);
        case AccessRole::Folder:
            return ExposedTo(access, kFolderRights);
        case AccessRole::FolderAbove:
            break;
    }
    return ExposedTo(access, kAboveRights);
}

Exposure Plantable(const AccessList& access) { return ExposedTo(access, kPlantRights); }

const char* FlaggedLocation(const std::string& path) {
    std::string p = text::Upper(path);
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    for (const char* location : kFlaggedLocations) {
        if (p.find(text::Upper(location)) != std::string::npos) return location;
    }
    return nullptr;
}

std::string IcaclsFix(const std::string& object, bool folder, const Exposure& exposure) {
    const std::string inherit = folder ? "(OI)(CI)" : "";
    std::string fix = "icacls \"" + object + "\" /inheritance:r";
    // Users' grants are replaced below; another group's are taken away.
    if (!SameSid(exposure.sid, "S-1-5-32-545")) fix += " /remove:g *" + exposure.sid;
    fix += " /grant:r *S-1-5-32-544:" + inherit + "F *S-1-5-18:" + inherit +
           "F *S-1-5-32-545:" + inherit + "RX";
    if (exposure.right == "write DAC as owner") {
        fix += " & icacls \"" + object + "\" /setowner *S-1-5-32-544";
    }
    return fix;
}

const AccessJudge::Planted& AccessJudge::PlantableFolder(const std::string& folder, RegView view) {
    const std::string upper = text::Upper(folder);
    const bool redirected = upper.find("\\SYSTEM32") != std::string::npos;
    const std::string key =
        upper + "|" + (redirected ? std::to_string(static_cast<int>(view)) : std::string());
    auto known = planted_.find(key);
    if (known != planted_.end()) return known->second;
    Planted p;
    std::int32_t status = 0;
    const AccessList* access = Read(folder, view, &status);
    if (access != nullptr) {
        p.exposure = Plantable(*access);
    } else if (status == kFileNotFound || status == kPathNotFound) {
        // A folder that is not there is made by whoever may add a
        // subfolder to the nearest one above it that is.
        for (const std::string& above : FoldersAbove(folder)) {
            const AccessList* parent = Read(above, view, &status);
            if (parent == nullptr) {
                if (status == kFileNotFound || status == kPathNotFound) continue;
                break;
            }
            p.exposure = ExposedTo(*parent, kCreateRights);
            p.absentBelow = above;
            break;
        }
    }
    return planted_.emplace(key, std::move(p)).first->second;
}

const AccessList* AccessJudge::Read(const std::string& path, RegView view, std::int32_t* status) {
    // The views see different files only in the system folder, which WOW64
    // redirects: elsewhere one read serves both.
    const std::string upper = text::Upper(path);
    const bool redirected = upper.find("\\SYSTEM32") != std::string::npos;
    const std::string key =
        upper + "|" + (redirected ? std::to_string(static_cast<int>(view)) : std::string());
    auto found = read_.find(key);
    if (found == read_.end()) {
        Read_ r;
        r.status = files_.ReadAccess(path, view, r.access);
        found = read_.emplace(key, std::move(r)).first;
    }
    if (status != nullptr) *status = found->second.status;
    // A descriptor that cannot be read says nothing either way.
    return found->second.status == 0 ? &found->second.access : nullptr;
}

bool AccessJudge::FileExposed(const std::string& path, RegView view, AccessFinding& finding,
                              const FileAccess* own) {
    auto check = [&](const std::string& object, AccessRole role) {
        const AccessList* access = nullptr;
        if (role == AccessRole::File && own != nullptr) {
            // A descriptor that cannot be read says nothing either way.
            access = own->status == 0 ? &own->access : nullptr;
        } else {
            access = Read(object, view);
        }
        if (access == nullptr) return false;
        const Exposure x = Exposed(*access, role);
        if (!x.exposed) return false;
        finding.object = object;
        finding.folder = role != AccessRole::File;
        finding.exposure = x;
        finding.fix = IcaclsFix(object, finding.folder, x);
        return true;
    };
    if (check(path, AccessRole::File)) return true;
    bool nearest = true;
    for (const std::string& folder : FoldersAbove(path)) {
        if (check(folder, nearest ? AccessRole::Folder : AccessRole::FolderAbove)) return true;
        nearest = false;
    }
    return false;
}

std::vector<AccessFinding> AccessJudge::Judge(const std::string& driverPath,
                                              const std::string& setupPath,
                                              const DriverDiagnosis& diagnosis, RegView view,
                                              const FileAccess* driverAccess) {
    std::vector<AccessFinding> found;
    std::set<std::string> reported;  // objects at fault, upper case: each said once
    auto file = [&](const std::string& path, const char* code, bool setup,
                    const std::vector<std::string>& chain, const FileAccess* own = nullptr) {
        AccessFinding f;
        if (!FileExposed(path, view, f, own) || !reported.insert(text::Upper(f.object)).second) {
            return;
        }
        f.code = code;
        f.dll = path;
        f.setupRole = setup;
        f.chain = chain;
        found.push_back(std::move(f));
    };
    const bool setup = !setupPath.empty() && text::Upper(setupPath) != text::Upper(driverPath);
    // The Driver and Setup DLLs' own descriptors are the driver's alone:
    // read for it, and not kept.
    auto own = [&](const std::string& path, FileAccess& read) -> const FileAccess* {
        read.status = files_.ReadAccess(path, view, read.access);
        return &read;
    };
    FileAccess driverRead, setupRead;
    file(driverPath, kDllWritableByUsers, false, {},
         driverAccess != nullptr ? driverAccess : own(driverPath, driverRead));
    if (setup) file(setupPath, kSetupWritableByUsers, true, {}, own(setupPath, setupRead));
    for (const DriverDiagnosis::Lookup& l : diagnosis.lookups) {
        // Windows' own DLLs are as safe as the system folder.
        if (!l.path.empty() && !l.system) {
            file(l.path, kDependencyWritableByUsers, false, l.chain);
        }
    }
    for (const DriverDiagnosis::Lookup& l : diagnosis.lookups) {
        for (const std::string& folder : l.before) {
            const Planted& planted = PlantableFolder(folder, view);
            if (!planted.exposure.exposed) continue;
            AccessFinding f;
            f.exposure = planted.exposure;
            f.absentBelow = planted.absentBelow;
            // A folder already named is mended by that message's command.
            if (!reported.insert(text::Upper(folder)).second) break;
            f.code = kDependencyPlantable;
            f.dll = l.path;
            f.chain = l.chain;
            f.object = folder;
            f.folder = true;
            f.missing = l.path.empty();
            // An absent folder has no rights to mend: it goes off the PATH.
            if (f.absentBelow.empty()) f.fix = IcaclsFix(folder, true, f.exposure);
            found.push_back(std::move(f));
            break;
        }
    }
    return found;
}

std::vector<AccessFinding> FlaggedFindings(const std::string& driverPath,
                                           const std::string& setupPath) {
    std::vector<AccessFinding> found;
    auto flagged = [&](const std::string& path, bool setup) {
        const char* location = FlaggedLocation(path);
        if (location == nullptr) return;
        AccessFinding f;
        f.code = kDllLocationFlagged;
        f.dll = path;
        f.setupRole = setup;
        f.location = location;
        found.push_back(std::move(f));
    };
    flagged(driverPath, false);
    if (!setupPath.empty() && text::Upper(setupPath) != text::Upper(driverPath)) {
        flagged(setupPath, true);
    }
    return found;
}

}  // namespace tolvane
