// The odbcinst.ini template of drivers that export writes and install
// --template reads: one "[Driver Name]" section per driver, "Driver = PATH",
// "Setup = PATH", then its other attributes as "KEY = VALUE" lines. The
// paths may hold %VARIABLES%, expanded at install for the view. The line
// rules are odbc.ini's (odbc/OdbcIniFile.h); UTF-8 without a byte-order mark.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tolvane {

struct DriverTemplate {
    std::string name;
    std::string driver;  // the Driver DLL's path, as written
    std::string setup;   // the Setup DLL's path; empty when the file has no Setup line
    // In the order of the file (and of the registry they came from).
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const DriverTemplate& o) const {
        return name == o.name && driver == o.driver && setup == o.setup &&
               attributes == o.attributes;
    }
};

// Why `name` cannot stand as a driver's section, or empty: it is blank,
// cannot be a driver's key of its own, holds a control character or begins
// or ends with a space or tab.
std::string DriverSectionProblem(const std::string& name);
// Why `path` cannot stand as a Driver or Setup line's value, or empty.
std::string DriverPathProblem(const std::string& path);
// Why KEY = VALUE cannot stand as one of a driver's attributes, or empty:
// the line rule, then the rules of install --set (odbc/DriverValues.h); an
// empty value leaves install's default of that name out, as --set KEY= does.
std::string DriverAttributeProblem(const std::string& key, const std::string& value);

// Reads a template by the rules above. False, with "line N: what is wrong"
// in `error`, for what the line rules refuse, a value before the first
// section, a section, Driver, Setup or attribute given twice (names in any
// case), what the three rules above refuse, a section without Driver, or a
// file without any section.
bool ReadDriverTemplate(const std::string& bytes, std::vector<DriverTemplate>& drivers,
                        std::string& error);

// The template of `drivers`, lines ending in CR LF, a blank line between
// sections; Setup is written when it is not empty. Callers leave out what the
// rules refuse, so that the file reads back the same.
std::string WriteDriverTemplate(const std::vector<DriverTemplate>& drivers);

}  // namespace tolvane
