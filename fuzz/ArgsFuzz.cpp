// TolvaneCmd's command line: any arguments (the input split at zero bytes)
// parse without a fault and the same way twice; help and version win; a
// usage error is exit 2 with the usage line and changes nothing; bad input
// writes nothing; JSON output is always a valid UTF-8 document; and a driver
// that install wrote checks healthy, then is gone after remove.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/Text.h"
#include "console/Arguments.h"
#include "console/Commands.h"
#include "console/TolvaneCmd.h"
#include "fuzz/FuzzCheck.h"
#include "odbc/DriverValues.h"
#include "platform/sim/SimPlatform.h"
#include "tests/PeWriter.h"

namespace {

using tolvane::RegRoot;
using tolvane::RegView;
using tolvane::StringValue;
using tolvane::text::TrimRight;
namespace console = tolvane::console;

constexpr std::size_t kMaxArgs = 12;

std::vector<std::string> Split(const std::string& bytes) {
    std::vector<std::string> args;
    std::size_t pos = 0;
    while (pos <= bytes.size() && args.size() < kMaxArgs) {
        std::size_t end = bytes.find('\0', pos);
        if (end == std::string::npos) end = bytes.size();
        args.push_back(bytes.substr(pos, end - pos));
        pos = end + 1;
    }
    return args;
}

bool Has(const std::vector<std::string>& args, const char* word) {
    for (const std::string& a : args) {
        if (a == word) return true;
    }
    return false;
}

// A 64-bit machine with a 32-bit driver DLL, a registered driver in each view
// and a data source of the 32-bit view.
struct Machine : tolvane::sim::SimPlatform {
    Machine() : installed(AsServices()) {
        files.AddFolder("C:\\Work");
        files.AddFolder("C:\\Drivers");
        // A 32-bit driver DLL with the entry points the driver manager looks
        // for, and nothing to import: a healthy driver once installed.
        tolvane::testing::PeRecipe recipe;
        recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLConnect", 0, ""}, {"SQLDriverConnect", 0, ""}};
        const std::vector<std::uint8_t> dll = tolvane::testing::WritePe(recipe);
        files.AddFile("C:\\Drivers\\c4otSDX.dll", dll);
        for (RegView view : {RegView::Bits32, RegView::Bits64}) {
            for (const tolvane::RegistryWrite& w : tolvane::DriverWrites(
                     view == RegView::Bits32 ? "Old" : "SQL Server", "C:\\Drivers\\c4otSDX.dll")) {
                registry.Set(view, w.root, w.path, w.name, w.value);
            }
        }
        registry.Set(RegView::Bits32, RegRoot::LocalMachine,
                     "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", "Sales", StringValue("Old"));
    }
    int Run(const std::vector<std::string>& args) {
        output = console::Output{};
        return console::Run(args, output);
    }
    tolvane::ScopedServices installed;
    console::Output output;
};

nlohmann::json CheckJson(const std::string& out) {
    nlohmann::json doc = nlohmann::json::parse(out, nullptr, false);
    FUZZ_CHECK(!doc.is_discarded());
    FUZZ_CHECK(doc.is_object());
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = Split(tolvane::fuzz::Bytes(data, size));

    console::Arguments parsed;
    std::string error;
    const bool ok = console::ParseArguments(args, parsed, error);
    console::Arguments again;
    std::string error2;
    FUZZ_CHECK(console::ParseArguments(args, again, error2) == ok);
    FUZZ_CHECK(error2 == error);
    FUZZ_CHECK(ok == error.empty());
    if (Has(args, "--help") || Has(args, "/?")) {
        FUZZ_CHECK(ok && parsed.command == console::Command::Help);
    } else if (Has(args, "--version")) {
        FUZZ_CHECK(ok && parsed.command == console::Command::Version);
    }
    if (ok && !Has(args, "--name")) FUZZ_CHECK(parsed.name == tolvane::kDefaultDriverName);
    if (ok && parsed.command == console::Command::Install) FUZZ_CHECK(Has(args, "--dll"));

    Machine m;
    const std::string before = m.registry.Dump();
    const int code = m.Run(args);
    FUZZ_CHECK(code >= 0 && code <= 4 && code != 3);  // nothing here refuses
    if (!ok) {
        FUZZ_CHECK(code == 2);
        FUZZ_CHECK(m.output.out.empty());
        FUZZ_CHECK(m.output.err == "error: " + console::Shown(error) + "\r\n" +
                                       std::string(console::kUsageLine) + "\r\n");
    }
    const bool writes = ok && !parsed.dryRun &&
                        (parsed.command == console::Command::Install ||
                         parsed.command == console::Command::Remove ||
                         parsed.command == console::Command::DataSources);
    if (code == 2 || !writes) FUZZ_CHECK(m.registry.Dump() == before);
    if (ok && parsed.json && code != 2) {
        nlohmann::json doc = CheckJson(m.output.out);
        if (parsed.command == console::Command::Check) FUZZ_CHECK(doc["healthy"] == (code == 0));
    } else if (ok && parsed.command == console::Command::Check && code != 2) {
        const std::string healthy =
            "\"" + console::Shown(TrimRight(parsed.name)) + "\" is healthy.\r\n";
        FUZZ_CHECK((code == 0) == (m.output.out.compare(0, healthy.size(), healthy) == 0));
    }

    // What install wrote checks healthy, and remove takes it away again.
    // Every line ends in CR LF.
    for (const std::string* text : {&m.output.out, &m.output.err}) {
        for (std::size_t i = 0; i < text->size(); ++i) {
            if ((*text)[i] == '\n') FUZZ_CHECK(i > 0 && (*text)[i - 1] == '\r');
            if ((*text)[i] == '\r') FUZZ_CHECK(i + 1 < text->size() && (*text)[i + 1] == '\n');
        }
    }

    if (ok && parsed.command == console::Command::Install && code == 0 && !parsed.dryRun) {
        FUZZ_CHECK(m.Run({"check", "--name", parsed.name}) == 0);
        FUZZ_CHECK(m.Run({"remove", "--name", parsed.name}) == 0);
        FUZZ_CHECK(!m.registry.KeyExists(RegView::Bits32, RegRoot::LocalMachine,
                                         console::DriverKey(parsed.name)));
        FUZZ_CHECK(m.registry.Find(RegView::Bits32, RegRoot::LocalMachine, tolvane::kDriverListKey,
                                   TrimRight(parsed.name)) == nullptr);
        FUZZ_CHECK(m.Run({"check", "--name", parsed.name, "--json"}) == 1);
        CheckJson(m.output.out);
    }
    return 0;
}
