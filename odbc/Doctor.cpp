#include "odbc/Doctor.h"

#include <algorithm>
#include <cctype>

#include "base/Hex.h"
#include "base/LongPath.h"
#include "base/Text.h"
#include "odbc/ApiSets.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace tolvane {

namespace {

// A forwarder may lead to another; a longer run than this is a loop.
constexpr int kMaxForwards = 32;

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '\\' || folder.back() == '/' ? folder + name : folder + "\\" + name;
}

bool StartsWith(const std::string& upper, const char* prefix) {
    return upper.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The loader adds ".dll" to a name without an extension.
std::string WithExtension(const std::string& name) {
    return FileName(name).find('.') == std::string::npos ? name + ".dll" : name;
}

// What a file that is not a DLL of the view's machine is.
FileShape ShapeOf(const PeTables& t) {
    FileShape shape;
    shape.pe = t.image.pe;
    shape.notPe = t.image.pe ? "" : t.notPeKind;
    shape.machine = t.image.machine;
    shape.dll = t.image.dll;
    return shape;
}

// The Visual C++ run time a DLL name belongs to: "2015-2022" and the like,
// "debug" for a debug build, "" when it is none of them.
std::string RuntimeOf(const std::string& file) {
    std::string lower = file;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = 0;
    for (const char* prefix : {"msvcp", "vcruntime", "msvcr", "concrt"}) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        if (lower.compare(0, n, prefix) == 0 && n < lower.size() &&
            std::isdigit(static_cast<unsigned char>(lower[n]))) {
            at = n;
            break;
        }
    }
    if (at == 0) return "";
    std::size_t end = at;
    while (end < lower.size() && std::isdigit(static_cast<unsigned char>(lower[end]))) ++end;
    const std::string number = lower.substr(at, end - at);
    std::size_t stem = lower.find('.');
    if (stem == std::string::npos) stem = lower.size();
    if (stem > 0 && lower[stem - 1] == 'd') return "debug";
    if (number == "140") return "2015-2022";
    if (number == "120") return "2013";
    if (number == "110") return "2012";
    if (number == "100") return "2010";
    if (number == "90") return "2008";
    if (number == "80") return "2005";
    return "old";
}

// The folders of a PATH value, in order: blank ones dropped, quotes taken off.
std::vector<std::string> PathFolders(const std::string& text) {
    std::vector<std::string> folders;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find(';', from);
        if (end == std::string::npos) end = text.size();
        std::string folder = text.substr(from, end - from);
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        if (!text::IsBlank(folder)) folders.push_back(folder);
        from = end + 1;
    }
    return folders;
}

}  // namespace

std::string DoctorFinding::ChainText() const {
    std::string text;
    for (const std::string& link : chain) text += (text.empty() ? "" : " -> ") + link;
    return text;
}

struct Doctor::Place {
    RegView view = RegView::Bits32;  // Bits32 or Bits64, as the files are read
    std::uint16_t machine = kMachineX86;
    std::string windows;
    std::string system;
    std::string oldSystem;              // %windir%\System
    std::vector<std::string> path;      // the machine's PATH
    std::vector<std::string> userPath;  // the user's PATH, searched after it
    std::set<std::string> known;        // KnownDLLs' file names, upper case
    bool ucrt = false;
    // The API set schema of the system folder's apisetschema.dll; without
    // one (Windows 7, or no such file) every API set counts as present.
    ApiSetSchema apiSets;
};

struct Doctor::Walk {
    const Place* place = nullptr;
    std::string ownFolder;
    bool setup = false;  // walking a separate Setup DLL
    DriverDiagnosis* diagnosis = nullptr;
    // Judging a subtree to share: how each name imported in it was found
    // (by the importer's file name and the name as imported), which decides
    // for which folders it holds.
    std::map<std::pair<std::string, std::string>, std::string>* resolutions = nullptr;
    struct Node {
        std::string path;
        int parent = -1;
        bool system = false;   // found in the system folder: Windows' own
        bool settled = false;  // brought in judged, with a shared subtree
    };
    std::vector<Node> nodes;
    std::map<std::string, std::size_t> byPath;  // upper case
    std::set<std::string> reported;             // code, culprit and function
    // Spliced lookups that tell the access judge nothing new: by the
    // folders searched before, and the file found outside the system folder.
    std::set<std::string> lookedUp;
    // Judging a subtree to share: the names it looked up already. A name
    // is found the same way wherever it is imported (an API set looked for
    // as a file: by the same importer), so only its first lookup can tell
    // a driver's walk something new; the others are not kept.
    std::set<std::string> lookupNames;
    bool NewLookup(const std::string& importer, const std::string& name) {
        if (resolutions == nullptr) return true;
        std::string key = text::Upper(name);
        if (IsApiSetName(name)) key += "|" + text::Upper(importer);
        return lookupNames.insert(std::move(key)).second;
    }

    std::vector<std::string> Chain(std::size_t node) const {
        std::vector<std::string> chain;
        for (int at = static_cast<int>(node); at >= 0;
             at = nodes[static_cast<std::size_t>(at)].parent) {
            chain.insert(chain.begin(), FileName(nodes[static_cast<std::size_t>(at)].path));
        }
        return chain;
    }
    std::size_t Add(const std::string& path, int parent, bool system) {
        const std::string key = text::Upper(path);
        auto found = byPath.find(key);
        if (found != byPath.end()) return found->second;
        nodes.push_back(Node{path, parent, system, false});
        byPath[key] = nodes.size() - 1;
        diagnosis->found.push_back(path);
        return nodes.size() - 1;
    }
    std::set<std::string> viaUserPath;  // paths found through the user's PATH, upper case
    void Report(bool warning, DoctorFinding f) {
        // What the Driver DLL's own walk found is not found again below the Setup DLL.
        const std::string key = f.code + "|" + text::Upper(f.chain.back()) + "|" + f.function;
        std::vector<DoctorFinding>& list = warning ? diagnosis->warnings : diagnosis->problems;
        if (!reported.insert(key).second) {
            // The same culprit reached through another API set: one finding
            // that names every set.
            for (DoctorFinding& known : list) {
                if (known.code != f.code || known.function != f.function ||
                    text::Upper(known.chain.back()) != text::Upper(f.chain.back())) {
                    continue;
                }
                for (const std::string& set : f.apiSets) {
                    if (std::find(known.apiSets.begin(), known.apiSets.end(), set) ==
                        known.apiSets.end()) {
                        known.apiSets.push_back(set);
                    }
                }
            }
            return;
        }
        if (setup) {
            f.setupRole = true;
            // A dependency below a separate Setup DLL fails the ODBC
            // administrator's dialogs, never a program's connection.
            const bool dependency = f.code == kDependencyMissing || f.code == kDependencyNotX86 ||
                                    f.code == kDependencyNotX64 ||
                                    f.code == kDependencyMissingFunction ||
                                    f.code == kDependencyUnreadable;
            if (dependency) f.code = f.chain.size() > 1 ? kSetupDependencyMissing : kSetupNotOdbc;
        }
        f.userPath = f.userPath || viaUserPath.count(text::Upper(f.path)) != 0;
        list.push_back(std::move(f));
    }
};

// What a DLL below a driver brings with it: every DLL its imports reach and
// what is wrong there, with chains that start at the DLL itself.
struct Doctor::Subtree {
    struct Node {
        std::string path;
        int parent = -1;  // in `nodes`; the DLL itself is the first
        bool system = false;
    };
    std::vector<Node> nodes;
    std::vector<DoctorFinding> problems;
    std::vector<DoctorFinding> warnings;
    std::vector<DriverDiagnosis::Lookup> lookups;  // from the DLL itself down
    // How each name imported below was found. The driver's own folder is
    // searched first, so the subtree holds for a driver in another folder
    // only where every name is found the same way from there.
    std::map<std::pair<std::string, std::string>, std::string> resolutions;
    std::set<std::string> holdsFor;  // upper-case folders it was checked for
};

namespace {

std::string TableKey(const std::string& path, RegView view) {
    return text::Upper(path) + "|" + std::to_string(static_cast<int>(view));
}

DllFacts FactsOf(const PeTables& t) {
    DllFacts facts;
    facts.read = t.image.pe && t.cannotRead.empty();
    facts.version = t.version;
    return facts;
}

}  // namespace

Doctor::Doctor(FileSystem& files, Registry& registry, System& system)
    : files_(files), registry_(registry), system_(system) {}

Doctor::~Doctor() = default;

Doctor::Work Doctor::Done() const {
    Work work{walked_, tables_.size(), diagnoses_.size() + described_.size(), 0, inspected_.size()};
    for (const auto& [key, subtree] : subtrees_) work.sharedLookups += subtree->lookups.size();
    return work;
}

const PeTables& Doctor::Tables(const std::string& path, RegView view) {
    const std::string key = TableKey(path, view);
    auto found = tables_.find(key);
    if (found == tables_.end()) {
        // The loader needs no version resource: only Describe reads it.
        found = tables_
                    .emplace(key, std::make_unique<PeTables>(
                                      ReadPeTables(files_, path, view, /*withVersion=*/false)))
                    .first;
    }
    return *found->second;
}

void Doctor::Forget(const std::string& path, RegView view) { tables_.erase(TableKey(path, view)); }

namespace {

RegView FileView(RegView requested) {
    return requested == RegView::Bits64 ? RegView::Bits64 : RegView::Bits32;
}

}  // namespace

const PeTables& Doctor::Read(const std::string& path, RegView requested,
                             const std::function<void(OpenedFile&)>& whileOpen) {
    const RegView view = FileView(requested);
    const std::string key = TableKey(path, view);
    auto found = tables_.find(key);
    if (found == tables_.end()) {
        found = tables_
                    .emplace(key, std::make_unique<PeTables>(
                                      ReadPeTables(files_, path, view, true, whileOpen)))
                    .first;
    }
    return *found->second;
}

void Doctor::LetGo(const std::string& path, RegView requested) {
    const RegView view = FileView(requested);
    if (dependencies_.count(TableKey(path, view)) == 0) Forget(path, view);
}

FileFacts Doctor::Inspect(const std::string& path, RegView view) {
    const std::string key = text::Upper(path) + "|" + std::to_string(static_cast<int>(view));
    auto found = inspected_.find(key);
    if (found == inspected_.end())
        found = inspected_.emplace(key, files_.Inspect(path, view)).first;
    return found->second;
}

namespace {

// A PE file whose headers were read and whose certificate table is empty
// or absent: WinVerifyTrust judges only an embedded signature, and there
// is none.
bool Unsigned(const PeTables& t) {
    if (t.magic != kPe32Magic && t.magic != kPe32PlusMagic) return false;
    return t.directories.size() <= kDirSecurity || t.directories[kDirSecurity].size == 0;
}

}  // namespace

DllFacts Doctor::Describe(const std::string& path, RegView requested) {
    const RegView view = FileView(requested);
    const std::string key = TableKey(path, view);
    auto known = described_.find(key);
    if (known != described_.end()) return known->second;
    auto loaded = tables_.find(key);
    DllFacts facts;
    if (loaded == tables_.end()) {
        // Read whole, version resource included, for the walk that follows.
        auto t = std::make_unique<PeTables>(ReadPeTables(files_, path, view));
        facts = FactsOf(*t);
        tables_.emplace(key, std::move(t));
    } else if (!loaded->second->versionRead) {
        // Read for the loader before: the version resource alone is missing.
        facts = FactsOf(*loaded->second);
        facts.version = ReadPeTables(files_, path, view).version;
    } else {
        facts = FactsOf(*loaded->second);
    }
    // The signature of a file that is there, judged once per run. A PE
    // file whose certificate table is empty carries no signature that the
    // verifier could judge: it is not asked.
    const PeTables& t = *tables_.at(key);
    if (t.image.readable && Unsigned(t)) {
        facts.signature.kind = SignatureKind::None;
        facts.signature.status = 0x800B0100;  // TRUST_E_NOSIGNATURE, as the verifier says
    } else if (t.image.readable) {
        facts.signature = files_.Signature(path, view);
    }
    if (keepVerdicts) described_.emplace(key, facts);
    return facts;
}

std::string Doctor::IdentityOf(const std::string& path, RegView view) {
    const std::string key = TableKey(path, view);
    auto known = identities_.find(key);
    if (known != identities_.end()) return known->second;
    const FileIdentity id = files_.Identify(path, view);
    std::string text;
    if (id.known) {
        text = text::Hex(id.volume, 8) + ":" + text::Hex(id.index, 16) + ":" +
               text::Hex(id.size, 16) + ":" + text::Hex(id.lastWrite, 16);
    }
    return identities_.emplace(key, text).first->second;
}

const Doctor::Place& Doctor::PlaceOf(RegView requested) {
    const bool separate = registry_.HasSeparateViews();
    const RegView view =
        separate && requested == RegView::Bits64 ? RegView::Bits64 : RegView::Bits32;
    std::unique_ptr<Place>& slot = places_[static_cast<int>(view)];
    if (slot) return *slot;
    slot = std::make_unique<Place>();
    Place& p = *slot;
    p.view = view;
    p.machine = view == RegView::Bits64 ? kMachineX64 : kMachineX86;
    p.windows = system_.ExpandEnvironment("%SystemRoot%", view);
    if (p.windows.empty() || p.windows.find('%') != std::string::npos) p.windows = "C:\\Windows";
    while (p.windows.size() > 3 && p.windows.back() == '\\') p.windows.pop_back();
    // A 32-bit program on 64-bit Windows loads from SysWOW64.
    p.system = Join(p.windows, separate && view == RegView::Bits32 ? "SysWOW64" : "System32");

    p.oldSystem = Join(p.windows, "System");
    // The machine's PATH and the user's, each expanded for the view when it
    // is REG_EXPAND_SZ: what a program the user starts gets.
    for (const RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
        const bool machine = root == RegRoot::LocalMachine;
        RegistryValue value;
        if (registry_.GetValue(view, root, machine ? kMachineEnvironmentKey : kUserEnvironmentKey,
                               "Path", value) != 0) {
            continue;
        }
        std::string text = ValueText(value);
        if (value.type == RegType::ExpandString) text = system_.ExpandEnvironment(text, view);
        (machine ? p.path : p.userPath) = PathFolders(text);
    }
    std::vector<NamedValue> known;
    if (registry_.ListValues(view, RegRoot::LocalMachine, kKnownDllsKey, known) == 0) {
        for (const NamedValue& v : known) {
            // DllDirectory and DllDirectory32 name the folders, not DLLs.
            if (StartsWith(text::Upper(v.name), "DLLDIRECTORY")) continue;
            const std::string file = ValueText(v.value);
            if (!file.empty()) p.known.insert(text::Upper(WithExtension(file)));
        }
    }
    const FileFacts ucrt = Inspect(Join(p.system, "ucrtbase.dll"), view);
    p.ucrt = ucrt.exists && !ucrt.folder;
    // The schema is the .apiset section of apisetschema.dll.
    const std::string schema = Join(p.system, "apisetschema.dll");
    const FileFacts schemaFacts = Inspect(schema, view);
    if (schemaFacts.exists && !schemaFacts.folder) {
        const PeTables& t = Tables(schema, view);
        for (const PeSection& section : t.sections) {
            if (section.name != ".apiset") continue;
            std::vector<std::uint8_t> bytes;
            const std::size_t size = std::min<std::size_t>(
                section.rawSize, section.virtualSize != 0 ? section.virtualSize : section.rawSize);
            if (files_.ReadBytes(schema, view, section.rawOffset,
                                 std::min<std::size_t>(size, 16u << 20), bytes) == 0) {
                p.apiSets = ParseApiSetSchema(bytes);
            }
            break;
        }
    }
    return p;
}

// Whether the side-by-side assembly of a Visual C++ 2005 or 2008 DLL holds
// it: in a WinSxS folder of the machine's, or a private one in the folder
// of the DLL loaded ("Microsoft.VC90.CRT").
bool Doctor::InAssembly(const Resolved& r, const std::string& ownFolder, const Place& place) {
    const std::string& prefix = r.assembly;  // "x86_microsoft.vc90.crt_"
    const std::string winSxS = Join(place.windows, "WinSxS");
    std::vector<std::string> folders;
    if (files_.ListFolder(winSxS, prefix + "*", place.view, folders) != 0) folders.clear();
    for (std::string& folder : folders) folder = Join(winSxS, folder);
    const std::size_t under = prefix.find('_');
    if (!ownFolder.empty()) {
        // "microsoft.vc90.crt": Windows matches names in any case.
        folders.push_back(Join(ownFolder, prefix.substr(under + 1, prefix.size() - under - 2)));
    }
    for (const std::string& folder : folders) {
        const FileFacts facts = Inspect(Join(folder, r.file), place.view);
        if (facts.exists && !facts.folder) return true;
    }
    return false;
}

Doctor::Resolved Doctor::Resolve(const std::string& name, const std::string& importer,
                                 const std::string& ownFolder, const Place& place) {
    // The folders searched are those of the DLL loaded; an API set's host
    // may also depend on which module imports it.
    const bool apiSet = IsApiSetName(name);
    const std::string key = text::Upper(name) + "|" + text::Upper(ownFolder) + "|" +
                            (apiSet ? text::Upper(FileName(importer)) : std::string()) + "|" +
                            std::to_string(static_cast<int>(place.view));
    auto cached = resolved_.find(key);
    if (cached != resolved_.end()) return cached->second;
    Resolved r;
    r.file = WithExtension(name);
    auto at = [&](const std::string& path) {
        const FileFacts facts = Inspect(path, place.view);
        return facts.exists && !facts.folder;
    };
    auto remember = [&]() {
        resolved_.emplace(key, r);
        return r;
    };
    if (apiSet && place.apiSets.read) {
        const ApiSetHost host = HostOf(place.apiSets, r.file, importer);
        // A set the schema lacks is looked for as a file, as the loader does.
        if (host.inSchema) {
            r.apiSet = r.file;
            if (host.host.empty()) {
                r.kind = Resolved::kNoHost;
                return remember();
            }
            // Hosts are Windows' own, loaded from the system folder.
            r.file = WithExtension(host.host);
            const std::string path = Join(place.system, r.file);
            if (at(path)) {
                r.kind = Resolved::kFound;
                r.path = path;
            } else if (text::Upper(r.file) == "UCRTBASE.DLL") {
                r.kind = Resolved::kNoUcrt;
            }
            return remember();
        }
    } else if (apiSet) {
        // No schema: the sets count as present, the C run time's when
        // ucrtbase.dll is there.
        r.kind = !IsCrtApiSetName(r.file) || place.ucrt ? Resolved::kApiSet : Resolved::kNoUcrt;
        return remember();
    }
    const std::string upper = text::Upper(r.file);
    if (r.file.find_first_of("\\/:") != std::string::npos) {
        // A path in the import table is taken as it is.
        if (at(r.file)) {
            r.kind = Resolved::kFound;
            r.path = r.file;
        }
    } else if (place.known.count(upper) != 0) {
        const std::string path = Join(place.system, r.file);
        if (at(path)) {
            r.kind = Resolved::kFound;
            r.path = path;
        }
    } else {
        // The loader's order for a DLL loaded by full path with its own
        // folder first: that folder, the system folder, the 16-bit system
        // folder, the Windows folder, the machine's PATH, the user's PATH.
        std::vector<std::string> folders;
        if (!ownFolder.empty()) folders.push_back(ownFolder);
        folders.push_back(place.system);
        folders.push_back(place.oldSystem);
        folders.push_back(place.windows);
        folders.insert(folders.end(), place.path.begin(), place.path.end());
        const std::size_t userFrom = folders.size();
        folders.insert(folders.end(), place.userPath.begin(), place.userPath.end());
        r.searched = true;
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const std::string path = Join(folders[i], r.file);
            if (at(path)) {
                r.kind = Resolved::kFound;
                r.path = path;
                r.userPath = i >= userFrom;
                break;
            }
            r.before.push_back(folders[i]);
        }
    }
    if (r.kind == Resolved::kMissing) {
        const SideBySideAssembly sxs = SideBySideOf(r.file, place.machine == kMachineX64);
        if (!sxs.folderPrefix.empty()) {
            r.assembly = sxs.folderPrefix;
            r.year = sxs.year;
            if (InAssembly(r, ownFolder, place)) r.kind = Resolved::kSideBySide;
        }
    }
    return remember();
}

bool Doctor::Usable(const std::string& path, const Place& place) {
    const PeTables& t = Tables(path, place.view);
    return t.image.pe && t.image.machine == place.machine && t.image.dll && t.cannotRead.empty();
}

// The problem of a DLL that was found but cannot be loaded, if it has one.
void Doctor::Judge(Walk& w, bool delayed, const std::vector<std::string>& chain,
                   const std::string& path) {
    const Place& place = *w.place;
    const PeTables& t = Tables(path, place.view);
    DoctorFinding f;
    f.chain = chain;
    f.path = path;
    const bool x64 = place.machine == kMachineX64;
    if (!t.image.readable) {
        f.code = delayed ? kDelayDependencyUnreadable : kDependencyUnreadable;
        f.loadError = t.status;
        f.kind = FindingKind::Unreadable;
        f.systemError = t.status;
    } else if (!t.image.pe || t.image.machine != place.machine || !t.image.dll) {
        f.code = delayed ? (x64 ? kDelayDependencyNotX64 : kDelayDependencyNotX86)
                         : (x64 ? kDependencyNotX64 : kDependencyNotX86);
        f.loadError = 193;
        f.kind = FindingKind::NotOfMachine;
        f.shape = ShapeOf(t);
    } else if (!t.cannotRead.empty()) {
        f.code = delayed ? kDelayDependencyUnreadable : kDependencyUnreadable;
        f.loadError = t.status != 0 ? t.status : 193;
        f.kind = FindingKind::Damaged;
        f.reason = t.cannotRead;
    } else {
        return;
    }
    f.delayed = delayed;
    f.viewMachine = place.machine;
    w.Report(delayed, std::move(f));
}

void Doctor::CheckFunction(Walk& w, std::vector<std::string> chain, std::string path, int node,
                           const PeImportedFunction& function, bool delayed) {
    const Place& place = *w.place;
    std::string name = function.name;
    std::uint32_t ordinal = function.ordinal;
    // The module that imports the function; an API set between it and the
    // host is only a name.
    std::string importer = chain.size() >= 2 ? chain[chain.size() - 2] : std::string();
    if (IsApiSetName(importer) && chain.size() >= 3) importer = chain[chain.size() - 3];
    std::string forwardedBy;    // once a forwarder was followed: the DLL that forwarded ...
    std::string forwardedName;  // ... and the name it forwarded
    std::set<std::string> seen;
    auto missing = [&](FindingKind kind, const std::string& forwarder) {
        DoctorFinding f;
        f.kind = kind;
        f.delayed = delayed;
        f.viewMachine = place.machine;
        f.importer = importer;
        f.forwardedBy = forwardedBy;
        f.forwardedName = forwardedName;
        f.forwarder = forwarder;
        f.code = delayed ? kDelayDependencyMissingFunction : kDependencyMissingFunction;
        f.chain = chain;
        f.path = path;
        f.function = name.empty() ? "#" + std::to_string(ordinal) : name;
        f.byOrdinal = name.empty();
        f.loadError = 127;
        // Taken through an API set: the host is Windows' own.
        if (chain.size() >= 2 && IsApiSetName(chain[chain.size() - 2])) {
            f.apiSets = {chain[chain.size() - 2]};
        }
        w.Report(delayed, std::move(f));
    };
    for (int hop = 0;; ++hop) {
        const std::string key =
            text::Upper(path) + "|" + (name.empty() ? "#" + std::to_string(ordinal) : name);
        if (hop > kMaxForwards || !seen.insert(key).second) {
            missing(FindingKind::ForwardLoop, "");
            return;
        }
        const PeTables& t = Tables(path, place.view);
        const PeExport* e = name.empty() ? FindExportByOrdinal(t, ordinal) : FindExport(t, name);
        if (e == nullptr) {
            missing(FindingKind::FunctionAbsent, "");
            return;
        }
        if (e->forwarder.empty()) return;
        const std::size_t dot = e->forwarder.rfind('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == e->forwarder.size()) {
            missing(FindingKind::ForwarderNoTarget, e->forwarder);
            return;
        }
        forwardedBy = FileName(path);
        forwardedName = name.empty() ? "#" + std::to_string(ordinal) : name;
        const std::string target = e->forwarder.substr(0, dot);
        const std::string next = e->forwarder.substr(dot + 1);
        if (next[0] == '#') {
            std::uint32_t n = 0;
            bool digits = next.size() > 1 && next.size() <= 6;
            for (std::size_t i = 1; digits && i < next.size(); ++i) {
                digits = std::isdigit(static_cast<unsigned char>(next[i])) != 0;
                n = n * 10 + static_cast<std::uint32_t>(next[i] - '0');
            }
            if (!digits || n > 0xFFFF) {
                missing(FindingKind::ForwarderNoOrdinal, e->forwarder);
                return;
            }
            name.clear();
            ordinal = n;
        } else {
            name = next;
        }
        const Resolved r = Find(w, target, forwardedBy);
        if (r.kind == Resolved::kApiSet || r.kind == Resolved::kSideBySide) return;
        if (!r.apiSet.empty()) chain.push_back(r.apiSet);
        if (r.kind != Resolved::kFound) {
            DoctorFinding f;
            f.code = delayed ? kDelayDependencyMissing : kDependencyMissing;
            f.chain = chain;
            if (r.kind != Resolved::kNoHost) f.chain.push_back(r.file);
            if (!r.apiSet.empty()) f.apiSets = {r.apiSet};
            f.loadError = 126;
            f.kind = FindingKind::ForwardedMissing;
            f.delayed = delayed;
            f.viewMachine = place.machine;
            f.forwardedBy = forwardedBy;
            f.forwardedName = forwardedName;
            f.runtime = RuntimeOf(r.file);
            w.Report(delayed, std::move(f));
            return;
        }
        if (!delayed && node >= 0) {
            // Windows' own DLLs are judged alike however the walk reaches them.
            const bool system = text::Upper(Folder(r.path)) == text::Upper(place.system);
            node = static_cast<int>(w.Add(r.path, node, system));
        }
        if (r.userPath) w.viaUserPath.insert(text::Upper(r.path));
        chain.push_back(FileName(r.path));
        path = r.path;
        if (!Usable(path, place)) {
            Judge(w, delayed, chain, path);
            return;
        }
    }
}

void Doctor::Edge(Walk& w, std::size_t node, const PeImportedDll& import, bool delayed) {
    const Place& place = *w.place;
    const Resolved r = Find(w, import.dll, FileName(w.nodes[node].path));
    std::vector<std::string> chain = w.Chain(node);
    if (r.kind == Resolved::kApiSet || r.kind == Resolved::kSideBySide) return;
    if (r.searched && !delayed && w.NewLookup(FileName(w.nodes[node].path), import.dll)) {
        // Where a DLL could be put for the loader to take first.
        DriverDiagnosis::Lookup l;
        l.chain = chain;
        l.chain.push_back(r.kind == Resolved::kFound ? FileName(r.path) : r.file);
        l.path = r.kind == Resolved::kFound ? r.path : std::string();
        l.before = r.before;
        l.system = !l.path.empty() && text::Upper(Folder(r.path)) == text::Upper(place.system);
        l.importer = FileName(w.nodes[node].path);
        l.name = import.dll;
        w.diagnosis->lookups.push_back(std::move(l));
    }
    if (r.kind != Resolved::kFound) {
        DoctorFinding f;
        f.code = delayed ? kDelayDependencyMissing : kDependencyMissing;
        f.chain = chain;
        f.loadError = 126;
        f.kind = FindingKind::Missing;
        if (r.kind == Resolved::kNoUcrt) {
            // One finding for every set of the missing C run time.
            f.kind = FindingKind::NoUcrt;
            f.chain.push_back("ucrtbase.dll");
            f.apiSets = {import.dll};
        } else if (r.kind == Resolved::kNoHost) {
            f.kind = FindingKind::ApiSetNoHost;
            f.chain.push_back(import.dll);
        } else {
            if (!r.apiSet.empty()) {
                f.chain.push_back(import.dll);
                f.apiSets = {import.dll};
            }
            f.chain.push_back(r.file);
        }
        f.delayed = delayed;
        f.viewMachine = place.machine;
        f.ownFolder = w.ownFolder;
        f.systemFolder = place.system;
        f.windowsFolder = place.windows;
        f.runtime = r.year.empty() ? RuntimeOf(r.file) : r.year;
        if (!r.assembly.empty()) f.assembly = r.assembly + "*";
        w.Report(delayed, std::move(f));
        return;
    }
    if (r.userPath) {
        w.viaUserPath.insert(text::Upper(r.path));
        DoctorFinding f;
        f.code = kDependencyOnUserPath;
        f.kind = FindingKind::UserPathOnly;
        f.chain = chain;
        f.chain.push_back(FileName(r.path));
        f.path = r.path;
        f.delayed = delayed;
        f.viewMachine = place.machine;
        f.userPath = true;
        w.Report(true, std::move(f));
    }
    int child = -1;
    if (!delayed) {
        const bool system = text::Upper(Folder(r.path)) == text::Upper(place.system);
        child = static_cast<int>(w.Add(r.path, static_cast<int>(node), system));
        chain = w.Chain(static_cast<std::size_t>(child));
    } else {
        chain.push_back(FileName(r.path));
    }
    // The set stands between its importer and its host.
    if (!r.apiSet.empty()) chain.insert(chain.end() - 1, import.dll);
    if (!Usable(r.path, place)) {
        // Judged here, where the loader meets it, before the imports after it.
        Judge(w, delayed, chain, r.path);
        return;
    }
    const PeTables& exporter = Tables(r.path, place.view);
    for (const PeImportedFunction& function : import.functions) {
        // Most imports are plain exports of the DLL found: settled at once.
        const PeExport* e = function.name.empty() ? FindExportByOrdinal(exporter, function.ordinal)
                                                  : FindExport(exporter, function.name);
        if (e != nullptr && e->forwarder.empty()) continue;
        CheckFunction(w, chain, r.path, child, function, delayed);
    }
}

namespace {

std::string Where(const std::string& kind, const std::string& path) {
    return kind + "|" + text::Upper(path);
}

}  // namespace

Doctor::Resolved Doctor::Find(Walk& w, const std::string& name, const std::string& importer) {
    const Resolved r = Resolve(name, importer, w.ownFolder, *w.place);
    if (w.resolutions != nullptr) {
        (*w.resolutions)[{importer, name}] = Where(std::to_string(r.kind), r.path);
    }
    return r;
}

const Doctor::Subtree* Doctor::SubtreeOf(Walk& w, std::size_t node) {
    const Place& place = *w.place;
    const bool system = w.nodes[node].system;
    // Windows' own DLLs are reached by one path each, in the system
    // folder, which names the file for the whole run; any other DLL by the
    // file's identity, however it is reached.
    const std::string identity = system ? TableKey(w.nodes[node].path, place.view)
                                        : IdentityOf(w.nodes[node].path, place.view);
    if (identity.empty()) return nullptr;  // walked where it is met
    const std::string key = identity + "|" + std::to_string(static_cast<int>(place.view)) +
                            (system ? "|system" : "|other");
    const std::string folder = text::Upper(w.ownFolder);
    auto known = subtrees_.find(key);
    if (known != subtrees_.end()) {
        Subtree& s = *known->second;
        if (s.holdsFor.count(folder) == 0) {
            for (const auto& [imported, where] : s.resolutions) {
                const Resolved r = Resolve(imported.second, imported.first, w.ownFolder, place);
                if (Where(std::to_string(r.kind), r.path) != where) return nullptr;
            }
            s.holdsFor.insert(folder);
        }
        return &s;
    }
    // A cycle of imports back to a DLL being judged: walked where it is met.
    if (!building_.insert(key).second) return nullptr;
    auto s = std::make_unique<Subtree>();
    DriverDiagnosis scratch;
    Walk sub;
    sub.place = w.place;
    sub.ownFolder = w.ownFolder;
    sub.diagnosis = &scratch;
    sub.resolutions = &s->resolutions;
    sub.Add(w.nodes[node].path, -1, system);
    for (std::size_t at = 0; at < sub.nodes.size(); ++at) Visit(sub, at);
    for (const Walk::Node& n : sub.nodes) s->nodes.push_back({n.path, n.parent, n.system});
    s->problems = std::move(scratch.problems);
    s->warnings = std::move(scratch.warnings);
    s->lookups = std::move(scratch.lookups);
    s->holdsFor.insert(folder);
    building_.erase(key);
    return subtrees_.emplace(key, std::move(s)).first->second.get();
}

void Doctor::Splice(Walk& w, std::size_t node, const Subtree& s) {
    std::vector<std::size_t> at(s.nodes.size(), node);
    for (std::size_t i = 1; i < s.nodes.size(); ++i) {
        const Subtree::Node& n = s.nodes[i];
        const std::size_t before = w.nodes.size();
        at[i] = w.Add(n.path, static_cast<int>(at[static_cast<std::size_t>(n.parent)]), n.system);
        // Already judged with the subtree; one the walk had met is its own.
        if (at[i] == before) w.nodes[before].settled = true;
    }
    if (w.resolutions != nullptr) {
        w.resolutions->insert(s.resolutions.begin(), s.resolutions.end());
    }
    const std::vector<std::string> prefix = w.Chain(node);
    auto rebased = [&](DoctorFinding f) {
        std::vector<std::string> chain = prefix;
        chain.insert(chain.end(), f.chain.begin() + 1, f.chain.end());
        f.chain = std::move(chain);
        if (!f.ownFolder.empty()) f.ownFolder = w.ownFolder;
        return f;
    };
    // Where the loader looked for each DLL of the subtree, from this driver's folder.
    Looked& looked = looked_[{
        &s, text::Upper(w.ownFolder) + "|" + std::to_string(static_cast<int>(w.place->view))}];
    if (looked.before.size() != s.lookups.size()) {
        looked = Looked();
        for (const DriverDiagnosis::Lookup& shared : s.lookups) {
            const Resolved r = Resolve(shared.name, shared.importer, w.ownFolder, *w.place);
            std::string key = shared.system ? std::string() : shared.path;
            for (const std::string& folder : r.before) key += "\n" + folder;
            looked.before.push_back(r.before);
            looked.keys.push_back(std::move(key));
        }
    }
    for (std::size_t i = 0; i < s.lookups.size(); ++i) {
        // A driver's own walk: a lookup through the same folders as one
        // before it, for the same file or one of Windows' own, adds no
        // finding (the first such lookup names each folder), so it is not
        // kept.
        if (w.resolutions == nullptr && !w.lookedUp.insert(looked.keys[i]).second) continue;
        if (!w.NewLookup(s.lookups[i].importer, s.lookups[i].name)) continue;
        DriverDiagnosis::Lookup l = s.lookups[i];
        std::vector<std::string> chain = prefix;
        chain.insert(chain.end(), l.chain.begin() + 1, l.chain.end());
        l.chain = std::move(chain);
        l.before = looked.before[i];
        w.diagnosis->lookups.push_back(std::move(l));
    }
    for (const DoctorFinding& f : s.problems) w.Report(false, rebased(f));
    for (const DoctorFinding& f : s.warnings) w.Report(true, rebased(f));
}

void Doctor::Visit(Walk& w, std::size_t node) {
    if (w.nodes[node].settled) return;
    const std::string path = w.nodes[node].path;
    if (!Usable(path, *w.place)) {
        Judge(w, false, w.Chain(node), path);
        return;
    }
    if (w.nodes[node].parent >= 0 || w.resolutions != nullptr) {
        dependencies_.insert(TableKey(path, w.place->view));
    }
    // Below the Driver or Setup DLL: what this DLL brings is judged once
    // per run and shared.
    if (w.nodes[node].parent >= 0) {
        if (const Subtree* shared = SubtreeOf(w, node)) {
            Splice(w, node, *shared);
            return;
        }
    }
    ++walked_;
    const PeTables& t = Tables(path, w.place->view);
    for (const PeImportedDll& import : t.imports) Edge(w, node, import, false);
    // Windows' own DLLs delay-load parts that a machine may lack by design.
    if (w.nodes[node].system) return;
    if (!t.delayCannotRead.empty()) {
        DoctorFinding f;
        f.code = kDelayDependencyUnreadable;
        f.chain = w.Chain(node);
        f.path = path;
        f.kind = FindingKind::DelayTableDamaged;
        f.reason = t.delayCannotRead;
        w.Report(true, std::move(f));
    }
    for (const PeImportedDll& import : t.delayImports) Edge(w, node, import, true);
}

void Doctor::WalkFrom(Walk& w, const std::string& rootPath, bool setup) {
    const Place& place = *w.place;
    DriverDiagnosis& d = *w.diagnosis;
    w.nodes.clear();
    w.byPath.clear();
    w.setup = setup;
    w.ownFolder = Folder(rootPath);
    const std::string file = FileName(rootPath);
    // The Driver or Setup DLL is the driver's own: asked for it, not kept.
    const FileFacts facts = files_.Inspect(rootPath, place.view);
    const PeTables& t = Tables(rootPath, place.view);
    bool usable = false;
    DoctorFinding f;
    if (!facts.exists) {
        f.kind = FindingKind::SetupNotThere;
        f.systemError = facts.status;
    } else if (facts.folder) {
        f.kind = FindingKind::SetupFolder;
    } else if (!t.image.readable) {
        f.kind = FindingKind::SetupUnreadable;
        f.systemError = t.status;
    } else if (!t.image.pe || t.image.machine != place.machine || !t.image.dll) {
        f.kind = FindingKind::SetupNotOfMachine;
        f.shape = ShapeOf(t);
    } else {
        usable = true;
    }
    f.viewMachine = place.machine;
    if (!usable) {
        if (!setup) {
            d.notJudged = rootPath;
            return;
        }
        f.code = kSetupNotOdbc;
        f.chain = {file};
        f.path = rootPath;
        f.loadError = !facts.exists ? 126 : !t.image.readable ? t.status : 193;
        w.Report(false, std::move(f));
        return;
    }
    if (!setup) d.judged = true;
    w.Add(rootPath, -1, false);
    for (std::size_t node = 0; node < w.nodes.size(); ++node) Visit(w, node);
    if (!t.cannotRead.empty()) return;  // reported as unreadable by its visit

    const char* const driverEntries[] = {"SQLDriverConnect",  "SQLDriverConnectA",
                                         "SQLDriverConnectW", "SQLConnect",
                                         "SQLConnectA",       "SQLConnectW"};
    const char* const setupEntries[] = {"ConfigDSN", "ConfigDSNW"};
    bool any = false;
    if (setup) {
        for (const char* entry : setupEntries) any = any || FindExport(t, entry) != nullptr;
    } else {
        for (const char* entry : driverEntries) any = any || FindExport(t, entry) != nullptr;
    }
    if (any) return;
    f = DoctorFinding();
    f.kind = FindingKind::NoEntryPoints;
    f.setupRole = setup;
    f.viewMachine = place.machine;
    f.code = setup ? kSetupNotOdbc : kNotAnOdbcDriver;
    f.chain = {file};
    f.path = rootPath;
    w.Report(false, std::move(f));
}

DriverDiagnosis Doctor::Diagnose(const std::string& driverPath, const std::string& setupPath,
                                 RegView view) {
    // Drivers that share their DLLs (the same file registered under several
    // names) are judged once: nothing read changes during a run.
    const std::string key = text::Upper(driverPath) + "|" + text::Upper(setupPath) + "|" +
                            std::to_string(static_cast<int>(PlaceOf(view).view));
    auto known = diagnoses_.find(key);
    if (known != diagnoses_.end()) return known->second;
    DriverDiagnosis d;
    Walk w;
    w.place = &PlaceOf(view);
    w.diagnosis = &d;
    // No Setup value: the driver has no setup routines to find.
    const bool noSetup = setupPath.empty();
    const bool sameFile = !noSetup && text::Upper(setupPath) == text::Upper(driverPath);
    // Past the plain form's limit, only long-path aware programs reach the
    // file; the doctor reads it all the same, through the long form.
    for (const std::string* path : {&driverPath, &setupPath}) {
        if (path == &setupPath && (noSetup || sameFile)) continue;
        if (text::Utf16Length(*path) <= kPlainPathLimit) continue;
        DoctorFinding f;
        f.code = kDllPathTooLong;
        f.kind = FindingKind::PathTooLong;
        f.chain = {FileName(*path)};
        f.path = *path;
        f.viewMachine = w.place->machine;
        f.setupRole = path == &setupPath;
        f.loadError = 206;
        w.Report(false, std::move(f));
    }
    d.driver = Describe(driverPath, w.place->view);
    WalkFrom(w, driverPath, false);
    if (sameFile) {
        // The same file serves as Setup: only its exports are judged again.
        d.setup = d.driver;
        const PeTables& t = Tables(driverPath, w.place->view);
        if (d.judged && t.cannotRead.empty() && FindExport(t, "ConfigDSN") == nullptr &&
            FindExport(t, "ConfigDSNW") == nullptr) {
            DoctorFinding f;
            f.code = kSetupNotOdbc;
            f.chain = {FileName(driverPath)};
            f.path = driverPath;
            f.kind = FindingKind::SharedSetupNoConfig;
            f.viewMachine = w.place->machine;
            w.Report(false, std::move(f));
        }
    } else if (!noSetup) {
        d.setup = Describe(setupPath, w.place->view);
        WalkFrom(w, setupPath, true);
    }
    // The Driver and Setup DLLs' tables are not needed again, unless some
    // driver imports them: a run over many drivers keeps only the shared ones.
    for (const std::string* root : {&driverPath, &setupPath}) {
        if (!root->empty() && dependencies_.count(TableKey(*root, w.place->view)) == 0) {
            Forget(*root, w.place->view);
        }
    }
    // A run over many drivers remembers each verdict, not the DLLs it met.
    if (keepVerdicts) {
        DriverDiagnosis& kept = diagnoses_.emplace(key, d).first->second;
        std::vector<std::string>().swap(kept.found);
    }
    return d;
}

// ---------------------------------------------------------------------------

const char* LoadErrorText(std::int32_t error) {
    switch (error) {
        case 126:
            return "The specified module could not be found.";
        case 193:
            return "%1 is not a valid Win32 application.";
        case 127:
            return "The specified procedure could not be found.";
        case 206:
            return "The filename or extension is too long.";
        default:
            return "";
    }
}

ProgramFacts ReadProgram(FileSystem& files, const std::string& path, bool windows64) {
    ProgramFacts p;
    p.path = path;
    // The path as a person names it from a 64-bit shell: System32 is System32.
    const PeTables t = ReadPeTables(files, path, windows64 ? RegView::Bits64 : RegView::Native);
    p.readable = t.image.readable;
    p.pe = t.image.pe;
    if (!p.readable) {
        p.status = t.status;
        return p;
    }
    if (!p.pe || t.magic == 0) {
        p.shape = ShapeOf(t);
        p.reason = t.cannotRead;
        return p;
    }
    p.understood = true;
    p.machine = t.image.machine;
    p.pe32Plus = t.pe32Plus;
    p.dll = t.image.dll;
    p.dotnet = t.clr;
    p.clrFlags = t.clrFlags;
    p.ilOnly = t.clr && (t.clrFlags & kClrIlOnly) != 0;
    const bool required = (t.clrFlags & kClr32BitRequired) != 0;
    const bool preferred = (t.clrFlags & kClr32BitPreferred) != 0;
    int bits = 0;  // 0: it cannot run on x86 or x64 Windows
    if (p.ilOnly && !p.pe32Plus && p.machine == kMachineX86) {
        if (!required && !preferred) {
            p.build = ProgramFacts::Build::DotNetAnyCpu;
            bits = windows64 ? 64 : 32;
        } else if (required && !preferred) {
            p.build = ProgramFacts::Build::DotNet32BitRequired;
            bits = 32;
        } else if (required && preferred) {
            p.build = ProgramFacts::Build::DotNetAnyCpu32BitPreferred;
            bits = 32;
        } else {
            p.build = ProgramFacts::Build::DotNetPreferredNotRequired;
            p.refusal = ProgramFacts::Refusal::PreferredNotRequired;
        }
    } else {
        if (p.machine == kMachineX86 && !p.pe32Plus) {
            bits = 32;
        } else if (p.machine == kMachineX64 && p.pe32Plus) {
            bits = 64;
        } else {
            p.refusal = ProgramFacts::Refusal::OtherMachine;
        }
    }
    if (bits == 64 && !windows64) {
        bits = 0;
        p.refusal = ProgramFacts::Refusal::SixtyFourBitOn32;
    }
    p.runs = bits != 0;
    p.bits = bits;
    p.view = bits == 64 ? RegView::Bits64 : RegView::Bits32;
    return p;
}

Outlook Foresee(const ConnectSituation& s) {
    Outlook o;
    o.driverName = s.driverName;
    o.driverPath = s.driverPath;
    o.programBits = s.programBits;
    o.registeredInOtherView = s.registeredInOtherView;
    if (!s.programRuns) {
        o.stop = Outlook::Stop::CannotRun;
        return o;
    }
    if (s.by == ConnectBy::DataSource && !s.dataSourceVisible) {
        o.stop = Outlook::Stop::NoDataSource;
        o.state = "IM002";
        return o;
    }
    if (!s.registeredInView) {
        o.stop = Outlook::Stop::NotRegistered;
        o.state = s.by == ConnectBy::DataSource && s.registeredInOtherView ? "IM014" : "IM002";
        return o;
    }
    std::int32_t error = s.driverFileError;
    const DoctorFinding* culprit = nullptr;
    // The loader maps every DLL of the tree before it binds any function:
    // a missing or wrong DLL (126, 193) fails the load before a missing
    // function (127) can.
    for (const bool functions : {false, true}) {
        if (error != 0 || s.diagnosis == nullptr) break;
        for (const DoctorFinding& f : s.diagnosis->problems) {
            // The Setup DLL and what it imports load in the ODBC administrator only.
            if (f.loadError != 0 && f.code != kSetupNotOdbc && !f.setupRole &&
                (f.loadError == 127) == functions) {
                error = f.loadError;
                culprit = &f;
                break;
            }
        }
    }
    if (error != 0) {
        o.stop = Outlook::Stop::NotLoaded;
        o.state = "IM003";
        o.systemError = error;
        if (culprit != nullptr) o.culprit = *culprit;
        return o;
    }
    if (s.diagnosis != nullptr) {
        for (const DoctorFinding& f : s.diagnosis->problems) {
            if (f.code == kNotAnOdbcDriver) {
                o.stop = Outlook::Stop::NoEntryPoints;
                o.culprit = f;
                return o;
            }
        }
    }
    o.connects = true;
    return o;
}

}  // namespace tolvane
