#include "odbc/RegistryPlan.h"

#include <algorithm>
#include <limits>

#include "base/Fault.h"
#include "base/Text.h"
#include "platform/System.h"

namespace tolvane {

namespace {

constexpr std::int32_t kNotFound = 2;
// The record's values: the plan, and the usage count a run was moving.
constexpr char kPlanValue[] = "Plan";
constexpr char kCountValue[] = "Count";
constexpr std::uint32_t kRecordVersion = 1;
// A value that exists only for a moment, to create an empty key.
constexpr char kMarkValue[] = "Tolvane.NewKey";
// How often a usage count is moved again when another program changed it
// between the write and its read-back.
constexpr int kCountTries = 3;

bool SamePath(const std::string& a, const std::string& b) {
    return text::Upper(a) == text::Upper(b);
}

// --- the record, as bytes -------------------------------------------------

struct Writer {
    std::vector<std::uint8_t> bytes;
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Bytes(const std::uint8_t* p, std::size_t n) {
        U32(static_cast<std::uint32_t>(n));
        bytes.insert(bytes.end(), p, p + n);
    }
    void Str(const std::string& s) {
        Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    }
    void Value(const RegistryValue& v) {
        U32(static_cast<std::uint32_t>(v.type));
        Bytes(v.data.data(), v.data.size());
    }
    void Maybe(const std::optional<RegistryValue>& v) {
        U8(v ? 1 : 0);
        if (v) Value(*v);
    }
    void Tree(const KeyTree& t) {
        U32(static_cast<std::uint32_t>(t.values.size()));
        for (const NamedValue& v : t.values) {
            Str(v.name);
            Value(v.value);
        }
        U32(static_cast<std::uint32_t>(t.subkeys.size()));
        for (const auto& sub : t.subkeys) {
            Str(sub.first);
            Tree(sub.second);
        }
    }
};

// Reads what Writer wrote; any read past the end makes `ok` false.
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    bool ok = true;
    bool Has(std::size_t n) {
        ok = ok && n <= bytes.size() - at;
        return ok;
    }
    std::uint8_t U8() { return Has(1) ? bytes[at++] : 0; }
    std::uint32_t U32() {
        if (!Has(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at++]) << (8 * i);
        return v;
    }
    std::vector<std::uint8_t> Bytes() {
        const std::uint32_t n = U32();
        if (!Has(n)) return {};
        std::vector<std::uint8_t> out(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return out;
    }
    std::string Str() {
        const std::vector<std::uint8_t> b = Bytes();
        return std::string(b.begin(), b.end());
    }
    RegistryValue Value() {
        RegistryValue v;
        v.type = static_cast<RegType>(U32());
        v.data = Bytes();
        return v;
    }
    std::optional<RegistryValue> Maybe() {
        if (U8() == 0) return std::nullopt;
        return Value();
    }
    // Every entry takes at least four bytes: a count past what is left is broken.
    std::uint32_t Count() {
        const std::uint32_t n = U32();
        ok = ok && n <= (bytes.size() - at) / 4;
        return ok ? n : 0;
    }
    void Tree(KeyTree& t, int depth) {
        ok = ok && depth < 512;
        for (std::uint32_t n = Count(); ok && n > 0; --n) {
            NamedValue v;
            v.name = Str();
            v.value = Value();
            t.values.push_back(std::move(v));
        }
        for (std::uint32_t n = Count(); ok && n > 0; --n) {
            std::string name = Str();
            KeyTree sub;
            Tree(sub, depth + 1);
            t.subkeys.emplace_back(std::move(name), std::move(sub));
        }
    }
};

// A key the plan's writes would create, with the view and root it is in.
struct NewKey {
    RegView view;
    RegRoot root;
    std::string path;
};

// The plan as recorded: its changes, the keys it would create, and whether
// this project's own key was there before.
struct Record {
    std::vector<PlanChange> changes;
    std::vector<NewKey> created;      // shallowest first
    std::vector<std::string> ownNew;  // the record's parent keys it created, shallowest first
};

std::vector<std::uint8_t> Encode(const Record& r) {
    Writer w;
    w.U32(kRecordVersion);
    w.U32(static_cast<std::uint32_t>(r.ownNew.size()));
    for (const std::string& k : r.ownNew) w.Str(k);
    w.U32(static_cast<std::uint32_t>(r.created.size()));
    for (const NewKey& k : r.created) {
        w.U8(static_cast<std::uint8_t>(k.view));
        w.U32(static_cast<std::uint32_t>(k.root));
        w.Str(k.path);
    }
    w.U32(static_cast<std::uint32_t>(r.changes.size()));
    for (const PlanChange& ch : r.changes) {
        w.U8(static_cast<std::uint8_t>(ch.op));
        w.U8(static_cast<std::uint8_t>(ch.view));
        w.U32(static_cast<std::uint32_t>(ch.root));
        w.Str(ch.path);
        w.Str(ch.name);
        w.Maybe(ch.before);
        w.Maybe(ch.after);
        w.U32(static_cast<std::uint32_t>(ch.step));
        w.Tree(ch.tree);
    }
    return w.bytes;
}

bool Decode(const std::vector<std::uint8_t>& bytes, Record& r) {
    Reader in{bytes};
    if (in.U32() != kRecordVersion) return false;
    for (std::uint32_t n = in.Count(); in.ok && n > 0; --n) r.ownNew.push_back(in.Str());
    for (std::uint32_t n = in.Count(); in.ok && n > 0; --n) {
        NewKey k;
        k.view = static_cast<RegView>(in.U8());
        k.root = static_cast<RegRoot>(in.U32());
        k.path = in.Str();
        r.created.push_back(std::move(k));
    }
    for (std::uint32_t n = in.Count(); in.ok && n > 0; --n) {
        PlanChange ch;
        ch.op = static_cast<PlanOp>(in.U8());
        ch.view = static_cast<RegView>(in.U8());
        ch.root = static_cast<RegRoot>(in.U32());
        ch.path = in.Str();
        ch.name = in.Str();
        ch.before = in.Maybe();
        ch.after = in.Maybe();
        ch.step = static_cast<std::int32_t>(in.U32());
        in.Tree(ch.tree, 0);
        r.changes.push_back(std::move(ch));
    }
    return in.ok && in.at == bytes.size();
}

// The usage count a run was moving: which change, and the number it wrote.
RegistryValue CountRecord(std::size_t index, std::uint32_t written) {
    Writer w;
    w.U32(static_cast<std::uint32_t>(index));
    w.U32(written);
    return {RegType::Binary, w.bytes};
}

// --- the writes ------------------------------------------------------------

std::int32_t Quiet(std::int32_t status) { return status == kNotFound ? 0 : status; }

// The keys from the root's first one down to `path`, shallowest first.
std::vector<std::string> KeyChain(const std::string& path) {
    std::vector<std::string> chain;
    for (std::size_t slash = path.find('\\'); slash != std::string::npos;
         slash = path.find('\\', slash + 1)) {
        chain.push_back(path.substr(0, slash));
    }
    chain.push_back(path);
    return chain;
}

std::int32_t KeyThere(Registry& r, RegView view, RegRoot root, const std::string& path,
                      bool& there) {
    std::vector<std::string> subkeys;
    const std::int32_t status = r.ListSubkeys(view, root, path, subkeys);
    there = status == 0;
    return Quiet(status);
}

// Creates a key and its parents, with no value in it.
std::int32_t MakeKey(Registry& r, RegView view, RegRoot root, const std::string& path) {
    bool there = false;
    if (std::int32_t status = KeyThere(r, view, root, path, there)) return status;
    if (there) return 0;
    if (std::int32_t status = r.SetValue(view, root, path, kMarkValue, DwordValue(0))) {
        return status;
    }
    return Quiet(r.DeleteValue(view, root, path, kMarkValue));
}

// Writes a tree back: its values over what is there, its subkeys likewise.
std::int32_t WriteTree(Registry& r, RegView view, RegRoot root, const std::string& path,
                       const KeyTree& tree) {
    if (std::int32_t status = MakeKey(r, view, root, path)) return status;
    for (const NamedValue& v : tree.values) {
        if (std::int32_t status = r.SetValue(view, root, path, v.name, v.value)) return status;
    }
    for (const auto& sub : tree.subkeys) {
        if (std::int32_t status = WriteTree(r, view, root, path + "\\" + sub.first, sub.second)) {
            return status;
        }
    }
    return 0;
}

// Sets a value to `value`, or deletes it for none.
std::int32_t Put(Registry& r, const PlanChange& ch, const std::optional<RegistryValue>& value) {
    return value ? r.SetValue(ch.view, ch.root, ch.path, ch.name, *value)
                 : Quiet(r.DeleteValue(ch.view, ch.root, ch.path, ch.name));
}

std::uint32_t Moved(std::uint32_t count, std::int32_t step) {
    const long long n = static_cast<long long>(count) + step;
    const long long top = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(std::max(n, 0LL), top));
}

// Moves a usage count by `step` from what is there now, reads it back, and
// moves it again from what is there when another program changed it in
// between. `note` is told each number before it is written; `moved` says
// whether one was.
template <typename Note>
std::int32_t MoveCount(Registry& r, const PlanChange& ch, std::int32_t step, Note note,
                       std::uint32_t& written, bool& moved) {
    std::int32_t status = 0;
    for (int attempt = 0; attempt < kCountTries; ++attempt) {
        RegistryValue now;
        status = r.GetValue(ch.view, ch.root, ch.path, ch.name, now);
        if (status != 0 && status != kNotFound) return status;
        const std::optional<RegistryValue> found =
            status == 0 ? std::optional<RegistryValue>(now) : std::nullopt;
        written = Moved(UsageCountOf(found), step);
        if ((status = note(written)) != 0) return status;
        if ((status = r.SetValue(ch.view, ch.root, ch.path, ch.name, DwordValue(written))) != 0) {
            return status;
        }
        moved = true;
        RegistryValue back;
        status = r.GetValue(ch.view, ch.root, ch.path, ch.name, back);
        if (status == 0 && back == DwordValue(written)) return 0;
        if (status != 0 && status != kNotFound) return status;
        status = 13;  // ERROR_INVALID_DATA: it never read back as written
    }
    return status;
}

// Takes back one change made. A usage count this run moved goes back to the
// bytes it had when nothing moved it since; else by the opposite step.
std::int32_t TakeBack(Registry& r, const PlanChange& ch, std::uint32_t written) {
    switch (ch.op) {
        case PlanOp::Set:
        case PlanOp::Delete:
            return Put(r, ch, ch.before);
        case PlanOp::DeleteKey:
            return WriteTree(r, ch.view, ch.root, ch.path, ch.tree);
        case PlanOp::ReadBack:
            return 0;
        case PlanOp::Count: {
            RegistryValue now;
            std::int32_t status = r.GetValue(ch.view, ch.root, ch.path, ch.name, now);
            if (status != 0 && status != kNotFound) return status;
            if (status == 0 && now == DwordValue(written)) return Put(r, ch, ch.before);
            std::uint32_t ignored = 0;
            bool moved = false;
            return MoveCount(
                r, ch, -ch.step, [](std::uint32_t) { return 0; }, ignored, moved);
        }
    }
    return 0;
}

std::int32_t Make(Registry& r, const PlanChange& ch) {
    switch (ch.op) {
        case PlanOp::Set:
            return r.SetValue(ch.view, ch.root, ch.path, ch.name, *ch.after);
        case PlanOp::Delete:
            return Quiet(r.DeleteValue(ch.view, ch.root, ch.path, ch.name));
        case PlanOp::DeleteKey:
            return Quiet(r.DeleteKey(ch.view, ch.root, ch.path));
        case PlanOp::Count:
        case PlanOp::ReadBack:
            break;
    }
    return 0;
}

// Deletes a key when it holds nothing: 0, or the refusal.
std::int32_t DeleteIfEmpty(Registry& r, RegView view, RegRoot root, const std::string& path) {
    std::vector<NamedValue> values;
    std::vector<std::string> subkeys;
    std::int32_t status = r.ListValues(view, root, path, values);
    if (status == 0) status = r.ListSubkeys(view, root, path, subkeys);
    if (status == kNotFound) return 0;
    if (status != 0 || !values.empty() || !subkeys.empty()) return status;
    return Quiet(r.DeleteKey(view, root, path));
}

// Deletes the record, and the keys above it that the plan created once they
// are empty again.
std::int32_t ClearRecord(Registry& r, RegView view, const std::vector<std::string>& ownNew) {
    if (std::int32_t status = Quiet(r.DeleteKey(view, RegRoot::LocalMachine, kJournalKey))) {
        return status;
    }
    for (std::size_t i = ownNew.size(); i-- > 0;) {
        if (std::int32_t status = DeleteIfEmpty(r, view, RegRoot::LocalMachine, ownNew[i])) {
            return status;
        }
    }
    return 0;
}

// Takes back the first `made` changes, newest first, deletes the keys the
// plan created once they are empty again, and clears the record.
// `counted[i]` is the number change i wrote to a usage count.
void Undo(Registry& r, const Record& rec, std::size_t made,
          const std::vector<std::uint32_t>& counted, RegView recordView, PlanOutcome& out) {
    auto fail = [&](std::int32_t status, std::size_t index, const std::string& key) {
        if (status == 0 || !out.undone) return;
        out.undone = false;
        out.undoStatus = status;
        out.undoIndex = index;
        out.undoKey = key;
    };
    for (std::size_t i = made; i-- > 0;) {
        fail(TakeBack(r, rec.changes[i], counted[i]), i, "");
    }
    for (std::size_t i = rec.created.size(); i-- > 0;) {
        const NewKey& k = rec.created[i];
        // Another program's values in a key the plan created stay, with the key.
        fail(DeleteIfEmpty(r, k.view, k.root, k.path), rec.changes.size(), k.path);
    }
    if (out.undone) fail(ClearRecord(r, recordView, rec.ownNew), rec.changes.size(), kJournalKey);
}

// Reads back the last change to each value and key among the first `end`:
// false when all hold what they should; else true, with `out` saying which.
bool ReadBack(Registry& r, const Record& rec, std::size_t end, PlanOutcome& out) {
    for (std::size_t i = 0; i < end; ++i) {
        const PlanChange& ch = rec.changes[i];
        if (ch.op == PlanOp::Count || ch.op == PlanOp::ReadBack) continue;
        bool last = true;
        for (std::size_t k = i + 1; k < end; ++k) {
            const PlanChange& later = rec.changes[k];
            last = last && !(later.view == ch.view && later.root == ch.root &&
                             SamePath(later.path, ch.path) && SamePath(later.name, ch.name) &&
                             (later.op == PlanOp::DeleteKey) == (ch.op == PlanOp::DeleteKey));
        }
        if (!last) continue;
        RegistryValue now;
        std::vector<NamedValue> values;
        const std::int32_t status = ch.op == PlanOp::DeleteKey
                                        ? r.ListValues(ch.view, ch.root, ch.path, values)
                                        : r.GetValue(ch.view, ch.root, ch.path, ch.name, now);
        const bool right =
            ch.op == PlanOp::Set ? status == 0 && now == *ch.after : status == kNotFound;
        if (right) continue;
        out.stage = PlanOutcome::Stage::ReadingBack;
        out.status = status == kNotFound ? 0 : status;
        out.index = i;
        if (status == 0 && ch.op != PlanOp::DeleteKey) out.found = now;
        return true;
    }
    return false;
}

}  // namespace

WritersLock::WritersLock(System* system, std::uint32_t waitMs) : system_(system) {
    status = system_ != nullptr ? system_->LockWriters(waitMs) : -1;
}

WritersLock::~WritersLock() {
    if (status == 0) system_->UnlockWriters();
}

std::int32_t ReadKeyTree(Registry& registry, RegView view, RegRoot root, const std::string& path,
                         KeyTree& tree) {
    tree = KeyTree{};
    std::int32_t status = registry.ListValues(view, root, path, tree.values);
    if (status != 0) return status;
    std::vector<std::string> names;
    status = registry.ListSubkeys(view, root, path, names);
    if (status != 0) return status;
    for (const std::string& name : names) {
        KeyTree sub;
        status = ReadKeyTree(registry, view, root, path + "\\" + name, sub);
        if (status != 0) return status;
        tree.subkeys.emplace_back(name, std::move(sub));
    }
    return 0;
}

namespace {
// One change of `op` at a value (or, with no name, a key).
PlanChange At(PlanOp op, RegView view, RegRoot root, const std::string& path,
              const std::string& name) {
    PlanChange ch;
    ch.op = op;
    ch.view = view;
    ch.root = root;
    ch.path = path;
    ch.name = name;
    return ch;
}
}  // namespace

void RegistryPlan::Set(RegView view, RegRoot root, const std::string& path, const std::string& name,
                       std::optional<RegistryValue> before, RegistryValue after) {
    PlanChange ch = At(PlanOp::Set, view, root, path, name);
    ch.before = std::move(before);
    ch.after = std::move(after);
    changes.push_back(std::move(ch));
}

void RegistryPlan::Delete(RegView view, RegRoot root, const std::string& path,
                          const std::string& name, RegistryValue before) {
    PlanChange ch = At(PlanOp::Delete, view, root, path, name);
    ch.before = std::move(before);
    changes.push_back(std::move(ch));
}

void RegistryPlan::DeleteKey(RegView view, RegRoot root, const std::string& path, KeyTree tree) {
    PlanChange ch = At(PlanOp::DeleteKey, view, root, path, {});
    ch.tree = std::move(tree);
    changes.push_back(std::move(ch));
}

void RegistryPlan::ReadBackHere() {
    PlanChange ch;
    ch.op = PlanOp::ReadBack;
    changes.push_back(std::move(ch));
}

void RegistryPlan::Count(RegView view, RegRoot root, const std::string& path,
                         const std::string& name, std::int32_t step) {
    PlanChange ch = At(PlanOp::Count, view, root, path, name);
    ch.step = step;
    changes.push_back(std::move(ch));
}

std::uint32_t UsageCountOf(const std::optional<RegistryValue>& value) {
    if (!value || value->type != RegType::Dword || value->data.size() != 4) return 1;
    return DwordNumber(*value);
}

PlanOutcome ApplyPlan(Registry& r, const RegistryPlan& plan) {
    PlanOutcome out;
    if (plan.changes.empty()) return out;
    Record rec;
    rec.changes = plan.changes;
    // What is there is read now, under the lock: the record keeps the exact
    // bytes each change replaces, and the keys its writes would create.
    for (PlanChange& ch : rec.changes) {
        if (ch.op == PlanOp::ReadBack) continue;
        if (ch.op == PlanOp::Count || ch.op == PlanOp::Set) {
            RegistryValue now;
            const std::int32_t status = r.GetValue(ch.view, ch.root, ch.path, ch.name, now);
            if (status != 0 && status != kNotFound) {
                out.stage = PlanOutcome::Stage::Reading;
                out.status = status;
                return out;
            }
            if (ch.op == PlanOp::Count) {
                ch.before = status == 0 ? std::optional<RegistryValue>(now) : std::nullopt;
            }
        }
        if (ch.op == PlanOp::DeleteKey) {
            // The key as it is now, subkeys and all, to be recreated whole.
            const std::int32_t status = ReadKeyTree(r, ch.view, ch.root, ch.path, ch.tree);
            if (status != 0 && status != kNotFound) {
                out.stage = PlanOutcome::Stage::Reading;
                out.status = status;
                return out;
            }
        }
        if (ch.op == PlanOp::Delete || ch.op == PlanOp::DeleteKey) continue;
        for (const std::string& path : KeyChain(ch.path)) {
            const bool known =
                std::any_of(rec.created.begin(), rec.created.end(), [&](const NewKey& k) {
                    return k.view == ch.view && k.root == ch.root && SamePath(k.path, path);
                });
            bool there = true;
            if (std::int32_t status = known ? 0 : KeyThere(r, ch.view, ch.root, path, there)) {
                out.stage = PlanOutcome::Stage::Reading;
                out.status = status;
                return out;
            }
            if (!known && !there) rec.created.push_back({ch.view, ch.root, path});
        }
    }
    for (const std::string& path : KeyChain(kTolvaneKey)) {
        bool there = false;
        if (std::int32_t status =
                KeyThere(r, plan.recordView, RegRoot::LocalMachine, path, there)) {
            out.stage = PlanOutcome::Stage::Reading;
            out.status = status;
            return out;
        }
        if (!there) rec.ownNew.push_back(path);
    }

    // The record first: a run stopped at any later write leaves it behind.
    if (std::int32_t status = r.SetValue(plan.recordView, RegRoot::LocalMachine, kJournalKey,
                                         kPlanValue, {RegType::Binary, Encode(rec)})) {
        out.stage = PlanOutcome::Stage::Recording;
        out.status = status;
        // The record was refused, so nothing needs taking back but the key.
        Undo(r, rec, 0, {}, plan.recordView, out);
        return out;
    }
    // A fault inside the program from here on ends it through its record:
    // the plan is taken back as the next run would take it back.
    struct Stopped {
        Registry* registry;
        RegView view;
    } stopped{&r, plan.recordView};
    const fault::ScopedCleanup takeBack(
        [](void* context) {
            const auto* s = static_cast<const Stopped*>(context);
            TakeBackStoppedPlan(*s->registry, s->view);
        },
        &stopped);
    std::vector<std::uint32_t> counted(rec.changes.size(), 0);
    for (std::size_t i = 0; i < rec.changes.size(); ++i) {
        const PlanChange& ch = rec.changes[i];
        std::int32_t status = 0;
        bool moved = false;
        if (ch.op == PlanOp::Count) {
            // The number about to be written is recorded first, so that a
            // stopped run's count can be told made or not.
            status = MoveCount(
                r, ch, ch.step,
                [&](std::uint32_t number) {
                    return r.SetValue(plan.recordView, RegRoot::LocalMachine, kJournalKey,
                                      kCountValue, CountRecord(i, number));
                },
                counted[i], moved);
        } else if (ch.op == PlanOp::ReadBack) {
            if (ReadBack(r, rec, i, out)) {
                out.made = i;
                Undo(r, rec, i, counted, plan.recordView, out);
                return out;
            }
        } else {
            status = Make(r, ch);
        }
        if (status != 0) {
            out.stage = PlanOutcome::Stage::Writing;
            out.status = status;
            out.index = i;
            out.made = i;
            // A count whose write was made, and its read-back refused, is taken back too.
            Undo(r, rec, moved ? i + 1 : i, counted, plan.recordView, out);
            return out;
        }
    }
    out.made = rec.changes.size();
    if (ReadBack(r, rec, rec.changes.size(), out)) {
        Undo(r, rec, rec.changes.size(), counted, plan.recordView, out);
        return out;
    }
    // The last write: the plan is done, and no run must take it back. A
    // record that stays would have the next run take the plan back, so the
    // plan is taken back now.
    if (std::int32_t status = ClearRecord(r, plan.recordView, rec.ownNew)) {
        out.stage = PlanOutcome::Stage::Clearing;
        out.status = status;
        Undo(r, rec, rec.changes.size(), counted, plan.recordView, out);
    }
    return out;
}

std::int32_t TakeBackStoppedPlan(Registry& r, RegView recordView, bool* found) {
    if (found != nullptr) *found = false;
    RegistryValue bytes;
    std::int32_t status =
        r.GetValue(recordView, RegRoot::LocalMachine, kJournalKey, kPlanValue, bytes);
    if (status == kNotFound) {
        // A record key without its plan: the run stopped while recording.
        bool there = false;
        if ((status = KeyThere(r, recordView, RegRoot::LocalMachine, kJournalKey, there)) != 0) {
            return status;
        }
        if (!there) return 0;
        if (found != nullptr) *found = true;
        return Quiet(r.DeleteKey(recordView, RegRoot::LocalMachine, kJournalKey));
    }
    if (status != 0) return status;
    if (found != nullptr) *found = true;
    Record rec;
    if (!Decode(bytes.data, rec)) {
        // Not a record this program wrote: nothing can be taken back by it.
        return Quiet(r.DeleteKey(recordView, RegRoot::LocalMachine, kJournalKey));
    }
    // Which usage count was being moved, to what number: counts before it
    // were moved; it was moved when it holds that number.
    std::vector<std::uint32_t> counted(rec.changes.size(), 0);
    std::size_t countAt = rec.changes.size();
    bool countMade = false;
    RegistryValue countRecord;
    status = r.GetValue(recordView, RegRoot::LocalMachine, kJournalKey, kCountValue, countRecord);
    if (status != 0 && status != kNotFound) return status;
    if (status == 0 && countRecord.data.size() == 8) {
        Reader in{countRecord.data};
        countAt = in.U32();
        const std::uint32_t number = in.U32();
        if (countAt < rec.changes.size()) {
            const PlanChange& ch = rec.changes[countAt];
            RegistryValue now;
            status = r.GetValue(ch.view, ch.root, ch.path, ch.name, now);
            if (status != 0 && status != kNotFound) return status;
            countMade = status == 0 && now == DwordValue(number);
            counted[countAt] = number;
        }
    }
    // Every change is taken back newest first; a value or key not yet
    // changed is put back as it already is. A count is taken back only
    // when it was moved.
    PlanOutcome out;
    Record moved;
    moved.created = rec.created;
    moved.ownNew = rec.ownNew;
    std::vector<std::uint32_t> movedCounts;
    for (std::size_t i = 0; i < rec.changes.size(); ++i) {
        const bool made =
            rec.changes[i].op != PlanOp::Count ||
            (countAt < rec.changes.size() && (i < countAt || (i == countAt && countMade)));
        if (!made) continue;
        moved.changes.push_back(rec.changes[i]);
        movedCounts.push_back(counted[i]);
    }
    Undo(r, moved, moved.changes.size(), movedCounts, recordView, out);
    return out.undone ? 0 : out.undoStatus;
}

}  // namespace tolvane
