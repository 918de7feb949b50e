// The one change plan: how its changes are merged for printing, printed,
// and made through odbc/RegistryPlan, with the words for each failure.
#include "console/Plan.h"

#include <utility>

#include "base/Text.h"
#include "console/ChangeLines.h"
#include "console/Messages.h"
#include "odbc/RegistryPlan.h"
#include "odbc/StatusText.h"

namespace tolvane::console {

namespace {

// Run ends every line in CR LF.
constexpr char kEol[] = "\n";
void Say(Context& c, const std::string& line) { c.output.out += line + kEol; }

std::string Quoted(const std::string& s) { return "\"" + Shown(s) + "\""; }

const RegistryValue* Ptr(const std::optional<RegistryValue>& v) { return v ? &*v : nullptr; }

std::string ShownValue(const std::optional<RegistryValue>& value) {
    return Shown(Describe(value ? &*value : nullptr));
}

std::string ChangeText(const Change& ch) {
    return ch.deleteKey ? "deleting " + KeyText(ch.place, ch.path)
                        : (ch.after ? "writing " : "deleting ") + Quoted(ch.name) + " in " +
                              KeyText(ch.place, ch.path);
}

std::string Target(const Change& ch) {
    return ch.deleteKey ? KeyText(ch.place, ch.path)
                        : Quoted(ch.name) + " in " + KeyText(ch.place, ch.path);
}

// A driver's key as install and remove name it: the 32-bit view unsaid.
std::string DriverKeyText(const Place& p, const std::string& path) {
    return KeyName(p.root, Shown(path)) + (p.view == kDriverView || IsUser(p)
                                               ? std::string()
                                               : std::string(" (") + ViewName(p.view) + " view)");
}

std::string DriverTarget(const Change& ch) {
    return ch.deleteKey ? DriverKeyText(ch.place, ch.path)
                        : "\"" + Shown(ch.name) + "\" in " + DriverKeyText(ch.place, ch.path);
}

// What failed and what is left, in a driver's registration's words.
void DriverFailure(Context& c, const Plan& plan, const std::vector<std::size_t>& origin,
                   const PlanOutcome& o) {
    const auto written = [&](std::size_t i) {
        const Change& ch = plan.changes[origin[i]];
        return !ch.deleteKey && (ch.after.has_value() || ch.step != 0);
    };
    switch (o.stage) {
        case PlanOutcome::Stage::Done:
        case PlanOutcome::Stage::Reading:
            return;
        case PlanOutcome::Stage::Recording:
        case PlanOutcome::Stage::Clearing:
            c.output.err += std::string("error: ") +
                            (o.stage == PlanOutcome::Stage::Recording ? "recording" : "clearing") +
                            " the record of the changes in " +
                            KeyName(RegRoot::LocalMachine, kJournalKey) + ": " +
                            StatusText(o.status) + kEol;
            break;
        case PlanOutcome::Stage::Writing:
            c.output.err += "error: " + std::string(written(o.index) ? "writing " : "deleting ") +
                            DriverTarget(plan.changes[origin[o.index]]) + ": " +
                            StatusText(o.status) + kEol;
            break;
        case PlanOutcome::Stage::ReadingBack: {
            const Change& ch = plan.changes[origin[o.index]];
            c.output.err +=
                "error: reading back " + DriverTarget(ch) + ": " +
                (o.status != 0 ? StatusText(o.status)
                 : o.found
                     ? "it holds " + Describe(&*o.found) + ", not " + Describe(Ptr(ch.after))
                     : std::string(written(o.index) ? "it is missing" : "it is still there")) +
                kEol;
            break;
        }
    }
    if (!o.undone) {
        std::string what;
        if (o.undoIndex < origin.size()) {
            const Change& ch = plan.changes[origin[o.undoIndex]];
            what = "putting back " + DriverTarget(ch) +
                   (ch.deleteKey ? std::string() : " (" + Describe(Ptr(ch.before)) + ")");
        } else {
            what =
                "deleting the key it created, " + KeyName(RegRoot::LocalMachine, Shown(o.undoKey));
        }
        c.output.err += "error: " + what + ": " + StatusText(o.undoStatus) + kEol +
                        "The registration may be left half-done: what is named above was not "
                        "put back; the next run of TolvaneCmd or Tolvane puts it back." +
                        kEol;
    } else if (o.made == 0) {
        c.output.err += std::string("Nothing was changed.") + kEol;
    } else {
        c.output.err +=
            std::string("Nothing was changed: every value was put back as it was.") + kEol;
    }
}

// What failed and what is left, in the data source commands' words.
void DataSourceFailure(Context& c, const Plan& plan, const std::vector<std::size_t>& origin,
                       const PlanOutcome& o) {
    std::string what;
    std::string why = StatusText(o.status);
    switch (o.stage) {
        case PlanOutcome::Stage::Done:
        case PlanOutcome::Stage::Reading:
            return;
        case PlanOutcome::Stage::Recording:
        case PlanOutcome::Stage::Clearing:
            what =
                std::string(o.stage == PlanOutcome::Stage::Recording ? "recording" : "clearing") +
                " the record of the changes in " + KeyText(SystemPlace(kDriverView), kJournalKey);
            break;
        case PlanOutcome::Stage::Writing:
            what = ChangeText(plan.changes[origin[o.index]]);
            break;
        case PlanOutcome::Stage::ReadingBack: {
            const Change& ch = plan.changes[origin[o.index]];
            what = "reading back " + Target(ch);
            if (o.status == 0) {
                why = o.found ? "it holds " + Shown(Describe(&*o.found)) + ", not " +
                                    ShownValue(ch.after)
                      : ch.after ? std::string("it is missing")
                                 : std::string("it is still there");
            }
            break;
        }
    }
    c.output.err += "error: " + what + ": " + why + kEol;
    if (o.undone) {
        c.output.err += std::string("Nothing was changed: every change was taken back.") + kEol;
    } else {
        const std::string step =
            o.undoIndex < origin.size()
                ? "taking back the change to " + Target(plan.changes[origin[o.undoIndex]])
            : o.undoKey == kJournalKey ? "clearing the record of the changes in " +
                                             KeyText(SystemPlace(kDriverView), kJournalKey)
                                       : "deleting the new key " + o.undoKey;
        c.output.err += "error: " + step + ": " + StatusText(o.undoStatus) + kEol +
                        "The registry may be left half-done; run the command again." + kEol;
    }
}

}  // namespace

Place SystemPlace(RegView view) { return {RegRoot::LocalMachine, view}; }
Place UserPlace() { return {RegRoot::CurrentUser, kDriverView}; }
bool IsUser(const Place& p) { return p.root == RegRoot::CurrentUser; }

std::string PlaceText(const Place& p) {
    return IsUser(p) ? "user, shared by 32-bit and 64-bit programs"
                     : std::string("system, ") + ViewName(p.view) + " view";
}

json PlaceJson(const Place& p) {
    return {{"scope", IsUser(p) ? "user" : "system"},
            {"view", IsUser(p) ? "shared" : ViewName(p.view)}};
}

std::string KeyText(const Place& p, const std::string& path) {
    return KeyName(p.root, path) +
           (IsUser(p) ? "" : std::string(" (") + ViewName(p.view) + " view)");
}

void Plan::Begin(const std::string& heading, json about) {
    Part part;
    part.heading = heading;
    part.about = std::move(about);
    part.first = changes.size();
    parts.push_back(std::move(part));
}

void Plan::Add(Change change) {
    changes.push_back(std::move(change));
    ++parts.back().count;
}

std::vector<Net> NetChanges(const Plan& plan, const Part& part) {
    std::vector<Net> net;
    auto merge = [&](const Place& place, const std::string& path, const std::string& name,
                     const std::optional<RegistryValue>& before,
                     const std::optional<RegistryValue>& after) {
        for (Net& n : net) {
            if (!n.deletedKey && n.place.root == place.root && n.place.view == place.view &&
                SameName(n.path, path) && SameName(n.name, name)) {
                n.after = after;
                return;
            }
        }
        net.push_back({place, path, name, false, before, after});
    };
    for (std::size_t i = part.first; i < part.first + part.count; ++i) {
        const Change& ch = plan.changes[i];
        if (!ch.deleteKey) {
            merge(ch.place, ch.path, ch.name, ch.before, ch.after);
            continue;
        }
        for (const NamedValue& v : ch.held) merge(ch.place, ch.path, v.name, v.value, std::nullopt);
        net.push_back({ch.place, ch.path, "", true, std::nullopt, std::nullopt});
    }
    std::vector<Net> kept;
    for (Net& n : net) {
        if (n.deletedKey || n.before != n.after) kept.push_back(std::move(n));
    }
    return kept;
}

void Report(Context& c, const Plan& plan, bool asJson, bool dryRun, const std::string& command,
            const char* partsName) {
    if (asJson) {
        json parts = json::array();
        for (const Part& part : plan.parts) {
            json one = part.about;
            json values = json::array();
            json deletedKeys = json::array();
            for (const Net& n : NetChanges(plan, part)) {
                if (n.deletedKey) {
                    deletedKeys.push_back(KeyName(n.place.root, n.path));
                    continue;
                }
                values.push_back(ChangeJson(KeyName(n.place.root, n.path),
                                            PlaceJson(n.place)["view"], n.name, Ptr(n.before),
                                            Ptr(n.after)));
            }
            one["changed"] = !values.empty() || !deletedKeys.empty();
            one["outcome"] = one["changed"].get<bool>() ? "changed" : "unchanged";
            one["values"] = values;
            one["deletedKeys"] = deletedKeys;
            parts.push_back(one);
        }
        PrintJson(c, {{"command", command},
                      {"dryRun", dryRun},
                      {"changed", plan.Changed()},
                      {partsName, parts}});
        return;
    }
    for (const Part& part : plan.parts) {
        const std::vector<Net> net = NetChanges(plan, part);
        if (net.empty()) {
            Say(c, part.heading + ": " + part.quiet);
            continue;
        }
        Say(c, part.heading + ":");
        std::vector<ChangeLine> lines;
        for (const Net& n : net) {
            lines.push_back({KeyText(n.place, n.path), n.name, n.before, n.after, n.deletedKey});
        }
        c.output.out += ChangeLines(lines, "  ");
    }
    if (dryRun) c.output.out += DryRunLine();
}

int Apply(Context& c, const Plan& plan, Words words) {
    RegistryPlan changes;
    std::vector<std::size_t> origin;  // each planned change's place in `plan`
    for (std::size_t i = 0; i < plan.changes.size(); ++i) {
        const Change& ch = plan.changes[i];
        // Each part is read back before the next one starts.
        for (const Part& part : plan.parts) {
            if (i == part.first && i > 0) {
                changes.ReadBackHere();
                origin.push_back(i);
            }
        }
        origin.push_back(i);
        const RegView v = ch.place.view;
        const RegRoot root = ch.place.root;
        if (ch.deleteKey) {
            changes.DeleteKey(v, root, ch.path, {});
        } else if (ch.step != 0) {
            changes.Count(v, root, ch.path, ch.name, ch.step);
        } else if (ch.after) {
            changes.Set(v, root, ch.path, ch.name, ch.before, *ch.after);
        } else {
            changes.Delete(v, root, ch.path, ch.name, ch.before.value_or(RegistryValue{}));
        }
    }
    const PlanOutcome o = ApplyPlan(c.registry, changes);
    if (o.ok()) return kDone;
    if (o.stage == PlanOutcome::Stage::Reading) {
        return Refused(c, "reading the keys to write in", o.status);
    }
    if (words == Words::Driver) {
        DriverFailure(c, plan, origin, o);
    } else {
        DataSourceFailure(c, plan, origin, o);
    }
    return kRefused;
}

int Finish(Context& c, const Plan& plan, bool asJson, bool dryRun, const std::string& command,
           const char* partsName) {
    if (!dryRun && plan.Changed()) {
        if (int code = Apply(c, plan)) return code;
    }
    Report(c, plan, asJson, dryRun, command, partsName);
    return kDone;
}

}  // namespace tolvane::console
