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

// One value to set, or to delete when `after` is empty, with what was
// there; or, with `step`, a usage count moved from what is there.
struct Step {
    std::string path;  // under HKEY_LOCAL_MACHINE, in the 32-bit view
    std::string name;
    std::optional<RegistryValue> before;
    std::optional<RegistryValue> after;
    std::int32_t step = 0;
};

std::string Where(const std::string& path, const std::string& name) {
    return "\"" + Shown(name) + "\" in " + KeyName(RegRoot::LocalMachine, Shown(path));
}

const RegistryValue* Ptr(const std::optional<RegistryValue>& v) { return v ? &*v : nullptr; }

// Makes the steps through the registry plan, which reads back each value
// set and on any failure puts everything back; a key is deleted whole when
// `deleteKey` names it, after the steps before `keyAt`. 0, or the exit code
// of the failure, with what failed and what the registry holds now.
int Apply(Context& c, const std::vector<Step>& steps, const std::string& deleteKey = "",
          std::size_t keyAt = 0) {
    RegistryPlan plan;
    std::vector<std::string> targets;  // each change's words, for the messages
    std::vector<std::optional<RegistryValue>> befores;
    for (std::size_t i = 0; i <= steps.size(); ++i) {
        if (!deleteKey.empty() && i == keyAt) {
            plan.DeleteKey(kDriverView, RegRoot::LocalMachine, deleteKey, {});
            targets.push_back(KeyName(RegRoot::LocalMachine, Shown(deleteKey)));
            befores.push_back(std::nullopt);
        }
        if (i == steps.size()) break;
        const Step& s = steps[i];
        if (s.step != 0) {
            plan.Count(kDriverView, RegRoot::LocalMachine, s.path, s.name, s.step);
        } else if (s.after) {
            plan.Set(kDriverView, RegRoot::LocalMachine, s.path, s.name, s.before, *s.after);
        } else {
            plan.Delete(kDriverView, RegRoot::LocalMachine, s.path, s.name,
                        s.before.value_or(RegistryValue{}));
        }
        targets.push_back(Where(s.path, s.name));
        befores.push_back(s.before);
    }
    const PlanOutcome o = ApplyPlan(c.registry, plan);
    if (o.ok()) return kDone;
    const auto written = [&](std::size_t i) {
        return plan.changes[i].op == PlanOp::Set || plan.changes[i].op == PlanOp::Count;
    };
    switch (o.stage) {
        case PlanOutcome::Stage::Done:
            return kDone;
        case PlanOutcome::Stage::Reading:
            return Refused(c, "reading the keys to write in", o.status);
        case PlanOutcome::Stage::Recording:
        case PlanOutcome::Stage::Clearing:
            c.output.err += std::string("error: ") +
                            (o.stage == PlanOutcome::Stage::Recording ? "recording" : "clearing") +
                            " the record of the changes in " +
                            KeyName(RegRoot::LocalMachine, kJournalKey) + ": " +
                            StatusText(o.status) + "\n";
            break;
        case PlanOutcome::Stage::Writing:
            c.output.err += "error: " + std::string(written(o.index) ? "writing " : "deleting ") +
                            targets[o.index] + ": " + StatusText(o.status) + "\n";
            break;
        case PlanOutcome::Stage::ReadingBack:
            c.output.err += "error: reading back " + targets[o.index] + ": " +
                            (o.status != 0 ? StatusText(o.status)
                             : o.found     ? "it holds " + Describe(&*o.found) + ", not " +
                                             Describe(Ptr(plan.changes[o.index].after))
                                       : std::string(written(o.index) ? "it is missing"
                                                                      : "it is still there")) +
                            "\n";
            break;
    }
    if (!o.undone) {
        const std::string what = o.undoIndex < targets.size()
                                     ? "putting back " + targets[o.undoIndex] +
                                           (plan.changes[o.undoIndex].op == PlanOp::DeleteKey
                                                ? std::string()
                                                : " (" + Describe(Ptr(befores[o.undoIndex])) + ")")
                                     : "deleting the key it created, " +
                                           KeyName(RegRoot::LocalMachine, Shown(o.undoKey));
        c.output.err += "error: " + what + ": " + StatusText(o.undoStatus) + "\n" +
                        "The registration may be left half-done: what is named above was not "
                        "put back; the next run of TolvaneCmd or Tolvane puts it back.\n";
    } else if (o.made == 0) {
        c.output.err += "Nothing was changed.\n";
    } else {
        c.output.err += "Nothing was changed: every value was put back as it was.\n";
    }
    return kRefused;
}

// A value that changes from what the run found to what it leaves.
struct Change {
    std::string path;
    std::string name;
    std::optional<RegistryValue> before;
    std::optional<RegistryValue> after;
    bool changed() const { return before != after; }
};

// The changed values as the plain printer lists them, and after them the
// keys in `deletedKeys`, deleted whole.
std::string Listed(const std::vector<Change>& changes,
                   const std::vector<std::string>& deletedKeys = {}) {
    std::vector<ChangeLine> lines;
    for (const Change& ch : changes) {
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

json ChangesJson(const std::vector<Change>& changes) {
    json list = json::array();
    for (const Change& ch : changes) {
        list.push_back(ChangeJson(KeyName(RegRoot::LocalMachine, ch.path), ViewName(kDriverView),
                                  ch.name, Ptr(ch.before), Ptr(ch.after)));
    }
    return list;
}

bool AnyChange(const std::vector<Change>& changes) {
    return std::any_of(changes.begin(), changes.end(),
                       [](const Change& ch) { return ch.changed(); });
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

std::int32_t ReadShare(Context& c, const std::string& name, std::optional<RegistryValue>& share) {
    RegistryValue value;
    std::int32_t status =
        c.registry.GetValue(kDriverView, RegRoot::LocalMachine, kSharesKey, name, value);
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
                     const std::vector<Change>& changes) {
    Registration planned = r;
    for (const Change& ch : changes) {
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

// What check says of the driver after the install, in its words: the
// problems, what the exit code means, the warnings; each line escaped.
std::string VerdictLines(const std::string& name, const Findings& found, int exit, bool dryRun) {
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

}  // namespace

int Install(const Arguments& args, Context& c) {
    if (int code = CheckName(c, args.name, true)) return code;
    const std::string name = text::TrimRight(args.name);
    if (text::IsBlank(args.dll)) return BadInput(c, "the DLL path is empty");
    // %VARIABLES% as the window's user would see them, then an absolute
    // path: the driver manager cannot resolve a relative one.
    const std::string expanded = c.system.ExpandEnvironment(text::TrimRight(args.dll), kDriverView);
    const std::string path = c.files.FullPath(text::TrimRight(expanded));
    const DllVerdict dll = JudgeDll(c, path, kDriverView);
    if (dll.code != nullptr) return BadInput(c, DllMessage(dll));
    // A DLL changed since it was signed is not registered but on purpose.
    const SignatureFacts signature = c.files.Signature(path, kDriverView);
    if (signature.kind == SignatureKind::Invalid && !args.force) {
        return BadInput(c, SignatureInvalidMessage(path, signature, false) +
                               " Nothing was written; --force installs it anyway.");
    }
    // A Setup DLL of its own is read as the driver's: the driver manager
    // loads it into the same 32-bit programs.
    std::string setup = path;
    if (!args.setup.empty()) {
        if (text::IsBlank(args.setup)) return BadInput(c, "the Setup DLL path is empty");
        const std::string setupExpanded =
            c.system.ExpandEnvironment(text::TrimRight(args.setup), kDriverView);
        setup = c.files.FullPath(text::TrimRight(setupExpanded));
        const DllVerdict setupDll = JudgeDll(c, setup, kDriverView);
        if (setupDll.code != nullptr) {
            return BadInput(c, "--setup: " + DllMessage(setupDll));
        }
    }
    // The attributes asked for, each once, in a form the driver manager reads.
    std::vector<DriverAttribute> attributes;
    for (const std::string& setting : args.settings) {
        const std::size_t eq = setting.find('=');
        DriverAttribute a{setting.substr(0, eq), setting.substr(eq + 1)};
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

    WritersLock lock(&c.system, kWritersWaitMs);
    if (int code = StartWriting(c, lock, args.dryRun)) return code;
    Registration r;
    std::optional<RegistryValue> share;
    std::int32_t status = ReadRegistration(c.registry, kDriverView, name, r);
    if (status == 0) status = ReadShare(c, name, share);
    if (status != 0) {
        return Refused(c, "reading the registration of \"" + Shown(name) + "\"", status);
    }
    const std::string key = DriverKey(name);
    if (r.translator) {
        return BadInput(c, KeyName(RegRoot::LocalMachine, Shown(key)) +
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

    std::vector<Change> changes;
    for (RegistryWrite& w : DriverWrites(name, path, setup, attributes)) {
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
            PathOf(c.system, *before, kDriverView, beforePath) &&
            SamePath(beforePath, w.name == "Driver" ? path : setup)) {
            after = *before;
        }
        if (w.name == "UsageCount" && inKey) after = DwordValue(count);
        if (!inKey) changes.push_back({kSharesKey, name, share, DwordValue(1)});
        changes.push_back({w.path, w.name, before, after});
    }
    const Change& entry = changes.back();

    // The driver manager sees a registration whole or not at all: when a
    // listed driver's values change, its entry goes first and comes back last.
    std::vector<Step> steps;
    bool keyChanges = false;
    for (const Change& ch : changes) keyChanges = keyChanges || (ch.path == key && ch.changed());
    const bool relist = r.listed && keyChanges;
    if (relist) steps.push_back({entry.path, entry.name, entry.before, std::nullopt});
    for (const Change& ch : changes) {
        if (ch.path == kDriverListKey) continue;
        if (!ch.changed()) continue;
        const bool counted = addShare && ch.path == key && SameName(ch.name, "UsageCount");
        steps.push_back({ch.path, ch.name, ch.before, ch.after, counted ? 1 : 0});
    }
    if (relist) {
        steps.push_back({entry.path, entry.name, std::nullopt, entry.after});
    } else if (entry.changed()) {
        steps.push_back({entry.path, entry.name, entry.before, entry.after});
    }

    // What check will say of the driver once the changes are made: the
    // registration they leave (each is read back, so it is exactly that)
    // judged as check judges it. Judged before the first write, so that a
    // refused read leaves nothing written; a driver that installs but never
    // loads is not done.
    Findings found;
    const Registration planned = Planned(r, key, changes);
    if (int code = CheckDriver(c, name, &planned, found)) return code;
    const int exit = Verdict(found);

    if (!args.dryRun && !steps.empty()) {
        if (int code = Apply(c, steps)) return code;
    }

    const bool changed = AnyChange(changes);
    if (args.json) {
        json doc{{"command", "install"},
                 {"name", name},
                 {"view", ViewName(kDriverView)},
                 {"dll", path},
                 {"dryRun", args.dryRun},
                 {"changed", changed},
                 {"outcome", changed ? "installed" : "unchanged"},
                 {"usageCount", count},
                 {"values", ChangesJson(changes)}};
        doc["problems"] = ProblemsJson(found.problems);
        doc["warnings"] = ProblemsJson(found.warnings);
        PrintJson(c, doc);
        return exit;
    }
    std::string& out = c.output.out;
    if (!changed) {
        out += "\"" + Shown(name) +
               "\" is installed in the 32-bit registry view as asked: " + "unchanged.\n";
    } else {
        out += std::string(args.dryRun ? "Would install" : "Installed") + " \"" + Shown(name) +
               "\" in the 32-bit registry view:\n" + Listed(changes);
    }
    if (args.dryRun) out += DryRunLine();
    out += VerdictLines(name, found, exit, args.dryRun);
    return exit;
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
    for (const DataSource& s : sources) {
        notes += "Warning: data source " + DataSourceLine(s) + " names \"" + Shown(name) +
                 "\"; it was left alone.\n";
    }

    // What remove does: delete the registration, give back this program's
    // share of a count that others hold too, or leave a driver in use.
    enum class Outcome { NotRegistered, Removed, ShareReturned, InUse } outcome;
    const bool installed = r.key && r.listed && FindValue(r.values, "Driver") != nullptr;
    const std::optional<RegistryValue> oldCount =
        r.key ? Found(r.values, "UsageCount") : std::nullopt;
    // A key without a count is one installation; a count that is no DWORD
    // counts as one.
    const std::uint32_t uses = !oldCount ? 1 : CountOf(oldCount).value_or(1);
    bool deleteKey = r.key;
    // Without a share of this program, the count is another installer's:
    // it is never lowered, and the driver never deleted, but by --force.
    if (!r.key && !r.listed) {
        outcome = Outcome::NotRegistered;
    } else if (!installed || args.force || (share && uses <= 1)) {
        outcome = Outcome::Removed;
    } else {
        outcome = share ? Outcome::ShareReturned : Outcome::InUse;
    }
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

    std::vector<Change> changes;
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

    int exit = kDone;
    if (!args.dryRun && outcome == Outcome::ShareReturned) {
        // The share goes first: stopped between the two, the count is one
        // too high, and the driver is never deleted while in use. The count
        // goes down by one from what is there when it is written.
        std::vector<Step> steps = {{kSharesKey, name, share, std::nullopt},
                                   {key, "UsageCount", oldCount, DwordValue(uses - 1), -1}};
        exit = Apply(c, steps);
    } else if (!args.dryRun && changed) {
        // The entry goes first, the key whole next, the share last: the
        // driver manager sees the driver whole or not at all.
        std::vector<Step> steps;
        if (r.listed) steps.push_back({kDriverListKey, name, r.entry, std::nullopt});
        const std::size_t keyAt = steps.size();
        if (share) steps.push_back({kSharesKey, name, share, std::nullopt});
        exit = Apply(c, steps, deleteKey && outcome == Outcome::Removed ? key : "", keyAt);
    }
    if (exit != kDone) return exit;

    if (args.json) {
        static const char* const kOutcomes[] = {"not-registered", "removed", "share-returned",
                                                "in-use"};
        json deleted = json::array();
        if (deleteKey && outcome == Outcome::Removed) {
            deleted.push_back(KeyName(RegRoot::LocalMachine, key));
        }
        PrintJson(
            c,
            json{{"command", "remove"},
                 {"name", name},
                 {"view", ViewName(kDriverView)},
                 {"dryRun", args.dryRun},
                 {"changed", changed},
                 {"outcome", kOutcomes[static_cast<int>(outcome)]},
                 {"usageCount", CountOf(oldCount) ? json(*CountOf(oldCount)) : json(nullptr)},
                 {"values", ChangesJson(changes)},
                 {"deletedKeys", deleted},
                 {"keptKey", foreign ? json(KeyName(RegRoot::LocalMachine, key)) : json(nullptr)},
                 {"dataSources", SourcesJson(sources)}});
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
