// install and remove: the two commands that write. Each takes the writers'
// lock, reads what is there, works out every change before making one, and
// either makes them all or puts back what it changed; a dry run stops after
// working them out.
#include <algorithm>
#include <limits>
#include <optional>

#include "base/Text.h"
#include "console/ChangeLines.h"
#include "console/Commands.h"
#include "console/DataSources.h"
#include "console/DriverInstall.h"
#include "console/Findings.h"
#include "console/Json.h"
#include "console/Messages.h"
#include "odbc/DriverValues.h"
#include "odbc/RegistryPlan.h"
#include "odbc/StatusText.h"
#include "platform/FileSystem.h"
#include "platform/System.h"

namespace tolvane::console {

namespace {

const RegistryValue* Ptr(const std::optional<RegistryValue>& v) { return v ? &*v : nullptr; }

using ValueChange = DriverValueChange;

// One change of a driver's registration in the 32-bit view, for the plan.
console::Change Step(const std::string& path, const std::string& name,
                     const std::optional<RegistryValue>& before,
                     const std::optional<RegistryValue>& after, std::int32_t step = 0,
                     RegView view = kDriverView) {
    console::Change ch;
    ch.place = SystemPlace(view);
    ch.path = path;
    ch.name = name;
    ch.before = before;
    ch.after = after;
    ch.step = step;
    return ch;
}

// The key deleted whole, for the plan.
console::Change KeyStep(const std::string& path, RegView view = kDriverView) {
    console::Change ch;
    ch.place = SystemPlace(view);
    ch.path = path;
    ch.deleteKey = true;
    return ch;
}

// A plan of one part: a driver's registration in `view`.
Plan DriverPlan(const std::string& name, RegView view) {
    Plan plan;
    plan.Begin("Driver \"" + Shown(name) + "\" (" + ViewName(view) + " view)",
               json{{"name", name}, {"view", ViewName(view)}});
    return plan;
}

// The changed values as the plain printer lists them, and after them the
// keys in `deletedKeys`, deleted whole.
std::string Listed(const std::vector<ValueChange>& changes,
                   const std::vector<std::string>& deletedKeys = {}) {
    std::vector<ChangeLine> lines;
    for (const ValueChange& ch : changes) {
        if (ch.changed()) {
            lines.push_back(
                {KeyName(RegRoot::LocalMachine, ch.path), ch.name, ch.before, ch.after});
        }
    }
    for (const std::string& key : deletedKeys) {
        lines.push_back(
            {KeyName(RegRoot::LocalMachine, key), "", std::nullopt, std::nullopt, true});
    }
    return ChangeLines(lines);
}

json ChangesJson(const std::vector<ValueChange>& changes, RegView view = kDriverView) {
    json list = json::array();
    for (const ValueChange& ch : changes) {
        list.push_back(ChangeJson(KeyName(RegRoot::LocalMachine, ch.path), ViewName(view), ch.name,
                                  Ptr(ch.before), Ptr(ch.after)));
    }
    return list;
}

bool AnyChange(const std::vector<ValueChange>& changes) {
    return std::any_of(changes.begin(), changes.end(),
                       [](const ValueChange& ch) { return ch.changed(); });
}

std::optional<RegistryValue> Found(const std::vector<NamedValue>& values, const std::string& name) {
    const RegistryValue* v = FindValue(values, name);
    return v != nullptr ? std::optional<RegistryValue>(*v) : std::nullopt;
}

// A REG_DWORD of four bytes: the usage count's number.
std::optional<std::uint32_t> CountOf(const std::optional<RegistryValue>& v) {
    if (!v || v->type != RegType::Dword || v->data.size() != 4) return std::nullopt;
    return DwordNumber(*v);
}

std::int32_t ReadShare(Context& c, const std::string& name, std::optional<RegistryValue>& share,
                       RegView view = kDriverView) {
    RegistryValue value;
    std::int32_t status = c.registry.GetValue(view, RegRoot::LocalMachine, kSharesKey, name, value);
    if (status == 0) share = value;
    return status == kNotFound ? 0 : status;
}

json SourcesJson(const std::vector<DataSource>& sources) {
    json found = json::array();
    for (const DataSource& s : sources) {
        found.push_back(
            {{"name", s.name}, {"scope", s.user ? "user" : "system"}, {"view", ViewName(s.view)}});
    }
    return found;
}

// The registration that `changes` leave: what check reads after them.
Registration Planned(const Registration& r, const std::string& key,
                     const std::vector<ValueChange>& changes) {
    Registration planned = r;
    for (const ValueChange& ch : changes) {
        if (ch.path == kDriverListKey) {
            planned.listed = ch.after.has_value();
            if (ch.after) planned.entry = *ch.after;
            continue;
        }
        if (ch.path != key) continue;
        planned.key = true;
        auto v = std::find_if(planned.values.begin(), planned.values.end(),
                              [&](const NamedValue& n) { return SameName(n.name, ch.name); });
        if (v == planned.values.end() && ch.after) {
            planned.values.push_back({ch.name, *ch.after});
        } else if (v != planned.values.end() && ch.after) {
            v->value = *ch.after;
        } else if (v != planned.values.end()) {
            planned.values.erase(v);
        }
    }
    return planned;
}

}  // namespace

int InstallView(Context& c, bool view64, RegView& view) {
    view = kDriverView;
    if (!view64) return kDone;
    // One view: there is no registry view that 64-bit programs read apart.
    if (!c.registry.HasSeparateViews()) {
        return BadInput(c,
                        "this Windows has one registry view, so there is no 64-bit view to "
                        "install in; install without --view writes the one view; nothing was "
                        "written");
    }
    view = RegView::Bits64;
    return kDone;
}

std::string DriverInstallLines(const DriverInstallResult& result, bool dryRun) {
    const std::string view = ViewName(result.view);
    if (!result.changed) {
        return "\"" + Shown(result.name) + "\" is installed in the " + view +
               " registry view as asked: unchanged.\n";
    }
    return std::string(dryRun ? "Would install" : "Installed") + " \"" + Shown(result.name) +
           "\" in the " + view + " registry view:\n" + Listed(result.values);
}

json DriverInstallJson(const DriverInstallResult& result) {
    json doc{{"name", result.name},
             {"view", ViewName(result.view)},
             {"dll", result.path},
             {"changed", result.changed},
             {"outcome", result.changed ? "installed" : "unchanged"},
             {"usageCount", result.usageCount},
             {"values", ChangesJson(result.values, result.view)}};
    doc["problems"] = ProblemsJson(result.found.problems);
    doc["warnings"] = ProblemsJson(result.found.warnings);
    return doc;
}

// What check says of the driver after the install, in its words: the
// problems, what the exit code means, the warnings; each line escaped.
std::string DriverVerdictLines(const std::string& name, const Findings& found, int exit,
                               bool dryRun) {
    std::string out;
    const auto line = [&](const std::string& text) { out += Shown(text) + "\n"; };
    const std::vector<Problem>& problems = found.problems;
    if (!problems.empty()) {
        const std::string count = text::Decimal(static_cast<long long>(problems.size())) +
                                  (problems.size() == 1 ? " problem:" : " problems:");
        line(dryRun ? "After the install, \"" + name + "\" would have " + count
                    : "\"" + name + "\" has " + count);
        for (const Problem& p : problems) line("  " + p.code + ": " + ProblemMessage(p));
        if (exit == kProblem) {
            line("Running install again repairs what differs from what install writes.");
        } else if (dryRun) {
            line("It would be installed, but it would need an administrator to repair the rest.");
        } else {
            line("Installed, but it needs an administrator to repair the rest.");
        }
    }
    for (const Problem& p : found.warnings) line("Warning: " + ProblemMessage(p));
    return out;
}

int CheckDriverRequest(Context& c, const DriverRequest& request, DriverInstallResult& result) {
    const RegView view = request.view;
    if (int code = CheckName(c, request.name, true)) return code;
    result.name = text::TrimRight(request.name);
    if (text::IsBlank(request.dll)) return BadInput(c, "the DLL path is empty");
    // %VARIABLES% as the window's user would see them, then an absolute
    // path: the driver manager cannot resolve a relative one.
    const std::string expanded = c.system.ExpandEnvironment(text::TrimRight(request.dll), view);
    const std::string path = c.files.FullPath(text::TrimRight(expanded));
    const DllVerdict dll = JudgeDll(c, path, view);
    if (dll.code != nullptr) return BadInput(c, DllMessage(dll));
    // A DLL changed since it was signed is not registered but on purpose.
    const SignatureFacts signature = c.files.Signature(path, view);
    if (signature.kind == SignatureKind::Invalid && !request.force) {
        return BadInput(c, SignatureInvalidMessage(path, signature, false) +
                               " Nothing was written; --force installs it anyway.");
    }
    // A Setup DLL of its own is read as the driver's: the driver manager
    // loads it into the same programs.
    std::string setup = path;
    if (!request.setup.empty()) {
        if (text::IsBlank(request.setup)) return BadInput(c, "the Setup DLL path is empty");
        const std::string setupExpanded =
            c.system.ExpandEnvironment(text::TrimRight(request.setup), view);
        setup = c.files.FullPath(text::TrimRight(setupExpanded));
        const DllVerdict setupDll = JudgeDll(c, setup, view);
        if (setupDll.code != nullptr) {
            return BadInput(c, "--setup: " + DllMessage(setupDll));
        }
    }
    // The attributes asked for, each once, in a form the driver manager reads.
    std::vector<DriverAttribute> attributes;
    for (const DriverAttribute& a : request.attributes) {
        std::string error = AttributeNameError(a.name);
        if (error.empty() && !a.value.empty()) error = AttributeFormError(a.name, a.value);
        for (const DriverAttribute& earlier : attributes) {
            if (error.empty() && text::SameName(earlier.name, a.name)) {
                error = "the attribute \"" + a.name + "\" is set twice";
            }
        }
        if (!error.empty()) return BadInput(c, error + "; nothing was written");
        attributes.push_back(a);
    }
    result.view = view;
    result.path = path;
    result.setup = setup;
    result.attributes = attributes;
    result.checked = true;
    return kDone;
}

int PlanDriverInstall(Context& c, const DriverRequest& request, Plan& plan,
                      DriverInstallResult& result) {
    if (!result.checked) {
        if (int code = CheckDriverRequest(c, request, result)) return code;
    }
    const RegView view = request.view;
    const std::string& name = result.name;
    const std::string& path = result.path;
    const std::string& setup = result.setup;
    Registration r;
    std::optional<RegistryValue> share;
    std::int32_t status = ReadRegistration(c.registry, view, name, r);
    if (status == 0) status = ReadShare(c, name, share, view);
    if (status != 0) {
        return Refused(c,
                       "reading the registration of \"" + Shown(name) + "\"" +
                           (view == kDriverView ? "" : " in the 64-bit view"),
                       status);
    }
    const std::string key = DriverKey(name);
    if (r.translator) {
        return BadInput(c, KeyName(RegRoot::LocalMachine, Shown(key)) +
                               (view == kDriverView ? "" : " (64-bit view)") +
                               " is an ODBC translator's key, not a driver's; nothing was written");
    }

    // The count: one share for this program, kept when it holds one already;
    // a key without a count is one installation. A share recorded for a
    // driver that is not installed any more is stale, and counts for nothing.
    const bool installed = r.key && r.listed && FindValue(r.values, "Driver") != nullptr;
    const std::optional<RegistryValue> oldCount =
        r.key ? Found(r.values, "UsageCount") : std::nullopt;
    const std::optional<std::uint32_t> number = CountOf(oldCount);
    // Over another installer's count this program's share is one more,
    // added to what is there at the moment of the write.
    const bool addShare = installed && !share && (!oldCount || (number && *number > 0));
    std::uint32_t count = 1;
    if (installed && number && *number > 0) {
        count =
            share || *number == std::numeric_limits<std::uint32_t>::max() ? *number : *number + 1;
    } else if (installed && !oldCount && !share) {
        count = 2;
    }

    std::vector<ValueChange> changes;
    for (RegistryWrite& w : DriverWrites(name, path, setup, result.attributes)) {
        const bool inKey = w.path != kDriverListKey;
        if (inKey) w.path = key;
        std::optional<RegistryValue> before =
            inKey ? (r.key ? Found(r.values, w.name) : std::nullopt)
                  : (r.listed ? std::optional<RegistryValue>(r.entry) : std::nullopt);
        RegistryValue after = w.value;
        std::string beforePath;
        // A path already there in any case, or as a REG_EXPAND_SZ that
        // expands to it, is the same path.
        if ((w.name == "Driver" || w.name == "Setup") && inKey && before &&
            PathOf(c.system, *before, view, beforePath) &&
            SamePath(beforePath, w.name == "Driver" ? path : setup)) {
            after = *before;
        }
        if (w.name == "UsageCount" && inKey) after = DwordValue(count);
        if (!inKey) changes.push_back({kSharesKey, name, share, DwordValue(1)});
        changes.push_back({w.path, w.name, before, after});
    }
    const ValueChange& entry = changes.back();

    // The driver manager sees a registration whole or not at all: when a
    // listed driver's values change, its entry goes first and comes back last.
    plan.Begin("Driver \"" + Shown(name) + "\" (" + ViewName(view) + " view)",
               json{{"name", name}, {"view", ViewName(view)}});
    bool keyChanges = false;
    for (const ValueChange& ch : changes)
        keyChanges = keyChanges || (ch.path == key && ch.changed());
    const bool relist = r.listed && keyChanges;
    if (relist) plan.Add(Step(entry.path, entry.name, entry.before, std::nullopt, 0, view));
    for (const ValueChange& ch : changes) {
        if (ch.path == kDriverListKey) continue;
        if (!ch.changed()) continue;
        const bool counted = addShare && ch.path == key && SameName(ch.name, "UsageCount");
        plan.Add(Step(ch.path, ch.name, ch.before, ch.after, counted ? 1 : 0, view));
    }
    if (relist) {
        plan.Add(Step(entry.path, entry.name, std::nullopt, entry.after, 0, view));
    } else if (entry.changed()) {
        plan.Add(Step(entry.path, entry.name, entry.before, entry.after, 0, view));
    }

    // What check will say of the driver once the changes are made: the
    // registration they leave (each is read back, so it is exactly that)
    // judged as check judges it. Judged before the first write, so that a
    // refused read leaves nothing written; a driver that installs but never
    // loads is not done.
    const Registration planned = Planned(r, key, changes);
    if (view == kDriverView) {
        if (int code = CheckDriver(c, name, &planned, result.found)) return code;
    } else {
        JudgeIn64BitView(c, planned, result.found);
    }
    result.exit = Verdict(result.found);
    result.usageCount = count;
    result.changed = AnyChange(changes);
    result.values = std::move(changes);
    return kDone;
}

int Install(const Arguments& args, Context& c) {
    DriverRequest request;
    request.name = args.name;
    request.dll = args.dll;
    request.setup = args.setup;
    for (const std::string& setting : args.settings) {
        const std::size_t eq = setting.find('=');
        request.attributes.push_back({setting.substr(0, eq), setting.substr(eq + 1)});
    }
    request.force = args.force;
    if (int code = InstallView(c, args.view64, request.view)) return code;
    DriverInstallResult result;
    if (int code = CheckDriverRequest(c, request, result)) return code;

    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    Plan plan;
    if (int code = PlanDriverInstall(c, request, plan, result)) return code;
    if (!args.dryRun && plan.Changed()) {
        if (int code = Apply(c, plan, Words::Driver)) return code;
    }

    if (args.json) {
        json doc = DriverInstallJson(result);
        doc["command"] = "install";
        doc["dryRun"] = args.dryRun;
        PrintJson(c, doc);
        return result.exit;
    }
    std::string& out = c.output.out;
    out += DriverInstallLines(result, args.dryRun);
    if (args.dryRun) out += DryRunLine();
    out += DriverVerdictLines(result.name, result.found, result.exit, args.dryRun);
    return result.exit;
}

const char* RemovalOutcomeName(RemovalOutcome outcome) {
    switch (outcome) {
        case RemovalOutcome::NotRegistered:
            return "not-registered";
        case RemovalOutcome::Removed:
            return "removed";
        case RemovalOutcome::ShareReturned:
            return "share-returned";
        case RemovalOutcome::InUse:
            break;
    }
    return "in-use";
}

RemovalOutcome DecideRemoval(const Registration& r, const std::optional<RegistryValue>& share,
                             RegView view, bool force) {
    if (!r.key && !r.listed) return RemovalOutcome::NotRegistered;
    const bool installed = r.key && r.listed && FindValue(r.values, "Driver") != nullptr;
    if (!installed || force) return RemovalOutcome::Removed;
    const std::optional<RegistryValue> count = Found(r.values, "UsageCount");
    const std::uint32_t uses = !count ? 1 : CountOf(count).value_or(1);
    if (share) return uses <= 1 ? RemovalOutcome::Removed : RemovalOutcome::ShareReturned;
    if (view == RegView::Bits64 && uses <= 1) return RemovalOutcome::Removed;
    return RemovalOutcome::InUse;
}

int Remove(const Arguments& args, Context& c) {
    if (int code = CheckName(c, args.name, false)) return code;
    const std::string name = text::TrimRight(args.name);
    const std::string key = DriverKey(name);

    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    Registration r;
    std::optional<RegistryValue> share;
    std::vector<DataSource> sources;
    std::int32_t status = ReadRegistration(c.registry, kDriverView, name, r);
    if (status == 0) status = ReadShare(c, name, share);
    if (status != 0) {
        return Refused(c, "reading the registration of \"" + Shown(name) + "\"", status);
    }
    status = FindDataSources(c.registry, name, sources);
    if (status != 0) return Refused(c, "reading the data sources", status);
    if (r.translator) {
        return BadInput(c, KeyName(RegRoot::LocalMachine, Shown(key)) +
                               " is an ODBC translator's key, not a driver's; remove never "
                               "deletes it, and nothing was changed");
    }

    std::string notes;  // lines before the changes

    using Outcome = RemovalOutcome;
    Outcome outcome = DecideRemoval(r, share, kDriverView, args.force);
    const std::optional<RegistryValue> oldCount =
        r.key ? Found(r.values, "UsageCount") : std::nullopt;
    const std::uint32_t uses = !oldCount ? 1 : CountOf(oldCount).value_or(1);
    bool deleteKey = r.key;
    bool foreign = false;
    if (outcome == Outcome::Removed && r.key && FindValue(r.values, "Driver") == nullptr) {
        // A key without Driver is deleted only when it holds nothing but
        // what install writes: another program's data stays.
        foreign = !r.subkeys.empty();
        for (const NamedValue& v : r.values) foreign = foreign || !IsInstallValue(v.name);
        if (foreign) {
            deleteKey = false;
            notes += KeyName(RegRoot::LocalMachine, Shown(key)) +
                     " holds no \"Driver\" value and holds other data, so it is not a driver's "
                     "key: it was left alone.\n";
        }
    }

    std::vector<ValueChange> changes;
    if (outcome == Outcome::Removed || outcome == Outcome::NotRegistered) {
        if (r.listed) changes.push_back({kDriverListKey, name, r.entry, std::nullopt});
        if (deleteKey) {
            for (const NamedValue& v : r.values) changes.push_back({key, v.name, v.value, {}});
        }
    }
    if (outcome == Outcome::ShareReturned) {
        changes.push_back({key, "UsageCount", oldCount, DwordValue(uses - 1)});
    }
    // The share goes with the driver, and with a stale record.
    if (share && outcome != Outcome::InUse) changes.push_back({kSharesKey, name, share, {}});
    const bool changed = AnyChange(changes) || (deleteKey && outcome == Outcome::Removed);
    // A key that is not a driver's, kept, and nothing else: no driver was there.
    if (outcome == Outcome::Removed && !changed) outcome = Outcome::NotRegistered;

    // With --with-data-sources, the data sources naming a driver this run
    // deletes go in the same plan, after it; a driver that stays keeps them.
    SourcesOfDriver withSources;
    json leftBecause = nullptr;
    if (args.withDataSources && outcome == Outcome::Removed) {
        if (int code = PlanSourcesOfDriver(c, name, kDriverView, withSources)) return code;
    } else if (args.withDataSources) {
        for (const DataSource& s : sources) {
            if (s.user || s.view == kDriverView) leftBecause = RemovalOutcomeName(outcome);
        }
    }
    std::string warnings;
    for (const DataSource& s : sources) {
        if (IsRemoved(withSources, s)) continue;
        warnings += "Warning: data source " + DataSourceLine(s) + " names \"" + Shown(name) +
                    "\"; it was left alone.\n";
        if (s.user && !withSources.keptUser.empty() && leftBecause.is_null()) {
            leftBecause = "registered-in-other-view";
        }
    }
    if (!leftBecause.is_null()) {
        warnings +=
            Shown(KeptSourcesLine(name, leftBecause.get<std::string>(), withSources.keptUser)) +
            ".\n";
    }
    notes = warnings + notes;

    int exit = kDone;
    if (!args.dryRun && outcome == Outcome::ShareReturned) {
        // The share goes first: stopped between the two, the count is one
        // too high, and the driver is never deleted while in use. The count
        // goes down by one from what is there when it is written.
        Plan plan = DriverPlan(name, kDriverView);
        plan.Add(Step(kSharesKey, name, share, std::nullopt));
        plan.Add(Step(key, "UsageCount", oldCount, DwordValue(uses - 1), -1));
        exit = Apply(c, plan, Words::Driver);
    } else if (!args.dryRun && changed) {
        // The entry goes first, the key whole next, the share last: the
        // driver manager sees the driver whole or not at all.
        Plan plan = DriverPlan(name, kDriverView);
        if (r.listed) plan.Add(Step(kDriverListKey, name, r.entry, std::nullopt));
        if (deleteKey && outcome == Outcome::Removed) plan.Add(KeyStep(key));
        if (share) plan.Add(Step(kSharesKey, name, share, std::nullopt));
        AddSourceParts(plan, withSources);
        exit = Apply(c, plan, Words::Driver);
    }
    if (exit != kDone) return exit;

    if (args.json) {
        json deleted = json::array();
        if (deleteKey && outcome == Outcome::Removed) {
            deleted.push_back(KeyName(RegRoot::LocalMachine, key));
        }
        std::vector<DataSource> left;
        for (const DataSource& s : sources) {
            if (!IsRemoved(withSources, s)) left.push_back(s);
        }
        json document =
            json{{"command", "remove"},
                 {"name", name},
                 {"view", ViewName(kDriverView)},
                 {"dryRun", args.dryRun},
                 {"changed", changed},
                 {"outcome", RemovalOutcomeName(outcome)},
                 {"usageCount", CountOf(oldCount) ? json(*CountOf(oldCount)) : json(nullptr)},
                 {"values", ChangesJson(changes)},
                 {"deletedKeys", deleted},
                 {"keptKey", foreign ? json(KeyName(RegRoot::LocalMachine, key)) : json(nullptr)},
                 {"dataSources", SourcesJson(left)}};
        if (args.withDataSources) {
            document["removedDataSources"] = PartsJson(withSources.plan);
            document["dataSourcesLeftBecause"] = leftBecause;
        }
        PrintJson(c, document);
        return kDone;
    }
    std::string& out = c.output.out;
    out += notes;
    const std::string quoted = "\"" + Shown(name) + "\"";
    const std::string would = args.dryRun ? "Would remove " : "Removed ";
    switch (outcome) {
        case Outcome::NotRegistered:
            out += quoted + " is not registered in the 32-bit registry view; nothing to remove.\n";
            if (changed) {
                out += std::string(args.dryRun ? "Would forget" : "Forgot") +
                       " a stale record of this program's share:\n" + Listed(changes);
            }
            break;
        case Outcome::Removed:
            out += would + quoted + " from the 32-bit registry view:\n" +
                   Listed(changes,
                          deleteKey ? std::vector<std::string>{key} : std::vector<std::string>{});
            if (deleteKey && !r.subkeys.empty()) {
                out += "    and the key's subkeys:";
                for (const std::string& s : r.subkeys) out += " " + Shown(s);
                out += "\n";
            }
            // The data sources that go with it, each under its own heading.
            if (!withSources.plan.parts.empty()) Report(c, withSources.plan, false, false, "", "");
            break;
        case Outcome::ShareReturned:
            out += std::string(args.dryRun ? "Would give" : "Gave") + " back this program's " +
                   "share of " + quoted + "; " + text::Decimal(uses - 1) +
                   (uses - 1 == 1 ? " other installation still uses"
                                  : " other installations "
                                    "still use") +
                   " it, so it stays registered:\n" + Listed(changes);
            break;
        case Outcome::InUse:
            out += quoted + " is used by " + text::Decimal(uses) +
                   (uses == 1 ? " installation" : " installations") +
                   " (UsageCount) and this program holds no share of it: it was " +
                   "left registered, unchanged. --force deletes it anyway.\n";
            break;
    }
    if (args.dryRun) out += DryRunLine();
    return kDone;
}

}  // namespace tolvane::console
