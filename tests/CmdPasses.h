// The line cmd hands a program, for the tests of lines meant to be pasted
// into it, as cmd reads a line typed at its prompt: first each %NAME% is a
// variable's value (any name but one that begins with a quote, which no
// variable has, is taken as set); then every quote switches cmd's quoted
// text on or off, and outside it a ^ is dropped and the character after it
// kept, while & | < > end what the program gets.
#pragma once

#include <cstring>
#include <string>

namespace tolvane::testing {

inline std::string CmdPasses(const std::string& line) {
    std::string expanded;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::size_t close = line[i] == '%' ? line.find('%', i + 1) : std::string::npos;
        if (close != std::string::npos && close > i + 1 && line[i + 1] != '"') {
            expanded += "(a variable's value)";
            i = close;
            continue;
        }
        expanded += line[i];
    }
    std::string passed;
    bool quoted = false;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '^' && i + 1 < expanded.size()) {
            passed += expanded[++i];
            continue;
        }
        if (!quoted && std::strchr("&|<>", c) != nullptr) break;
        passed += c;
    }
    return passed;
}

}  // namespace tolvane::testing
