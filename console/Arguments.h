// TolvaneCmd's command line: one command word and its options, in any order.
#pragma once

#include <string>
#include <vector>

namespace tolvane::console {

enum class Command {
    Install,
    Remove,
    List,
    Check,
    Help,
    Version,
    DataSources,
    Export,
    StateExport,
    Apply
};

// The data source commands, after the word dsn.
enum class DsnCommand { None, List, Add, Remove, Move, Export, Import };

struct Arguments {
    Command command = Command::Help;
    std::string name;   // --name, or the default driver name
    std::string dll;    // --dll
    std::string setup;  // install --setup: a Setup DLL other than the driver's
    bool json = false;
    bool dryRun = false;  // --dry-run: every check, the changes shown, nothing written
    bool force = false;   // --force: remove deletes the driver whatever its usage count
    std::string program;  // check --for: the program whose view decides
    std::string source;   // check --dsn: the data source that names the driver

    // Data sources (dsn ...) and remove --view 64.
    DsnCommand dsn = DsnCommand::None;
    std::vector<std::string> names;     // each --name in order: dsn export takes several
    std::string driver;                 // --driver, or the default driver name
    std::vector<std::string> settings;  // each --set KEY=VALUE, in order
    std::string file;                   // dsn import's FILE
    bool user = false;                  // --user
    bool view64 = false;                // remove and install --view 64
    std::string templateFile;           // install --template FILE

    // state export and apply.
    std::vector<std::string> dataSources;  // each --dsn in order
    std::string view;                      // state export --view: "32" or "64"
    bool check = false;                    // apply --check

    // --help: the command whose help is asked for ("install", "dsn add",
    // "dsn"), or empty for the program's help.
    std::string helpTopic;
};

// Reads the arguments after the program's name, through one table of every
// command (dsn's included) and the options each takes, in any order. The
// argument after an option that takes a value is that value, whatever it
// reads like. False, with the reason in `error`, for a missing or unknown
// command, an unknown or repeated option, an option without its value or one
// the command does not take, and a command without the option it needs
// (install --dll; dsn add, remove and move --name) or its FILE (dsn import).
// --help, /? and --version win over everything else; --version takes --json.
bool ParseArguments(const std::vector<std::string>& args, Arguments& parsed, std::string& error);

// The one-line synopsis shown after a usage error, the program's help, and
// one command's help: its usage and its options ("install", "dsn add",
// "dsn"; the program's help for any other topic).
extern const char kUsageLine[];
std::string HelpText();
std::string CommandHelpText(const std::string& topic);

}  // namespace tolvane::console
