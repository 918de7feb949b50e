#include <gtest/gtest.h>

#include <ostream>

#include "TolvaneVersion.h"
#include "console/Arguments.h"
#include "console/Commands.h"
#include "tests/console/ConsoleFixture.h"

namespace tolvane::console {
namespace {

struct Case {
    std::vector<std::string> args;
    std::string error;  // empty when the line is good
    Command command;
    std::string name;
    std::string dll;
    bool json;
    bool dryRun;
    bool force;
};

Case Good(std::vector<std::string> args, Command command, std::string name = "TopSpeed ODBC Driver",
          std::string dll = "", bool json = false, bool dryRun = false, bool force = false) {
    return Case{std::move(args), "", command, std::move(name), std::move(dll), json, dryRun, force};
}

Case Bad(std::vector<std::string> args, std::string error) {
    return Case{std::move(args), std::move(error), Command::Help, "", "", false, false, false};
}

void PrintTo(const Case& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << "[" << a << "] ";
}

class ArgumentsTable : public ::testing::TestWithParam<Case> {};

TEST_P(ArgumentsTable, Parses) {
    const Case& c = GetParam();
    Arguments parsed;
    std::string error;
    bool ok = ParseArguments(c.args, parsed, error);
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(ok, c.error.empty());
    if (!ok) return;
    EXPECT_EQ(parsed.command, c.command);
    EXPECT_EQ(parsed.name, c.name);
    EXPECT_EQ(parsed.dll, c.dll);
    EXPECT_EQ(parsed.json, c.json);
    EXPECT_EQ(parsed.dryRun, c.dryRun);
    EXPECT_EQ(parsed.force, c.force);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsTable,
    ::testing::Values(
        Good({"install", "--dll", "C:\\a.dll"}, Command::Install, "TopSpeed ODBC Driver",
             "C:\\a.dll"),
        Good({"--name", "Mine", "--dll", "a.dll", "install"}, Command::Install, "Mine", "a.dll"),
        Good({"install", "--name", "--dll", "--dll", "x"}, Command::Install, "--dll", "x"),
        Good({"install", "--name", "", "--dll", ""}, Command::Install, "", ""),
        Good({"remove"}, Command::Remove),
        Good({"remove", "--name", " Spaced "}, Command::Remove, " Spaced "),
        Good({"--json", "list"}, Command::List, "TopSpeed ODBC Driver", "", true),
        Good({"check", "--json", "--name", "X"}, Command::Check, "X", "", true),
        Good({"check"}, Command::Check), Bad({}, "no command given"),
        Bad({"--json"}, "no command given"), Bad({"lst"}, "unknown command \"lst\""),
        Bad({"LIST"}, "unknown command \"LIST\""),
        Bad({"list", "check"}, "unexpected argument \"check\""),
        Bad({"list", "-j"}, "unknown option \"-j\""),
        Bad({"list", "/json"}, "unknown option \"/json\""),
        Bad({"install", "--dll"}, "--dll needs a value"),
        Bad({"check", "--name"}, "--name needs a value"),
        Bad({"install", "--dll", "a", "--dll", "b"}, "--dll is given twice"),
        Bad({"check", "--name", "a", "--name", "a"}, "--name is given twice"),
        Bad({"list", "--json", "--json"}, "--json is given twice"),
        Bad({"install"}, "install needs --dll PATH"),
        Bad({"install", "--name", "X"}, "install needs --dll PATH"),
        Good({"install", "--dll", "a", "--json", "--dry-run"}, Command::Install,
             "TopSpeed ODBC Driver", "a", true, true),
        Good({"--force", "remove", "--dry-run", "--json"}, Command::Remove, "TopSpeed ODBC Driver",
             "", true, true, true),
        Good({"install", "--dll", "a", "--force"}, Command::Install, "TopSpeed ODBC Driver", "a",
             false, false, true),
        Bad({"check", "--force"}, "check does not take --force"),
        Bad({"remove", "--dry-run", "--dry-run"}, "--dry-run is given twice"),
        Bad({"remove", "--dll", "a"}, "remove does not take --dll"),
        Bad({"check", "--dry-run"}, "check does not take --dry-run"),
        Bad({"list", "--force"}, "list does not take --force"),
        Bad({"install", "--dll", "a", "--for", "b.exe"}, "install does not take --for"),
        Bad({"list", "--dsn", "Sales"}, "list does not take --dsn"),
        Bad({"check", "--for"}, "--for needs a value"),
        Bad({"check", "--dsn", "A", "--dsn", "B"}, "--dsn is given twice"),
        Bad({"list", "--name", "X"}, "list does not take --name"),
        Bad({"check", "--dll", "a"}, "check does not take --dll"),
        // Help and version win over anything else on the line.
        Good({"--help"}, Command::Help), Good({"/?"}, Command::Help),
        Good({"install", "--bogus", "/?"}, Command::Help), Good({"--version"}, Command::Version),
        Good({"lst", "--version"}, Command::Version), Good({"--version", "--help"}, Command::Help),
        // export and install --template, each a form of its own.
        Good({"export", "--name", "A", "--name", "B"}, Command::Export, "B"),
        Bad({"export"}, "export needs --name NAME"),
        Bad({"export", "--name", "A", "--json"}, "export does not take --json"),
        Good({"install", "--template", "t.ini", "--view", "64", "--dry-run"}, Command::Install,
             "TopSpeed ODBC Driver", "", false, true),
        Bad({"install", "--template", "t.ini", "--dll", "a"},
            "install --template does not take --dll"),
        Bad({"install", "--template", ""}, "--template needs a FILE"),
        Bad({"install", "--dll", "a", "--view", "32"},
            "--view takes 64 only: install without it works in the 32-bit view")));

// The command lines the docs show, every option given, each value a
// command word or an option's word where the command allows it.
const std::vector<std::vector<std::string>> kReadmeLines = {
    {"install", "--dll", "check", "--name", "dsn", "--dry-run", "--json"},
    {"install", "--dll", "C:\\TopSpeed\\c4otSDX.dll"},
    {"remove", "--name", "install", "--force", "--dry-run", "--json"},
    {"list", "--json"},
    {"check", "--name", "list", "--for", "dsn", "--dsn", "check", "--json"},
    {"remove", "--view", "64", "--name", "dsn", "--force", "--dry-run", "--json"},
    {"dsn", "list", "--json"},
    {"dsn", "add", "--name", "remove", "--driver", "dsn", "--set", "A=B", "--set", "C=", "--user",
     "--dry-run", "--json"},
    {"dsn", "remove", "--name", "add", "--user", "--dry-run", "--json"},
    {"dsn", "move", "--name", "export", "--dry-run", "--json"},
    {"dsn", "export", "--name", "import", "--name", "--user", "--user"},
    {"dsn", "import", "list", "--user", "--dry-run", "--json"},
    {"install", "--view", "64", "--dll", "export", "--name", "remove", "--dry-run", "--json"},
    {"install", "--template", "export", "--view", "64", "--dry-run", "--json"},
    {"export", "--name", "install", "--name", "--view", "--view", "64"},
};

// What a parse gives, as one comparable text.
std::string Summary(const Arguments& a) {
    std::string s = std::to_string(static_cast<int>(a.command)) + "/" +
                    std::to_string(static_cast<int>(a.dsn)) + "/" + a.name + "/" + a.dll + "/" +
                    a.program + "/" + a.source + "/" + a.driver + "/" + a.file + "/";
    for (const std::string& n : a.names) s += n + ",";
    for (const std::string& v : a.settings) s += v + ",";
    return s + std::to_string(a.json) + std::to_string(a.dryRun) + std::to_string(a.force) +
           std::to_string(a.user) + std::to_string(a.view64) + "/" + a.templateFile;
}

TEST(OptionOrder, EveryReadmeLineParsesTheSameInAnyOrder) {
    for (const std::vector<std::string>& line : kReadmeLines) {
        // The command's words, and each option with its value.
        const std::size_t words = line[0] == "dsn" ? (line[1] == "import" ? 3 : 2) : 1;
        const std::vector<std::string> command(line.begin(), line.begin() + words);
        std::vector<std::vector<std::string>> options;
        for (std::size_t i = words; i < line.size(); ++i) {
            const bool value = line[i] != "--json" && line[i] != "--dry-run" &&
                               line[i] != "--force" && line[i] != "--user";
            options.push_back({line[i]});
            if (value) options.back().push_back(line[++i]);
        }
        Arguments first;
        std::string error;
        ASSERT_TRUE(ParseArguments(line, first, error)) << line[0] << ": " << error;
        // The options reversed and placed before, between and after the
        // command's words.
        for (std::size_t at = 0; at <= words; ++at) {
            for (bool reversed : {false, true}) {
                std::vector<std::string> args(command.begin(), command.begin() + at);
                for (std::size_t k = 0; k < options.size(); ++k) {
                    const auto& o = options[reversed ? options.size() - 1 - k : k];
                    args.insert(args.end(), o.begin(), o.end());
                }
                args.insert(args.end(), command.begin() + at, command.end());
                Arguments again;
                std::string why;
                ASSERT_TRUE(ParseArguments(args, again, why)) << why;
                // Repeated options keep their order only when not reversed.
                if (!reversed) {
                    EXPECT_EQ(Summary(again), Summary(first)) << why;
                }
                EXPECT_EQ(again.command, first.command);
                EXPECT_EQ(again.dsn, first.dsn);
            }
        }
    }
}

TEST(OptionOrder, AValueThatIsACommandWordIsAValue) {
    Arguments parsed;
    std::string error;
    ASSERT_TRUE(ParseArguments({"--dsn", "dsn", "check"}, parsed, error)) << error;
    EXPECT_EQ(parsed.command, Command::Check);
    EXPECT_EQ(parsed.source, "dsn");
    ASSERT_TRUE(ParseArguments({"--for", "dsn", "check"}, parsed, error)) << error;
    EXPECT_EQ(parsed.command, Command::Check);
    EXPECT_EQ(parsed.program, "dsn");
    ASSERT_TRUE(
        ParseArguments({"--name", "--view", "--driver", "remove", "dsn", "add"}, parsed, error))
        << error;
    EXPECT_EQ(parsed.dsn, DsnCommand::Add);
    EXPECT_EQ(parsed.name, "--view");
    EXPECT_EQ(parsed.driver, "remove");
    EXPECT_FALSE(parsed.view64);
}

// Plain lines decode names by the one UTF-8 rule: an overlong form or an
// encoded surrogate is no character, so each of its bytes is escaped alone
// and never reaches the terminal, nor reads as the character it imitates.
TEST(ShownText, BytesThatAreNoUtf8AreEscapedEachAlone) {
    EXPECT_EQ(Shown("a\xE0\x80\x9B"
                    "b\xED\xA0\x80"
                    "c\xC2\x9B\xC3\xA9"),
              "a\\xE0\\x80\\x9Bb\\xED\\xA0\\x80c\\x9B\xC3\xA9");
}

class RunUsage : public testing::ConsoleFixture {};

TEST(CheckArguments, ForAndDsnTakeTheirValuesBesideNameAndJson) {
    console::Arguments parsed;
    std::string error;
    ASSERT_TRUE(console::ParseArguments(
        {"check", "--dsn", "Sales", "--json", "--for", "C:\\App\\app.exe", "--name", "X"}, parsed,
        error))
        << error;
    EXPECT_EQ(parsed.command, console::Command::Check);
    EXPECT_EQ(parsed.source, "Sales");
    EXPECT_EQ(parsed.program, "C:\\App\\app.exe");
    EXPECT_EQ(parsed.name, "X");
    EXPECT_TRUE(parsed.json);
}

TEST_F(RunUsage, BadUsageIsExitTwoWithTheUsageLineAndNothingDone) {
    std::string before = registry.Dump();
    EXPECT_EQ(Run({"install", "--name", "X"}), 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "error: install needs --dll PATH\n" + std::string(kUsageLine) + "\n");
    EXPECT_EQ(registry.Dump(), before);
    EXPECT_TRUE(registry.counts.empty());
}

TEST_F(RunUsage, HelpAndVersionGoToStdout) {
    EXPECT_EQ(Run({"/?"}), 0);
    EXPECT_EQ(out, HelpText());
    EXPECT_NE(out.find("TolvaneCmd install --dll PATH [--name NAME]"), std::string::npos);
    EXPECT_NE(out.find("\"TopSpeed ODBC Driver\""), std::string::npos);
    EXPECT_EQ(err, "");
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(out, "TolvaneCmd " TOLVANE_VERSION "\n");
    EXPECT_EQ(err, "");
}

TEST_F(RunUsage, VersionWithJsonIsADocument) {
    EXPECT_EQ(Run({"--json", "--version"}), 0);
    EXPECT_EQ(out, "{\n  \"command\": \"version\",\n  \"version\": \"" TOLVANE_VERSION "\"\n}\n");
    EXPECT_EQ(err, "");
}

TEST_F(RunUsage, ACommandsHelpIsItsUsageAndOptions) {
    struct HelpCase {
        std::vector<std::string> args;
        const char* usage;   // the first line
        const char* option;  // one of its options' lines
    };
    const HelpCase cases[] = {
        {{"install", "--help"}, "Usage: TolvaneCmd install --dll PATH", "  --dll PATH "},
        {{"/?", "remove", "--view", "64"},
         "Usage: TolvaneCmd remove [--name NAME]",
         "  --view 64 "},
        {{"check", "--dsn", "install", "--help"}, "Usage: TolvaneCmd check", "  --for PROGRAM "},
        {{"dsn", "add", "--help"}, "Usage: TolvaneCmd dsn add --name DSN", "  --set KEY=VALUE "},
        {{"--help", "dsn", "import"}, "Usage: TolvaneCmd dsn import FILE", "UTF-16"},
        {{"dsn", "--help"}, "Usage:\n  TolvaneCmd dsn list", "  TolvaneCmd dsn move"},
        {{"dsn", "set", "--help"}, "Usage: TolvaneCmd dsn set --name DSN", "KEY= deletes it"},
        {{"dsn", "remove", "--help"},
         "Usage: TolvaneCmd dsn remove --name DSN",
         "  --driver NAME "},
        {{"remove", "--help"}, "Usage: TolvaneCmd remove", "  --with-data-sources "},
    };
    for (const HelpCase& c : cases) {
        EXPECT_EQ(Run(c.args), 0);
        EXPECT_EQ(out.compare(0, std::string(c.usage).size(), c.usage), 0) << out;
        EXPECT_NE(out.find(c.option), std::string::npos) << out;
        EXPECT_EQ(out.find("TolvaneCmd list"), std::string::npos) << out;  // not the program's
        EXPECT_EQ(err, "");
    }
    // Only dsn add takes a driver by a default name; dsn list and dsn
    // remove pick by --driver only when it is given.
    EXPECT_EQ(Run({"dsn", "add", "--help"}), 0);
    EXPECT_NE(out.find("NAME defaults to"), std::string::npos) << out;
    EXPECT_EQ(Run({"dsn", "list", "--help"}), 0);
    EXPECT_EQ(out.find("NAME defaults to"), std::string::npos) << out;
    // A line without a known command gets the program's help.
    EXPECT_EQ(Run({"lst", "--help"}), 0);
    EXPECT_EQ(out, HelpText());
}

}  // namespace
}  // namespace tolvane::console
