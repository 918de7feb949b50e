#include "odbc/StateFile.h"

#include "base/Text.h"
#include "odbc/DataSourceValues.h"
#include "odbc/DriverValues.h"
#include "odbc/OdbcIniFile.h"

namespace tolvane {

namespace {

// The headings' words before ": ", each kind with the scopes it takes.
struct HeadingForm {
    const char* words;
    StateKind kind;
    StateScope scope;
};

constexpr HeadingForm kHeadings[] = {
    {"Driver 32-bit", StateKind::Driver, StateScope::Bits32},
    {"Driver 64-bit", StateKind::Driver, StateScope::Bits64},
    {"Data Source 32-bit", StateKind::DataSource, StateScope::Bits32},
    {"Data Source 64-bit", StateKind::DataSource, StateScope::Bits64},
    {"User Data Source", StateKind::DataSource, StateScope::User},
    {"Remove Driver 32-bit", StateKind::RemoveDriver, StateScope::Bits32},
    {"Remove Driver 64-bit", StateKind::RemoveDriver, StateScope::Bits64},
    {"Remove Data Source 32-bit", StateKind::RemoveDataSource, StateScope::Bits32},
    {"Remove Data Source 64-bit", StateKind::RemoveDataSource, StateScope::Bits64},
    {"Remove User Data Source", StateKind::RemoveDataSource, StateScope::User},
};

bool IsDriver(StateKind kind) {
    return kind == StateKind::Driver || kind == StateKind::RemoveDriver;
}
bool IsRemove(StateKind kind) {
    return kind == StateKind::RemoveDriver || kind == StateKind::RemoveDataSource;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool Fail(std::string& error, std::size_t line, const std::string& what) {
    error = IniLineError(line, what);
    return false;
}

// The section a heading names, or the reason it names none.
bool ParseHeading(const std::string& heading, StateSection& section, std::string& why) {
    const std::size_t colon = heading.find(':');
    const std::string words = heading.substr(0, colon);
    const HeadingForm* form = nullptr;
    for (const HeadingForm& h : kHeadings) {
        if (words == h.words) form = &h;
    }
    if (form == nullptr || colon == std::string::npos) {
        why = "[" + heading +
              "] is no [Driver 32-bit|64-bit: NAME], [Data Source 32-bit|64-bit: NAME], [User "
              "Data Source: NAME] or a Remove of one";
        return false;
    }
    section.kind = form->kind;
    section.scope = form->scope;
    section.name = heading.substr(colon + 1);
    while (!section.name.empty() && IsSpace(section.name.front())) section.name.erase(0, 1);
    const std::string problem = IsDriver(section.kind) ? StateDriverNameProblem(section.name)
                                                       : DataSourceNameProblem(section.name);
    if (!problem.empty()) {
        why = "\"" + section.name + "\" cannot be a " +
              (IsDriver(section.kind) ? "driver" : "data source") + " name: " + problem;
        return false;
    }
    return true;
}

// What a finished section lacks, or empty.
std::string Missing(const StateSection& s) {
    if (IsRemove(s.kind)) return "";
    if (StateValue(s, kDriverValueName) == nullptr) {
        return "the section [" + StateHeading(s) + "] has no Driver line";
    }
    return "";
}

bool Read(const std::string& bytes, std::vector<StateSection>& sections, std::string& error) {
    std::size_t lines = 0;
    const auto take = [&](const IniLine& line) -> std::string {
        if (line.section) {
            if (!sections.empty()) {
                const std::string missing = Missing(sections.back());
                if (!missing.empty()) return missing;
            }
            std::string heading;
            if (!IniSectionName(line.text, heading)) return "a section name without \"]\"";
            StateSection section;
            std::string why;
            if (!ParseHeading(heading, section, why)) return why;
            for (const StateSection& s : sections) {
                if (IsDriver(s.kind) == IsDriver(section.kind) && s.scope == section.scope &&
                    SameName(s.name, section.name)) {
                    return "[" + StateHeading(section) + "] names what [" + StateHeading(s) +
                           "] names";
                }
            }
            sections.push_back(section);
            return std::string();
        }
        if (sections.empty()) return "KEY = VALUE before the first [section]";
        StateSection& section = sections.back();
        if (IsRemove(section.kind)) {
            return "the section [" + StateHeading(section) + "] takes no lines";
        }
        for (const auto& v : section.values) {
            if (SameName(v.first, line.key)) return "\"" + line.key + "\" comes twice";
        }
        std::string problem;
        if (section.kind == StateKind::Driver) {
            problem = DriverValueProblem(line.key, line.value);
        } else if (SameName(line.key, kDriverValueName)) {
            problem = StateDriverNameProblem(line.value);
            if (!problem.empty()) problem = "the driver's name: " + problem;
        } else {
            problem = AttributeProblem(line.key, line.value);
        }
        if (!problem.empty()) return "\"" + line.key + "\": " + problem;
        // A data source's Driver comes first, wherever the file has it.
        const bool first =
            section.kind == StateKind::DataSource && SameName(line.key, kDriverValueName);
        section.values.emplace(first ? section.values.begin() : section.values.end(), line.key,
                               line.value);
        return std::string();
    };
    if (!ReadIniLines(bytes, take, lines, error)) return false;
    if (sections.empty()) {
        error = "the file holds no section";
        return false;
    }
    const std::string missing = Missing(sections.back());
    if (!missing.empty()) return Fail(error, lines, missing);
    return true;
}

}  // namespace

const std::string* StateValue(const StateSection& section, const std::string& name) {
    for (const auto& v : section.values) {
        if (SameName(v.first, name)) return &v.second;
    }
    return nullptr;
}

std::string StateHeading(const StateSection& section) {
    for (const HeadingForm& h : kHeadings) {
        if (h.kind == section.kind && h.scope == section.scope) {
            return std::string(h.words) + ": " + section.name;
        }
    }
    return section.name;
}

RegView ScopeView(StateScope scope) {
    return scope == StateScope::Bits64 ? RegView::Bits64 : RegView::Bits32;
}

std::string StateDriverNameProblem(const std::string& name) {
    if (text::IsBlank(name)) return "it is blank";
    if (!IsSafeDriverName(name)) {
        return "it holds a backslash, is too long or is one of the driver manager's own keys";
    }
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
    }
    if (IsSpace(name.front()) || IsSpace(name.back())) return "it begins or ends with a space";
    return "";
}

std::string DriverValueProblem(const std::string& key, const std::string& value) {
    if (SameName(key, "UsageCount")) return "install keeps the usage count; leave it out";
    if (SameName(key, kDriverValueName)) {
        if (text::IsBlank(value)) return "it names no DLL";
        // The attribute rule, with Driver taken for a name it allows.
        return AttributeProblem("D", value);
    }
    return AttributeProblem(key, value);
}

bool ReadStateFile(const std::string& bytes, std::vector<StateSection>& sections,
                   std::string& error) {
    sections.clear();
    error.clear();
    if (Read(bytes, sections, error)) return true;
    // Nothing half-read.
    sections.clear();
    return false;
}

std::string WriteStateFile(const std::vector<StateSection>& sections) {
    std::string out = "; TolvaneCmd state\r\n";
    for (const StateSection& s : sections) {
        out += "\r\n[" + StateHeading(s) + "]\r\n";
        for (const auto& v : s.values) {
            out += v.first + (v.second.empty() ? " =" : " = " + v.second) + "\r\n";
        }
    }
    return out;
}

}  // namespace tolvane
