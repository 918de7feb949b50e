/*
 * Splits a raw Windows command line into argument 0 and the rest. ProgramEnd finds where argument
 * 0 stops and RestStart skips the blanks after it. ProgramName, Arguments and Split all start from
 * those two, and NamedValue searches Split's output. Only space and tab count as blanks.
 */
#include "base/CommandLine.h"

#include <cstddef>

#include "base/Text.h"

namespace tolvane::commandline {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Index just past argument 0.
std::size_t ProgramEnd(const std::string& raw) {
    std::size_t i = 0;
    // A quoted program name runs to the next quote, with no escapes. Without a closing quote it
    // takes the whole line.
    if (!raw.empty() && raw[0] == '"') {
        std::size_t close = raw.find('"', 1);
        return close == std::string::npos ? raw.size() : close + 1;
    }
    while (i < raw.size() && !IsSpace(raw[i])) ++i;
    return i;
}

std::size_t RestStart(const std::string& raw) {
    std::size_t i = ProgramEnd(raw);
    while (i < raw.size() && IsSpace(raw[i])) ++i;
    return i;
}

}  // namespace

std::string ProgramName(const std::string& raw) {
    std::size_t end = ProgramEnd(raw);
    if (!raw.empty() && raw[0] == '"') {
        // Drops both quotes, or only the opening one if the name is unclosed: "\"ab\" x" gives end
        // 4 and "ab"; "\"ab" gives end 3 and "ab".
        return raw.substr(1, end > 1 && raw[end - 1] == '"' ? end - 2 : end - 1);
    }
    return raw.substr(0, end);
}

std::string Arguments(const std::string& raw) {
    std::size_t start = RestStart(raw);
    // The leading space lets the text be appended straight to a program name: "x.exe   a  b" gives
    // " a  b", with the inner spacing kept.
    return start >= raw.size() ? std::string() : " " + raw.substr(start);
}

std::vector<std::string> Split(const std::string& raw) {
    std::vector<std::string> args;
    std::size_t i = RestStart(raw);
    while (i < raw.size()) {
        std::string arg;
        bool quoted = false;
        while (i < raw.size() && (quoted || !IsSpace(raw[i]))) {
            if (raw[i] == '\\') {
                std::size_t slashes = 0;
                while (i < raw.size() && raw[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < raw.size() && raw[i] == '"') {
                    // 2n backslashes and a quote: n backslashes, the quote
                    // toggles; 2n+1: n backslashes and a literal quote.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    // Backslashes that are not followed by a quote are all kept, so a\\b stays
                    // a\\b.
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (raw[i] == '"') {
                // Inside quotes, two quotes in a row give one literal quote and quoting stays on:
                // "a""b" gives a"b.
                if (quoted && i + 1 < raw.size() && raw[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += raw[i++];
        }
        // An argument made only of quotes, such as "", is still pushed, as an empty string.
        args.push_back(arg);
        while (i < raw.size() && IsSpace(raw[i])) ++i;
    }
    return args;
}

std::optional<std::string> NamedValue(const std::string& raw, const std::string& name) {
    const std::string prefix = text::Upper(name) + "=";
    for (const std::string& arg : Split(raw)) {
        // Both sides are compared in upper case, so for the name Value the arguments VALUE=x and
        // value=x both match. An argument shorter than the prefix can never match.
        if (text::Upper(arg.substr(0, prefix.size())) == prefix) return arg.substr(prefix.size());
    }
    return std::nullopt;
}

}  // namespace tolvane::commandline
