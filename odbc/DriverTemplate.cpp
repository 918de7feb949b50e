#include "odbc/DriverTemplate.h"

#include "base/Names.h"
#include "base/Text.h"
#include "odbc/DataSourceValues.h"
#include "odbc/DriverValues.h"
#include "odbc/OdbcIniFile.h"

namespace tolvane {

namespace {

bool HasControl(const std::string& s) {
    for (char ch : s) {
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return true;
    }
    return false;
}

bool SpaceAtAnEnd(const std::string& s) {
    return !s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.back() == ' ' || s.back() == '\t');
}

}  // namespace

std::string DriverSectionProblem(const std::string& name) {
    if (text::IsBlank(name)) return "the driver's name is blank";
    if (HasControl(name)) return "the driver's name holds a control character";
    if (SpaceAtAnEnd(name)) return "the driver's name begins or ends with a space or tab";
    if (!IsSafeDriverName(name)) return "\"" + name + "\" cannot be a driver's key of its own";
    return std::string();
}

std::string DriverPathProblem(const std::string& path) {
    if (text::IsBlank(path)) return "it names no DLL";
    if (HasControl(path)) return "its path holds a control character";
    if (SpaceAtAnEnd(path)) return "its path begins or ends with a space or tab";
    return std::string();
}

std::string DriverAttributeProblem(const std::string& key, const std::string& value) {
    std::string problem = AttributeProblem(key, value);
    if (problem.empty() && HasControl(value)) problem = "its value holds a control character";
    if (!problem.empty()) return "\"" + key + "\": " + problem;
    problem = AttributeNameError(key);
    if (problem.empty() && !value.empty()) problem = AttributeFormError(key, value);
    return problem;
}

bool ReadDriverTemplate(const std::string& bytes, std::vector<DriverTemplate>& drivers,
                        std::string& error) {
    drivers.clear();
    error.clear();
    bool driverSeen = false;
    bool setupSeen = false;
    const auto take = [&](const IniLine& line) -> std::string {
        if (line.section) {
            if (!drivers.empty() && !driverSeen) {
                return "the section [" + drivers.back().name + "] has no Driver line";
            }
            DriverTemplate driver;
            if (!IniSectionName(line.text, driver.name)) return "a section name without \"]\"";
            const std::string problem = DriverSectionProblem(driver.name);
            if (!problem.empty()) return problem;
            for (const DriverTemplate& d : drivers) {
                if (text::SameName(d.name, driver.name)) {
                    return "the section [" + driver.name + "] comes twice";
                }
            }
            drivers.push_back(driver);
            driverSeen = false;
            setupSeen = false;
            return std::string();
        }
        if (drivers.empty()) return "KEY = VALUE before the first [section]";
        DriverTemplate& driver = drivers.back();
        for (const char* path : {"Driver", "Setup"}) {
            if (!text::SameName(line.key, path)) continue;
            bool& seen = path[0] == 'D' ? driverSeen : setupSeen;
            if (seen) return std::string(path) + " comes twice";
            const std::string problem = DriverPathProblem(line.value);
            if (!problem.empty()) return std::string(path) + ": " + problem;
            (path[0] == 'D' ? driver.driver : driver.setup) = line.value;
            seen = true;
            return std::string();
        }
        const std::string problem = DriverAttributeProblem(line.key, line.value);
        if (!problem.empty()) return problem;
        for (const auto& a : driver.attributes) {
            if (text::SameName(a.first, line.key)) return "\"" + line.key + "\" comes twice";
        }
        driver.attributes.emplace_back(line.key, line.value);
        return std::string();
    };
    std::size_t lines = 0;
    bool read = ReadIniLines(bytes, take, lines, error);
    if (read && drivers.empty()) {
        error = "the file holds no [driver] section";
        read = false;
    }
    if (read && !driverSeen) {
        error = IniLineError(lines, "the section [" + drivers.back().name + "] has no Driver line");
        read = false;
    }
    // Nothing half-read.
    if (!read) drivers.clear();
    return read;
}

std::string WriteDriverTemplate(const std::vector<DriverTemplate>& drivers) {
    std::string out;
    for (const DriverTemplate& d : drivers) {
        if (!out.empty()) out += "\r\n";
        out += "[" + d.name + "]\r\n";
        out += "Driver = " + d.driver + "\r\n";
        if (!d.setup.empty()) out += "Setup = " + d.setup + "\r\n";
        for (const auto& a : d.attributes) {
            out += a.first + (a.second.empty() ? " =" : " = " + a.second) + "\r\n";
        }
    }
    return out;
}

}  // namespace tolvane
