// Every writer goes through one registry plan: a run stopped at any write
// leaves a record that the next run takes back first, so that the next run
// ends where a run without the stop ends; usage counts move relative to what
// is there; and the window and TolvaneCmd hold one share between them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AddDriver.h"
#include "base/Fault.h"
#include "odbc/DataSourceValues.h"
#include "odbc/RegistryPlan.h"
#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

constexpr RegRoot kLM = RegRoot::LocalMachine;
const std::string kKey = std::string(kOdbcInst) + "\\" + kTopSpeed;

// A registry whose process ends before its `stopAt`-th write: that write and
// every one after it, the run's own take-back included, never happen.
class StoppedRegistry : public Registry {
  public:
    StoppedRegistry(sim::SimRegistry& inner, int stopAt) : inner_(inner), left_(stopAt - 1) {}
    int writes = 0;
    // The stop as a fault inside the program rather than a power cut: the
    // program's own fault exit runs, and every write after it is made.
    bool fault = false;
    bool HasSeparateViews() override { return inner_.HasSeparateViews(); }
    std::int32_t SetValue(RegView view, RegRoot root, const std::string& keyPath,
                          const std::string& name, const RegistryValue& value) override {
        return Write() ? inner_.SetValue(view, root, keyPath, name, value) : kStopped;
    }
    std::int32_t GetValue(RegView view, RegRoot root, const std::string& keyPath,
                          const std::string& name, RegistryValue& value) override {
        return inner_.GetValue(view, root, keyPath, name, value);
    }
    std::int32_t ListSubkeys(RegView view, RegRoot root, const std::string& keyPath,
                             std::vector<std::string>& names) override {
        return inner_.ListSubkeys(view, root, keyPath, names);
    }
    std::int32_t ListValues(RegView view, RegRoot root, const std::string& keyPath,
                            std::vector<NamedValue>& values) override {
        return inner_.ListValues(view, root, keyPath, values);
    }
    std::int32_t DeleteValue(RegView view, RegRoot root, const std::string& keyPath,
                             const std::string& name) override {
        return Write() ? inner_.DeleteValue(view, root, keyPath, name) : kStopped;
    }
    std::int32_t DeleteKey(RegView view, RegRoot root, const std::string& keyPath) override {
        return Write() ? inner_.DeleteKey(view, root, keyPath) : kStopped;
    }

  private:
    static constexpr std::int32_t kStopped = 1115;  // ERROR_SHUTDOWN_IN_PROGRESS
    bool Write() {
        ++writes;
        if (left_ <= 0 && fault) {
            left_ = std::numeric_limits<int>::max();
            fault::Fail("a fault at a registry write");
        }
        return left_-- > 0;
    }
    sim::SimRegistry& inner_;
    int left_;
};

void DataSource(sim::SimRegistry& r, RegView view, const std::string& name,
                const std::string& dll) {
    r.Set(view, kLM, kDataSourceListKey, name, StringValue(kTopSpeed));
    r.Set(view, kLM, DataSourceKeyPath(name), "Driver", StringValue(dll));
    r.Set(view, kLM, DataSourceKeyPath(name), "Description", StringValue("Sales data"));
    r.Set(view, kLM, DataSourceKeyPath(name), "Timeout", DwordValue(30));
}

// A fault inside the program midway through a plan ends it with exit 5 and
// the registry as it was: the plan is taken back before the program ends.
TEST(RegistryPlanDeathTest, AFaultMidwayTakesThePlanBack) {
    EXPECT_EXIT(
        {
            static sim::SimRegistry inner;
            inner.AddKey(RegView::Bits32, kLM, kDrivers);
            static const std::string before = inner.Dump();
            // Added first, so it runs after the plan's own take-back.
            fault::AddCleanup(
                [](void*) {
                    std::fputs(inner.Dump() == before ? "as before " : "changed ", stderr);
                },
                nullptr);
            StoppedRegistry r(inner, 4);
            r.fault = true;
            RegistryPlan plan;
            for (const char* name : {"Driver", "Setup", "APILevel"}) {
                plan.Set(RegView::Bits32, kLM, kKey, name, std::nullopt, StringValue("x"));
            }
            plan.Set(RegView::Bits32, kLM, kDrivers, kTopSpeed, std::nullopt,
                     StringValue("Installed"));
            ApplyPlan(r, plan);
        },
        ::testing::ExitedWithCode(5), "^as before .*internal error: a fault at a registry write");
}

struct StopCase {
    const char* what;
    std::vector<std::string> args;
    void (*before)(sim::SimRegistry&);
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.what; }

class StopAtEveryWrite : public ConsoleFixture, public ::testing::WithParamInterface<StopCase> {
  protected:
    StopAtEveryWrite() {
        const std::string text =
            "[Sales]\nDriver = TopSpeed ODBC Driver\nDescription = New\n\n"
            "[Stock]\nDriver = TopSpeed ODBC Driver\n";
        files.AddFile(kTwoSources, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    static constexpr char kTwoSources[] = "C:\\Work\\two.ini";

    // Runs the command line with the process ending before its `stopAt`-th
    // write; the number of writes it tried.
    int RunStopped(const std::vector<std::string>& args, int stopAt) {
        StoppedRegistry stopped(registry, stopAt);
        Services services = AsServices();
        services.registry = &stopped;
        ScopedServices scoped(services);
        console::Output output;
        console::Run(args, output);
        return stopped.writes;
    }
};

TEST_P(StopAtEveryWrite, TheNextRunEndsAsARunWithoutTheStop) {
    const StopCase& c = GetParam();
    c.before(registry);
    const sim::SimRegistry start = registry;
    const int exit = Run(c.args);
    const std::string wantOut = out;
    const std::string want = registry.Dump();
    ASSERT_NE(want, start.Dump()) << "the command changes nothing: " << err;
    int stops = 0;
    for (int stopAt = 1;; ++stopAt) {
        registry = start;
        if (RunStopped(c.args, stopAt) < stopAt) break;
        ++stops;
        SCOPED_TRACE("stopped before write " + std::to_string(stopAt));
        EXPECT_EQ(Run(c.args), exit) << err;
        EXPECT_EQ(out, wantOut);
        EXPECT_EQ(registry.Dump(), want);
    }
    EXPECT_GT(stops, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, StopAtEveryWrite,
    ::testing::Values(
        StopCase{"a fresh install", {"install", "--dll", kDll}, [](sim::SimRegistry&) {}},
        StopCase{"an install beside another installer's count",
                 {"install", "--dll", kDll},
                 [](sim::SimRegistry& r) {
                     Register(r, RegView::Bits32, kTopSpeed, "D:\\Old\\c4otSDX.dll");
                     r.Set(RegView::Bits32, kLM, kKey, "UsageCount", DwordValue(2));
                 }},
        StopCase{"a remove that deletes the driver with its subkeys",
                 {"remove"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     r.Set(RegView::Bits32, kLM, kKey + "\\Extra", "Kept", DwordValue(7));
                 }},
        StopCase{"a remove that gives back its share",
                 {"remove"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     r.Set(RegView::Bits32, kLM, kKey, "UsageCount", DwordValue(3));
                 }},
        StopCase{"dsn add over an old data source",
                 {"dsn", "add", "--name", "Sales", "--set", "Description=New"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     DataSource(r, RegView::Bits32, "Sales", "D:\\Old\\c4otSDX.dll");
                 }},
        StopCase{"dsn import of a new data source and an old one",
                 {"dsn", "import", "C:\\Work\\two.ini"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     DataSource(r, RegView::Bits32, "Sales", "D:\\Old\\c4otSDX.dll");
                 }},
        StopCase{"dsn remove of a data source with a subkey",
                 {"dsn", "remove", "--name", "Sales"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     DataSource(r, RegView::Bits32, "Sales", kDll);
                     r.Set(RegView::Bits32, kLM, DataSourceKeyPath("Sales") + "\\Options", "Mode",
                           DwordValue(2));
                 }},
        StopCase{"dsn move",
                 {"dsn", "move", "--name", "Sales"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     DataSource(r, RegView::Bits64, "Sales", kDll64);
                 }},
        StopCase{"dsn move --force of one a 64-bit registration serves",
                 {"dsn", "move", "--name", "Sales", "--force"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     Register(r, RegView::Bits64, kTopSpeed, kDll64);
                     DataSource(r, RegView::Bits64, "Sales", kDll64);
                 }},
        StopCase{"dsn add --view 64",
                 {"dsn", "add", "--name", "Sales", "--view", "64", "--set", "Description=New"},
                 [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     Register(r, RegView::Bits64, kTopSpeed, kDll64);
                     DataSource(r, RegView::Bits64, "Sales", kDll64);
                 }},
        StopCase{"remove --view 64", {"remove", "--view", "64"}, [](sim::SimRegistry& r) {
                     Installed(r, kTopSpeed, kDll);
                     Register(r, RegView::Bits64, kTopSpeed, kDll64);
                 }}));

class PlanFixture : public ConsoleFixture {
  protected:
    std::uint32_t Count() {
        const RegistryValue* v = registry.Find(RegView::Bits32, kLM, kKey, "UsageCount");
        return v != nullptr ? DwordNumber(*v) : 0;
    }
    bool Registered() { return registry.KeyExists(RegView::Bits32, kLM, kKey); }
};

// Another installer (odbccp32) counts 1; TolvaneCmd installs and removes
// twice: the second remove holds no share, and leaves the driver.
TEST_F(PlanFixture, ASecondRemoveLeavesAnotherInstallersDriver) {
    Register(registry, RegView::Bits32, kTopSpeed, kDll);
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0) << err;
    EXPECT_EQ(Count(), 2u);
    ASSERT_EQ(Run({"remove"}), 0) << err;
    EXPECT_EQ(Count(), 1u);
    ASSERT_EQ(Run({"remove", "--json"}), 0) << err;
    EXPECT_EQ(nlohmann::json::parse(out)["outcome"], "in-use");
    EXPECT_TRUE(Registered());
    EXPECT_EQ(Count(), 1u);
    ASSERT_EQ(Run({"remove", "--force"}), 0) << err;
    EXPECT_FALSE(Registered());
}

// A registry in which another installer adds one to the usage count at a
// chosen moment: when `trigger` is written.
class BusyRegistry : public sim::SimRegistry {
  public:
    std::string triggerPath;
    std::string triggerName;
    int bumps = 1;
    std::int32_t SetValue(RegView view, RegRoot root, const std::string& keyPath,
                          const std::string& name, const RegistryValue& value) override {
        if (bumps > 0 && keyPath == triggerPath && name == triggerName) {
            --bumps;
            const RegistryValue* count = Find(RegView::Bits32, kLM, kKey, "UsageCount");
            Set(RegView::Bits32, kLM, kKey, "UsageCount", DwordValue(DwordNumber(*count) + 1));
        }
        return sim::SimRegistry::SetValue(view, root, keyPath, name, value);
    }
};

class BesideOdbccp32 : public PlanFixture {
  protected:
    std::uint32_t CountIn(BusyRegistry& r) {
        return DwordNumber(*r.Find(RegView::Bits32, kLM, kKey, "UsageCount"));
    }
    int RunOn(BusyRegistry& r, const std::vector<std::string>& args) {
        Services services = AsServices();
        services.registry = &r;
        ScopedServices scoped(services);
        console::Output output;
        const int code = console::Run(args, output);
        err = output.err;
        return code;
    }
};

TEST_F(BesideOdbccp32, TheCountMovesFromWhatIsThereWhenItIsWritten) {
    // The other installer installs once more after this run has read the count.
    BusyRegistry r;
    r.AddKey(RegView::Bits32, kLM, kDrivers);
    Register(r, RegView::Bits32, kTopSpeed, kDll);
    r.triggerPath = kJournalKey;
    r.triggerName = "Plan";
    ASSERT_EQ(RunOn(r, {"install", "--dll", kDll}), 0) << err;
    EXPECT_EQ(CountIn(r), 3u);  // its 1, its second install, and this program's share
}

TEST_F(BesideOdbccp32, ATakeBackGivesBackOnlyItsOwnShare) {
    // The other installer installs once more while this run writes its
    // entry, whose read-back then fails: the take-back leaves its install.
    BusyRegistry r;
    r.AddKey(RegView::Bits32, kLM, kDrivers);
    Register(r, RegView::Bits32, kTopSpeed, "D:\\Old\\c4otSDX.dll");
    r.triggerPath = kDrivers;
    r.triggerName = kTopSpeed;
    r.TamperReads(kDrivers, kTopSpeed, Sz("Lost"));
    ASSERT_EQ(RunOn(r, {"install", "--dll", kDll}), 3);
    EXPECT_EQ(CountIn(r), 2u);
    EXPECT_EQ(r.Find(RegView::Bits32, kLM, kShares, kTopSpeed), nullptr);
}

// The window registers; TolvaneCmd installs over it and removes it: the two
// programs hold one share, so the driver is gone.
TEST_F(PlanFixture, TheWindowAndTolvaneCmdHoldOneShare) {
    AddDriver(LocFields{kDll, kTopSpeed, 0}, dialogs.mainWindow);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(Count(), 1u);
    ASSERT_EQ(Run({"install", "--dll", kDll}), 0) << err;
    EXPECT_EQ(Count(), 1u);
    ASSERT_EQ(Run({"remove"}), 0) << err;
    EXPECT_FALSE(Registered());
    EXPECT_EQ(registry.Find(RegView::Bits32, kLM, kDrivers, kTopSpeed), nullptr);
    EXPECT_EQ(Run({"check"}), 1);
}

// Over another installer's count the window adds one share, once.
TEST_F(PlanFixture, TheWindowAddsOneShareOverAnotherInstallersCount) {
    Register(registry, RegView::Bits32, kTopSpeed, kDll);
    registry.Set(RegView::Bits32, kLM, kKey, "UsageCount", DwordValue(3));
    for (int run = 0; run < 2; ++run) {
        AddDriver(LocFields{kDll, kTopSpeed, 0}, dialogs.mainWindow);
        EXPECT_EQ(Count(), 4u) << run;
    }
    ASSERT_EQ(Run({"remove"}), 0) << err;
    EXPECT_EQ(Count(), 3u);
    EXPECT_TRUE(Registered());
}

// The window stopped at any write: the next registration, by the window or
// by TolvaneCmd, ends as one without the stop.
TEST_F(PlanFixture, AStoppedWindowRegistrationIsTakenBackByTheNextRun) {
    Register(registry, RegView::Bits32, kTopSpeed, "D:\\Old\\c4otSDX.dll");
    const sim::SimRegistry start = registry;
    AddDriver(LocFields{kDll, kTopSpeed, 0}, dialogs.mainWindow);
    const std::string want = registry.Dump();
    int stops = 0;
    for (int stopAt = 1;; ++stopAt) {
        registry = start;
        StoppedRegistry stopped(registry, stopAt);
        {
            Services services = AsServices();
            services.registry = &stopped;
            ScopedServices scoped(services);
            AddDriver(LocFields{kDll, kTopSpeed, 0}, dialogs.mainWindow);
        }
        if (stopped.writes < stopAt) break;
        ++stops;
        SCOPED_TRACE("stopped before write " + std::to_string(stopAt));
        AddDriver(LocFields{kDll, kTopSpeed, 0}, dialogs.mainWindow);
        EXPECT_EQ(registry.Dump(), want);
    }
    EXPECT_GT(stops, 5);
}

// dsn remove and remove --view 64 delete a key whole; a failure after that
// puts it back whole: its subkeys, and each value with its type.
TEST_F(PlanFixture, ATakeBackRecreatesADeletedKeyWithItsSubkeys) {
    Installed(registry, kTopSpeed, kDll);
    DataSource(registry, RegView::Bits32, "Sales", kDll);
    registry.Set(RegView::Bits32, kLM, DataSourceKeyPath("Sales") + "\\Options", "Mode",
                 DwordValue(2));
    const std::string before = registry.Dump();
    // The fifth key listing, after the key's, the list's and the copy of the
    // key and its subkey: the read-back. The key is put back with all it held.
    registry.FailNth(sim::SimRegOp::ListValues, 5);
    EXPECT_EQ(Run({"dsn", "remove", "--name", "Sales"}), 3);
    EXPECT_EQ(err,
              "error: reading back HKLM\\SOFTWARE\\ODBC\\ODBC.INI\\Sales (32-bit view): Access is "
              "denied.\nNothing was changed: every change was taken back.\n");
    EXPECT_EQ(registry.Dump(), before);
}

TEST_F(PlanFixture, RemoveView64KeepsADriverlessKeyWithSubkeysAndTakesLongNames) {
    registry.Set(RegView::Bits64, kLM, kKey + "\\Settings", "Mode", DwordValue(1));
    registry.Set(RegView::Bits64, kLM, kDrivers, kTopSpeed, Sz("Installed"));
    ASSERT_EQ(Run({"remove", "--view", "64"}), 0) << err;
    EXPECT_TRUE(registry.KeyExists(RegView::Bits64, kLM, kKey + "\\Settings"));
    EXPECT_EQ(registry.Find(RegView::Bits64, kLM, kDrivers, kTopSpeed), nullptr);

    const std::string name(240, 'L');
    Register(registry, RegView::Bits64, name, kDll64);
    ASSERT_EQ(Run({"remove", "--view", "64", "--name", name}), 0) << err;
    EXPECT_FALSE(registry.KeyExists(RegView::Bits64, kLM, std::string(kOdbcInst) + "\\" + name));
}

// A template longer than one read: the data source after 70 KB of comment
// is imported.
TEST_F(PlanFixture, ImportReadsTheWholeTemplate) {
    Installed(registry, kTopSpeed, kDll);
    std::string text(70 * 1024, ' ');
    text[0] = ';';
    text += "\n[Late]\nDriver = TopSpeed ODBC Driver\n";
    files.AddFile("C:\\Work\\late.ini", std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(Run({"dsn", "import", "C:\\Work\\late.ini"}), 0) << err;
    EXPECT_NE(registry.Find(RegView::Bits32, kLM, kDataSourceListKey, "Late"), nullptr);
}

// A key without UsageCount is one installation: this program's share is
// the last, and remove deletes the driver.
TEST_F(PlanFixture, RemoveCountsAKeyWithoutUsageCountAsOne) {
    Installed(registry, kTopSpeed, kDll);
    registry.DeleteValue(RegView::Bits32, kLM, kKey, "UsageCount");
    ASSERT_EQ(Run({"remove"}), 0) << err;
    EXPECT_FALSE(Registered());
}

// A listed key without Driver that holds only a subkey is not a driver's:
// its entry goes, the key stays with its subkey.
TEST_F(PlanFixture, RemoveKeepsADriverlessKeyThatHoldsOnlySubkeys) {
    const std::string tools = std::string(kOdbcInst) + "\\Tools";
    registry.Set(RegView::Bits32, kLM, tools + "\\Settings", "Mode", DwordValue(1));
    registry.Set(RegView::Bits32, kLM, kDrivers, "Tools", Sz("Installed"));
    ASSERT_EQ(Run({"remove", "--name", "Tools"}), 0) << err;
    EXPECT_TRUE(registry.KeyExists(RegView::Bits32, kLM, tools + "\\Settings"));
    EXPECT_EQ(registry.Find(RegView::Bits32, kLM, kDrivers, "Tools"), nullptr);
}

// A 32-bit copy with the same value names but other data is not the same
// data source: move refuses, and the 64-bit one stays.
TEST_F(PlanFixture, MoveTakesNoCopyWithOtherDataForTheSame) {
    Installed(registry, kTopSpeed, kDll);
    Register(registry, RegView::Bits64, kTopSpeed, kDll64);
    DataSource(registry, RegView::Bits64, "Sales", kDll64);
    DataSource(registry, RegView::Bits32, "Sales", kDll);
    registry.Set(RegView::Bits32, kLM, DataSourceKeyPath("Sales"), "Timeout", DwordValue(31));
    const std::string before = registry.Dump();
    EXPECT_EQ(Run({"dsn", "move", "--name", "Sales"}), 2);
    EXPECT_EQ(registry.Dump(), before);
}

// Every writing command's --json document, in each outcome, as the schema
// test reads them (the fixture keeps each one): each is one JSON object
// naming its command.
struct DocumentCase {
    const char* what;
    std::vector<std::string> args;
    void (*before)(sim::SimRegistry&);
};

class WriteDocuments : public ConsoleFixture {};

TEST_F(WriteDocuments, OfEveryWritingCommand) {
    const auto nothing = [](sim::SimRegistry&) {};
    const auto installed = [](sim::SimRegistry& r) { Installed(r, kTopSpeed, kDll); };
    const DocumentCase cases[] = {
        {"install", {"install", "--dll", kDll}, nothing},
        {"install-unchanged", {"install", "--dll", kDll, "--dry-run"}, installed},
        {"remove", {"remove"}, installed},
        {"remove-in-use",
         {"remove"},
         [](sim::SimRegistry& r) { Register(r, RegView::Bits32, kTopSpeed, kDll); }},
        {"remove-share",
         {"remove"},
         [](sim::SimRegistry& r) {
             Installed(r, kTopSpeed, kDll);
             r.Set(RegView::Bits32, kLM, kKey, "UsageCount", DwordValue(2));
             DataSource(r, RegView::Bits64, "Sales", kDll64);
         }},
        {"remove-nothing", {"remove"}, nothing},
        {"remove-64",
         {"remove", "--view", "64"},
         [](sim::SimRegistry& r) { Register(r, RegView::Bits64, kTopSpeed, kDll64); }},
        {"remove-64-kept",
         {"remove", "--view", "64"},
         [](sim::SimRegistry& r) {
             r.Set(RegView::Bits64, kLM, kKey, "Other", DwordValue(1));
             r.Set(RegView::Bits64, kLM, kKey, "UsageCount", RegistryValue{RegType::Binary, {1}});
         }},
        {"dsn-add", {"dsn", "add", "--name", "Sales", "--set", "Description=New"}, installed},
        {"dsn-remove",
         {"dsn", "remove", "--name", "Sales"},
         [](sim::SimRegistry& r) {
             Installed(r, kTopSpeed, kDll);
             DataSource(r, RegView::Bits32, "Sales", kDll);
         }},
        {"dsn-move",
         {"dsn", "move", "--name", "Sales"},
         [](sim::SimRegistry& r) {
             Installed(r, kTopSpeed, kDll);
             DataSource(r, RegView::Bits64, "Sales", kDll64);
         }},
        {"dsn-move-force",
         {"dsn", "move", "--name", "Sales", "--force"},
         [](sim::SimRegistry& r) {
             Installed(r, kTopSpeed, kDll);
             Register(r, RegView::Bits64, kTopSpeed, kDll64);
             DataSource(r, RegView::Bits64, "Sales", kDll64);
         }},
        {"dsn-add-64",
         {"dsn", "add", "--name", "Sales", "--view", "64"},
         [](sim::SimRegistry& r) { Register(r, RegView::Bits64, kTopSpeed, kDll64); }},
    };
    for (const DocumentCase& c : cases) {
        registry = sim::SimRegistry();
        registry.AddKey(RegView::Bits32, kLM, kDrivers);
        c.before(registry);
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        ASSERT_EQ(Run(args), 0) << c.what << ": " << err;
        const nlohmann::json doc = nlohmann::json::parse(out);
        EXPECT_TRUE(doc.is_object()) << c.what;
    }
    // And dsn import, of what dsn export writes.
    registry = sim::SimRegistry();
    Installed(registry, kTopSpeed, kDll);
    DataSource(registry, RegView::Bits32, "Sales", kDll);
    ASSERT_EQ(Run({"dsn", "export"}), 0) << err;
    files.AddFile("C:\\Work\\sources.txt", std::vector<std::uint8_t>(out.begin(), out.end()));
    registry.DeleteKey(RegView::Bits32, kLM, DataSourceKeyPath("Sales"));
    ASSERT_EQ(Run({"dsn", "import", "C:\\Work\\sources.txt", "--json"}), 0) << err;
    EXPECT_EQ(nlohmann::json::parse(out)["command"], "dsn import");
}

}  // namespace
}  // namespace tolvane::testing
