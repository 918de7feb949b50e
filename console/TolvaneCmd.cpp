#include "console/TolvaneCmd.h"

#include "TolvaneVersion.h"
#include "console/Commands.h"
#include "console/DataSources.h"
#include "console/Json.h"
#include "console/State.h"
#include "platform/Services.h"

namespace tolvane::console {

namespace {

// Every line ends in CR LF, as Windows tools write them. Names and values
// reach the output with their control characters escaped, so every LF here
// ends a line, and a CR stands only before one.
std::string WindowsLines(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char ch : text) {
        // A line that already ends in CR LF (an exported file's) keeps it.
        if (ch == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
        out += ch;
    }
    return out;
}

int RunCommand(const std::vector<std::string>& args, Output& output) {
    Arguments parsed;
    std::string error;
    if (!ParseArguments(args, parsed, error)) {
        output.err += "error: " + Shown(error) + "\n" + kUsageLine + "\n";
        return kBadInput;
    }
    if (parsed.command == Command::Help) {
        output.out += parsed.helpTopic.empty() ? HelpText() : CommandHelpText(parsed.helpTopic);
        return kDone;
    }
    if (parsed.command == Command::Version) {
        if (parsed.json) {
            const json document = {{"command", "version"}, {"version", TOLVANE_VERSION}};
            output.out += document.dump(2) + "\n";
            output.json = true;
        } else {
            output.out += "TolvaneCmd " TOLVANE_VERSION "\n";
        }
        return kDone;
    }

    Services& services = Current();
    if (services.registry == nullptr || services.files == nullptr || services.system == nullptr) {
        output.err += "error: the system's services are not available\n";
        return kRefused;
    }
    Context c{*services.registry, *services.files, *services.system, output};
    switch (parsed.command) {
        case Command::Install:
            if (!parsed.templateFile.empty()) return InstallTemplate(parsed, c);
            return Install(parsed, c);
        case Command::Export:
            return ExportDrivers(parsed, c);
        case Command::Remove:
            if (parsed.view64) {
                return RemoveFrom64BitView(parsed.name, parsed.force, parsed.dryRun, parsed.json,
                                           c);
            }
            return Remove(parsed, c);
        case Command::DataSources:
            return DataSources(parsed, c);
        case Command::List:
            return List(parsed, c);
        case Command::StateExport:
            return StateExport(parsed, c);
        case Command::Apply:
            return ApplyState(parsed, c);
        default:
            return Check(parsed, c);
    }
}

}  // namespace

void Flush(Output& output) {
    if (!output.write) return;
    const std::size_t end = output.out.rfind('\n');
    if (end == std::string::npos) return;
    // Whole lines only: each piece ends in LF, so the next one's first LF
    // never follows a CR of this one.
    output.write(WindowsLines(output.out.substr(0, end + 1)), output.json);
    output.out.erase(0, end + 1);
}

int Run(const std::vector<std::string>& args, Output& output) {
    const int code = RunCommand(args, output);
    output.out = WindowsLines(output.out);
    output.err = WindowsLines(output.err);
    return code;
}

}  // namespace tolvane::console
