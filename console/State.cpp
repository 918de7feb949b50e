// state export and apply. Export reads each place chosen and writes what the
// state file can carry, naming on standard error each value it leaves out.
#include "console/State.h"

#include <utility>

#include "base/Text.h"
#include "console/DataSourcePlan.h"
#include "odbc/DataSourceValues.h"
#include "odbc/DriverValues.h"
#include "odbc/Registration.h"
#include "odbc/StateFile.h"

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

}  // namespace tolvane::console
