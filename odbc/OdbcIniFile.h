// The odbc.ini template that unixODBC's `odbcinst -i -s -f` reads: one
// "[DSN]" section per data source, "Driver = driver name", then its
// attributes as "KEY = VALUE" lines. UTF-8 without a byte-order mark.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tolvane {

struct DataSourceTemplate {
    std::string name;
    std::string driver;  // the driver's name, as "ODBC Drivers" lists it
    // In the order of the file (and of the registry they came from).
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const DataSourceTemplate& o) const {
        return name == o.name && driver == o.driver && attributes == o.attributes;
    }
};

// The largest file that import reads.
inline constexpr std::size_t kMaxTemplateSize = 1 << 20;

// Reads a template. Lines end in LF or CR LF; spaces and tabs around a line,
// a name and a value are dropped; a line starting with ";" or "#" is a
// comment. The text is UTF-8, or UTF-16 (little or big endian) after its
// byte-order mark; a UTF-8 byte-order mark is passed over. False, with
// "line N: what is wrong" in `error`, for text that is not UTF-8, a NUL or a
// lone carriage return, a line that is neither a section, a comment nor
// KEY = VALUE, a value before the first section, a name that the data
// source rule or the attribute rule refuses, a name given twice (in any
// case), a section without Driver, or a file without any section.
bool ReadTemplate(const std::string& bytes, std::vector<DataSourceTemplate>& sources,
                  std::string& error);

// One line of an odbc.ini-style file that is neither blank nor a comment: a
// section's line ("[...]", the whole line trimmed in `text`) or KEY = VALUE,
// each side trimmed.
struct IniLine {
    std::size_t number = 0;
    bool section = false;
    std::string text;
    std::string key;
    std::string value;
};

// The line rules of every odbc.ini-style file this program reads, as
// ReadTemplate says them: the size, the text's encoding, the line ends,
// blanks, comments, and a line that is neither a section nor KEY = VALUE.
// Hands each line that counts to `take` in order, which returns empty to go
// on, or what is wrong with the line to stop. False, with "line N: what is
// wrong" (or what is wrong with the whole file) in `error`. `lines` is the
// number of lines read.
bool ReadIniLines(const std::string& bytes, const std::function<std::string(const IniLine&)>& take,
                  std::size_t& lines, std::string& error);

// A section line's name: what stands between its "[" and its last
// character, "]", trimmed. False when the line does not end in "]".
bool IniSectionName(const std::string& line, std::string& name);

// "line N: what".
std::string IniLineError(std::size_t line, const std::string& what);

// The template of `sources`, lines ending in CR LF, a blank line between
// sections. Each name and value is written as it is: callers leave out what
// the rules above refuse, so that the file reads back the same.
std::string WriteTemplate(const std::vector<DataSourceTemplate>& sources);

}  // namespace tolvane
