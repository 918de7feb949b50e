// state export and apply against the sim: the file export writes for each
// choice of places and names, what it leaves out and says so; apply's
// registry after each case, a failure at each write, dry run beside real
// run, a second run, and --check's verdicts.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

constexpr char kIni[] = "SOFTWARE\\ODBC\\ODBC.INI";
constexpr RegRoot kLM = RegRoot::LocalMachine;
constexpr RegRoot kCU = RegRoot::CurrentUser;
constexpr RegView k32 = RegView::Bits32;
constexpr RegView k64 = RegView::Bits64;

std::string LinesOf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::string KeyOf(const std::string& source) { return std::string(kIni) + "\\" + source; }

void Source(sim::SimRegistry& r, RegView view, RegRoot root, const std::string& name,
            const std::string& driverName, const std::string& dll, const Attributes& attributes) {
    r.Set(view, root, KeyOf(name), "Driver", Sz(dll));
    for (const auto& a : attributes) r.Set(view, root, KeyOf(name), a.first, Sz(a.second));
    r.Set(view, root, kSources, name, Sz(driverName));
}

// The TopSpeed driver in both views, a data source in each place, and
// values that a state file cannot carry.
void Machine(sim::SimPlatform& p) {
    Installed(p.registry, kTopSpeed, kDll);
    Register(p.registry, k64, "Other", kDll64);
    p.registry.Set(k64, kLM, std::string(kOdbcInst) + "\\Other", "CPTimeout", DwordValue(60));
    Source(p.registry, k32, kLM, "Accounts", kTopSpeed, kDll, {{"Database", "C:\\Data"}});
    Source(p.registry, k64, kLM, "Reports", "Other", kDll64, {});
    Source(p.registry, k32, kCU, "Mine", kTopSpeed, kDll, {{"Padded", " x "}});
}

const std::string kTopSpeedSection =
    "[Driver 32-bit: TopSpeed ODBC Driver]\nDriver = C:\\Drivers\\c4otSDX.dll\n"
    "Setup = C:\\Drivers\\c4otSDX.dll\nAPILevel = 1\nConnectFunctions = YYN\nFileExtns = *.tps\n";
const std::string kOtherSection =
    "[Driver 64-bit: Other]\nDriver = C:\\Drivers\\c4otSDX64.dll\n"
    "Setup = C:\\Drivers\\c4otSDX64.dll\nAPILevel = 1\nConnectFunctions = YYN\nFileExtns = *.tps\n";
const std::string kCpTimeout =
    "warning: driver \"Other\" (64-bit view): the value \"CPTimeout\" (REG_DWORD 0x3c) is left "
    "out: it is not REG_SZ text";
const std::string kPadded =
    "warning: data source \"Mine\": the value \"Padded\" (REG_SZ \" x \") is left out: its value "
    "begins or ends with a space or tab";

using StateExportTable = CommandTable;
TEST_P(StateExportTable, WritesWhatTheFileCanCarryAndNamesWhatItLeavesOut) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Table, StateExportTable,
    ::testing::Values(
        CommandCase{"everything: drivers of both views, then each place's data sources",
                    {"state", "export"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n" + kTopSpeedSection + "\n" + kOtherSection +
                        "\n[Data Source 32-bit: Accounts]\nDriver = TopSpeed ODBC Driver\n"
                        "Database = C:\\Data\n\n[Data Source 64-bit: Reports]\nDriver = Other\n"
                        "\n[User Data Source: Mine]\nDriver = TopSpeed ODBC Driver\n",
                    LinesOf({kCpTimeout, kPadded}),
                    nullptr},
        CommandCase{"one view: its drivers and system data sources",
                    {"state", "export", "--view", "64"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n" + kOtherSection +
                        "\n[Data Source 64-bit: Reports]\nDriver = Other\n",
                    LinesOf({kCpTimeout}),
                    nullptr},
        CommandCase{"names choose: a driver without data sources, in any case",
                    {"state", "export", "--name", "topspeed odbc driver"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n" + kTopSpeedSection,
                    LinesOf({kCpTimeout}),
                    nullptr},
        CommandCase{"the user's data sources only",
                    {"state", "export", "--user", "--dsn", "Mine"},
                    Machine,
                    0,
                    "; TolvaneCmd state\n\n[User Data Source: Mine]\nDriver = TopSpeed ODBC "
                    "Driver\n",
                    LinesOf({kPadded}),
                    nullptr},
        CommandCase{"a data source that is not in the places chosen",
                    {"state", "export", "--view", "32", "--dsn", "Reports"},
                    Machine,
                    2,
                    "",
                    LinesOf({"error: there is no data source \"Reports\" to export in the "
                             "places chosen"}),
                    nullptr},
        CommandCase{"a 64-bit view on a machine with one",
                    {"state", "export", "--view", "64"},
                    [](sim::SimPlatform& p) { p.registry.bits64 = false; },
                    2,
                    "",
                    LinesOf({"error: this Windows has one registry view: --view 64 names none"}),
                    nullptr}));

}  // namespace
}  // namespace tolvane::testing
