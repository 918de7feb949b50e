// TolvaneCmd against the sim platform: a 64-bit machine with a driver
// folder holding a real-looking 32-bit driver DLL, a 64-bit one, a program
// and a text file, and the system's text for "access denied".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/TolvaneCmd.h"
#include "platform/Services.h"
#include "platform/sim/SimPlatform.h"
#include "tests/DriverRegistration.h"
#include "tests/PeWriter.h"

namespace tolvane::testing {

inline constexpr char kOdbcInst[] = "SOFTWARE\\ODBC\\ODBCINST.INI";
inline constexpr char kDrivers[] = "SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers";
inline constexpr char kSources[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
inline constexpr char kShares[] = "SOFTWARE\\Tolvane\\Shares";
inline constexpr char kTopSpeed[] = "TopSpeed ODBC Driver";
inline constexpr char kDll[] = "C:\\Drivers\\c4otSDX.dll";
inline constexpr char kDll64[] = "C:\\Drivers\\c4otSDX64.dll";
inline constexpr char kExe[] = "C:\\Drivers\\setup.exe";
inline constexpr char kText[] = "C:\\Drivers\\readme.txt";

// The headers of a PE file: a DOS header pointing at `lfanew`, where the
// "PE\0\0" signature and the file header with `machine` and the DLL flag are.
inline std::vector<std::uint8_t> PeFile(std::uint16_t machine, bool dll,
                                        std::uint32_t lfanew = 0x80) {
    std::vector<std::uint8_t> b(lfanew + 24 + 0xE0, 0);
    b[0] = 'M';
    b[1] = 'Z';
    for (int i = 0; i < 4; ++i) b[0x3C + i] = static_cast<std::uint8_t>(lfanew >> (8 * i));
    b[lfanew] = 'P';
    b[lfanew + 1] = 'E';
    b[lfanew + 4] = static_cast<std::uint8_t>(machine);
    b[lfanew + 5] = static_cast<std::uint8_t>(machine >> 8);
    std::uint16_t flags = dll ? 0x2102 : 0x0102;  // executable, 32-bit machine, DLL
    b[lfanew + 22] = static_cast<std::uint8_t>(flags);
    b[lfanew + 23] = static_cast<std::uint8_t>(flags >> 8);
    return b;
}

// A driver DLL for `machine` with the ODBC entry points that the driver
// manager and the ODBC administrator look for, and nothing to import.
inline std::vector<std::uint8_t> DriverFile(std::uint16_t machine) {
    PeRecipe recipe;
    recipe.machine = machine;
    recipe.pe32Plus = machine != 0x014C;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLConnect", 0, ""}, {"SQLDriverConnect", 0, ""}};
    return WritePe(recipe);
}

// The 32-bit driver DLL with its last 2 KB cut off, inside its section's
// raw data: 0x400 bytes of the 0xC00 that its section table promises.
inline std::vector<std::uint8_t> CutDriverFile() {
    std::vector<std::uint8_t> b = DriverFile(0x014C);
    PeLayout l;
    WritePe(PeRecipe{}, &l);  // the same headers' layout
    Poke(b, l.sectionHeader + 16, b.size() + 0x800 - l.sectionStart, 4);
    return b;
}

// A 16-bit "NE" DLL: a DOS header leading to an NE header with the library flag.
inline std::vector<std::uint8_t> NeDllFile() {
    std::vector<std::uint8_t> b(0x80 + 0x40, 0);
    b[0] = 'M';
    b[1] = 'Z';
    b[0x3C] = 0x80;
    b[0x80] = 'N';
    b[0x81] = 'E';
    b[0x80 + 0x0D] = 0x80;  // flags 0x8000: a library
    return b;
}

// The seven values that install writes for a driver, put in place in `view`.
inline void Register(sim::SimRegistry& r, RegView view, const std::string& name,
                     const std::string& path) {
    for (const RegistryWrite& w : Registration(name, path)) {
        r.Set(view, w.root, w.path, w.name, w.value);
    }
}

// TolvaneCmd's record that it holds a share of the driver's usage count.
inline void Share(sim::SimRegistry& r, const std::string& name) {
    r.Set(RegView::Bits32, RegRoot::LocalMachine, kShares, name, DwordValue(1));
}

// A registration as TolvaneCmd's own install leaves it: the values and its share.
inline void Installed(sim::SimRegistry& r, const std::string& name, const std::string& path) {
    Register(r, RegView::Bits32, name, path);
    Share(r, name);
}

using Setup = void (*)(sim::SimPlatform&);
using Change = void (*)(sim::SimRegistry&);

// One command line against a starting machine: its exit code, what it
// printed, and the change it made to the registry.
struct CommandCase {
    const char* what;
    std::vector<std::string> args;
    Setup before;
    int exit;
    std::string out;
    std::string err;
    Change after;  // the expected change to the starting registry; null for none
};

inline void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.what; }

class ConsoleFixture : public ::testing::Test, protected sim::SimPlatform {
  protected:
    ConsoleFixture() : installed_(AsServices()) {
        files.AddFolder("C:\\Work");
        files.AddFolder("C:\\Drivers");
        files.AddFile(kDll, DriverFile(0x014C));
        files.AddFile(kDll64, DriverFile(0x8664));
        files.AddFile(kExe, PeFile(0x014C, false));
        files.AddFile(kText, std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
        system.messages[5] = "Access is denied.\r\n";
        system.messages[206] = "The filename or extension is too long.\r\n";
        // The keys every Windows has.
        for (RegView view : {RegView::Bits32, RegView::Bits64}) {
            registry.AddKey(view, RegRoot::LocalMachine, kDrivers);
        }
    }

    // Runs one command line; `out` and `err` hold what it printed, each
    // line of which must end in CR LF, shown here with LF alone.
    int Run(const std::vector<std::string>& args) {
        console::Output output;
        int code = console::Run(args, output);
        out = Lines(output.out);
        err = Lines(output.err);
        isJson = output.json;
        if (output.json) KeepJson(args, output.out);
        return code;
    }

    // With TOLVANE_JSON_DIR set, each JSON document a test prints is kept
    // there as COMMAND-N.json ("dsn-list-7.json"), for the schema test.
    static void KeepJson(const std::vector<std::string>& args, const std::string& document) {
        const char* dir = std::getenv("TOLVANE_JSON_DIR");
        if (dir == nullptr || *dir == 0) return;
        const std::set<std::string> commands = {"install", "remove", "list",
                                                "check",   "dsn",    "apply"};
        const std::set<std::string> dsnCommands = {"list", "add",    "remove",
                                                   "move", "import", "export"};
        std::string command;
        bool templated = false;  // install --template has a document of its own
        for (const std::string& a : args) {
            if (a == "--template") {
                templated = true;
            } else if (command.empty() && commands.count(a) != 0) {
                command = a;
            } else if (command == "dsn" && dsnCommands.count(a) != 0) {
                command += "-" + a;
                break;
            }
        }
        if (templated && command == "install") command += "-template";
        static int kept = 0;
        std::ofstream file(std::string(dir) + "/" + (command.empty() ? "none" : command) + "-" +
                               std::to_string(++kept) + ".json",
                           std::ios::binary);
        file << document;
    }

    static std::string Lines(const std::string& text) {
        std::string lines;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            EXPECT_NE(text[i], '\r') << "a CR without its LF at " << i << " in:\n" << text;
            EXPECT_FALSE(text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
                << "a line ends in LF alone at " << i << " in:\n"
                << text;
            lines += text[i];
        }
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line has no end:\n" << text;
        return lines;
    }

    // Runs a table case and checks all it says.
    void Expect(const CommandCase& c) {
        c.before(*this);
        sim::SimRegistry expected = registry;
        if (c.after != nullptr) c.after(expected);
        EXPECT_EQ(Run(c.args), c.exit);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(registry.Dump(), expected.Dump());
    }

    std::string out;
    std::string err;
    bool isJson = false;  // the output said it is one JSON document

  private:
    ScopedServices installed_;
};

// The calls from the plan's record on, the calls on the record itself (and
// on this project's key that holds it) aside.
inline std::vector<std::string> AfterTheRecord(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    bool started = false;
    for (const std::string& call : calls) {
        const std::string own = " SOFTWARE\\Tolvane";
        const bool record = call.find(own + "\\Journal") != std::string::npos ||
                            (call.size() >= own.size() &&
                             call.compare(call.size() - own.size(), own.size(), own) == 0);
        started = started || (record && call.rfind("RegSet", 0) == 0);
        if (started && !record) out.push_back(call);
    }
    return out;
}

// A table of command lines, each run by Expect.
class CommandTable : public ConsoleFixture, public ::testing::WithParamInterface<CommandCase> {};

}  // namespace tolvane::testing
