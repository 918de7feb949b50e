#include "odbc/Doctor.h"

#include <cctype>

#include "base/Hex.h"
#include "base/Text.h"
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

std::string MachineLabel(std::uint16_t machine) {
    const char* name = machine::Name(machine);
    return name != nullptr ? name : "machine 0x" + text::Hex(machine, 4);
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

// The Visual C++ 2005 and 2008 run times are side-by-side assemblies that
// the loader finds in WinSxS through the importer's manifest, which this
// reading does not follow.
bool SideBySide(const std::string& file) {
    const std::string runtime = RuntimeOf(file);
    return runtime == "2005" || runtime == "2008";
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
    std::vector<std::string> path;
    std::set<std::string> known;  // KnownDLLs' file names, upper case
    bool ucrt = false;
};

struct Doctor::Walk {
    const Place* place = nullptr;
    std::string ownFolder;
    DriverDiagnosis* diagnosis = nullptr;
    struct Node {
        std::string path;
        int parent = -1;
        bool system = false;  // found in the system folder: Windows' own
    };
    std::vector<Node> nodes;
    std::map<std::string, std::size_t> byPath;  // upper case
    std::set<std::string> reported;             // code, culprit and function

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
        nodes.push_back(Node{path, parent, system});
        byPath[key] = nodes.size() - 1;
        diagnosis->found.push_back(path);
        return nodes.size() - 1;
    }
    void Report(bool warning, DoctorFinding f) {
        const std::string key = f.code + "|" + text::Upper(f.chain.back()) + "|" + f.function;
        if (!reported.insert(key).second) return;
        (warning ? diagnosis->warnings : diagnosis->problems).push_back(std::move(f));
    }
};

Doctor::Doctor(FileSystem& files, Registry& registry, System& system)
    : files_(files), registry_(registry), system_(system) {}

Doctor::~Doctor() = default;

const PeTables& Doctor::Tables(const std::string& path, RegView view) {
    const std::string key = text::Upper(path) + "|" + std::to_string(static_cast<int>(view));
    auto found = tables_.find(key);
    if (found == tables_.end()) {
        found = tables_.emplace(key, std::make_unique<PeTables>(ReadPeTables(files_, path, view)))
                    .first;
    }
    return *found->second;
}

FileFacts Doctor::Inspect(const std::string& path, RegView view) {
    const std::string key = text::Upper(path) + "|" + std::to_string(static_cast<int>(view));
    auto found = inspected_.find(key);
    if (found == inspected_.end())
        found = inspected_.emplace(key, files_.Inspect(path, view)).first;
    return found->second;
}

DllFacts Doctor::Describe(const std::string& path, RegView view) {
    const RegView seen = view == RegView::Bits64 ? RegView::Bits64 : RegView::Bits32;
    const PeTables& t = Tables(path, seen);
    DllFacts facts;
    facts.read = t.image.pe && t.cannotRead.empty();
    facts.version = t.version;
    // The signature of a file that is there, judged once per run.
    if (t.image.readable) {
        const std::string key = text::Upper(path) + "|" + std::to_string(static_cast<int>(seen));
        auto found = signatures_.find(key);
        if (found == signatures_.end())
            found = signatures_.emplace(key, files_.Signature(path, seen)).first;
        facts.signature = found->second;
    }
    return facts;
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

    RegistryValue value;
    if (registry_.GetValue(view, RegRoot::LocalMachine, kMachineEnvironmentKey, "Path", value) ==
        0) {
        std::string text = ValueText(value);
        if (value.type == RegType::ExpandString) text = system_.ExpandEnvironment(text, view);
        std::size_t from = 0;
        while (from <= text.size()) {
            std::size_t end = text.find(';', from);
            if (end == std::string::npos) end = text.size();
            std::string folder = text.substr(from, end - from);
            if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') {
                folder = folder.substr(1, folder.size() - 2);
            }
            if (!text::IsBlank(folder)) p.path.push_back(folder);
            from = end + 1;
        }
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
    return p;
}

Doctor::Resolved Doctor::Resolve(const std::string& name, const std::string& ownFolder,
                                 const Place& place) {
    const std::string key = text::Upper(name) + "|" + text::Upper(ownFolder) + "|" +
                            std::to_string(static_cast<int>(place.view));
    auto cached = resolved_.find(key);
    if (cached != resolved_.end()) return cached->second;
    Resolved r;
    r.file = WithExtension(name);
    const std::string upper = text::Upper(r.file);
    auto at = [&](const std::string& path) {
        const FileFacts facts = Inspect(path, place.view);
        return facts.exists && !facts.folder;
    };
    if (StartsWith(upper, "API-MS-WIN-CRT-")) {
        r.kind = place.ucrt ? Resolved::kApiSet : Resolved::kNoUcrt;
    } else if (StartsWith(upper, "API-MS-WIN-") || StartsWith(upper, "EXT-MS-WIN-")) {
        r.kind = Resolved::kApiSet;
    } else if (r.file.find_first_of("\\/:") != std::string::npos) {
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
        std::vector<std::string> folders;
        if (!ownFolder.empty()) folders.push_back(ownFolder);
        folders.push_back(place.system);
        folders.push_back(place.windows);
        folders.insert(folders.end(), place.path.begin(), place.path.end());
        for (const std::string& folder : folders) {
            const std::string path = Join(folder, r.file);
            if (at(path)) {
                r.kind = Resolved::kFound;
                r.path = path;
                break;
            }
        }
    }
    if (r.kind == Resolved::kMissing && SideBySide(r.file)) r.kind = Resolved::kSideBySide;
    resolved_.emplace(key, r);
    return r;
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
    std::string importer = chain.size() >= 2 ? chain[chain.size() - 2] : std::string();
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
        const Resolved r = Resolve(target, w.ownFolder, place);
        if (r.kind == Resolved::kApiSet || r.kind == Resolved::kSideBySide) return;
        if (r.kind != Resolved::kFound) {
            DoctorFinding f;
            f.code = delayed ? kDelayDependencyMissing : kDependencyMissing;
            f.chain = chain;
            f.chain.push_back(r.file);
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
            node = static_cast<int>(w.Add(r.path, node, false));
        }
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
    const Resolved r = Resolve(import.dll, w.ownFolder, place);
    std::vector<std::string> chain = w.Chain(node);
    if (r.kind == Resolved::kApiSet || r.kind == Resolved::kSideBySide) return;
    if (r.kind != Resolved::kFound) {
        DoctorFinding f;
        f.code = delayed ? kDelayDependencyMissing : kDependencyMissing;
        f.chain = chain;
        f.chain.push_back(r.kind == Resolved::kNoUcrt ? import.dll : r.file);
        f.loadError = 126;
        f.kind = r.kind == Resolved::kNoUcrt ? FindingKind::NoUcrt : FindingKind::Missing;
        f.delayed = delayed;
        f.viewMachine = place.machine;
        f.ownFolder = w.ownFolder;
        f.systemFolder = place.system;
        f.windowsFolder = place.windows;
        f.runtime = RuntimeOf(r.file);
        w.Report(delayed, std::move(f));
        return;
    }
    int child = -1;
    if (!delayed) {
        const bool system = text::Upper(Folder(r.path)) == text::Upper(place.system);
        child = static_cast<int>(w.Add(r.path, static_cast<int>(node), system));
        chain = w.Chain(static_cast<std::size_t>(child));
    } else {
        chain.push_back(FileName(r.path));
    }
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

void Doctor::Visit(Walk& w, std::size_t node) {
    const std::string path = w.nodes[node].path;
    if (!Usable(path, *w.place)) {
        Judge(w, false, w.Chain(node), path);
        return;
    }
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
    w.ownFolder = Folder(rootPath);
    const std::string file = FileName(rootPath);
    const FileFacts facts = Inspect(rootPath, place.view);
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
    d.driver = Describe(driverPath, w.place->view);
    WalkFrom(w, driverPath, false);
    // No Setup value: the driver has no setup routines to find.
    const bool noSetup = setupPath.empty();
    const bool sameFile = !noSetup && text::Upper(setupPath) == text::Upper(driverPath);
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
    diagnoses_.emplace(key, d);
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
            p.build = ".NET Any CPU";
            bits = windows64 ? 64 : 32;
        } else if (required && !preferred) {
            p.build = ".NET 32-bit required";
            bits = 32;
        } else if (required && preferred) {
            p.build = ".NET Any CPU, 32-bit preferred";
            bits = 32;
        } else {
            p.build = ".NET with 32-bit preferred but not required";
            p.refusal = ProgramFacts::Refusal::PreferredNotRequired;
        }
    } else {
        const std::string prefix = p.dotnet ? ".NET " : "";
        if (p.machine == kMachineX86 && !p.pe32Plus) {
            p.build = prefix + "x86";
            bits = 32;
        } else if (p.machine == kMachineX64 && p.pe32Plus) {
            p.build = prefix + "x64";
            bits = 64;
        } else {
            p.build = prefix + MachineLabel(p.machine);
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
            if (f.loadError != 0 && f.code != kSetupNotOdbc && (f.loadError == 127) == functions) {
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
