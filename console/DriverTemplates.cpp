// export and install --template: drivers' registrations as an
// odbcinst.ini-style template, and the template installed as one plan, all
// of its drivers or none, each by install's rules.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/Text.h"
#include "console/ChangeLines.h"
#include "console/Commands.h"
#include "console/DriverInstall.h"
#include "console/Json.h"
#include "console/Plan.h"
#include "odbc/DataSourceValues.h"
#include "odbc/DriverTemplate.h"
#include "odbc/DriverValues.h"
#include "odbc/OdbcIniFile.h"
#include "odbc/StatusText.h"
#include "platform/FileSystem.h"

namespace tolvane::console {

namespace {

std::string Quoted(const std::string& s) { return "\"" + Shown(s) + "\""; }

void Warn(Context& c, const std::string& message) { c.output.err += "warning: " + message + "\n"; }

// The attributes install writes when none is asked for, by name.
std::vector<std::string> DefaultAttributes() {
    std::vector<std::string> names;
    for (const RegistryWrite& w : DriverWrites("x", "x")) {
        if (w.path == kDriverListKey || w.name == "Driver" || w.name == "Setup" ||
            w.name == "UsageCount") {
            continue;
        }
        names.push_back(w.name);
    }
    return names;
}

// A Driver or Setup value as a template line carries it: a string's text,
// %VARIABLES% of a REG_EXPAND_SZ as they are.
std::optional<std::string> PathText(const RegistryValue& value) {
    if (value.type != RegType::String && value.type != RegType::ExpandString) return std::nullopt;
    const RegistryValue plain = StringValue(ValueText(value));
    if (!ValueProblem(plain).empty() || !DriverPathProblem(ValueText(value)).empty()) {
        return std::nullopt;
    }
    return ValueText(value);
}

// The driver as the template carries it; false, with a warning, when it
// cannot travel. Values that cannot travel are left out with a warning each.
bool Carry(Context& c, const std::string& name, const Registration& r, DriverTemplate& out) {
    const std::string who = "driver " + Quoted(name);
    const std::string problem = DriverSectionProblem(name);
    if (!problem.empty()) {
        Warn(c, who + " is left out: " + problem);
        return false;
    }
    const RegistryValue* driver = FindValue(r.values, "Driver");
    const std::optional<std::string> path = PathText(*driver);
    if (!path) {
        Warn(c, who + " is left out: its Driver value is " + Shown(Describe(driver)) +
                    ", not a path a template line can carry");
        return false;
    }
    out = DriverTemplate{name, *path, "", {}};
    if (const RegistryValue* setup = FindValue(r.values, "Setup")) {
        const std::optional<std::string> setupPath = PathText(*setup);
        if (setupPath) {
            out.setup = *setupPath;
        } else {
            Warn(c, who + ": its Setup value (" + Shown(Describe(setup)) +
                        ") is left out: it is not a path a template line can carry");
        }
    }
    for (const NamedValue& v : r.values) {
        if (SameName(v.name, "Driver") || SameName(v.name, "Setup") ||
            SameName(v.name, "UsageCount")) {
            continue;
        }
        std::string why = ValueProblem(v.value);
        if (why.empty()) why = DriverAttributeProblem(v.name, ValueText(v.value));
        if (why.empty() && ValueText(v.value).empty()) {
            why = "an empty value in a template leaves install's default out";
        }
        if (!why.empty()) {
            Warn(c, who + ": the value " + Quoted(v.name) + " (" + Shown(Describe(&v.value)) +
                        ") is left out: " + why);
            continue;
        }
        out.attributes.emplace_back(v.name, ValueText(v.value));
    }
    // A default that the driver lacks stays out when the template is installed.
    for (const std::string& d : DefaultAttributes()) {
        if (FindValue(r.values, d) == nullptr) out.attributes.emplace_back(d, "");
    }
    return true;
}

int ReadTemplateFile(Context& c, const std::string& file, std::string& bytes) {
    const std::string path = c.files.FullPath(file);
    std::vector<std::uint8_t> chunk;
    // Up to the end of the file, however little each read gives.
    while (bytes.size() <= kMaxTemplateSize) {
        const std::size_t want = std::size_t{64} * 1024;
        std::int32_t status = c.files.ReadBytes(path, RegView::Native, bytes.size(), want, chunk);
        if (status != 0) {
            return BadInput(c, "cannot read " + Shown(path) + ": " + StatusText(status));
        }
        if (chunk.empty()) break;
        bytes.append(chunk.begin(), chunk.end());
    }
    return kDone;
}

// The worse of two of install's exit codes: an administrator's repair
// outweighs what install repairs.
int Worse(int a, int b) {
    if (a == kNeedsAdministrator || b == kNeedsAdministrator) return kNeedsAdministrator;
    return std::max(a, b);
}

}  // namespace

int ExportDrivers(const Arguments& args, Context& c) {
    RegView view = kDriverView;
    if (args.view64) {
        if (!c.registry.HasSeparateViews()) {
            return BadInput(c,
                            "this Windows has one registry view, so there is no 64-bit view to "
                            "export from; export without --view reads the one view");
        }
        view = RegView::Bits64;
    }
    std::vector<std::string> names;
    for (const std::string& given : args.names) {
        if (int code = CheckName(c, given, false)) return code;
        const std::string name = text::TrimRight(given);
        bool twice = false;
        for (const std::string& earlier : names) twice = twice || SameName(earlier, name);
        if (!twice) names.push_back(name);
    }
    std::vector<DriverTemplate> drivers;
    for (const std::string& name : names) {
        Registration r;
        if (std::int32_t status = ReadRegistration(c.registry, view, name, r)) {
            return Refused(c, "reading the registration of " + Quoted(name), status);
        }
        if (!r.key || r.translator || FindValue(r.values, "Driver") == nullptr) {
            return BadInput(c, "there is no driver " + Quoted(name) + " in the " + ViewName(view) +
                                   " registry view");
        }
        DriverTemplate one;
        if (Carry(c, name, r, one)) drivers.push_back(std::move(one));
    }
    if (drivers.empty()) Warn(c, "there is no driver to export");
    // The file is UTF-8 wherever it goes, as a JSON document is.
    c.output.out += WriteDriverTemplate(drivers);
    c.output.json = true;
    return kDone;
}

int InstallTemplate(const Arguments& args, Context& c) {
    RegView view = kDriverView;
    if (int code = InstallView(c, args.view64, view)) return code;
    std::string bytes;
    if (int code = ReadTemplateFile(c, args.templateFile, bytes)) return code;
    std::vector<DriverTemplate> drivers;
    std::string error;
    if (!ReadDriverTemplate(bytes, drivers, error)) {
        return BadInput(c, Shown(args.templateFile) + ": " + Shown(error));
    }
    // Every driver's checks before anything is read: one that fails stops them all.
    std::vector<DriverRequest> requests;
    std::vector<DriverInstallResult> results(drivers.size());
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        const DriverTemplate& t = drivers[i];
        DriverRequest request;
        request.name = t.name;
        request.dll = t.driver;
        request.setup = t.setup;
        for (const auto& a : t.attributes) request.attributes.push_back({a.first, a.second});
        request.view = view;
        if (int code = CheckDriverRequest(c, request, results[i])) {
            c.output.err += "Nothing was written: the driver [" + Shown(t.name) + "] of " +
                            Shown(args.templateFile) + " cannot be installed.\n";
            return code;
        }
        requests.push_back(request);
    }

    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    Plan plan;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (int code = PlanDriverInstall(c, requests[i], plan, results[i])) return code;
    }
    if (!args.dryRun && plan.Changed()) {
        if (int code = Apply(c, plan, Words::Driver)) return code;
    }

    int exit = kDone;
    bool changed = false;
    for (const DriverInstallResult& r : results) {
        exit = Worse(exit, r.exit);
        changed = changed || r.changed;
    }
    if (args.json) {
        json list = json::array();
        for (const DriverInstallResult& r : results) list.push_back(DriverInstallJson(r));
        PrintJson(c, {{"command", "install"},
                      {"template", args.templateFile},
                      {"view", ViewName(view)},
                      {"dryRun", args.dryRun},
                      {"changed", changed},
                      {"drivers", list}});
        return exit;
    }
    for (const DriverInstallResult& r : results) {
        c.output.out += DriverInstallLines(r, args.dryRun) +
                        DriverVerdictLines(r.name, r.found, r.exit, args.dryRun);
    }
    if (args.dryRun) c.output.out += DryRunLine();
    return exit;
}

}  // namespace tolvane::console
