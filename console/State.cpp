// state export and apply. Export reads each place chosen and writes what the
// state file can carry, naming on standard error each value it leaves out.
// Apply reads the whole file first, then under the writers' lock builds one
// plan: the drivers as install installs them (a registration that is already
// as asked is left alone, its count untouched), the data sources as dsn add
// writes them, then the removals; a driver comes before the data sources
// that name it, and each part lists its entry last. The plan is applied all
// or nothing, or printed (a dry run), or judged (--check).
#include "console/State.h"

#include <optional>
#include <utility>

#include "base/Text.h"
#include "console/DataSourcePlan.h"
#include "console/DriverInstall.h"
#include "console/Json.h"
#include "console/Plan.h"
#include "odbc/DataSourceValues.h"
#include "odbc/DriverValues.h"
#include "odbc/Registration.h"
#include "odbc/StateFile.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace tolvane::console {

namespace {

void Warn(Context& c, const std::string& message) {
    c.output.err += "warning: " + Shown(message) + "\n";
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

StateScope ScopeOf(RegView view) {
    return view == RegView::Bits64 ? StateScope::Bits64 : StateScope::Bits32;
}

// The text a driver's value travels as: a string's, and for Driver and
// Setup a REG_EXPAND_SZ's unexpanded (apply expands it for the view, as
// install does); or why it cannot travel.
std::string DriverValueText(const NamedValue& v, std::string& text) {
    RegistryValue value = v.value;
    const bool path = SameName(v.name, "Driver") || SameName(v.name, "Setup");
    if (path && value.type == RegType::ExpandString) value.type = RegType::String;
    std::string why = ValueProblem(value);
    if (!why.empty()) return why;
    text = ValueText(value);
    return DriverValueProblem(v.name, text);
}

// The drivers "ODBC Drivers" lists in `view`, as sections; each that cannot
// travel left out with a warning.
int ReadDrivers(Context& c, RegView view, std::vector<StateSection>& drivers) {
    std::vector<NamedValue> listed;
    std::int32_t status =
        c.registry.ListValues(view, RegRoot::LocalMachine, kDriverListKey, listed);
    if (status != 0 && status != kNotFound) {
        return Refused(c, "reading " + KeyName(RegRoot::LocalMachine, kDriverListKey), status);
    }
    for (const NamedValue& entry : listed) {
        const std::string who = "driver " + Quoted(entry.name) + " (" + ViewName(view) + " view)";
        const std::string problem = StateDriverNameProblem(entry.name);
        if (!problem.empty()) {
            Warn(c, who + " is left out: its name cannot be carried: " + problem);
            continue;
        }
        Registration r;
        status = ReadRegistration(c.registry, view, entry.name, r);
        if (status != 0)
            return Refused(c, "reading the registration of " + Quoted(entry.name), status);
        if (r.translator) continue;  // a translator, listed by mistake: not a driver
        StateSection section{StateKind::Driver, ScopeOf(view), entry.name, {}};
        std::vector<std::pair<std::string, std::string>> others;
        for (const NamedValue& v : r.values) {
            if (SameName(v.name, "UsageCount")) continue;
            std::string text;
            const std::string why = DriverValueText(v, text);
            if (!why.empty()) {
                Warn(c, who + ": the value " + Quoted(v.name) + " (" + Describe(&v.value, false) +
                            ") is left out: " + why);
                continue;
            }
            // Driver and Setup first, the others in the key's order.
            if (SameName(v.name, "Driver")) {
                section.values.insert(section.values.begin(), {v.name, text});
            } else if (SameName(v.name, "Setup")) {
                section.values.emplace_back(v.name, text);
            } else {
                others.emplace_back(v.name, text);
            }
        }
        if (StateValue(section, "Driver") == nullptr) {
            Warn(c, who + " is left out: it has no Driver value a state file can carry");
            continue;
        }
        section.values.insert(section.values.end(), others.begin(), others.end());
        drivers.push_back(std::move(section));
    }
    return kDone;
}

// Keeps the sections that `wanted` names (all of them when it is empty); a
// name that none of them has is exit 2.
int Choose(Context& c, std::vector<StateSection>& sections, const std::vector<std::string>& wanted,
           const char* what) {
    if (wanted.empty()) return kDone;
    std::vector<StateSection> chosen;
    for (const std::string& name : wanted) {
        bool found = false;
        for (const StateSection& s : sections) {
            if (!SameName(s.name, text::TrimRight(name))) continue;
            found = true;
            bool twice = false;
            for (const StateSection& already : chosen) twice = twice || already == s;
            if (!twice) chosen.push_back(s);
        }
        if (!found) {
            return BadInput(c, std::string("there is no ") + what + " " + Quoted(name) +
                                   " to export in the places chosen");
        }
    }
    sections = std::move(chosen);
    return kDone;
}

// A driver of the file, once its request is checked.
struct FileDriver {
    const StateSection* section;
    DriverRequest request;
    DriverInstallResult result;
};

Place PlaceOf(StateScope scope) {
    return scope == StateScope::User ? UserPlace() : SystemPlace(ScopeView(scope));
}

bool SameDriver(const StateSection& s, RegView view, const std::string& name) {
    return (s.kind == StateKind::Driver || s.kind == StateKind::RemoveDriver) &&
           ScopeView(s.scope) == view && SameName(s.name, name);
}

// The install request of a driver section: Driver and Setup as the DLLs,
// every other value an attribute.
DriverRequest RequestOf(const StateSection& s) {
    DriverRequest request;
    request.name = s.name;
    request.view = ScopeView(s.scope);
    for (const auto& v : s.values) {
        if (SameName(v.first, "Driver")) {
            request.dll = v.second;
        } else if (SameName(v.first, "Setup")) {
            request.setup = v.second;
        } else {
            request.attributes.push_back({v.first, v.second});
        }
    }
    return request;
}

// True when the install of a driver would change more than this program's
// share and the usage count: its registration differs from the file's.
bool Differs(const DriverInstallResult& result) {
    for (const DriverValueChange& v : result.values) {
        if (!v.changed() || v.path == kSharesKey) continue;
        if (v.path != kDriverListKey && SameName(v.name, "UsageCount")) continue;
        return true;
    }
    return false;
}

// Appends `more`'s parts and changes to `plan`.
void Append(Plan& plan, const Plan& more) {
    for (Part part : more.parts) {
        part.first += plan.changes.size();
        plan.parts.push_back(std::move(part));
    }
    plan.changes.insert(plan.changes.end(), more.changes.begin(), more.changes.end());
}

// The DLL path a data source's Driver value holds for the driver `name` of
// `view`: the file's install when it has one, else the registration there
// (a REG_EXPAND_SZ expanded, as a data source holds a plain path). 0, exit 2
// when there is none, or exit 3.
int DriverPath(Context& c, const std::vector<FileDriver>& drivers,
               const std::vector<StateSection>& sections, RegView view, const std::string& name,
               const std::string& source, std::string& path) {
    for (const FileDriver& d : drivers) {
        if (SameDriver(*d.section, view, name)) {
            path = d.result.path;
            return kDone;
        }
    }
    for (const StateSection& s : sections) {
        if (s.kind == StateKind::RemoveDriver && SameDriver(s, view, name)) {
            return BadInput(c, "[" + StateHeading(s) + "] removes the driver that data source " +
                                   Quoted(source) + " names");
        }
    }
    Registration r;
    const std::int32_t status = ReadRegistration(c.registry, view, name, r);
    if (status != 0) return Refused(c, "reading the registration of " + Quoted(name), status);
    const RegistryValue* dll = FindValue(r.values, "Driver");
    if (!r.listed || !r.key || dll == nullptr ||
        (dll->type != RegType::String && dll->type != RegType::ExpandString)) {
        return BadInput(c, "data source " + Quoted(source) + " names the driver " + Quoted(name) +
                               ", which is not registered in the " + ViewName(view) +
                               " registry view and which the file does not install");
    }
    path = dll->type == RegType::ExpandString ? c.system.ExpandEnvironment(ValueText(*dll), view)
                                              : ValueText(*dll);
    return kDone;
}

// A part that removes the driver `name` from `view` by remove's rules: a
// driver this program holds the only share of, or one that is not whole, is
// deleted (the entry first, the key next, the share last); where others use
// it too, this program's share is given back (the share first, then the
// count down by one); a driver in use by others only is left alone. A key
// without Driver that holds values install does not write is kept.
int PlanDriverRemoval(Context& c, Plan& plan, RegView view, const std::string& name) {
    const std::string driver = text::TrimRight(name);
    Registration r;
    std::int32_t status = ReadRegistration(c.registry, view, driver, r);
    RegistryValue shareValue;
    std::optional<RegistryValue> share;
    if (status == 0) {
        status = c.registry.GetValue(view, RegRoot::LocalMachine, kSharesKey, driver, shareValue);
        if (status == 0) share = shareValue;
        if (status == kNotFound) status = 0;
    }
    if (status != 0) return Refused(c, "reading the registration of " + Quoted(driver), status);
    const Place place = SystemPlace(view);
    const std::string key = DriverKey(driver);
    if (r.translator) {
        return BadInput(c, KeyText(place, key) +
                               " is an ODBC translator's key, not a driver's; nothing was written");
    }
    plan.Begin("Driver " + Quoted(Shown(driver)) + " (" + ViewName(view) + " view)",
               json{{"name", driver}, {"view", ViewName(view)}});
    plan.parts.back().quiet = "not registered; nothing to remove";
    const RemovalOutcome outcome = DecideRemoval(r, share, view, false);
    if (outcome == RemovalOutcome::InUse) {
        // A key without a count, or with one that is no DWORD, is one installation.
        const RegistryValue* count = FindValue(r.values, "UsageCount");
        const std::uint32_t uses =
            count != nullptr && count->type == RegType::Dword && count->data.size() == 4
                ? DwordNumber(*count)
                : 1;
        plan.parts.back().quiet = "used by " + text::Decimal(uses) +
                                  " installations (UsageCount) and this program holds no "
                                  "share of it; left alone";
        return kDone;
    }
    if (outcome == RemovalOutcome::ShareReturned) {
        // Only a DWORD count above one has a share to give back.
        const RegistryValue* count = FindValue(r.values, "UsageCount");
        plan.Add({place, kSharesKey, driver, false, share, std::nullopt, {}});
        Change down{place, key, "UsageCount", false, *count, DwordValue(DwordNumber(*count) - 1),
                    {}};
        down.step = -1;
        plan.Add(down);
        return kDone;
    }
    bool own = r.subkeys.empty();
    for (const NamedValue& v : r.values) own = own && IsInstallValue(v.name);
    const bool deleteKey = r.key && (FindValue(r.values, "Driver") != nullptr || own);
    if (r.listed) plan.Add({place, kDriverListKey, driver, false, r.entry, std::nullopt, {}});
    if (deleteKey) plan.Add({place, key, "", true, std::nullopt, std::nullopt, r.values});
    if (share) plan.Add({place, kSharesKey, driver, false, share, std::nullopt, {}});
    if (r.key && !deleteKey) {
        Warn(c, KeyText(place, key) +
                    " holds no Driver value and other data, so it is not a driver's key: it was "
                    "left alone");
    }
    return kDone;
}

// The worse of two of check's exit codes: 4 over 1 over 0.
int Worse(int a, int b) {
    if (a == kNeedsAdministrator || b == kNeedsAdministrator) return kNeedsAdministrator;
    return a == kProblem || b == kProblem ? kProblem : kDone;
}

}  // namespace

int StateExport(const Arguments& args, Context& c) {
    std::vector<RegView> views = Views(c.registry);
    if (!args.view.empty()) {
        const RegView view = args.view == "64" ? RegView::Bits64 : RegView::Bits32;
        if (view == RegView::Bits64 && !c.registry.HasSeparateViews()) {
            return BadInput(c, "this Windows has one registry view: --view 64 names none");
        }
        views = {view};
    }
    // --view and --user choose the places; neither, every place.
    const bool system = !args.view.empty() || !args.user;
    const bool user = args.user || args.view.empty();
    // --name and --dsn choose what; neither, everything.
    const bool drivers = !args.names.empty() || args.dataSources.empty();
    const bool sources = !args.dataSources.empty() || args.names.empty();

    std::vector<StateSection> driverSections;
    if (drivers && system) {
        for (RegView view : views) {
            if (int code = ReadDrivers(c, view, driverSections)) return code;
        }
    }
    if (drivers) {
        if (int code = Choose(c, driverSections, args.names, "driver")) return code;
    }
    std::vector<StateSection> sourceSections;
    if (sources) {
        std::vector<std::pair<bool, RegView>> places;
        if (system) {
            for (RegView view : views) places.emplace_back(false, view);
        }
        if (user) places.emplace_back(true, RegView::Bits32);
        for (const auto& place : places) {
            std::vector<DataSourceTemplate> found;
            if (int code = ExportableDataSources(c, place.first, place.second, found)) return code;
            for (DataSourceTemplate& t : found) {
                const std::string problem = StateDriverNameProblem(t.driver);
                if (!problem.empty()) {
                    Warn(c, "data source " + Quoted(t.name) + " is left out: its driver's name " +
                                Quoted(t.driver) + " cannot be carried: " + problem);
                    continue;
                }
                StateSection s{StateKind::DataSource,
                               place.first ? StateScope::User : ScopeOf(place.second),
                               t.name,
                               {}};
                s.values.emplace_back(kDriverValueName, t.driver);
                s.values.insert(s.values.end(), t.attributes.begin(), t.attributes.end());
                sourceSections.push_back(std::move(s));
            }
        }
        if (int code = Choose(c, sourceSections, args.dataSources, "data source")) return code;
    }
    std::vector<StateSection> all = std::move(driverSections);
    all.insert(all.end(), sourceSections.begin(), sourceSections.end());
    if (all.empty()) Warn(c, "there is nothing to export");
    // The file is UTF-8 wherever it goes, as a JSON document is.
    c.output.out += WriteStateFile(all);
    c.output.json = true;
    return kDone;
}

int ApplyState(const Arguments& args, Context& c) {
    std::string bytes;
    if (int code = ReadTextFile(c, args.file, bytes)) return code;
    std::vector<StateSection> sections;
    std::string error;
    if (!ReadStateFile(bytes, sections, error)) {
        return BadInput(c, args.file + ": " + error + "; nothing was written");
    }
    // Every check that needs no registry comes first: a bad file writes nothing.
    std::vector<FileDriver> drivers;
    for (const StateSection& s : sections) {
        if (s.scope == StateScope::Bits64 && !c.registry.HasSeparateViews()) {
            return BadInput(c, "[" + StateHeading(s) +
                                   "]: this Windows has one registry view; nothing was written");
        }
        if (s.kind != StateKind::Driver) continue;
        FileDriver d{&s, RequestOf(s), {}};
        if (int code = CheckDriverRequest(c, d.request, d.result)) {
            c.output.err += "Nothing was written: [" + Shown(StateHeading(s)) + "] asks for it.\n";
            return code;
        }
        drivers.push_back(std::move(d));
    }

    const bool writes = !args.dryRun && !args.check;
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, !writes)) return code;
    Plan plan;
    int verdict = kDone;
    for (FileDriver& d : drivers) {
        Plan one;
        if (int code = PlanDriverInstall(c, d.request, one, d.result)) return code;
        verdict = Worse(verdict, d.result.exit);
        if (Differs(d.result)) {
            Append(plan, one);
        } else {
            // As asked already: left alone, its count untouched.
            plan.Begin(one.parts.front().heading, one.parts.front().about);
        }
    }
    for (const StateSection& s : sections) {
        if (s.kind != StateKind::DataSource) continue;
        const Place place = PlaceOf(s.scope);
        const std::string& driver = *StateValue(s, kDriverValueName);
        std::string path;
        if (int code = DriverPath(c, drivers, sections, place.view, driver, s.name, path)) {
            return code;
        }
        DataSourceNow now;
        if (int code = ReadDataSource(c, place, s.name, now)) return code;
        std::vector<NamedValue> attributes;
        for (const auto& v : s.values) {
            if (!SameName(v.first, kDriverValueName)) {
                attributes.push_back({v.first, StringValue(v.second)});
            }
        }
        PlanDataSource(plan, place, s.name, now, path, attributes, driver);
    }
    for (const StateSection& s : sections) {
        if (s.kind != StateKind::RemoveDataSource) continue;
        const Place place = PlaceOf(s.scope);
        DataSourceNow now;
        if (int code = ReadDataSource(c, place, s.name, now)) return code;
        PlanDataSourceRemoval(plan, place, s.name, now);
    }

    // Drivers last: no data source of the file names one it removes.
    for (const StateSection& s : sections) {
        if (s.kind != StateKind::RemoveDriver) continue;
        if (int code = PlanDriverRemoval(c, plan, ScopeView(s.scope), s.name)) return code;
    }

    if (writes && plan.Changed()) {
        if (int code = Apply(c, plan)) return code;
    }
    const bool changed = plan.Changed();
    // --check: drift is 1; a machine as asked gets check's verdict of its drivers.
    const int exit = args.check ? (changed ? kProblem : verdict) : verdict;
    if (args.json) {
        PrintJson(c, {{"command", "apply"},
                      {"dryRun", !writes},
                      {"changed", changed},
                      {"parts", PartsJson(plan)},
                      {"check", args.check},
                      {"outcome", !changed ? "unchanged"
                                  : writes ? "applied"
                                           : "would-apply"}});
        return exit;
    }
    Output scratch;
    Context plain{c.registry, c.files, c.system, scratch};
    Report(plain, plan, false, args.dryRun, "apply", "parts");
    c.output.out += scratch.out;
    const std::string file = Shown(args.file);
    if (args.check) {
        c.output.out += changed ? "Check: apply would make the changes above.\n"
                                : "Check: the machine matches " + file + ".\n";
    } else if (!changed) {
        c.output.out += "Unchanged: the machine matches " + file + ".\n";
    } else if (writes) {
        c.output.out += "Applied: the machine matches " + file + ".\n";
    }
    // A driver this run would install is told of as after the install; one
    // that matches the file already, as check tells of it.
    for (const FileDriver& d : drivers) {
        c.output.out += DriverVerdictLines(d.result.name, d.result.found, d.result.exit,
                                           !writes && Differs(d.result));
    }
    return exit;
}

}  // namespace tolvane::console
