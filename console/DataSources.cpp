// The data source commands and remove --view 64. Each one checks first,
// then reads what is there and plans its registry changes as values (each
// with its data before and after), so that a dry run prints the very plan
// that a real run applies. A real run holds the writers' lock, makes the
// list entry its commit point (taken away first when a listed data source
// changes, written last), reads every change back, and on any failure
// takes back exactly its own changes.
#include "console/DataSources.h"

#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "base/Text.h"
#include "console/ChangeLines.h"
#include "console/DataSourcePlan.h"
#include "console/DriverInstall.h"
#include "console/Findings.h"
#include "console/Json.h"
#include "console/Messages.h"
#include "console/Plan.h"
#include "odbc/DataSourceValues.h"
#include "odbc/DriverValues.h"
#include "odbc/OdbcIniFile.h"
#include "odbc/RegistryPlan.h"
#include "odbc/StatusText.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace tolvane::console {

namespace {

using nlohmann::json;

// Run ends every line in CR LF.
constexpr char kEol[] = "\n";
void Say(Context& c, const std::string& line) { c.output.out += line + kEol; }

int Bad(Context& c, const std::string& message) { return BadInput(c, message); }

int Denied(Context& c, const std::string& what, std::int32_t status) {
    return Refused(c, what, status);
}

void Warn(Context& c, const std::string& message) { c.output.err += "warning: " + message + kEol; }

std::string Quoted(const std::string& s) { return "\"" + Shown(s) + "\""; }

json ValueJson(const std::optional<RegistryValue>& value) {
    return console::ValueJson(value ? &*value : nullptr);
}

const RegistryValue* Ptr(const std::optional<RegistryValue>& v) { return v ? &*v : nullptr; }

// A driver registered in a view: its name as "ODBC Drivers" lists it, and
// its DLL's path as its key holds it (expanded, for REG_EXPAND_SZ).
struct DriverFound {
    std::string name;
    std::string path;
};

// Exit 2 unless `driver` is registered in `view` with a Driver DLL there,
// and, unless `force`, one of that view's machine.
int HealthyDriver(Context& c, const std::string& driver, DriverFound& found, bool force = false,
                  RegView view = kDriverView) {
    if (text::IsBlank(driver) || !IsSafeDriverName(driver)) {
        return Bad(c, Quoted(driver) + " cannot be a driver name");
    }
    const std::string in = std::string(" in the ") + ViewName(view) + " registry view";
    std::vector<NamedValue> listed;
    std::int32_t status =
        c.registry.ListValues(view, RegRoot::LocalMachine, kDriverListKey, listed);
    if (status != 0 && status != kNotFound) {
        return Denied(c, "reading " + KeyName(RegRoot::LocalMachine, kDriverListKey), status);
    }
    found.name.clear();
    for (const NamedValue& v : listed) {
        if (SameName(v.name, text::TrimRight(driver))) found.name = v.name;
    }
    const std::string install = std::string("install it first: TolvaneCmd install ") +
                                (view == RegView::Bits64 ? "--view 64 " : "") +
                                "--dll PATH --name " + QuotedArgument(text::TrimRight(driver));
    if (found.name.empty()) {
        return Bad(c, "the driver " + Quoted(driver) + " is not registered" + in + "; " + install);
    }
    const std::string key = DriverKeyPath(found.name);
    RegistryValue dll;
    status = c.registry.GetValue(view, RegRoot::LocalMachine, key, "Driver", dll);
    if (status == kNotFound) {
        return Bad(c, "the driver " + Quoted(found.name) + " has no Driver value in " +
                          KeyText(SystemPlace(view), key) + "; " + install);
    }
    if (status != 0) return Denied(c, "reading " + KeyText(SystemPlace(view), key), status);
    if (dll.type != RegType::String && dll.type != RegType::ExpandString) {
        return Bad(c, "the driver " + Quoted(found.name) + "'s Driver value is " +
                          Shown(Describe(&dll)) + ", not a path");
    }
    // A data source's Driver is a plain path, as the ODBC administrator
    // writes it: a REG_EXPAND_SZ registration's path is expanded.
    found.path = dll.type == RegType::ExpandString
                     ? c.system.ExpandEnvironment(ValueText(dll), view)
                     : ValueText(dll);
    const std::string& seen = found.path;
    const DllVerdict verdict = JudgeDll(c, seen, view);
    if (verdict.code != nullptr && !force) {
        return Bad(c, "the driver " + Quoted(found.name) + " is not healthy" + in + " (" +
                          verdict.code + "): " + Shown(DllMessage(verdict)));
    }
    return kDone;
}

// Exit 2 when check finds a problem with the driver in `view`, as `check
// --name` (or `check --view 64 --name`) would: a data source of a driver
// that does not load fails its programs.
int CheckedDriver(Context& c, const std::string& name, RegView view = kDriverView) {
    Findings found;
    const bool in64 = view == RegView::Bits64;
    if (int code = in64 ? CheckDriver64(c, name, found) : CheckDriver(c, name, nullptr, found)) {
        return code;
    }
    if (found.problems.empty()) return kDone;
    std::string codes;
    for (const Problem& p : found.problems) codes += (codes.empty() ? "" : ", ") + p.code;
    return Bad(
        c, "the driver " + Quoted(name) + " is not healthy in the " + ViewName(view) +
               " registry view (" + codes + "): " + Shown(ProblemMessage(found.problems.front())) +
               "; TolvaneCmd check " + (in64 ? "--view 64 " : "") + "--name " +
               QuotedArgument(name) + " tells more, and --force adds the data source anyway");
}

// Whether a healthy registration of `driver` in the 64-bit view serves the
// 64-bit programs that read its data sources there: `check --view 64`
// finds no problem with it. 0, or the exit code of a refusal, said.
int Serves64(Context& c, const std::string& driver, bool& serves) {
    serves = false;
    if (!c.registry.HasSeparateViews()) return kDone;
    // A name that can be no driver's has no registration to judge.
    Output scratch;
    Context quiet{c.registry, c.files, c.system, scratch};
    if (CheckName(quiet, text::TrimRight(driver), false) != kDone) return kDone;
    Findings found;
    if (int code = CheckDriver64(c, driver, found)) return code;
    serves = found.problems.empty();
    return kDone;
}

using Current = DataSourceNow;

int ReadSource(Context& c, const Place& p, const std::string& name, Current& s) {
    const std::string path = DataSourceKeyPath(name);
    std::int32_t status = c.registry.ListValues(p.view, p.root, path, s.values);
    s.key = status == 0;
    if (s.key) {
        std::vector<std::string> subkeys;
        status = c.registry.ListSubkeys(p.view, p.root, path, subkeys);
        s.subkeys = !subkeys.empty();
    }
    if (status != 0 && status != kNotFound) return Denied(c, "reading " + KeyText(p, path), status);
    std::vector<NamedValue> entries;
    status = c.registry.ListValues(p.view, p.root, kDataSourceListKey, entries);
    if (status != 0 && status != kNotFound) {
        return Denied(c, "reading " + KeyText(p, kDataSourceListKey), status);
    }
    for (const NamedValue& e : entries) {
        if (SameName(e.name, name)) {
            s.listed = true;
            s.listedAs = e.name;
            s.entry = e.value;
        }
    }
    return kDone;
}

std::string Heading(const std::string& name, const Place& p) {
    return "Data source " + Quoted(name) + " (" + PlaceText(p) + ")";
}

json About(const std::string& name, const Place& p) {
    json about = PlaceJson(p);
    about["name"] = name;
    return about;
}

// The changes that make the data source hold exactly `values` and be listed
// with `entry`. A listed one whose values change is taken off the list first
// and put back last, so that a stop midway never leaves the driver manager a
// listed data source with mixed values.
void PlanSource(Plan& plan, const Place& p, const std::string& name, const Current& now,
                const std::vector<NamedValue>& values, const RegistryValue& entry) {
    const std::string path = DataSourceKeyPath(name);
    std::vector<Change> changes;
    for (const NamedValue& v : values) {
        const RegistryValue* old = FindValue(now.values, v.name);
        if (old == nullptr)
            changes.push_back(Change{p, path, v.name, false, std::nullopt, v.value, {}});
        if (old != nullptr && *old != v.value) {
            changes.push_back(Change{p, path, v.name, false, *old, v.value, {}});
        }
    }
    for (const NamedValue& v : now.values) {
        if (FindValue(values, v.name) == nullptr) {
            changes.push_back(Change{p, path, v.name, false, v.value, std::nullopt, {}});
        }
    }
    // An entry keeps the spelling it has.
    const std::string listedAs = now.listed ? now.listedAs : name;
    const bool unlist = now.listed && !changes.empty();
    if (unlist)
        plan.Add(Change{p, kDataSourceListKey, listedAs, false, now.entry, std::nullopt, {}});
    for (Change& ch : changes) plan.Add(std::move(ch));
    if (unlist || !now.listed) {
        plan.Add(Change{p, kDataSourceListKey, listedAs, false, std::nullopt, entry, {}});
    } else if (now.entry != entry) {
        plan.Add(Change{p, kDataSourceListKey, listedAs, false, now.entry, entry, {}});
    }
}

// The entry first, then the key: a stop midway leaves an unlisted key,
// which the driver manager ignores.
void PlanRemoval(Plan& plan, const Place& p, const std::string& name, const Current& now) {
    if (now.listed) {
        plan.Add({p, kDataSourceListKey, now.listedAs, false, now.entry, std::nullopt, {}});
    }
    if (now.key)
        plan.Add({p, DataSourceKeyPath(name), "", true, std::nullopt, std::nullopt, now.values});
}

// Driver first, then the attributes in their order.
std::vector<NamedValue> SourceValues(const std::string& dllPath,
                                     const std::vector<NamedValue>& attributes) {
    std::vector<NamedValue> values{{kDriverValueName, StringValue(dllPath)}};
    values.insert(values.end(), attributes.begin(), attributes.end());
    return values;
}

Place PlaceOf(const Arguments& args) {
    return args.user ? UserPlace() : SystemPlace(args.view64 ? RegView::Bits64 : kDriverView);
}

// Exit 2 for --view 64 on a Windows with one registry view, where there is
// no 64-bit view to work in.
int CheckView(Context& c, const Arguments& args) {
    if (!args.view64 || c.registry.HasSeparateViews()) return kDone;
    return Bad(c,
               "this Windows has one registry view, so there are no data sources of a 64-bit "
               "view; without --view 64 the command works in the one view");
}

// "system data source "Sales" in the 32-bit view" or "user data source "Mine"".
std::string Named(const std::string& name, const Place& p) {
    return std::string(IsUser(p) ? "user" : "system") + " data source " + Quoted(name) +
           (IsUser(p) ? "" : std::string(" in the ") + ViewName(p.view) + " view");
}

int Add(const Arguments& args, Context& c) {
    const Place place = PlaceOf(args);
    if (args.view64 && !c.registry.HasSeparateViews()) {
        return Bad(c,
                   "this Windows has one registry view, so there is no 64-bit view to add a data "
                   "source to; dsn add without --view adds it in the one view");
    }
    const std::string problem = DataSourceNameProblem(args.name);
    if (!problem.empty()) {
        return Bad(c, Quoted(args.name) + " cannot be a data source name: " + problem);
    }
    std::vector<NamedValue> attributes;
    for (const std::string& setting : args.settings) {
        const std::string key = setting.substr(0, setting.find('='));
        const std::string value = setting.substr(setting.find('=') + 1);
        const std::string wrong = AttributeProblem(key, value);
        if (!wrong.empty()) return Bad(c, "--set " + Quoted(setting) + ": " + wrong);
        if (FindValue(attributes, key) != nullptr) {
            return Bad(c, "--set gives " + Quoted(key) + " twice");
        }
        attributes.push_back({key, StringValue(value)});
    }
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    DriverFound driver;
    if (int code = HealthyDriver(c, args.driver, driver, args.force, place.view)) return code;
    if (!args.force) {
        if (int code = CheckedDriver(c, driver.name, place.view)) return code;
    }
    Current now;
    if (int code = ReadSource(c, place, args.name, now)) return code;
    Plan plan;
    plan.Begin(Heading(args.name, place), About(args.name, place));
    PlanSource(plan, place, args.name, now, SourceValues(driver.path, attributes),
               StringValue(driver.name));
    return Finish(c, plan, args.json, args.dryRun, "dsn add", "dataSources");
}

int RemoveByDriver(const Arguments& args, Context& c);

int RemoveSource(const Arguments& args, Context& c) {
    if (int code = CheckView(c, args)) return code;
    if (args.driverGiven) return RemoveByDriver(args, c);
    const Place place = PlaceOf(args);
    const std::string problem = DataSourceKeyProblem(args.name);
    if (!problem.empty()) {
        return Bad(c, Quoted(args.name) + " cannot be a data source name: " + problem);
    }
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    Current now;
    if (int code = ReadSource(c, place, args.name, now)) return code;
    Plan plan;
    plan.Begin(Heading(args.name, place), About(args.name, place));
    plan.parts.back().quiet = "not there; nothing to remove";
    PlanRemoval(plan, place, args.name, now);
    return Finish(c, plan, args.json, args.dryRun, "dsn remove", "dataSources");
}

// The attributes that dsn set writes, in the order given: a value, or none
// for one to delete.
struct Setting {
    std::string key;
    std::optional<RegistryValue> value;
};

int SetAttributes(const Arguments& args, Context& c) {
    if (int code = CheckView(c, args)) return code;
    const Place place = PlaceOf(args);
    const std::string problem = DataSourceKeyProblem(args.name);
    if (!problem.empty()) {
        return Bad(c, Quoted(args.name) + " cannot be a data source name: " + problem);
    }
    std::vector<Setting> settings;
    for (const std::string& setting : args.settings) {
        const std::string key = setting.substr(0, setting.find('='));
        const std::string value = setting.substr(setting.find('=') + 1);
        if (SameName(key, kDriverValueName)) {
            // The driver's DLL and its entry go together: another command
            // writes them both from the driver's registration.
            return Bad(c, "--set " + Quoted(setting) +
                              ": \"Driver\" names the driver, not an attribute; dsn add --name " +
                              QuotedArgument(args.name) +
                              " --driver NAME writes the data source anew for another driver "
                              "(--force for a driver check finds a problem with), and dsn move "
                              "takes a 64-bit view's data source to its driver in the 32-bit view");
        }
        const std::string wrong = AttributeProblem(key, value);
        if (!wrong.empty()) return Bad(c, "--set " + Quoted(setting) + ": " + wrong);
        for (const Setting& s : settings) {
            if (SameName(s.key, key)) return Bad(c, "--set gives " + Quoted(key) + " twice");
        }
        settings.push_back(
            {key, value.empty() ? std::nullopt : std::optional<RegistryValue>(StringValue(value))});
    }
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    Current now;
    if (int code = ReadSource(c, place, args.name, now)) return code;
    if (!now.key) {
        return Bad(c, "there is no " + Named(args.name, place) +
                          (now.listed ? "; \"ODBC Data Sources\" lists it, but it has no key of "
                                        "its own: dsn add writes it whole"
                                      : std::string()));
    }
    // The key's values change one by one; its entry in "ODBC Data Sources"
    // stays as it is, since the driver does not change.
    const std::string path = DataSourceKeyPath(args.name);
    Plan plan;
    plan.Begin(Heading(args.name, place), About(args.name, place));
    for (const Setting& s : settings) {
        const NamedValue* old = nullptr;
        for (const NamedValue& v : now.values) {
            if (SameName(v.name, s.key)) old = &v;
        }
        const std::optional<RegistryValue> before =
            old != nullptr ? std::optional<RegistryValue>(old->value) : std::nullopt;
        if (before == s.value) continue;
        // An existing value keeps the spelling of its name.
        plan.Add({place, path, old != nullptr ? old->name : s.key, false, before, s.value, {}});
    }
    return Finish(c, plan, args.json, args.dryRun, "dsn set", "dataSources");
}

int Move(const Arguments& args, Context& c) {
    const std::string& name = args.name;
    const std::string problem = DataSourceKeyProblem(name);
    if (!problem.empty()) return Bad(c, Quoted(name) + " cannot be a data source name: " + problem);
    const Place to = SystemPlace(RegView::Bits32);
    const Place from = SystemPlace(RegView::Bits64);
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    Current there;
    if (int code = ReadSource(c, to, name, there)) return code;
    Current here;
    if (c.registry.HasSeparateViews()) {
        if (int code = ReadSource(c, from, name, here)) return code;
    }
    Plan plan;
    if (!here.Exists()) {
        if (!there.Exists()) {
            return Bad(c, "there is no system data source " + Quoted(name) +
                              " in the 64-bit view nor in the 32-bit view");
        }
        plan.Begin(Heading(name, to), About(name, to));
        plan.parts.back().quiet = "only in the 32-bit view; nothing to move";
        return Finish(c, plan, args.json, args.dryRun, "dsn move", "dataSources");
    }
    const std::string in64 = "the data source " + Quoted(name) + " of the 64-bit view ";
    if (!here.listed) {
        return Bad(c, in64 + "is not listed in \"ODBC Data Sources\", so its driver is unknown");
    }
    if (!here.key) return Bad(c, in64 + "has no key of its own");
    if (here.subkeys) return Bad(c, in64 + "has subkeys, which move does not carry");
    if (!ValueProblem(here.entry).empty()) {
        return Bad(c, in64 + "names its driver with " + Shown(Describe(&here.entry)));
    }
    // 64-bit programs read it where it is: a healthy 64-bit registration
    // serves them, and a move would take it away.
    bool serves = false;
    if (int code = Serves64(c, ValueText(here.entry), serves)) return code;
    if (serves && !args.force) {
        return Bad(c, in64 + "is served there by a healthy 64-bit registration of " +
                          Quoted(ValueText(here.entry)) +
                          "; moving it would take it from the 64-bit programs, which read only "
                          "the 64-bit view. Nothing was written; " +
                          MoveCommand(name) + " --force moves it all the same");
    }
    DriverFound driver;
    if (int code = HealthyDriver(c, ValueText(here.entry), driver)) return code;
    std::vector<NamedValue> attributes;
    for (const NamedValue& v : here.values) {
        if (!SameName(v.name, kDriverValueName)) attributes.push_back(v);
    }
    const std::vector<NamedValue> values = SourceValues(driver.path, attributes);
    if (there.Exists()) {
        bool same = there.key && there.listed && there.entry == here.entry &&
                    there.values.size() == values.size();
        for (const NamedValue& v : values) {
            const RegistryValue* old = FindValue(there.values, v.name);
            same = same && old != nullptr && *old == v.value;
        }
        if (!same) {
            return Bad(c, "the 32-bit view has a different data source " + Quoted(name) +
                              "; remove one of the two first (TolvaneCmd dsn remove --name " +
                              QuotedArgument(name) + " removes the 32-bit one)");
        }
    }
    plan.Begin(Heading(name, to), About(name, to));
    plan.parts.back().quiet = "already there, the same";
    if (!there.Exists()) PlanSource(plan, to, name, there, values, here.entry);
    plan.Begin(Heading(name, from), About(name, from));
    PlanRemoval(plan, from, name, here);
    return Finish(c, plan, args.json, args.dryRun, "dsn move", "dataSources");
}

// Every data source of a place: the listed ones in the list's order, then
// the keys that the list leaves out.
struct Listed {
    std::string name;
    Current now;
};

int ReadAll(Context& c, const Place& p, std::vector<Listed>& all) {
    std::vector<NamedValue> entries;
    std::int32_t status = c.registry.ListValues(p.view, p.root, kDataSourceListKey, entries);
    if (status != 0 && status != kNotFound) {
        return Denied(c, "reading " + KeyText(p, kDataSourceListKey), status);
    }
    std::vector<std::string> keys;
    status = c.registry.ListSubkeys(p.view, p.root, kOdbcIniKey, keys);
    if (status != 0 && status != kNotFound)
        return Denied(c, "reading " + KeyText(p, kOdbcIniKey), status);
    std::vector<std::string> names;
    for (const NamedValue& e : entries) names.push_back(e.name);
    for (const std::string& k : keys) {
        bool listed = false;
        for (const NamedValue& e : entries) listed = listed || SameName(e.name, k);
        if (!listed && DataSourceKeyProblem(k).empty()) names.push_back(k);
    }
    for (const std::string& name : names) {
        Listed one{name, {}};
        if (DataSourceKeyProblem(name).empty()) {
            if (int code = ReadSource(c, p, name, one.now)) return code;
        } else {
            // A listed name that cannot be a key of its own.
            for (const NamedValue& e : entries) {
                if (e.name == name) one.now.entry = e.value;
            }
            one.now.listed = true;
        }
        all.push_back(std::move(one));
    }
    return kDone;
}

std::vector<Place> AllPlaces(Context& c) {
    std::vector<Place> places;
    for (RegView view : Views(c.registry)) places.push_back(SystemPlace(view));
    places.push_back(UserPlace());
    return places;
}

std::string Count(std::size_t n) {
    return n == 0 ? "none"
                  : text::Decimal(static_cast<long long>(n)) + " data source" + (n == 1 ? "" : "s");
}

// The driver a data source names in "ODBC Data Sources", compared as the
// registry compares names; a data source without an entry names none.
bool OfDriver(const Listed& one, const std::string& driver) {
    return one.now.listed && ValueProblem(one.now.entry).empty() &&
           SameName(ValueText(one.now.entry), driver);
}

// Exit 2 for a blank driver name, which no data source can name.
int CheckDriverName(Context& c, const Arguments& args) {
    if (!text::IsBlank(args.driver)) return kDone;
    return Bad(c, Quoted(args.driver) + " cannot be a driver name");
}

int ListSources(const Arguments& args, Context& c) {
    if (args.driverGiven) {
        if (int code = CheckDriverName(c, args)) return code;
    }
    const std::string driver = text::TrimRight(args.driver);
    json rows = json::array();
    for (const Place& p : AllPlaces(c)) {
        std::vector<Listed> all;
        if (int code = ReadAll(c, p, all)) return code;
        if (args.driverGiven) {
            std::vector<Listed> chosen;
            for (Listed& one : all) {
                if (OfDriver(one, driver)) chosen.push_back(std::move(one));
            }
            all = std::move(chosen);
        }
        if (!args.json) {
            Say(c,
                (IsUser(p) ? std::string("User data sources in HKCU, shared by 32-bit and 64-bit "
                                         "programs: ")
                           : std::string("System data sources, ") + ViewName(p.view) + " view: ") +
                    Count(all.size()));
        }
        for (const Listed& one : all) {
            const bool named = one.now.listed && ValueProblem(one.now.entry).empty();
            const std::string driver = named ? ValueText(one.now.entry) : std::string();
            if (args.json) {
                json values = json::array();
                for (const NamedValue& v : one.now.values) {
                    json value = ValueJson(v.value);
                    value["name"] = v.name;
                    values.push_back(value);
                }
                json row = About(one.name, p);
                row["driver"] = named ? json(driver) : json(nullptr);
                row["listed"] = one.now.listed;
                row["keyExists"] = one.now.key;
                row["values"] = values;
                rows.push_back(row);
                continue;
            }
            // "  NAME: DRIVER", so that a batch file's for /f with delims=: finds
            // both; the details on lines of their own, further in.
            Say(c,
                "  " + Shown(one.name) + ": " +
                    (named            ? Shown(driver)
                     : one.now.listed ? "(driver named by " + Shown(Describe(&one.now.entry)) + ")"
                                      : std::string("(driver unknown)")));
            Say(c, std::string("    listed ") + (one.now.listed ? "yes" : "no") + ", key " +
                       (one.now.key ? "yes" : "no"));
            for (const NamedValue& v : one.now.values) {
                // Text as it is, as odbc.ini has it; another type named.
                const bool text = v.value.type == RegType::String && ValueProblem(v.value).empty();
                Say(c, "    " + Shown(v.name) + " = " +
                           Shown(text ? ValueText(v.value) : Describe(&v.value)));
            }
        }
    }
    if (args.json) PrintJson(c, {{"dataSources", rows}});
    return kDone;
}

// Every data source of the place that names the driver, as one plan: each
// one's entry first, then its key.
int RemoveByDriver(const Arguments& args, Context& c) {
    if (int code = CheckDriverName(c, args)) return code;
    const std::string driver = text::TrimRight(args.driver);
    const Place place = PlaceOf(args);
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    std::vector<Listed> all;
    if (int code = ReadAll(c, place, all)) return code;
    Plan plan;
    for (const Listed& one : all) {
        if (!OfDriver(one, driver)) continue;
        plan.Begin(Heading(one.name, place), About(one.name, place));
        PlanRemoval(plan, place, one.name, one.now);
    }
    if (plan.parts.empty() && !args.json) {
        Say(c, "No " + std::string(IsUser(place) ? "user" : "system") + " data source" +
                   (IsUser(place) ? "" : std::string(" of the ") + ViewName(place.view) + " view") +
                   " names the driver " + Quoted(driver) + "; nothing to remove");
        if (args.dryRun) c.output.out += DryRunLine();
        return kDone;
    }
    return Finish(c, plan, args.json, args.dryRun, "dsn remove", "dataSources");
}

// A data source as the template carries it; false, with a warning, when it
// cannot travel at all. Values that cannot travel are left out with a
// warning each.
bool Carry(Context& c, const Listed& one, DataSourceTemplate& out) {
    const std::string who = "data source " + Quoted(one.name);
    const std::string problem = DataSourceNameProblem(one.name);
    if (!problem.empty()) {
        Warn(c, who + " is left out: its name cannot be imported: " + problem);
        return false;
    }
    if (!one.now.listed) {
        Warn(c, who +
                    " is left out: \"ODBC Data Sources\" does not list it, so its driver is "
                    "unknown");
        return false;
    }
    const std::string driver = ValueText(one.now.entry);
    if (!ValueProblem(one.now.entry).empty() || text::IsBlank(driver) ||
        !IsSafeDriverName(driver) || !AttributeProblem("Name", driver).empty()) {
        Warn(c, who + " is left out: it names its driver with " + Shown(Describe(&one.now.entry)));
        return false;
    }
    if (!one.now.key) {
        Warn(c, who + " is left out: it has no key of its own");
        return false;
    }
    out = DataSourceTemplate{one.name, driver, {}};
    for (const NamedValue& v : one.now.values) {
        if (SameName(v.name, kDriverValueName)) continue;
        std::string why = ValueProblem(v.value);
        if (why.empty()) why = AttributeProblem(v.name, ValueText(v.value));
        if (!why.empty()) {
            Warn(c, who + ": the value " + Quoted(v.name) + " (" + Shown(Describe(&v.value)) +
                        ") is left out: " + why);
            continue;
        }
        out.attributes.emplace_back(v.name, ValueText(v.value));
    }
    return true;
}

int Export(const Arguments& args, Context& c) {
    const Place place = PlaceOf(args);
    std::vector<Listed> all;
    if (int code = ReadAll(c, place, all)) return code;
    std::vector<const Listed*> chosen;
    for (const std::string& name : args.names) {
        const Listed* found = nullptr;
        for (const Listed& one : all) {
            if (SameName(one.name, name)) found = &one;
        }
        if (found == nullptr) {
            return Bad(c, "there is no " + std::string(IsUser(place) ? "user" : "system") +
                              " data source " + Quoted(name) +
                              (IsUser(place) ? "" : " in the 32-bit view"));
        }
        bool twice = false;
        for (const Listed* one : chosen) twice = twice || one == found;
        if (!twice) chosen.push_back(found);
    }
    if (args.names.empty()) {
        for (const Listed& one : all) chosen.push_back(&one);
    }
    std::vector<DataSourceTemplate> sources;
    for (const Listed* one : chosen) {
        DataSourceTemplate source;
        if (Carry(c, *one, source)) sources.push_back(std::move(source));
    }
    if (sources.empty()) Warn(c, "there is no data source to export");
    // The file is UTF-8 wherever it goes, as a JSON document is.
    c.output.out += WriteTemplate(sources);
    c.output.json = true;
    return kDone;
}

int ReadFile(Context& c, const std::string& file, std::string& bytes) {
    const std::string path = c.files.FullPath(file);
    std::vector<std::uint8_t> chunk;
    // Up to the end of the file, however little each read gives.
    while (bytes.size() <= kMaxTemplateSize) {
        const std::size_t want = std::size_t{64} * 1024;
        std::int32_t status = c.files.ReadBytes(path, RegView::Native, bytes.size(), want, chunk);
        if (status != 0) return Bad(c, "cannot read " + Shown(path) + ": " + StatusText(status));
        if (chunk.empty()) break;
        bytes.append(chunk.begin(), chunk.end());
    }
    return kDone;
}

int Import(const Arguments& args, Context& c) {
    const Place place = PlaceOf(args);
    std::string bytes;
    if (int code = ReadFile(c, args.file, bytes)) return code;
    std::vector<DataSourceTemplate> sources;
    std::string error;
    if (!ReadTemplate(bytes, sources, error)) return Bad(c, Shown(args.file) + ": " + Shown(error));
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    std::map<std::string, DriverFound> drivers;  // by upper-case name
    Plan plan;
    for (const DataSourceTemplate& s : sources) {
        const std::string upper = text::Upper(text::TrimRight(s.driver));
        if (drivers.count(upper) == 0) {
            DriverFound found;
            if (int code = HealthyDriver(c, s.driver, found)) {
                c.output.err +=
                    "Nothing was written: " + Quoted(s.name) + " needs that driver." + kEol;
                return code;
            }
            drivers[upper] = found;
        }
        const DriverFound& driver = drivers[upper];
        Current now;
        if (int code = ReadSource(c, place, s.name, now)) return code;
        std::vector<NamedValue> attributes;
        for (const auto& a : s.attributes) attributes.push_back({a.first, StringValue(a.second)});
        plan.Begin(Heading(s.name, place), About(s.name, place));
        PlanSource(plan, place, s.name, now, SourceValues(driver.path, attributes),
                   StringValue(driver.name));
    }
    return Finish(c, plan, args.json, args.dryRun, "dsn import", "dataSources");
}

}  // namespace

int DataSources(const Arguments& args, Context& c) {
    switch (args.dsn) {
        case DsnCommand::List:
            return ListSources(args, c);
        case DsnCommand::Add:
            return Add(args, c);
        case DsnCommand::Remove:
            return RemoveSource(args, c);
        case DsnCommand::Move:
            return Move(args, c);
        case DsnCommand::Export:
            return Export(args, c);
        case DsnCommand::Import:
            return Import(args, c);
        case DsnCommand::Set:
            return SetAttributes(args, c);
        default:
            return Bad(c, "no dsn command given");
    }
}

int PlanSourcesOfDriver(Context& c, const std::string& driver, RegView view, SourcesOfDriver& out) {
    std::vector<Place> places{SystemPlace(view)};
    if (c.registry.HasSeparateViews()) {
        const RegView other = view == RegView::Bits64 ? RegView::Bits32 : RegView::Bits64;
        Registration r;
        const std::int32_t status = ReadRegistration(c.registry, other, driver, r);
        if (status != 0) {
            return Denied(c,
                          "reading the registration of " + Quoted(driver) + " in the " +
                              ViewName(other) + " view",
                          status);
        }
        if ((r.key || r.listed) && !r.translator) out.keptUser = ViewName(other);
    }
    if (out.keptUser.empty()) places.push_back(UserPlace());
    for (const Place& place : places) {
        std::vector<Listed> all;
        if (int code = ReadAll(c, place, all)) return code;
        for (const Listed& one : all) {
            if (!OfDriver(one, driver)) continue;
            out.plan.Begin(Heading(one.name, place), About(one.name, place));
            PlanRemoval(out.plan, place, one.name, one.now);
            out.removed.push_back({one.name, IsUser(place), place.view});
        }
    }
    return kDone;
}

void AddSourceParts(Plan& plan, const SourcesOfDriver& sources) {
    for (const Part& part : sources.plan.parts) {
        plan.Begin(part.heading, part.about);
        for (std::size_t i = part.first; i < part.first + part.count; ++i) {
            plan.Add(sources.plan.changes[i]);
        }
    }
}

bool IsRemoved(const SourcesOfDriver& sources, const DataSource& source) {
    for (const DataSource& s : sources.removed) {
        if (s.user == source.user && (s.user || s.view == source.view) &&
            SameName(s.name, source.name)) {
            return true;
        }
    }
    return false;
}

std::string KeptSourcesLine(const std::string& driver, const std::string& why,
                            const std::string& view) {
    const std::string left = "--with-data-sources: the data sources that name " + Quoted(driver);
    if (why == "in-use" || why == "share-returned") {
        return left +
               " were left alone: the driver stays registered for the other installations "
               "that use it";
    }
    if (why == "not-registered") {
        return left + " were left alone: this run deleted no registration of the driver";
    }
    return "--with-data-sources: the user's data sources that name " + Quoted(driver) +
           " were left alone: the driver stays registered in the " + view +
           " view, and programs of both views read them";
}

int RemoveFrom64BitView(const std::string& name, bool force, bool dryRun, bool asJson, Context& c,
                        bool withDataSources) {
    if (!c.registry.HasSeparateViews()) {
        return Bad(c,
                   "this Windows has one registry view, so there is no 64-bit registration to "
                   "remove; remove without --view works in the one view");
    }
    const std::string driver = text::TrimRight(name);
    // The names remove takes: an existing key is reached by any name Windows allows.
    Output scratch;
    Context quiet{c.registry, c.files, c.system, scratch};
    if (text::IsBlank(driver) || CheckName(quiet, name, false) != kDone) {
        return Bad(c, Quoted(name) + " cannot be a driver name");
    }
    const Place place = SystemPlace(RegView::Bits64);
    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, dryRun)) return code;
    const std::string key = DriverKey(driver);
    Registration r;
    std::int32_t status = ReadRegistration(c.registry, place.view, driver, r);
    if (status != 0) {
        return Denied(c, "reading the registration of " + Quoted(driver) + " in the 64-bit view",
                      status);
    }
    const std::vector<NamedValue>& values = r.values;
    const bool hasKey = r.key;
    const bool listed = r.listed;
    const RegistryValue& entry = r.entry;
    if (r.translator) {
        return Bad(c,
                   KeyText(place, key) + " is a translator's, not a driver's; it was left alone");
    }

    std::vector<DataSource> sources;
    status = FindDataSources(c.registry, driver, sources);
    if (status != 0) return Denied(c, "reading the data sources", status);

    Plan plan;
    json about = {{"name", driver}, {"view", "64-bit"}};
    plan.Begin("Driver " + Quoted(driver) + " (64-bit view)", about);
    plan.parts.back().quiet = "not registered in the 64-bit view; nothing to remove";
    // What remove's document says: the outcome, and a key kept as not a driver's.
    std::string outcome = "not-registered";
    bool kept = false;
    const RegistryValue* count = FindValue(values, "UsageCount");
    const bool counted =
        count != nullptr && count->type == RegType::Dword && count->data.size() == 4;
    // The share install --view 64 recorded: given back while others use the
    // driver too, and deleted with it.
    RegistryValue shareValue;
    status = c.registry.GetValue(place.view, place.root, kSharesKey, driver, shareValue);
    if (status != 0 && status != kNotFound) {
        return Denied(c, "reading " + KeyText(place, kSharesKey), status);
    }
    const std::optional<RegistryValue> share =
        status == 0 ? std::optional<RegistryValue>(shareValue) : std::nullopt;
    const RemovalOutcome decided = DecideRemoval(r, share, place.view, force);
    if (decided == RemovalOutcome::ShareReturned) {
        // The share goes first: stopped between the two, the count is one
        // too high, and the driver is never deleted while in use.
        outcome = "share-returned";
        plan.Add({place, kSharesKey, driver, false, share, std::nullopt, {}});
        Change down{place, key, "UsageCount", false, *count, DwordValue(DwordNumber(*count) - 1),
                    {}};
        down.step = -1;
        plan.Add(down);
    } else if (decided == RemovalOutcome::InUse) {
        outcome = "in-use";
        plan.parts.back().quiet = "still used by " + text::Decimal(DwordNumber(*count)) +
                                  " installations (UsageCount); left alone, --force removes it";
    } else {
        // A key without Driver is deleted only when nothing in it is
        // foreign: no value install does not write, and no subkey.
        bool ownValues = true;
        for (const NamedValue& v : values) ownValues = ownValues && IsInstallValue(v.name);
        const bool ownKey = ownValues && r.subkeys.empty();
        const bool deleteKey = hasKey && (FindValue(values, "Driver") != nullptr || ownKey);
        if (listed) plan.Add({place, kDriverListKey, driver, false, entry, std::nullopt, {}});
        if (deleteKey) plan.Add({place, key, "", true, std::nullopt, std::nullopt, values});
        // The share goes with the driver, last.
        if (share && (listed || deleteKey)) {
            plan.Add({place, kSharesKey, driver, false, share, std::nullopt, {}});
        }
        if (listed || deleteKey) outcome = "removed";
        kept = hasKey && !deleteKey;
        if (hasKey && !deleteKey) {
            Warn(c, KeyText(place, key) +
                        (ownValues ? std::string(" holds no Driver value and holds other keys; it "
                                                 "was left alone")
                                   : " holds no Driver value and values that install does not "
                                     "write; it was left alone"));
        }
    }
    // With --with-data-sources, the data sources naming a driver this run
    // deletes go in the same plan, after it; a driver that stays keeps them.
    SourcesOfDriver withSources;
    json leftBecause = nullptr;
    if (withDataSources && outcome == "removed") {
        if (int code = PlanSourcesOfDriver(c, driver, place.view, withSources)) return code;
        AddSourceParts(plan, withSources);
    } else if (withDataSources) {
        for (const DataSource& s : sources) {
            if (s.user || s.view == place.view) leftBecause = outcome;
        }
    }
    for (const DataSource& s : sources) {
        if ((s.user || s.view == RegView::Bits64) && !IsRemoved(withSources, s)) {
            Warn(c, "data source " + Quoted(s.name) + " (" +
                        (s.user ? std::string("user") : "system, 64-bit view") + ") names " +
                        Quoted(driver) + "; it was left alone" +
                        (s.user ? "" : "; move it with " + MoveCommand(s.name)));
            if (s.user && !withSources.keptUser.empty() && leftBecause.is_null()) {
                leftBecause = "registered-in-other-view";
            }
        }
    }
    if (withDataSources && !leftBecause.is_null()) {
        Warn(c, KeptSourcesLine(driver, leftBecause.get<std::string>(), withSources.keptUser));
    }
    if (!asJson) return Finish(c, plan, asJson, dryRun, "remove", "drivers");
    // The same document as remove's in the 32-bit view.
    if (!dryRun && plan.Changed()) {
        if (int code = Apply(c, plan)) return code;
    }
    json changes = json::array();
    json deletedKeys = json::array();
    for (const Net& n : NetChanges(plan, plan.parts.front())) {
        if (n.deletedKey) {
            deletedKeys.push_back(KeyName(n.place.root, n.path));
        } else {
            changes.push_back(ChangeJson(KeyName(n.place.root, n.path), ViewName(n.place.view),
                                         n.name, Ptr(n.before), Ptr(n.after)));
        }
    }
    json found = json::array();
    for (const DataSource& ds : sources) {
        if (IsRemoved(withSources, ds)) continue;
        found.push_back({{"name", ds.name},
                         {"scope", ds.user ? "user" : "system"},
                         {"view", ViewName(ds.view)}});
    }
    json document = {{"command", "remove"},
                     {"name", driver},
                     {"view", ViewName(place.view)},
                     {"dryRun", dryRun},
                     {"changed", plan.Changed()},
                     {"outcome", outcome},
                     {"usageCount", counted ? json(DwordNumber(*count)) : json(nullptr)},
                     {"values", changes},
                     {"deletedKeys", deletedKeys},
                     {"keptKey", kept ? json(KeyName(place.root, key)) : json(nullptr)},
                     {"dataSources", found}};
    if (withDataSources) {
        document["removedDataSources"] = PartsJson(withSources.plan);
        document["dataSourcesLeftBecause"] = leftBecause;
    }
    PrintJson(c, document);
    return kDone;
}

int ReadDataSource(Context& c, const Place& p, const std::string& name, DataSourceNow& now) {
    return ReadSource(c, p, name, now);
}

void PlanDataSource(Plan& plan, const Place& p, const std::string& name, const DataSourceNow& now,
                    const std::string& dllPath, const std::vector<NamedValue>& attributes,
                    const std::string& driverName) {
    plan.Begin(Heading(name, p), About(name, p));
    PlanSource(plan, p, name, now, SourceValues(dllPath, attributes), StringValue(driverName));
}

void PlanDataSourceRemoval(Plan& plan, const Place& p, const std::string& name,
                           const DataSourceNow& now) {
    plan.Begin(Heading(name, p), About(name, p));
    plan.parts.back().quiet = "not there; nothing to remove";
    PlanRemoval(plan, p, name, now);
}

int ReadTextFile(Context& c, const std::string& file, std::string& bytes) {
    return ReadFile(c, file, bytes);
}

int ExportableDataSources(Context& c, bool user, RegView view,
                          std::vector<DataSourceTemplate>& sources) {
    std::vector<Listed> all;
    if (int code = ReadAll(c, user ? UserPlace() : SystemPlace(view), all)) return code;
    for (const Listed& one : all) {
        DataSourceTemplate source;
        if (Carry(c, one, source)) sources.push_back(std::move(source));
    }
    return kDone;
}

std::string QuotedArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"%^&|<>()") == std::string::npos) {
        return argument;
    }
    // Quoted for the C run-time's splitting, and for cmd, which reads every
    // quote as a switch into or out of its quoted text and knows no
    // backslashes: its operators are escaped with ^ where cmd reads them
    // outside its quotes, and each % stands outside the quotes followed by a
    // quote, so that no variable name can follow it.
    std::string quoted = "\"";
    bool cmdQuoted = true;
    std::size_t backslashes = 0;
    for (char ch : argument) {
        if (ch == '\\') {
            ++backslashes;
            continue;
        }
        if (ch == '"') {
            // Backslashes before a quote are doubled, and the quote escaped.
            quoted.append(backslashes * 2 + 1, '\\');
            cmdQuoted = !cmdQuoted;
        } else if (ch == '%') {
            quoted.append(backslashes * 2, '\\');
            quoted += "\"%\"";
            backslashes = 0;
            continue;
        } else {
            quoted.append(backslashes, '\\');
            if (!cmdQuoted && std::strchr("^&|<>()", ch) != nullptr) quoted += '^';
        }
        backslashes = 0;
        quoted += ch;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string MoveCommand(const std::string& dataSource) {
    return "TolvaneCmd dsn move --name " + QuotedArgument(dataSource);
}

std::string DsnIn64BitViewMessage(const std::string& dataSource) {
    return "The system data source \"" + dataSource +
           "\" of the 64-bit view names it, but no 64-bit program can load this 32-bit driver; "
           "move it to the 32-bit view with: " +
           MoveCommand(dataSource);
}

std::string DsnUnhealthy64Message(const std::string& dataSource, const std::string& driver) {
    return "The system data source \"" + dataSource +
           "\" of the 64-bit view names it, but its 64-bit registration is not healthy "
           "(TolvaneCmd check --view 64 --name " +
           QuotedArgument(driver) +
           " says why); repair that, or move the data source to the 32-bit view with: " +
           MoveCommand(dataSource);
}

std::string NotIn64BitViewMessage(const std::string& driver) {
    return "It has no key and no entry in \"ODBC Drivers\" of the 64-bit view, so 64-bit "
           "programs do not see it; register its 64-bit build there with: TolvaneCmd install "
           "--view 64 --dll PATH --name " +
           QuotedArgument(driver);
}

std::string RemoveFrom64BitViewCommand(const std::string& driver) {
    return "TolvaneCmd remove --view 64 --name " + QuotedArgument(driver);
}

std::string Only64BitViewMessage(const std::string& driver) {
    return "It is registered in the 64-bit view only, which 32-bit programs do not see; install it "
           "in the 32-bit view (TolvaneCmd install --dll PATH --name " +
           QuotedArgument(driver) +
           "), then remove the 64-bit registration with: " + RemoveFrom64BitViewCommand(driver);
}

}  // namespace tolvane::console
