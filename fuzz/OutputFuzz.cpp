// What list, check and the data source commands print, whatever the
// registry and a driver's DLL hold: the input gives, split at zero bytes, a
// driver's name, its Driver path, a name its DLL imports, a function it
// takes from it, a name the DLL exports, its company, and a data source's
// name. Plain output holds printable text and CR LF only: no other C0
// control, no DEL, no C1 control; each JSON document parses and gives back
// the driver's and the data source's names exactly; every command it
// suggests, as cmd passes it on, splits back to the name it was made for.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/Text.h"
#include "console/Commands.h"
#include "console/DataSources.h"
#include "console/TolvaneCmd.h"
#include "fuzz/FuzzCheck.h"
#include "odbc/DriverValues.h"
#include "platform/sim/SimPlatform.h"
#include "tests/CmdPasses.h"
#include "tests/PeWriter.h"

namespace {

using nlohmann::json;
using tolvane::RegRoot;
using tolvane::RegView;
using tolvane::StringValue;
namespace console = tolvane::console;

constexpr char kSources[] = "SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources";
constexpr char kDll[] = "C:\\Drivers\\d.dll";

std::vector<std::string> Fields(const std::string& bytes, std::size_t count) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (fields.size() < count) {
        std::size_t end = pos <= bytes.size() ? bytes.find('\0', pos) : std::string::npos;
        if (end == std::string::npos) end = bytes.size();
        fields.push_back(pos <= bytes.size() ? bytes.substr(pos, end - pos) : std::string());
        pos = end + 1;
    }
    return fields;
}

// Text that a JSON document can hold exactly: valid UTF-8, which the
// serializer neither replaces nor drops.
bool Exact(const std::string& text) {
    const json value = text;
    return value.dump(-1, ' ', false, json::error_handler_t::replace) ==
           value.dump(-1, ' ', false, json::error_handler_t::ignore);
}

void PlainOnly(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
        } else if (b == '\n') {
            FUZZ_CHECK(i > 0 && text[i - 1] == '\r');
        } else {
            FUZZ_CHECK(b >= 0x20 && b != 0x7F);
        }
        // U+0080 to U+009F in UTF-8.
        if (b == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            FUZZ_CHECK(next < 0x80 || next > 0x9F);
        }
    }
}

// The suggested commands that begin with `command` in the document's texts,
// each taken to the end of its text.
void FindCommands(const json& node, const std::string& command, std::vector<std::string>& found) {
    if (node.is_string()) {
        const std::string text = node.get<std::string>();
        // Skipped where a name holds the command's words too: which is the
        // command is unclear.
        const std::size_t at = text.find(command);
        if (at != std::string::npos && text.find(command, at + 1) == std::string::npos) {
            found.push_back(text.substr(at));
        }
    } else if (node.is_structured()) {
        for (const json& child : node) FindCommands(child, command, found);
    }
}

// A name quoted for cmd, and each suggestion of `command` in the document,
// give back exactly `name` after --name.
void NamedExactly(const json& document, const std::string& command, const std::string& name) {
    const std::vector<std::string> quoted = tolvane::commandline::Split(
        tolvane::testing::CmdPasses("TolvaneCmd --name " + console::QuotedArgument(name)));
    FUZZ_CHECK(quoted == (std::vector<std::string>{"--name", name}));
    std::vector<std::string> found;
    FindCommands(document, command, found);
    for (const std::string& line : found) {
        const std::vector<std::string> args =
            tolvane::commandline::Split(tolvane::testing::CmdPasses(line));
        FUZZ_CHECK(!args.empty() && args.back() == name);
    }
}

struct Machine : tolvane::sim::SimPlatform {
    Machine() : installed(AsServices()) {
        files.AddFolder("C:\\Drivers");
        for (RegView view : {RegView::Bits32, RegView::Bits64}) {
            registry.AddKey(view, RegRoot::LocalMachine, tolvane::kDriverListKey);
        }
    }
    int Run(const std::vector<std::string>& args) {
        output = console::Output{};
        const int code = console::Run(args, output);
        PlainOnly(output.err);
        if (args.size() > 1 && args[1] == "export") {
            // A file for dsn import, its bytes as they are: not a document.
        } else if (output.json) {
            const json doc = json::parse(output.out, nullptr, false);
            FUZZ_CHECK(!doc.is_discarded() && doc.is_object());
            document = doc;
        } else {
            PlainOnly(output.out);
            document = nullptr;
        }
        return code;
    }
    tolvane::ScopedServices installed;
    console::Output output;
    json document;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> f = Fields(tolvane::fuzz::Bytes(data, size), 7);
    const std::string& name = f[0];
    const std::string& path = f[1];
    const std::string& source = f[6];

    Machine m;
    tolvane::testing::PeRecipe recipe;
    recipe.exports = {{"ConfigDSN", 0, ""}, {"SQLDriverConnect", 0, ""}};
    if (!f[4].empty()) recipe.exports.push_back({f[4], 0, ""});
    if (!f[2].empty()) recipe.imports = {{f[2], {f[3].empty() ? std::string("F") : f[3]}}};
    recipe.version = true;
    recipe.fileVersion = {1, 2, 3, 4};
    recipe.company = f[5];
    m.files.AddFile(kDll, tolvane::testing::WritePe(recipe));
    for (const tolvane::RegistryWrite& w :
         tolvane::DriverWrites(name, path.empty() ? std::string(kDll) : path)) {
        m.registry.Set(RegView::Bits32, w.root, w.path, w.name, w.value);
        m.registry.Set(RegView::Bits64, w.root, w.path, w.name, w.value);
    }
    m.registry.Set(RegView::Bits32, RegRoot::CurrentUser, kSources, source, StringValue(name));
    m.registry.Set(RegView::Bits64, RegRoot::LocalMachine, kSources, source + "64",
                   StringValue(name));

    m.Run({"list"});
    m.Run({"list", "--json"});
    bool found = false;
    for (const json& row : m.document["drivers"]) found = found || row["name"] == name;
    const bool plainName = !name.empty() && name.find('\\') == std::string::npos &&
                           tolvane::text::TrimRight(name) == name && Exact(name);
    console::Output ignored;
    console::Context context{m.registry, m.files, m.system, ignored};
    if (plainName && console::CheckName(context, name, false) == 0) FUZZ_CHECK(found);
    m.Run({"check", "--name", name});
    if (m.Run({"check", "--name", name, "--json"}) != 2 && plainName && m.output.json) {
        FUZZ_CHECK(m.document["name"] == name);
    }
    NamedExactly(nullptr, "TolvaneCmd remove --view 64 --name ", name);
    if (m.output.json && Exact(source))
        NamedExactly(m.document, "TolvaneCmd dsn move --name ", source + "64");
    m.Run({"check", "--dsn", source});
    if (m.Run({"check", "--dsn", source, "--json"}) != 2 && m.output.json && !source.empty() &&
        Exact(source)) {
        FUZZ_CHECK(m.document["dataSource"]["name"] == source);
    }
    m.Run({"dsn", "list"});
    m.Run({"dsn", "list", "--json"});
    m.Run({"dsn", "export", "--user"});
    return 0;
}
