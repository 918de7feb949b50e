#include <gtest/gtest.h>

#include <ostream>

#include "console/Arguments.h"

namespace tolvane::console {
namespace {

struct Case {
    std::vector<std::string> args;
    std::string error;  // empty when the line is good
    Arguments expected;
};

Arguments Parsed(Command command, DsnCommand dsn, std::vector<std::string> names = {}) {
    Arguments a;
    a.command = command;
    a.dsn = dsn;
    a.names = names;
    a.name = names.empty() ? "TopSpeed ODBC Driver" : names.back();
    a.driver = "TopSpeed ODBC Driver";
    return a;
}

void PrintTo(const Case& c, std::ostream* os) {
    for (const std::string& a : c.args) *os << "[" << a << "] ";
}

class DataSourceArguments : public ::testing::TestWithParam<Case> {};

TEST_P(DataSourceArguments, Parses) {
    const Case& c = GetParam();
    Arguments parsed;
    std::string error;
    const bool ok = ParseArguments(c.args, parsed, error);
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(ok, c.error.empty());
    if (!ok) return;
    const Arguments& e = c.expected;
    EXPECT_EQ(parsed.command, e.command);
    EXPECT_EQ(parsed.dsn, e.dsn);
    EXPECT_EQ(parsed.name, e.name);
    EXPECT_EQ(parsed.names, e.names);
    EXPECT_EQ(parsed.driver, e.driver);
    EXPECT_EQ(parsed.settings, e.settings);
    EXPECT_EQ(parsed.file, e.file);
    EXPECT_EQ(parsed.user, e.user);
    EXPECT_EQ(parsed.dryRun, e.dryRun);
    EXPECT_EQ(parsed.json, e.json);
    EXPECT_EQ(parsed.view64, e.view64);
    EXPECT_EQ(parsed.driverGiven, e.driverGiven);
    EXPECT_EQ(parsed.withDataSources, e.withDataSources);
}

Case Good(std::vector<std::string> args, Arguments expected) {
    return {std::move(args), "", std::move(expected)};
}

Case Bad(std::vector<std::string> args, std::string error) {
    return {std::move(args), std::move(error), Arguments{}};
}

const Arguments kAdd = [] {
    Arguments a = Parsed(Command::DataSources, DsnCommand::Add, {"Sales"});
    a.driver = "Other";
    a.driverGiven = true;
    a.settings = {"Description=A = B", "Empty="};
    a.user = true;
    a.dryRun = true;
    a.json = true;
    return a;
}();

const Arguments kImport = [] {
    Arguments a = Parsed(Command::DataSources, DsnCommand::Import);
    a.file = "dsn";
    a.user = true;
    return a;
}();

const Arguments kRemoveView = [] {
    Arguments a = Parsed(Command::Remove, DsnCommand::None, {"Mine"});
    a.view64 = true;
    a.dryRun = true;
    return a;
}();

const Arguments kRemoveViewDefault = [] {
    Arguments a = Parsed(Command::Remove, DsnCommand::None);
    a.view64 = true;
    return a;
}();

const Arguments kSet = [] {
    Arguments a = Parsed(Command::DataSources, DsnCommand::Set, {"Sales"});
    a.settings = {"Description=New", "Old="};
    a.view64 = true;
    a.dryRun = true;
    a.json = true;
    return a;
}();

const Arguments kRemoveDriver = [] {
    Arguments a = Parsed(Command::DataSources, DsnCommand::Remove);
    a.driver = "Other";
    a.driverGiven = true;
    a.user = true;
    return a;
}();

const Arguments kListDriver = [] {
    Arguments a = Parsed(Command::DataSources, DsnCommand::List);
    a.driver = "Other";
    a.driverGiven = true;
    return a;
}();

const Arguments kRemoveWithSources = [] {
    Arguments a = Parsed(Command::Remove, DsnCommand::None);
    a.view64 = true;
    a.withDataSources = true;
    return a;
}();

// A 64-bit view's: --view 64 on top of the command's own.
Arguments In64(Arguments a) {
    a.view64 = true;
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataSourceArguments,
    ::testing::Values(
        Good({"dsn", "list"}, Parsed(Command::DataSources, DsnCommand::List)),
        Good({"--json", "dsn", "list"},
             [] {
                 Arguments a = Parsed(Command::DataSources, DsnCommand::List);
                 a.json = true;
                 return a;
             }()),
        Good({"dsn", "--set", "Description=A = B", "add", "--driver", "Other", "--name", "Sales",
              "--set", "Empty=", "--user", "--dry-run", "--json"},
             kAdd),
        Good({"dsn", "export", "--name", "A", "--name", "B"},
             Parsed(Command::DataSources, DsnCommand::Export, {"A", "B"})),
        Good({"--user", "dsn", "import", "dsn"}, kImport),
        Good({"dsn", "move", "--name", "dsn"},
             Parsed(Command::DataSources, DsnCommand::Move, {"dsn"})),
        Good({"remove", "--dry-run", "--view", "64", "--name", "Mine"}, kRemoveView),
        Good({"--view", "64", "remove"}, kRemoveViewDefault),
        Good({"dsn", "set", "--set", "Description=New", "--name", "Sales", "--view", "64", "--set",
              "Old=", "--dry-run", "--json"},
             kSet),
        Good({"dsn", "remove", "--user", "--driver", "Other"}, kRemoveDriver),
        Good({"dsn", "list", "--driver", "Other"}, kListDriver),
        Good({"remove", "--with-data-sources", "--view", "64"}, kRemoveWithSources),
        Bad({"dsn"}, "dsn needs one of list, add, remove, move, export, import, set"),
        Bad({"dsn", "set", "--set", "A=1"}, "dsn set needs --name DSN"),
        Bad({"dsn", "set", "--name", "A", "--set", "A=1", "--view", "32"},
            "--view takes 64 only: dsn set without it works in the 32-bit view"),
        Bad({"dsn", "set", "--name", "A", "--user", "--view", "64"},
            "dsn set takes --user or --view 64, not both: the user's data sources are shared "
            "by both views"),
        Bad({"dsn", "remove", "--user"}, "dsn remove needs --name DSN or --driver NAME"),
        Bad({"dsn", "remove", "--name", "A", "--driver", "B"},
            "dsn remove takes --name DSN or --driver NAME, not both"),
        Bad({"dsn", "add", "--name", "A", "--with-data-sources"},
            "dsn add does not take --with-data-sources"),
        Bad({"dsn", "drop"}, "unknown dsn command \"drop\""),
        Bad({"dsn", "add"}, "dsn add needs --name DSN"),
        Bad({"dsn", "add", "--name", "A", "--name", "B"}, "--name is given twice"),
        Bad({"dsn", "add", "--name", "A", "--set", "NoEquals"},
            "--set takes KEY=VALUE, not \"NoEquals\""),
        Bad({"dsn", "add", "--name", "A", "--set"}, "--set needs a value"),
        Bad({"dsn", "move", "--name", "A", "--user"}, "dsn move does not take --user"),
        Bad({"dsn", "list", "--name", "A"}, "dsn list does not take --name"),
        Bad({"dsn", "export", "--json"}, "dsn export does not take --json"),
        Bad({"dsn", "export", "--dry-run"}, "dsn export does not take --dry-run"),
        Bad({"dsn", "import"}, "dsn import needs a FILE"),
        Bad({"dsn", "import", "a.ini", "b.ini"}, "unexpected argument \"b.ini\""),
        Bad({"dsn", "list", "--view", "64"}, "dsn list does not take --view"),
        Bad({"dsn", "add", "--name", "A", "--dll", "x"}, "dsn add does not take --dll"),
        Bad({"remove", "--view", "32"},
            "--view takes 64 only: remove without it works in the 32-bit view"),
        Bad({"remove", "--view", "64", "--user"}, "remove --view 64 does not take --user"),
        Bad({"remove", "--view"}, "--view needs a value"),
        Good({"dsn", "add", "--view", "64", "--name", "Sales"},
             In64(Parsed(Command::DataSources, DsnCommand::Add, {"Sales"}))),
        Good({"--view", "64", "check"}, In64(Parsed(Command::Check, DsnCommand::None))),
        Good({"dsn", "move", "--force", "--name", "dsn"},
             Parsed(Command::DataSources, DsnCommand::Move, {"dsn"})),
        Bad({"dsn", "add", "--name", "A", "--user", "--view", "64"},
            "dsn add takes --user or --view 64, not both: the user's data sources are shared by "
            "both views"),
        Bad({"check", "--view", "64", "--for", "a.exe"}, "check --view 64 does not take --for"),
        Bad({"check", "--dsn", "S", "--view", "64"}, "check --view 64 does not take --dsn"),
        Bad({"check", "--view", "32"},
            "--view takes 64 only: check without it works in the 32-bit view"),
        Bad({"dsn", "add", "--name", "A", "--view", "x"},
            "--view takes 64 only: dsn add without it works in the 32-bit view"),
        Bad({"dsn", "move", "--name", "A", "--view", "64"}, "dsn move does not take --view")));

TEST(DataSourceArguments, OneTableForEveryCommand) {
    Arguments parsed;
    std::string error;
    ASSERT_TRUE(ParseArguments({"remove", "--name", "--view"}, parsed, error)) << error;
    EXPECT_EQ(parsed.command, Command::Remove);
    EXPECT_EQ(parsed.name, "--view");
    EXPECT_FALSE(parsed.view64);
    EXPECT_FALSE(ParseArguments({"list", "--user"}, parsed, error));
    EXPECT_EQ(error, "list does not take --user");
    EXPECT_FALSE(ParseArguments({"list", "--bogus"}, parsed, error));
    EXPECT_EQ(error, "unknown option \"--bogus\"");
}

}  // namespace
}  // namespace tolvane::console
