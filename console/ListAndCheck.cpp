// list and check: the two commands that only read.
#include <algorithm>
#include <map>

#include "base/Text.h"
#include "console/Commands.h"
#include "console/DataSources.h"
#include "console/Findings.h"
#include "console/Json.h"
#include "console/Messages.h"
#include "odbc/Access.h"
#include "odbc/Doctor.h"
#include "odbc/DriverValues.h"
#include "odbc/ProblemCodes.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace tolvane::console {

namespace {

struct Driver {
    std::string name;
    Registration registration;      // as the driver manager of its view reads it
    bool translatorListed = false;  // "ODBC Translators" lists the name
};

// The driver manager's own keys under ODBCINST.INI, and names that are no
// key of their own: never a driver's key.
bool OwnKeyName(const std::string& name) {
    if (name.find('\\') != std::string::npos) return false;
    for (const char* own : {"ODBC Drivers", "ODBC Core", "ODBC Translators"}) {
        if (SameName(name, own)) return false;
    }
    return true;
}

// The drivers of one view: every name "ODBC Drivers" lists and every key
// under ODBCINST.INI that holds "Driver", by their real names, sorted by
// name in any case. Only the names and the list's entries: each key's
// values are read by ReadValues when the driver's turn comes, so that a run
// over many drivers never holds them all.
std::int32_t ReadDrivers(Registry& registry, RegView view, std::vector<Driver>& drivers) {
    std::vector<NamedValue> listed;
    std::int32_t status = registry.ListValues(view, RegRoot::LocalMachine, kDriverListKey, listed);
    if (status != 0 && status != kNotFound) return status;
    std::vector<NamedValue> translators;
    status = registry.ListValues(view, RegRoot::LocalMachine, kTranslatorListKey, translators);
    if (status != 0 && status != kNotFound) return status;
    std::vector<std::string> keys;
    status = registry.ListSubkeys(view, RegRoot::LocalMachine, kOdbcInstKey, keys);
    if (status != 0 && status != kNotFound) return status;

    std::map<std::string, Driver> found;  // by the name as the registry matches it
    for (NamedValue& v : listed) {
        Driver& d = found[FoldName(v.name)];
        d.name = std::move(v.name);
        d.registration.listed = true;
        d.registration.entry = std::move(v.value);
    }
    std::vector<NamedValue>().swap(listed);
    for (std::string& k : keys) {
        if (!OwnKeyName(k)) continue;
        Driver& d = found[FoldName(k)];
        if (d.name.empty()) d.name = std::move(k);
        d.registration.key = true;
    }
    std::vector<std::string>().swap(keys);
    for (auto& f : found) {
        Driver& d = f.second;
        d.translatorListed = FindValue(translators, d.name) != nullptr;
        if (!d.registration.listed) {
            // A key that no list names is a driver's when it holds "Driver".
            RegistryValue driver;
            status = registry.GetValue(view, RegRoot::LocalMachine,
                                       std::string(kOdbcInstKey) + "\\" + d.name, "Driver", driver);
            if (status != 0 && status != kNotFound) return status;
            if (status != 0) continue;
        }
        drivers.push_back(std::move(d));
    }
    return 0;
}

// Reads the values of a driver's key, as check reads the registration.
std::int32_t ReadValues(Registry& registry, RegView view, Driver& d) {
    Registration& r = d.registration;
    if (r.key) {
        const std::int32_t status = registry.ListValues(
            view, RegRoot::LocalMachine, std::string(kOdbcInstKey) + "\\" + d.name, r.values);
        if (status != 0 && status != kNotFound) return status;
        r.key = status == 0;
    }
    r.translator = d.translatorListed || FindValue(r.values, "Translator") != nullptr;
    return 0;
}

std::string Text(const std::vector<NamedValue>& values, const char* name) {
    const RegistryValue* v = FindValue(values, name);
    return v != nullptr ? ValueText(*v) : std::string();
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// Appends one plain line: every name and message in it as stored, escaped
// here and only here, so that nothing but printable text and the line's end
// leaves in plain output, whatever the registry or a DLL holds.
void Line(std::string& out, const std::string& text) { out += Shown(text) + "\n"; }

// "1 driver", "2 drivers".
std::string Count(std::size_t n, const std::string& noun) {
    return text::Decimal(static_cast<long long>(n)) + " " + noun + (n == 1 ? "" : "s");
}

// A usage count as the installer API keeps it: a REG_DWORD of 1 or more.
bool GoodCount(const RegistryValue* v) {
    return v != nullptr && v->type == RegType::Dword && v->data.size() == 4 && DwordNumber(*v) > 0;
}

// A problem of `kind` with no facts yet.
Problem Found(const char* code, ProblemKind kind) {
    Problem p;
    p.code = code;
    p.kind = kind;
    return p;
}

// A problem about the driver `name`.
Problem AboutDriver(const char* code, ProblemKind kind, const std::string& name) {
    Problem p = Found(code, kind);
    p.driver = name;
    return p;
}

// A value that differs from what install writes: as read (none when
// missing), and what install writes.
Problem Mismatch(ProblemKind kind, const std::string& value, const RegistryValue* found,
                 const RegistryValue* expected = nullptr) {
    Problem p = Found(kValueMismatch, kind);
    p.value = value;
    if (found != nullptr) p.found = *found;
    if (expected != nullptr) p.expected = *expected;
    return p;
}

// A doctor's finding, added as check adds one.
void AddFinding(Findings& found, const DoctorFinding& f) {
    Problem p = Found(f.code.c_str(), ProblemKind::Doctor);
    p.finding = f;
    found.Add(p);
}

}  // namespace

json ProblemsJson(const std::vector<Problem>& problems) {
    json list = json::array();
    for (const Problem& p : problems) {
        json one = {{"code", p.code},
                    {"message", ProblemMessage(p)},
                    {"installRepairs", FindProblemCode(p.code).installRepairs},
                    {"view", ViewName(p.view)}};
        if (!p.Chain().empty()) one["chain"] = p.Chain();
        if (!p.Function().empty()) one["function"] = p.Function();
        if (p.kind == ProblemKind::Access) {
            const AccessFinding& a = p.access;
            for (const auto& [name, value] :
                 {std::pair<const char*, const std::string*>{"object", &a.object},
                  {"group", &a.exposure.group},
                  {"sid", &a.exposure.sid},
                  {"right", &a.exposure.right},
                  {"fix", &a.fix},
                  {"location", &a.location}}) {
                if (!value->empty()) one[name] = *value;
            }
        }
        list.push_back(std::move(one));
    }
    return list;
}

namespace {

// "3.1.0.5", or empty without a version resource.
std::string VersionText(const DllFacts& facts) {
    if (!facts.version.present) return std::string();
    std::string v;
    for (std::uint16_t part : facts.version.file) {
        v += (v.empty() ? "" : ".") + text::Decimal(part);
    }
    return v;
}

json OrNull(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// "valid", "untrusted", "none", "invalid", or null when the signature
// could not be judged (the file is missing or unreadable, the verifier failed).
json SignatureJson(const DllFacts& facts) {
    const char* name = SignatureName(facts.signature.kind);
    return *name != 0 ? json(name) : json(nullptr);
}

// ", version 3.1.0.5, SoftVelocity, signed by SoftVelocity Inc": what the
// version resource and the signature say.
std::string VersionLine(const DllFacts& facts) {
    std::string line;
    if (facts.version.present) line += ", version " + VersionText(facts);
    if (!facts.version.company.empty()) line += ", " + facts.version.company;
    const SignatureFacts& s = facts.signature;
    const std::string by = s.signer.empty() ? std::string() : " by " + s.signer;
    if (s.kind == SignatureKind::Valid) line += ", signed" + by;
    if (s.kind == SignatureKind::Untrusted) line += ", signed" + by + " (not trusted here)";
    if (s.kind == SignatureKind::Invalid) line += ", signed" + by + " (changed since)";
    return line;
}

// A driver's DLLs in one view, as that view's driver manager loads them:
// the Driver DLL's own fault (dll-missing, dll-not-x86 ...), or else what
// the doctor finds in it, its Setup DLL and what they import.
struct Health {
    Health() { dll.machine = "missing"; }
    bool named = false;  // a Driver value names a path
    std::string path;
    std::string setup;
    DllVerdict dll;
    DriverDiagnosis diagnosis;
    Findings found;
    // What LoadLibrary fails with for the Driver DLL itself: 126, 193, or
    // the read's error; 0 when the file is a DLL of the view's machine.
    std::int32_t fileError = 0;
};

// What check adds for who can replace the driver's files, or for where
// they lie.
void AddAccess(Findings& found, const std::vector<AccessFinding>& access) {
    for (const AccessFinding& a : access) {
        Problem p = Found(a.code.c_str(), ProblemKind::Access);
        p.access = a;
        // The Driver or Setup DLL's own file is named by the message, not a chain.
        if (a.code == kDllWritableByUsers || a.code == kSetupWritableByUsers)
            p.access.chain.clear();
        found.Add(std::move(p));
    }
}

// The readers of one run: each file's tables and each path's security
// descriptor are read once, however many drivers share them.
struct Readers {
    explicit Readers(Context& c) : doctor(c.files, c.registry, c.system), access(c.files) {}
    Doctor doctor;
    AccessJudge access;
};

// The Setup DLL judged on its own: another file than the Driver DLL.
bool SeparateSetup(const Health& h) { return !h.setup.empty() && !SamePath(h.setup, h.path); }

// dll-signature-invalid for a Driver or Setup DLL changed after signing.
void AddSignatureFindings(Health& h) {
    auto add = [&](const std::string& path, const SignatureFacts& facts, bool setup) {
        if (facts.kind != SignatureKind::Invalid) return;
        Problem p = Found(kDllSignatureInvalid, ProblemKind::SignatureInvalid);
        p.signature = {path, facts, setup};
        h.found.Add(std::move(p));
    };
    add(h.path, h.diagnosis.driver.signature, false);
    if (SeparateSetup(h)) add(h.setup, h.diagnosis.setup.signature, true);
}

Health Judge(Context& c, Readers& readers, const std::vector<NamedValue>& values, RegView view) {
    Doctor& doctor = readers.doctor;
    Health h;
    h.found.view = view;
    const RegistryValue* driver = FindValue(values, "Driver");
    h.named = driver != nullptr && PathOf(c.system, *driver, view, h.path) && !h.path.empty();
    if (!h.named) return h;
    // One read of the Driver DLL serves its verdict, the doctor, its facts
    // and, through the same open file, who may replace it.
    FileAccess own;
    bool ownRead = false;
    h.dll = JudgeDll(c, h.path, view, [&]() -> const PeTables& {
        return doctor.Read(h.path, view, [&](OpenedFile& file) {
            own.status = file.ReadAccess(own.access);
            ownRead = true;
        });
    });
    const RegistryValue* setup = FindValue(values, "Setup");
    if (setup == nullptr || !PathOf(c.system, *setup, view, h.setup)) h.setup.clear();
    if (h.dll.code != nullptr) {
        Problem p = Found(h.dll.code, ProblemKind::Dll);
        p.dll = h.dll;
        h.found.Add(p);
        h.fileError = !h.dll.exists ? 126 : h.dll.machine == "unknown" ? 5 : 193;
        if (h.dll.exists) h.diagnosis.driver = doctor.Describe(h.path, view);
        doctor.LetGo(h.path, view);
        AddAccess(h.found, FlaggedFindings(h.path, h.setup));
        AddSignatureFindings(h);
        return h;
    }
    h.diagnosis = doctor.Diagnose(h.path, h.setup, view);
    for (const DoctorFinding& f : h.diagnosis.problems) AddFinding(h.found, f);
    AddAccess(h.found,
              readers.access.Judge(h.path, h.setup, h.diagnosis, view, ownRead ? &own : nullptr));
    for (const DoctorFinding& f : h.diagnosis.warnings) AddFinding(h.found, f);
    // Which DLLs the walk met is not shown: a run over many drivers keeps none.
    std::vector<std::string>().swap(h.diagnosis.found);
    AddAccess(h.found, FlaggedFindings(h.path, h.setup));
    AddSignatureFindings(h);
    return h;
}

// The Setup DLL's signature and signer, when it is another file than the
// Driver DLL; null otherwise.
json SetupSignatureJson(const Health& h) {
    return SeparateSetup(h) ? SignatureJson(h.diagnosis.setup) : json(nullptr);
}
json SetupSignerJson(const Health& h) {
    return SeparateSetup(h) ? OrNull(h.diagnosis.setup.signature.signer) : json(nullptr);
}

// A driver in the views' registrations as the driver managers read them.
struct Judged {
    Registration r32;
    Registration r64;
    Health health32;  // judged where its key is a driver's and Driver names a path
    Health health64;
};

bool RegisteredIn(const Judged& j, RegView view) {
    const Registration& r = view == RegView::Bits64 ? j.r64 : j.r32;
    const Health& h = view == RegView::Bits64 ? j.health64 : j.health32;
    return r.key && !r.translator && h.named;
}

// What the driver manager of `view` tells a program about the driver.
Outlook Foresee(const Judged& j, const std::string& name, RegView view, bool separate, bool runs,
                ConnectBy by, bool visible = true) {
    const Health& h = view == RegView::Bits64 ? j.health64 : j.health32;
    ConnectSituation s;
    s.driverName = name;
    s.driverPath = h.path;
    s.by = by;
    s.programRuns = runs;
    s.programBits = view == RegView::Bits64 ? 64 : 32;
    s.registeredInView = RegisteredIn(j, view);
    s.registeredInOtherView =
        separate && RegisteredIn(j, view == RegView::Bits64 ? RegView::Bits32 : RegView::Bits64);
    s.dataSourceVisible = visible;
    s.driverFileError = h.fileError;
    if (h.named && h.dll.code == nullptr) s.diagnosis = &h.diagnosis;
    return tolvane::Foresee(s);
}

// A driver's registration in `view` against what install writes, and its
// DLLs as that view's driver manager loads them; `health` is judged unless
// it was already.
void JudgeRegistration(Context& c, Readers& readers, const std::string& name, const Registration& r,
                       RegView view, Health& health, Findings& found) {
    if (r.translator) {
        found.Add(AboutDriver(kKeyIsTranslator, ProblemKind::KeyIsTranslator, name));
    } else {
        if (r.key && !r.listed) found.Add(Found(kNotListed, ProblemKind::NotListed));
        if (r.listed && !r.key) {
            found.Add(AboutDriver(kKeyMissing, ProblemKind::KeyMissing, name));
        }
    }
    if (r.key && !r.translator) {
        const RegistryValue* driver = FindValue(r.values, "Driver");
        std::string path;
        const bool named =
            driver != nullptr && PathOf(c.system, *driver, view, path) && !path.empty();
        if (!named) {
            found.Add(Mismatch(ProblemKind::DriverValue, "Driver", driver));
        } else {
            // install --setup names a Setup DLL of its own, which the doctor
            // judges; a Setup that names no path is one install never wrote.
            const RegistryValue* setup = FindValue(r.values, "Setup");
            std::string setupPath;
            if (setup == nullptr || !PathOf(c.system, *setup, view, setupPath) ||
                setupPath.empty()) {
                const RegistryValue expected = StringValue(path);
                found.Add(Mismatch(ProblemKind::SetupValue, "Setup", setup, &expected));
            }
        }
        // install --set writes any attribute, or leaves a default out: one is
        // judged only where the ODBC documentation fixes its form.
        for (const NamedValue& v : r.values) {
            if (AttributeForm(v.name).empty()) continue;
            const std::string text = v.value.type == RegType::String ? ValueText(v.value) : "";
            if (v.value.type != RegType::String || !AttributeFormError(v.name, text).empty()) {
                found.Add(Mismatch(ProblemKind::InstallValue, v.name, &v.value));
            }
        }
        const RegistryValue* count = FindValue(r.values, "UsageCount");
        if (!GoodCount(count)) {
            found.Add(Mismatch(ProblemKind::UsageCount, "UsageCount", count));
        }
        if (named) {
            if (!health.named) health = Judge(c, readers, r.values, view);
            found.Add(health.found);
        }
    }
    const RegistryValue installed = StringValue("Installed");
    if (r.listed && r.entry != installed) {
        found.Add(Mismatch(ProblemKind::ListEntry, name, &r.entry, &installed));
    }
}

// The verdict that check --view 64 gives: the driver's registration in the
// 64-bit view as 64-bit programs load it. Its 64-bit registration is
// healthy where this finds no problem.
void JudgeDriver64(Context& c, Readers& readers, const std::string& name, Judged& j,
                   Findings& found) {
    found.view = RegView::Bits64;
    if (!j.r64.key && !j.r64.listed) {
        found.Add(AboutDriver(kNotRegistered, ProblemKind::NotRegistered, name));
        return;
    }
    JudgeRegistration(c, readers, name, j.r64, RegView::Bits64, j.health64, found);
}

// The verdict on a driver that check gives with no program and no data
// source in question, and list gives each driver of the 32-bit view: its
// registration against what install writes, its DLLs as the 32-bit driver
// manager loads them, and the system data sources of the 64-bit view that
// name it where no healthy 64-bit registration of it serves them. `sources`
// are the data sources in question.
void JudgeDriver(Context& c, Readers& readers, const std::string& name, Judged& j,
                 const std::vector<DataSource>& sources, Findings& found) {
    const Registration& r32 = j.r32;
    if (!r32.key && !r32.listed) {
        if (j.r64.key || j.r64.listed) {
            found.Add(AboutDriver(kOnly64BitView, ProblemKind::Only64BitView, name));
        } else {
            found.Add(Found(kNotRegistered, ProblemKind::NotRegistered));
        }
    }
    JudgeRegistration(c, readers, name, r32, kDriverView, j.health32, found);
    const bool in64 = std::any_of(sources.begin(), sources.end(), [](const DataSource& s) {
        return !s.user && s.view == RegView::Bits64;
    });
    if (!in64) return;
    // The 64-bit programs that read such a data source are served where
    // check --view 64 finds no problem; elsewhere it belongs in the 32-bit view.
    Findings found64;
    JudgeDriver64(c, readers, name, j, found64);
    if (found64.problems.empty()) return;
    // A 64-bit registration that names a DLL, whose faults check --view 64 tells.
    const bool registered64 = RegisteredIn(j, RegView::Bits64);
    for (const DataSource& s : sources) {
        if (s.user || s.view != RegView::Bits64) continue;
        Problem p = Found(kDsnIn64BitView, ProblemKind::DsnIn64BitView);
        p.source = s;
        if (registered64) p.driver = name;
        found.AddOf(RegView::Bits64, p);
    }
}

bool Windows64(Context& c) { return c.registry.HasSeparateViews(); }

// Where a data source is defined, and the driver each definition names: the
// user's first, as the driver manager looks, then the system's of each view.
struct Definition {
    DataSource where;
    std::string driver;
};
std::int32_t FindDefinitions(Context& c, const std::string& source,
                             std::vector<Definition>& found) {
    struct Place {
        RegRoot root;
        RegView view;
    };
    std::vector<Place> places = {{RegRoot::CurrentUser, kDriverView}};
    for (RegView view : Views(c.registry)) places.push_back({RegRoot::LocalMachine, view});
    for (const Place& place : places) {
        std::vector<NamedValue> values;
        const std::int32_t status =
            c.registry.ListValues(place.view, place.root, kDataSourcesKey, values);
        if (status == kNotFound) continue;
        if (status != 0) return status;
        for (const NamedValue& v : values) {
            if (!SameName(v.name, source)) continue;
            found.push_back(
                {{v.name, place.root == RegRoot::CurrentUser, place.view}, ValueText(v.value)});
        }
    }
    return 0;
}

json OutlookJson(const Outlook& o) {
    return {{"connects", o.connects},
            {"state", OrNull(o.state)},
            {"systemError", o.systemError != 0 ? json(o.systemError) : json(nullptr)},
            {"text", OrNull(OutlookText(o))},
            {"advice", OrNull(OutlookAdvice(o))}};
}

}  // namespace

// One row of the drivers' array, as the whole document's dump puts it: at
// the array's depth, its lines indented by four spaces. A dump escapes every
// line end inside a string, so each LF here starts a line of the row.
std::string JsonRow(const json& row) {
    const std::string dumped = row.dump(2, ' ', false, json::error_handler_t::replace);
    std::string text = "    ";
    text.reserve(dumped.size() + dumped.size() / 4);
    for (char ch : dumped) {
        text += ch;
        if (ch == '\n') text += "    ";
    }
    return text;
}

int List(const Arguments& args, Context& c) {
    // One reader for the whole run: DLLs that drivers share, and the
    // system's own, are read once, and each folder's descriptor. Each
    // driver's own verdict is printed and let go, not kept.
    Readers readers(c);
    readers.doctor.keepVerdicts = false;
    const std::vector<RegView> views = Views(c.registry);
    std::vector<std::vector<Driver>> drivers(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (std::int32_t status = ReadDrivers(c.registry, views[i], drivers[i])) {
            return Refused(
                c, std::string("reading the drivers of the ") + ViewName(views[i]) + " view",
                status);
        }
    }
    std::vector<Named> sources;
    if (std::int32_t status = ReadDataSources(c.registry, sources)) {
        return Refused(c, "reading the data sources", status);
    }
    // Each driver is printed as soon as it is judged, and let go: the JSON
    // document goes out a row at a time, byte for byte as a dump of all of
    // it would put it.
    std::string& out = c.output.out;
    std::size_t rows = 0;
    if (args.json) {
        c.output.json = true;
        out += "{\n  \"drivers\": [";
    }
    // A refusal halfway: what was printed stays, its last line ended, and
    // the JSON document unclosed, so that nothing takes it for the whole list.
    auto stopped = [&](RegView view, std::int32_t status) {
        if (!out.empty() && out.back() != '\n') out += '\n';
        return Refused(c, std::string("reading the drivers of the ") + ViewName(view) + " view",
                       status);
    };
    for (std::size_t i = 0; i < views.size(); ++i) {
        const RegView view = views[i];
        if (!args.json) {
            Line(out, std::string(ViewName(view)) + " view: " +
                          (drivers[i].empty() ? "no drivers" : Count(drivers[i].size(), "driver")));
        }
        for (Driver& d : drivers[i]) {
            if (std::int32_t status = ReadValues(c.registry, view, d)) return stopped(view, status);
            const Registration& r = d.registration;
            Judged j;
            Findings found;
            const Health* health = &j.health64;
            Output quiet;
            Context unsaid{c.registry, c.files, c.system, quiet};
            if (view == kDriverView && CheckName(unsaid, d.name, false) != kDone) {
                // A name that check refuses to judge: no verdict.
                health = &j.health32;
            } else if (view == kDriverView) {
                // Exactly what check gives the driver.
                j.r32 = r;
                std::vector<DataSource> naming;
                for (const Named& n : sources) {
                    if (SameName(text::TrimRight(n.driver), d.name)) naming.push_back(n.where);
                }
                // Whether the 64-bit registration loads decides whether a
                // system data source of that view is a problem of this driver.
                const bool in64 = std::any_of(
                    naming.begin(), naming.end(),
                    [](const DataSource& s) { return !s.user && s.view == RegView::Bits64; });
                if (in64 && views.size() > 1) {
                    for (Driver& other : drivers[1]) {
                        if (FoldName(other.name) != FoldName(d.name)) continue;
                        Driver copy = other;
                        if (std::int32_t status = ReadValues(c.registry, RegView::Bits64, copy)) {
                            return stopped(RegView::Bits64, status);
                        }
                        j.r64 = copy.registration;
                        if (j.r64.key && !j.r64.translator) {
                            j.health64 = Judge(c, readers, j.r64.values, RegView::Bits64);
                        }
                    }
                }
                JudgeDriver(c, readers, d.name, j, naming, found);
                health = &j.health32;
            } else {
                j.r64 = r;
                if (j.r64.key && !j.r64.translator) {
                    j.health64 = Judge(c, readers, j.r64.values, RegView::Bits64);
                }
                found = j.health64.found;
            }
            const DllVerdict& dll = health->dll;
            const DllFacts& facts = health->diagnosis.driver;
            const std::string driver = Text(r.values, "Driver");
            const std::string setup = Text(r.values, "Setup");
            if (args.json) {
                const RegistryValue* count = FindValue(r.values, "UsageCount");
                const json row = {
                    {"name", d.name},
                    {"view", ViewName(view)},
                    {"driver", driver},
                    {"setup", setup},
                    {"dllExists", dll.exists},
                    {"dllMachine", dll.machine},
                    {"dllProblem", dll.code != nullptr ? json(dll.code) : json(nullptr)},
                    {"usageCount",
                     count != nullptr && count->type == RegType::Dword && count->data.size() == 4
                         ? json(DwordNumber(*count))
                         : json(nullptr)},
                    {"listed", r.listed},
                    {"keyExists", r.key},
                    {"version", OrNull(VersionText(facts))},
                    {"company", OrNull(facts.version.company)},
                    {"signature", SignatureJson(facts)},
                    {"signer", OrNull(facts.signature.signer)},
                    {"setupSignature", SetupSignatureJson(*health)},
                    {"setupSigner", SetupSignerJson(*health)},
                    {"problems", ProblemsJson(found.problems)},
                    {"warnings", ProblemsJson(found.warnings)}};
                out += (rows == 0 ? "\n" : ",\n") + JsonRow(row);
            } else {
                Line(out, "  " + d.name + ": listed " + YesNo(r.listed) + ", key " + YesNo(r.key));
                Line(out, "    Driver " + (driver.empty() ? "(none)" : driver) + " (" +
                              dll.machine + VersionLine(facts) + ")");
                Line(out, "    Setup  " + (setup.empty() ? "(none)" : setup));
                for (const Problem& p : found.problems)
                    Line(out, "    " + p.code + ": " + ProblemMessage(p));
                for (const Problem& p : found.warnings)
                    Line(out, "    Warning: " + ProblemMessage(p));
            }
            ++rows;
            // Printed: the driver's values are not needed again.
            d = Driver();
            Flush(c.output);
        }
    }
    if (args.json) out += std::string(rows == 0 ? "" : "\n  ") + "]\n}\n";
    return kDone;
}

namespace {

// What check finds: codes and facts, names as stored. The printers put
// them in words (plain) or serialise them (JSON).
struct CheckResult {
    std::string name;
    Judged driver;
    Findings found;
    std::vector<DataSource> sources;  // every data source that names the driver
    bool forProgram = false;          // --for
    ProgramFacts program;
    Outlook programOutlook;
    std::vector<Definition> definitions;  // --dsn: where the data source is defined
    std::vector<Reader> readers;
    bool view64 = false;  // --view 64: the 64-bit registration is the subject

    // The registration whose DLLs the verdict names.
    const Health& Subject() const { return view64 ? driver.health64 : driver.health32; }
};

// check --view 64: the driver's 64-bit registration as 64-bit programs load
// it; 0, or the exit code of a bad input or a refusal, already said.
int Detect64(const Arguments& args, Context& c, CheckResult& r) {
    r.view64 = true;
    if (!c.registry.HasSeparateViews()) {
        return BadInput(c,
                        "this Windows has one registry view, so there is no 64-bit registration "
                        "to check; check without --view judges the one view");
    }
    r.name = text::TrimRight(args.name);
    if (int code = CheckName(c, r.name, false)) return code;
    std::int32_t status = ReadRegistration(c.registry, RegView::Bits64, r.name, r.driver.r64);
    if (status == 0) status = FindDataSources(c.registry, r.name, r.sources);
    if (status != 0) {
        return Refused(c, "reading the registration of \"" + r.name + "\" in the 64-bit view",
                       status);
    }
    Readers readers(c);
    JudgeDriver64(c, readers, r.name, r.driver, r.found);
    return 0;
}

// Reads the registry, the files and the program, and judges; 0, or the
// exit code of a bad input or a refusal, already said on standard error.
int Detect(const Arguments& args, Context& c, CheckResult& r,
           const Registration* planned = nullptr) {
    // --dsn: the data source is the subject, and the driver it names.
    if (!args.source.empty()) {
        if (text::IsBlank(args.source)) return BadInput(c, "the data source name is empty");
        if (std::int32_t status = FindDefinitions(c, text::TrimRight(args.source), r.definitions)) {
            return Refused(c, "reading the data sources", status);
        }
        if (r.definitions.empty()) {
            return BadInput(c, "no data source is named \"" + text::TrimRight(args.source) +
                                   "\" in either view or the user's");
        }
    }
    // --for: the program whose bitness decides the view.
    r.forProgram = !args.program.empty();
    ProgramFacts& program = r.program;
    if (r.forProgram) {
        if (text::IsBlank(args.program)) return BadInput(c, "the program path is empty");
        const std::string expanded =
            c.system.ExpandEnvironment(text::TrimRight(args.program), kDriverView);
        program = ReadProgram(c.files, c.files.FullPath(text::TrimRight(expanded)), Windows64(c));
        if (!program.understood) return BadInput(c, ProgramDescription(program));
        // A DLL runs in whatever program loads it: its bitness is that program's.
        if (program.dll) {
            return BadInput(c, program.path + " is a DLL (" + BuildText(program) +
                                   "), not a program: --for takes the program that connects.");
        }
    }
    const std::vector<Definition>& definitions = r.definitions;
    r.name = definitions.empty() ? text::TrimRight(args.name) : definitions.front().driver;
    const std::string& name = r.name;
    if (int code = CheckName(c, name, false)) return code;
    const bool separate = c.registry.HasSeparateViews();
    Readers readers(c);

    Judged& j = r.driver;
    std::int32_t status = ReadRegistration(c.registry, kDriverView, name, j.r32);
    if (planned != nullptr) j.r32 = *planned;
    if (status == 0 && separate)
        status = ReadRegistration(c.registry, RegView::Bits64, name, j.r64);
    if (status == 0) status = FindDataSources(c.registry, name, r.sources);
    if (status != 0) return Refused(c, "reading the registration of \"" + name + "\"", status);
    if (separate && j.r64.key && !j.r64.translator) {
        j.health64 = Judge(c, readers, j.r64.values, RegView::Bits64);
    }
    // With --dsn the verdict is about that data source: the others that
    // name the driver are listed, not judged.
    std::vector<DataSource> judgedSources;
    for (const DataSource& s : r.sources) {
        if (definitions.empty() || SameName(s.name, definitions.front().where.name)) {
            judgedSources.push_back(s);
        }
    }
    Findings& found = r.found;
    Findings driver32;
    JudgeDriver(c, readers, name, j, judgedSources, driver32);
    auto foresee = [&](RegView view, bool runs, ConnectBy by, bool visible = true) {
        return Foresee(j, name, view, separate, runs, by, visible);
    };
    // The views whose programs read the data source (--dsn), or only the
    // program's (--for): the driver is judged in those, and only those.
    bool reads32 = definitions.empty();
    bool reads64 = false;
    bool seen = false;  // the program (--for) reads one of the definitions
    for (const Definition& d : definitions) {
        if (!SameName(d.driver, name)) continue;
        for (RegView view : d.where.user ? Views(c.registry) : std::vector<RegView>{d.where.view}) {
            if (r.forProgram && (!program.runs || program.view != view)) continue;
            (view == RegView::Bits64 ? reads64 : reads32) = true;
            seen = true;
        }
    }
    if (r.forProgram && program.runs && !definitions.empty() && !seen) {
        (program.view == RegView::Bits64 ? reads64 : reads32) = true;
    }
    if (reads32) {
        found.Add(driver32);
    } else {
        // Read by 64-bit programs only: of the 32-bit view, only what the
        // data source's own place says.
        for (const Problem& p : driver32.problems) {
            if (p.code == kDsnIn64BitView) found.AddOf(p.view, p);
        }
    }
    const bool program64 = r.forProgram && program.runs && program.view == RegView::Bits64;
    if (reads64 && !program64) found.Add(j.health64.found);
    if (r.forProgram) {
        Outlook& o = r.programOutlook;
        if (!program.runs) {
            o = foresee(kDriverView, false, ConnectBy::DriverKeyword);
            Problem p = Found(kProgramCannotRun, ProblemKind::ProgramCannotRun);
            p.program = program;
            found.Add(p);
        } else {
            if (program.view == RegView::Bits64) {
                // The 64-bit view's DLLs are the program's: their faults are its.
                found.Add(j.health64.found);
            }
            o = foresee(program.view, true,
                        definitions.empty() ? ConnectBy::DriverKeyword : ConnectBy::DataSource);
            if (!o.connects && definitions.empty()) {
                Problem p = Found(kProgramCannotConnect, ProblemKind::ProgramCannotConnect);
                p.reader.outlook = o;
                found.AddOf(program.view, p);
            }
        }
    }
    if (definitions.empty()) return 0;
    for (const Definition& d : definitions) {
        // A user data source is read by the programs of both bitnesses.
        std::vector<RegView> views = {d.where.view};
        if (d.where.user) views = Views(c.registry);
        for (RegView view : views) {
            if (r.forProgram && (!program.runs || program.view != view)) continue;
            if (!SameName(d.driver, name)) continue;
            Reader reader;
            reader.where = d.where;
            reader.readBy = view;
            reader.outlook = foresee(view, true, ConnectBy::DataSource);
            r.readers.push_back(reader);
            if (reader.outlook.connects) continue;
            // Without a program in question, a user data source that one
            // bitness cannot use is a warning; the program that --for names
            // fails whatever the other bitness does.
            const bool otherReads =
                !r.forProgram && d.where.user && separate && !RegisteredIn(j, view);
            Problem p = otherReads
                            ? AboutDriver(kDsnDriverOneView, ProblemKind::DsnDriverOneView, name)
                            : Found(kDsnCannotConnect, ProblemKind::DsnCannotConnect);
            p.reader = reader;
            found.AddOf(view, p);
        }
    }
    if (r.forProgram && program.runs && !seen) {
        // Defined only where the program's driver manager does not look.
        Reader reader;
        reader.sees = false;
        reader.readBy = program.view;
        reader.outlook = foresee(program.view, true, ConnectBy::DataSource, false);
        r.readers.push_back(reader);
        Problem p = Found(kDsnCannotConnect, ProblemKind::DsnCannotConnect);
        p.reader = reader;
        found.AddOf(program.view, p);
    }
    return 0;
}

}  // namespace

int Verdict(const Findings& found) {
    int exit = kDone;
    for (const Problem& p : found.problems) {
        const bool repairs = FindProblemCode(p.code).installRepairs;
        if (repairs) exit = kProblem;
        if (!repairs && exit == kDone) exit = kNeedsAdministrator;
    }
    return exit;
}

namespace {

json CheckJson(const CheckResult& r) {
    const DllFacts& facts = r.Subject().diagnosis.driver;
    json naming = json::array();
    for (const DataSource& s : r.sources) {
        naming.push_back(
            {{"name", s.name}, {"scope", s.user ? "user" : "system"}, {"view", ViewName(s.view)}});
    }
    json doc = {{"name", r.name},
                {"healthy", r.found.problems.empty()},
                {"problems", ProblemsJson(r.found.problems)},
                {"warnings", ProblemsJson(r.found.warnings)},
                {"version", OrNull(VersionText(facts))},
                {"company", OrNull(facts.version.company)},
                {"signature", SignatureJson(facts)},
                {"signer", OrNull(facts.signature.signer)},
                {"setupSignature", SetupSignatureJson(r.Subject())},
                {"setupSigner", SetupSignerJson(r.Subject())},
                {"dataSources", naming}};
    if (r.view64) doc["view"] = ViewName(RegView::Bits64);
    if (r.forProgram) {
        const ProgramFacts& program = r.program;
        doc["program"] = {{"build", BuildText(program)},
                          {"runs", program.runs},
                          {"bits", program.runs ? json(program.bits) : json(nullptr)},
                          {"view", program.runs ? json(ViewName(program.view)) : json(nullptr)},
                          {"description", ProgramDescription(program)},
                          {"outlook", OutlookJson(r.programOutlook)}};
    }
    if (!r.definitions.empty()) {
        json where = json::array();
        for (const Definition& d : r.definitions) {
            where.push_back({{"scope", d.where.user ? "user" : "system"},
                             {"view", ViewName(d.where.view)},
                             {"driver", d.driver}});
        }
        json readers = json::array();
        for (const Reader& reader : r.readers) {
            readers.push_back(
                {{"scope", reader.sees ? json(reader.where.user ? "user" : "system") : json()},
                 {"definedIn", reader.sees ? json(ViewName(reader.where.view)) : json()},
                 {"readBy", ViewName(reader.readBy)},
                 {"outlook", OutlookJson(reader.outlook)}});
        }
        doc["dataSource"] = {{"name", r.definitions.front().where.name},
                             {"definitions", where},
                             {"readers", readers}};
    }
    return doc;
}

std::string CheckPlain(const CheckResult& r, int exit) {
    std::string out;
    if (!r.definitions.empty()) {
        Line(out, "Data source \"" + r.definitions.front().where.name + "\" is defined in:");
        for (const Definition& d : r.definitions) {
            Line(out, "  " + SourceText(d.where) + " names \"" + d.driver + "\"");
        }
        for (const Reader& reader : r.readers) Line(out, ReaderLine(reader));
    }
    if (r.forProgram) {
        Line(out, ProgramDescription(r.program));
        if (r.definitions.empty()) {
            Line(out,
                 "Connecting with DRIVER={" + r.name + "}, it " + OutlookLine(r.programOutlook));
        }
    }
    const Health& health = r.Subject();
    const DllFacts& facts = health.diagnosis.driver;
    if (health.named && !VersionLine(facts).empty()) {
        Line(out, "Driver DLL " + health.path + VersionLine(facts));
    }
    const std::vector<Problem>& problems = r.found.problems;
    const std::string in = r.view64 ? " in the 64-bit view" : "";
    if (problems.empty()) {
        Line(out, "\"" + r.name + "\" is healthy" + in + ".");
    } else {
        Line(out, "\"" + r.name + "\" has " + Count(problems.size(), "problem") + in + ":");
        for (const Problem& p : problems) Line(out, "  " + p.code + ": " + ProblemMessage(p));
        Line(out, exit == kProblem
                      ? std::string("Running install") + (r.view64 ? " --view 64" : "") +
                            " repairs what differs from what install writes."
                      : "It is installed as install writes it, but needs an administrator to "
                        "repair the rest.");
    }
    for (const Problem& p : r.found.warnings) Line(out, "Warning: " + ProblemMessage(p));
    if (!r.sources.empty()) Line(out, "Data sources that name it:");
    for (const DataSource& s : r.sources) Line(out, "  " + SourceText(s));
    return out;
}

}  // namespace

int CheckDriver(Context& c, const std::string& name, const Registration* planned, Findings& found) {
    Arguments args;
    args.name = name;
    CheckResult result;
    if (int code = Detect(args, c, result, planned)) return code;
    found = result.found;
    return kDone;
}

int CheckDriver64(Context& c, const std::string& name, Findings& found) {
    Arguments args;
    args.name = name;
    CheckResult result;
    if (int code = Detect64(args, c, result)) return code;
    found = result.found;
    return kDone;
}

void JudgeIn64BitView(Context& c, const Registration& planned, Findings& found) {
    Readers readers(c);
    found = Judge(c, readers, planned.values, RegView::Bits64).found;
}

int Check(const Arguments& args, Context& c) {
    CheckResult result;
    if (int code = args.view64 ? Detect64(args, c, result) : Detect(args, c, result)) return code;
    const int exit = Verdict(result.found);
    if (args.json) {
        PrintJson(c, CheckJson(result));
    } else {
        c.output.out += CheckPlain(result, exit);
    }
    return exit;
}

}  // namespace tolvane::console
