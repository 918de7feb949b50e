// The one way both programs write the registry: a plan of changes, each
// with what was there before it, made under the writers' lock. The plan
// records itself before its first write and clears the record after its
// last, reads back what it wrote, and on any failure takes back exactly its
// own changes (bytes and type; keys it created deleted, keys it deleted
// recreated with their subkeys). A run that finds the record of a plan that
// was stopped takes that plan back before it plans its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

namespace tolvane {

class System;

// This project's own key, under HKEY_LOCAL_MACHINE in the 32-bit view.
inline constexpr char kTolvaneKey[] = "SOFTWARE\\Tolvane";
// The record of the plan being applied, while it is.
inline constexpr char kJournalKey[] = "SOFTWARE\\Tolvane\\Journal";
// The drivers whose usage count holds this project's share, one REG_DWORD
// value per driver name; both programs hold one share between them.
inline constexpr char kSharesKey[] = "SOFTWARE\\Tolvane\\Shares";

// How long each program waits for another one that is writing.
inline constexpr std::uint32_t kConsoleWritersWaitMs = 30000;
inline constexpr std::uint32_t kWindowWritersWaitMs = 10000;
inline constexpr std::int32_t kWaitTimeout = 258;  // WAIT_TIMEOUT

// The machine-wide writers' lock, held for its lifetime once `status` is 0.
class WritersLock {
  public:
    WritersLock(System* system, std::uint32_t waitMs);
    ~WritersLock();
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;
    std::int32_t status = -1;

  private:
    System* system_;
};

// A key with everything below it, as read.
struct KeyTree {
    std::vector<NamedValue> values;
    std::vector<std::pair<std::string, KeyTree>> subkeys;  // by name, as stored
};
// 0, 2 when the key is missing, or the refusal.
std::int32_t ReadKeyTree(Registry& registry, RegView view, RegRoot root, const std::string& path,
                         KeyTree& tree);

enum class PlanOp : std::uint8_t {
    Set,        // a value written: `after`, over `before` (none when missing)
    Delete,     // a value deleted: `before`
    DeleteKey,  // a key deleted with its subkeys: `tree`
    Count,      // a REG_DWORD usage count moved by `step`, relative to what is there
    ReadBack    // every change before it read back before the plan goes on
};

struct PlanChange {
    PlanOp op = PlanOp::Set;
    RegView view = RegView::Bits32;
    RegRoot root = RegRoot::LocalMachine;
    std::string path;
    std::string name;
    std::optional<RegistryValue> before;
    std::optional<RegistryValue> after;
    KeyTree tree;
    std::int32_t step = 0;
};

struct RegistryPlan {
    // The view of the plan's record: the 32-bit one (what a 32-bit process
    // reaches with no view named).
    RegView recordView = RegView::Bits32;
    std::vector<PlanChange> changes;

    void Set(RegView view, RegRoot root, const std::string& path, const std::string& name,
             std::optional<RegistryValue> before, RegistryValue after);
    void Delete(RegView view, RegRoot root, const std::string& path, const std::string& name,
                RegistryValue before);
    void DeleteKey(RegView view, RegRoot root, const std::string& path, KeyTree tree);
    // A missing count, or one that is no four-byte REG_DWORD, counts as one.
    void Count(RegView view, RegRoot root, const std::string& path, const std::string& name,
               std::int32_t step);
    // The changes so far are read back before the next one is made: a copy
    // is known good before its original is deleted.
    void ReadBackHere();
};

// How an applied plan ended.
struct PlanOutcome {
    enum class Stage : std::uint8_t {
        Done,         // every change made and read back
        Reading,      // reading the keys it would create; nothing written
        Recording,    // recording the plan; nothing changed
        Writing,      // change `index` refused with `status`
        ReadingBack,  // change `index` reads back other than written
        Clearing      // every change made, its record refused deletion: taken back
    } stage = Stage::Done;
    std::int32_t status = 0;
    std::size_t index = 0;
    std::optional<RegistryValue> found;  // ReadingBack with status 0: what is there
    std::size_t made = 0;                // changes made before the failure
    // The taking back: true when every change made was taken back and the
    // record cleared. Else the first refusal, of change `undoIndex` (or of
    // deleting the created key `undoKey`), and the record stays for the next run.
    bool undone = true;
    std::int32_t undoStatus = 0;
    std::size_t undoIndex = 0;
    std::string undoKey;
    bool ok() const { return stage == Stage::Done; }
};

// Count of a usage count value: a four-byte REG_DWORD's number; else one.
std::uint32_t UsageCountOf(const std::optional<RegistryValue>& value);

// Applies the plan; the caller holds the writers' lock and has taken back
// any stopped plan first.
PlanOutcome ApplyPlan(Registry& registry, const RegistryPlan& plan);

// Takes back the plan a stopped run recorded, if any, and clears its record.
// 0 (with `found` telling whether there was one), or the refusal.
std::int32_t TakeBackStoppedPlan(Registry& registry, RegView recordView, bool* found = nullptr);

}  // namespace tolvane
