// The command line: any bytes split without a fault into a program name and
// arguments that come from the line; arguments quoted as Windows programs
// quote them split back to themselves; and the DEBUG= argument sets
// PROGRAMDEBUGON to the low 8 bits of its number, or 0.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "foundation/KWBaseClass.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sim/SimPlatform.h"

namespace {

namespace commandline = tolvane::commandline;

constexpr char kProgram[] = "C:\\Program Files\\Tolvane\\Tolvane.exe";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The C run-time's quoting: a quote is escaped with a backslash, and the
// backslashes before a quote (or before the closing quote) are doubled.
std::string Quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t slashes = 0;
        while (i < arg.size() && arg[i] == '\\') {
            ++slashes;
            ++i;
        }
        if (i == arg.size()) {
            out.append(2 * slashes, '\\');
            break;
        }
        if (arg[i] == '"') {
            out.append(2 * slashes + 1, '\\');
        } else {
            out.append(slashes, '\\');
        }
        out += arg[i];
    }
    return out + "\"";
}

// The DEBUG= value's number in the low 8 bits, worked out digit by digit so
// that it does not lean on the text-to-number service; nothing when the
// number has more digits than that service reads exactly.
std::optional<std::uint8_t> DebugLevel(const std::vector<std::string>& args) {
    const std::string* value = nullptr;
    for (const std::string& arg : args) {
        if (arg.size() < 6) continue;
        std::string head = arg.substr(0, 6);
        for (char& c : head) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        if (head == "DEBUG=") {
            value = &arg;
            break;
        }
    }
    if (value == nullptr) return 0;
    const std::string v = value->substr(6);
    std::size_t i = v.find_first_not_of(' ');
    std::size_t end = v.find_last_not_of(' ');
    if (i == std::string::npos) return 0;
    bool negative = false;
    if (v[i] == '+' || v[i] == '-') negative = v[i++] == '-';
    if (i > end) return 0;
    unsigned low = 0;
    std::size_t significant = 0;
    for (; i <= end; ++i) {
        if (v[i] < '0' || v[i] > '9') return 0;
        if (significant > 0 || v[i] != '0') ++significant;
        low = (low * 10 + static_cast<unsigned>(v[i] - '0')) % 256;
    }
    if (significant > 18) return std::nullopt;
    return static_cast<std::uint8_t>(negative ? (256 - low) % 256 : low);
}

// The utility object started with `raw` takes its facts from the line.
void CheckObject(const std::string& raw, const std::vector<std::string>& args) {
    tolvane::sim::SimPlatform sim;
    sim.system.commandLine = raw;
    tolvane::ScopedServices installed(sim.AsServices());
    tolvane::KWBaseClass base;
    FUZZ_CHECK(base.PROGRAMCOMMANDLINE.Value() ==
               tolvane::text::Cut(commandline::Arguments(raw), 10240));
    const std::optional<std::uint8_t> level = DebugLevel(args);
    if (level) FUZZ_CHECK(base.PROGRAMDEBUGON == *level);
    FUZZ_CHECK(commandline::NamedValue(raw, "debug") == commandline::NamedValue(raw, "DEBUG"));
}

// Any line: every piece comes from the line itself.
void CheckRawLine(const std::string& raw) {
    const std::string program = commandline::ProgramName(raw);
    if (!raw.empty() && raw[0] == '"') {
        FUZZ_CHECK(program.find('"') == std::string::npos);
        FUZZ_CHECK(raw.compare(1, program.size(), program) == 0);
    } else {
        FUZZ_CHECK(program.find_first_of(" \t") == std::string::npos);
        FUZZ_CHECK(raw.compare(0, program.size(), program) == 0);
        FUZZ_CHECK(program.size() == raw.size() || IsSpace(raw[program.size()]));
    }

    const std::string arguments = commandline::Arguments(raw);
    std::string rest;
    if (!arguments.empty()) {
        FUZZ_CHECK(arguments.size() >= 2 && arguments[0] == ' ' && !IsSpace(arguments[1]));
        rest = arguments.substr(1);
        FUZZ_CHECK(EndsWith(raw, rest));
    }

    const std::vector<std::string> args = commandline::Split(raw);
    std::size_t total = 0;
    for (const std::string& arg : args) total += arg.size();
    FUZZ_CHECK(total <= rest.size());
    FUZZ_CHECK(args.empty() == rest.empty());
    if (rest.find_first_of("\"\\") == std::string::npos) {
        // Without quotes and backslashes, splitting is cutting at blanks.
        std::vector<std::string> words;
        std::size_t i = 0;
        while (i < rest.size()) {
            std::size_t e = i;
            while (e < rest.size() && !IsSpace(rest[e])) ++e;
            words.push_back(rest.substr(i, e - i));
            while (e < rest.size() && IsSpace(rest[e])) ++e;
            i = e;
        }
        FUZZ_CHECK(args == words);
    }
    CheckObject(raw, args);
}

// Arguments quoted onto a line split back to themselves.
void CheckQuotedArguments(const std::vector<std::string>& args) {
    std::string raw = std::string("\"") + kProgram + "\"";
    std::string typed;
    for (const std::string& arg : args) typed += " " + Quote(arg);
    raw += typed;
    FUZZ_CHECK(commandline::ProgramName(raw) == kProgram);
    FUZZ_CHECK(commandline::Arguments(raw) == typed);
    FUZZ_CHECK(commandline::Split(raw) == args);

    std::optional<std::string> expected;
    for (const std::string& arg : args) {
        if (arg.size() >= 6 && (arg[0] | 0x20) == 'd' && (arg[1] | 0x20) == 'e' &&
            (arg[2] | 0x20) == 'b' && (arg[3] | 0x20) == 'u' && (arg[4] | 0x20) == 'g' &&
            arg[5] == '=') {
            expected = arg.substr(6);
            break;
        }
    }
    FUZZ_CHECK(commandline::NamedValue(raw, "DEBUG") == expected);
    CheckObject(raw, args);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = tolvane::fuzz::Bytes(data, size);
    CheckRawLine(input);

    // The same bytes as a list of arguments, one per NUL-separated piece.
    std::vector<std::string> args;
    if (!input.empty()) {
        std::size_t start = 0;
        for (;;) {
            std::size_t nul = input.find('\0', start);
            args.push_back(input.substr(start, nul - start));
            if (nul == std::string::npos) break;
            start = nul + 1;
        }
    }
    CheckQuotedArguments(args);
    return 0;
}
