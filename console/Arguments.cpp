#include "console/Arguments.h"

#include <set>

#include "odbc/DriverValues.h"

namespace tolvane::console {

namespace {

// Every option of every command: a word that takes a value, or a switch. The
// value that follows an option is always its value, even when it reads like
// a command word or another option.
struct OptionForm {
    const char* word;
    const char* value;  // what the value is ("NAME"), or null for a switch
};

const OptionForm kOptions[] = {
    {"--name", "NAME"},     {"--dll", "PATH"},      {"--json", nullptr}, {"--dry-run", nullptr},
    {"--force", nullptr},   {"--for", "PROGRAM"},   {"--dsn", "NAME"},   {"--driver", "NAME"},
    {"--set", "KEY=VALUE"}, {"--user", nullptr},    {"--view", "64"},    {"--setup", "PATH"},
    {"--check", nullptr},   {"--template", "FILE"},
};

const OptionForm* FindOption(const std::string& word) {
    for (const OptionForm& o : kOptions) {
        if (word == o.word) return &o;
    }
    return nullptr;
}

// One command: its words, the options it takes (and which of them may be
// given more than once), the option it cannot do without, and its help. A
// new command is one more row; a new option, one more row above and its word
// in the rows of the commands that take it.
struct CommandForm {
    const char* word;  // as messages name it: "install", "dsn add", "remove --view 64"
    Command command;
    DsnCommand dsn;
    std::set<std::string> takes;
    std::set<std::string> repeats;
    const char* needs;  // "--dll PATH", or null
    bool file;          // a FILE follows the command's words
    const char* help;   // its usage lines and what its options do
};

const CommandForm kCommands[] = {
    {"install",
     Command::Install,
     DsnCommand::None,
     {"--name", "--dll", "--setup", "--set", "--json", "--dry-run", "--force", "--view"},
     {"--set"},
     "--dll PATH",
     false,
     "Usage: TolvaneCmd install --dll PATH [--name NAME] [--setup PATH] [--set KEY=VALUE]...\n"
     "                          [--view 64] [--force] [--dry-run] [--json]\n"
     "       TolvaneCmd install --template FILE [--view 64] [--dry-run] [--json]\n"
     "\n"
     "Registers the driver in the registry view of 32-bit programs and records\n"
     "this program's share of its usage count.\n"
     "\n"
     "  --dll PATH       the 32-bit driver DLL; %VARIABLES% in it are expanded\n"
     "  --view 64        register an x64 DLL in the registry view of 64-bit\n"
     "                   programs instead (64-bit Windows only)\n"
     "  --template FILE  install every driver of an odbcinst.ini-style template\n"
     "                   (as export writes it) as one change: all or none;\n"
     "                   takes --view 64, --dry-run and --json only\n"
     "  --name NAME      the driver's name\n"
     "  --setup PATH     a Setup DLL other than the driver's, read as --dll is\n"
     "  --set KEY=VALUE  one string attribute of the driver, such as APILevel=2;\n"
     "                   KEY= leaves a default out; repeatable\n"
     "  --force          install a DLL that was changed after it was signed\n"
     "  --dry-run        run every check and show the changes without writing them\n"
     "  --json           print the result as a JSON document\n"},
    {"remove",
     Command::Remove,
     DsnCommand::None,
     {"--name", "--json", "--dry-run", "--force", "--view"},
     {},
     nullptr,
     false,
     "Usage: TolvaneCmd remove [--name NAME] [--force] [--dry-run] [--json]\n"
     "       TolvaneCmd remove --view 64 [--name NAME] [--force] [--dry-run] [--json]\n"
     "\n"
     "Gives back this program's share of the driver's usage count and deletes\n"
     "the driver when no other installation uses it.\n"
     "\n"
     "  --name NAME  the driver's name\n"
     "  --view 64    remove the driver from the registry view of 64-bit programs\n"
     "  --force      delete the driver whatever its usage count\n"
     "  --dry-run    run every check and show the changes without writing them\n"
     "  --json       print the result as a JSON document\n"},
    {"list",
     Command::List,
     DsnCommand::None,
     {"--json"},
     {},
     nullptr,
     false,
     "Usage: TolvaneCmd list [--json]\n"
     "\n"
     "Lists the registered ODBC drivers of each registry view with their\n"
     "problems and warnings.\n"
     "\n"
     "  --json       print the list as a JSON document\n"},
    {"check",
     Command::Check,
     DsnCommand::None,
     {"--name", "--json", "--for", "--dsn"},
     {},
     nullptr,
     false,
     "Usage: TolvaneCmd check [--name NAME] [--for PROGRAM] [--dsn NAME] [--json]\n"
     "\n"
     "Checks one driver's registration and reads its DLLs and what they import\n"
     "(no code runs).\n"
     "\n"
     "  --name NAME     the driver's name\n"
     "  --for PROGRAM   judge the driver for that program's bitness\n"
     "  --dsn NAME      judge the driver of that data source\n"
     "  --json          print the result as a JSON document\n"},
    {"dsn list",
     Command::DataSources,
     DsnCommand::List,
     {"--json"},
     {},
     nullptr,
     false,
     "Usage: TolvaneCmd dsn list [--json]\n"
     "\n"
     "Lists the data sources of both registry views, system and user.\n"
     "\n"
     "  --json       print the list as a JSON document\n"},
    {"dsn add",
     Command::DataSources,
     DsnCommand::Add,
     {"--name", "--driver", "--set", "--user", "--force", "--dry-run", "--json"},
     {"--set"},
     "--name DSN",
     false,
     "Usage: TolvaneCmd dsn add --name DSN [--driver NAME] [--set KEY=VALUE]... [--user]\n"
     "                         [--force] [--dry-run] [--json]\n"
     "\n"
     "Adds a data source for a registered driver that check calls healthy.\n"
     "\n"
     "  --name DSN       the data source's name\n"
     "  --driver NAME    the driver's name\n"
     "  --set KEY=VALUE  one of the data source's values; repeatable\n"
     "  --user           a data source of the current user rather than a system one\n"
     "  --force          add it even when check finds a problem with the driver\n"
     "  --dry-run        run every check and show the changes without writing them\n"
     "  --json           print the result as a JSON document\n"},
    {"dsn remove",
     Command::DataSources,
     DsnCommand::Remove,
     {"--name", "--user", "--dry-run", "--json"},
     {},
     "--name DSN",
     false,
     "Usage: TolvaneCmd dsn remove --name DSN [--user] [--dry-run] [--json]\n"
     "\n"
     "Removes a data source.\n"
     "\n"
     "  --name DSN   the data source's name\n"
     "  --user       a data source of the current user rather than a system one\n"
     "  --dry-run    run every check and show the changes without writing them\n"
     "  --json       print the result as a JSON document\n"},
    {"dsn move",
     Command::DataSources,
     DsnCommand::Move,
     {"--name", "--dry-run", "--json"},
     {},
     "--name DSN",
     false,
     "Usage: TolvaneCmd dsn move --name DSN [--dry-run] [--json]\n"
     "\n"
     "Moves a system data source from the registry view of 64-bit programs to\n"
     "that of 32-bit programs.\n"
     "\n"
     "  --name DSN   the data source's name\n"
     "  --dry-run    run every check and show the changes without writing them\n"
     "  --json       print the result as a JSON document\n"},
    {"dsn export",
     Command::DataSources,
     DsnCommand::Export,
     {"--name", "--user"},
     {"--name"},
     nullptr,
     false,
     "Usage: TolvaneCmd dsn export [--name DSN]... [--user]\n"
     "\n"
     "Writes data sources as an odbc.ini file (UTF-8) to standard output.\n"
     "\n"
     "  --name DSN   a data source to export; repeatable; all of them without it\n"
     "  --user       the current user's data sources rather than the system ones\n"},
    {"dsn import",
     Command::DataSources,
     DsnCommand::Import,
     {"--user", "--dry-run", "--json"},
     {},
     nullptr,
     true,
     "Usage: TolvaneCmd dsn import FILE [--user] [--dry-run] [--json]\n"
     "\n"
     "Adds the data sources of an odbc.ini file: UTF-8, or UTF-16 with a\n"
     "byte-order mark (what Windows PowerShell 5.1's \">\" writes).\n"
     "\n"
     "  --user       add them for the current user rather than the system\n"
     "  --dry-run    run every check and show the changes without writing them\n"
     "  --json       print the result as a JSON document\n"},
    {"export",
     Command::Export,
     DsnCommand::None,
     {"--name", "--view"},
     {"--name"},
     "--name NAME",
     false,
     "Usage: TolvaneCmd export --name NAME [--name NAME]... [--view 64]\n"
     "\n"
     "Writes the drivers' registrations to standard output as an\n"
     "odbcinst.ini-style template, UTF-8, which install --template reads:\n"
     "[NAME], Driver = PATH, Setup = PATH, then the other attributes as\n"
     "KEY = VALUE (UsageCount never). An attribute that install writes by\n"
     "default and the driver lacks is written as KEY =, which leaves it out.\n"
     "\n"
     "  --name NAME  a driver to export; repeatable\n"
     "  --view 64    read the registry view of 64-bit programs\n"},
    {"state export",
     Command::StateExport,
     DsnCommand::None,
     {"--name", "--dsn", "--view", "--user"},
     {"--name", "--dsn"},
     nullptr,
     false,
     "Usage: TolvaneCmd state export [--name NAME]... [--dsn DSN]... [--view 32|64] [--user]\n"
     "\n"
     "Writes the machine's ODBC drivers and data sources as a state file (UTF-8)\n"
     "to standard output; apply makes a machine match it.\n"
     "\n"
     "  --name NAME   a driver to export; repeatable\n"
     "  --dsn DSN     a data source to export; repeatable\n"
     "  --view 32|64  the drivers and system data sources of one registry view\n"
     "  --user        the current user's data sources\n"
     "\n"
     "Without --name and --dsn every driver and data source of the places chosen\n"
     "is exported; without --view and --user, those of both views and the user's.\n"},
    {"apply",
     Command::Apply,
     DsnCommand::None,
     {"--dry-run", "--check", "--json"},
     {},
     nullptr,
     true,
     "Usage: TolvaneCmd apply FILE [--dry-run | --check] [--json]\n"
     "\n"
     "Makes the machine's drivers and data sources match a state file, all or\n"
     "nothing; what the file does not name is left alone.\n"
     "\n"
     "  --dry-run    run every check and show the changes without writing them\n"
     "  --check      write nothing; exit 0 when the machine matches the file, 1 when\n"
     "               apply would change something, 4 when it matches but a driver\n"
     "               needs an administrator\n"
     "  --json       print the plan as a JSON document\n"},
};

// install with --template: the same word, another form.
const CommandForm kInstallTemplate = {"install --template",
                                      Command::Install,
                                      DsnCommand::None,
                                      {"--template", "--view", "--dry-run", "--json"},
                                      {},
                                      nullptr,
                                      false,
                                      nullptr};

// remove with --view: the same word, another form.
const CommandForm kRemoveView = {"remove --view 64",
                                 Command::Remove,
                                 DsnCommand::None,
                                 {"--name", "--dry-run", "--json", "--force", "--view"},
                                 {},
                                 nullptr,
                                 false,
                                 nullptr};

const CommandForm* FindCommand(const std::string& word) {
    for (const CommandForm& c : kCommands) {
        if (word == c.word) return &c;
    }
    return nullptr;
}

// An argument that is neither an option's value nor an option.
bool IsWord(const std::string& a) { return a.compare(0, 1, "-") != 0 && a.compare(0, 1, "/") != 0; }

// One option as the line gives it.
struct Given {
    const OptionForm* option;
    std::string value;
};

// The words of the line in order, each option with its value, and the first
// fault of the line's shape: an unknown option or a value missing.
struct Line {
    std::vector<std::string> words;
    std::vector<Given> options;
    std::string error;
};

Line Split(const std::vector<std::string>& args) {
    Line line;
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "/?" || a == "--version") continue;  // they win, below
        if (const OptionForm* option = FindOption(a)) {
            Given given{option, ""};
            if (option->value != nullptr) {
                if (i + 1 == args.size()) {
                    line.error = a + " needs a value";
                    break;
                }
                given.value = args[++i];
            }
            line.options.push_back(given);
        } else if (!IsWord(a)) {
            line.error = "unknown option \"" + a + "\"";
        } else {
            line.words.push_back(a);
        }
    }
    return line;
}

bool Has(const Line& line, const char* word) {
    for (const Given& g : line.options) {
        if (g.option->word == std::string(word)) return true;
    }
    return false;
}

// The command the words name, how many words it takes, or the reason there
// is none.
const CommandForm* CommandOf(const Line& line, std::size_t& used, std::string& error) {
    used = 1;
    if (line.words.empty()) {
        error = "no command given";
        return nullptr;
    }
    const std::string& first = line.words[0];
    if (first == "dsn") {
        if (line.words.size() < 2) {
            error = "dsn needs one of list, add, remove, move, export, import";
            return nullptr;
        }
        const CommandForm* form = FindCommand("dsn " + line.words[1]);
        if (form == nullptr) {
            error = "unknown dsn command \"" + line.words[1] + "\"";
            return nullptr;
        }
        used = 2;
        return form;
    }
    if (first == "state") {
        if (line.words.size() < 2 || line.words[1] != "export") {
            error = "state needs export";
            return nullptr;
        }
        used = 2;
        return FindCommand("state export");
    }
    const CommandForm* form = first.find(' ') != std::string::npos ? nullptr : FindCommand(first);
    if (form == nullptr) {
        error = "unknown command \"" + first + "\"";
        return nullptr;
    }
    if (form->command == Command::Remove && Has(line, "--view")) return &kRemoveView;
    if (form->command == Command::Install && Has(line, "--template")) return &kInstallTemplate;
    return form;
}

// The data source commands' lines of the help.
const char kDataSourceUsage[] =
    "  TolvaneCmd dsn list [--json]\n"
    "  TolvaneCmd dsn add --name DSN [--driver NAME] [--set KEY=VALUE]... [--user]\n"
    "                     [--force] [--dry-run] [--json]\n"
    "  TolvaneCmd dsn remove --name DSN [--user] [--dry-run] [--json]\n"
    "  TolvaneCmd dsn move --name DSN [--dry-run] [--json]\n"
    "  TolvaneCmd dsn export [--name DSN]... [--user]\n"
    "  TolvaneCmd dsn import FILE [--user] [--dry-run] [--json]\n";

// The state commands' lines of the help.
const char kStateUsage[] =
    "  TolvaneCmd state export [--name NAME]... [--dsn DSN]... [--view 32|64] [--user]\n"
    "  TolvaneCmd apply FILE [--dry-run | --check] [--json]\n";

}  // namespace

const char kUsageLine[] =
    "Usage: TolvaneCmd install --dll PATH [--name NAME] [--setup PATH] [--set KEY=VALUE]... "
    "[--view 64] [--force] [--dry-run] [--json] | remove "
    "[--name NAME] [--view 64] [--force] [--dry-run] [--json] | list [--json] | check [--name "
    "NAME] [--for PROGRAM] [--dsn NAME] [--json] | dsn list|add|remove|move|export|import ... | "
    "install --template FILE | export --name NAME... | "
    "--help | /? | --version";

std::string HelpText() {
    return std::string(
               "TolvaneCmd registers, removes, lists and checks ODBC drivers in the\n"
               "registry view of 32-bit programs.\n"
               "\n"
               "  TolvaneCmd install --dll PATH [--name NAME] [--setup PATH] [--set KEY=VALUE]...\n"
               "                     [--force] [--dry-run] [--json]\n"
               "  TolvaneCmd remove [--name NAME] [--force] [--dry-run] [--json]\n"
               "  TolvaneCmd list [--json]\n"
               "  TolvaneCmd check [--name NAME] [--for PROGRAM] [--dsn NAME] [--json]\n"
               "  TolvaneCmd remove --view 64 [--name NAME] [--force] [--dry-run] [--json]\n"
               "  TolvaneCmd install --view 64 --dll PATH [--name NAME] ...\n"
               "  TolvaneCmd install --template FILE [--view 64] [--dry-run] [--json]\n"
               "  TolvaneCmd export --name NAME [--name NAME]... [--view 64]\n") +
           kDataSourceUsage + kStateUsage +
           "  TolvaneCmd COMMAND --help | --help | /? | --version [--json]\n"
           "\n"
           "NAME defaults to \"" +
           kDefaultDriverName +
           "\". PATH is the 32-bit driver DLL; %VARIABLES% in it\n"
           "are expanded. --dry-run runs every check and shows the changes without\n"
           "writing them. remove gives back this program's share of the driver's usage\n"
           "count and deletes the driver when no other installation uses it; --force\n"
           "deletes it in every case. install refuses a DLL changed after it was signed\n"
           "but with --force. check reads the DLLs, their signatures and what they\n"
           "import (no code runs); --for judges the driver for a program's bitness,\n"
           "--dsn for a data source's driver.\n"
           "\n"
           "Exit codes: 0 done or healthy, 1 check found what install repairs, 2 bad\n"
           "usage or bad input (nothing written), 3 the system refused, 4 check found\n"
           "what only an administrator can repair, 5 a fault inside the program.\n";
}

std::string CommandHelpText(const std::string& topic) {
    if (topic == "dsn") {
        return std::string("Usage:\n") + kDataSourceUsage +
               "\nTolvaneCmd dsn COMMAND --help tells more of each.\n";
    }
    const CommandForm* form = FindCommand(topic);
    if (form == nullptr) return HelpText();
    std::string text = form->help;
    // A driver's name has a default; a data source's has none.
    const bool driverName = (form->dsn == DsnCommand::None && form->takes.count("--name") != 0) ||
                            form->takes.count("--driver") != 0;
    if (driverName) text += std::string("\nNAME defaults to \"") + kDefaultDriverName + "\".\n";
    return text;
}

bool ParseArguments(const std::vector<std::string>& args, Arguments& parsed, std::string& error) {
    parsed = Arguments{};
    parsed.name = kDefaultDriverName;
    parsed.driver = kDefaultDriverName;
    const Line line = Split(args);

    // --help, /? and --version win over everything else on the line; help
    // names the command its line names, when the line names one.
    bool help = false;
    bool version = false;
    for (const std::string& a : args) {
        help = help || a == "--help" || a == "/?";
        version = version || a == "--version";
    }
    if (help) {
        parsed.command = Command::Help;
        std::size_t used = 0;
        std::string ignored;
        if (const CommandForm* form = CommandOf(line, used, ignored)) {
            parsed.helpTopic = form == &kRemoveView        ? "remove"
                               : form == &kInstallTemplate ? "install"
                                                           : form->word;
        } else if (!line.words.empty() && line.words[0] == "dsn") {
            parsed.helpTopic = "dsn";
        } else if (!line.words.empty() && line.words[0] == "state") {
            parsed.helpTopic = "state export";
        }
        return true;
    }
    if (version) {
        parsed.command = Command::Version;
        for (const std::string& a : args) parsed.json = parsed.json || a == "--json";
        return true;
    }

    if (!line.error.empty()) {
        error = line.error;
        return false;
    }
    std::size_t used = 0;
    const CommandForm* form = CommandOf(line, used, error);
    if (form == nullptr) return false;
    if (form->file) {
        if (line.words.size() <= used) {
            error = std::string(form->word) + " needs a FILE";
            return false;
        }
        parsed.file = line.words[used++];
    }
    if (line.words.size() > used) {
        error = "unexpected argument \"" + line.words[used] + "\"";
        return false;
    }

    std::set<std::string> seen;
    for (const Given& g : line.options) {
        const std::string word = g.option->word;
        if (form->takes.count(word) == 0) {
            error = std::string(form->word) + " does not take " + word;
            return false;
        }
        if (!seen.insert(word).second && form->repeats.count(word) == 0) {
            error = word + " is given twice";
            return false;
        }
        if (word == "--name") {
            parsed.names.push_back(g.value);
            parsed.name = g.value;
        } else if (word == "--dll") {
            parsed.dll = g.value;
        } else if (word == "--setup") {
            parsed.setup = g.value;
        } else if (word == "--for") {
            parsed.program = g.value;
        } else if (word == "--dsn" && form->command == Command::StateExport) {
            parsed.dataSources.push_back(g.value);
        } else if (word == "--dsn") {
            parsed.source = g.value;
        } else if (word == "--driver") {
            parsed.driver = g.value;
        } else if (word == "--set") {
            if (g.value.find('=') == std::string::npos) {
                error = "--set takes KEY=VALUE, not \"" + g.value + "\"";
                return false;
            }
            parsed.settings.push_back(g.value);
        } else if (word == "--view" && form->command == Command::StateExport) {
            if (g.value != "32" && g.value != "64") {
                error = "--view takes 32 or 64, not \"" + g.value + "\"";
                return false;
            }
            parsed.view = g.value;
        } else if (word == "--check") {
            parsed.check = true;
        } else if (word == "--view") {
            if (g.value != "64") {
                const std::string command = form->word;
                error = "--view takes 64 only: " + command.substr(0, command.find(' ')) +
                        " without it works in the 32-bit view";
                return false;
            }
            parsed.view64 = true;
        } else if (word == "--template") {
            if (g.value.empty()) {
                error = "--template needs a FILE";
                return false;
            }
            parsed.templateFile = g.value;
        } else if (word == "--json") {
            parsed.json = true;
        } else if (word == "--dry-run") {
            parsed.dryRun = true;
        } else if (word == "--force") {
            parsed.force = true;
        } else {
            parsed.user = true;
        }
    }
    if (parsed.check && parsed.dryRun) {
        error = "apply takes --dry-run or --check, not both";
        return false;
    }
    if (form->needs != nullptr) {
        const std::string needs = form->needs;
        if (seen.count(needs.substr(0, needs.find(' '))) == 0) {
            error = std::string(form->word) + " needs " + needs;
            return false;
        }
    }
    parsed.command = form->command;
    parsed.dsn = form->dsn;
    return true;
}

}  // namespace tolvane::console
