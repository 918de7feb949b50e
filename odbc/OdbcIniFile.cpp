#include "odbc/OdbcIniFile.h"

#include "base/Text.h"
#include "odbc/DataSourceValues.h"

namespace tolvane {

namespace {

std::string Trim(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") + 1 - b);
}

bool Fail(std::string& error, std::size_t line, const std::string& what) {
    error = IniLineError(line, what);
    return false;
}

// A data source template's sections, line by line.
bool Read(const std::string& file, std::vector<DataSourceTemplate>& sources, std::string& error) {
    // Whether the section that is being read has its Driver.
    bool driverSeen = false;
    std::size_t number = 0;
    const auto take = [&](const IniLine& line) -> std::string {
        if (line.section) {
            if (!sources.empty() && !driverSeen) {
                return "the section [" + sources.back().name + "] has no Driver line";
            }
            DataSourceTemplate source;
            if (!IniSectionName(line.text, source.name)) return "a section name without \"]\"";
            const std::string problem = DataSourceNameProblem(source.name);
            if (!problem.empty()) {
                return "\"" + source.name + "\" cannot be a data source name: " + problem;
            }
            for (const DataSourceTemplate& s : sources) {
                if (SameName(s.name, source.name)) {
                    return "the section [" + source.name + "] comes twice";
                }
            }
            sources.push_back(source);
            driverSeen = false;
            return std::string();
        }
        if (sources.empty()) return "KEY = VALUE before the first [section]";
        const std::string& key = line.key;
        const std::string& value = line.value;
        DataSourceTemplate& source = sources.back();
        if (SameName(key, kDriverValueName)) {
            if (driverSeen) return "Driver comes twice";
            if (text::IsBlank(value)) return "Driver names no driver";
            source.driver = value;
            driverSeen = true;
            return std::string();
        }
        const std::string problem = AttributeProblem(key, value);
        if (!problem.empty()) return "\"" + key + "\": " + problem;
        for (const auto& a : source.attributes) {
            if (SameName(a.first, key)) return "\"" + key + "\" comes twice";
        }
        source.attributes.emplace_back(key, value);
        return std::string();
    };
    if (!ReadIniLines(file, take, number, error)) return false;
    if (sources.empty()) {
        error = "the file holds no [data source] section";
        return false;
    }
    if (!driverSeen) {
        return Fail(error, number, "the section [" + sources.back().name + "] has no Driver line");
    }
    return true;
}

}  // namespace

std::string IniLineError(std::size_t line, const std::string& what) {
    return "line " + text::Decimal(static_cast<long long>(line)) + ": " + what;
}

bool IniSectionName(const std::string& line, std::string& name) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    name = Trim(line.substr(1, line.size() - 2));
    return true;
}

bool ReadIniLines(const std::string& file, const std::function<std::string(const IniLine&)>& take,
                  std::size_t& number, std::string& error) {
    number = 0;
    if (file.size() > kMaxTemplateSize) {
        error = "the file is larger than " +
                text::Decimal(static_cast<long long>(kMaxTemplateSize)) + " bytes";
        return false;
    }
    std::string bytes;
    if (!text::FileTextToUtf8(file, bytes)) {
        error = "UTF-16 text cut short or holding half a surrogate pair";
        return false;
    }
    std::size_t start = 0;
    while (start < bytes.size()) {
        ++number;
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        for (std::size_t i = 0; i < line.size();) {
            if (line[i] == '\0') return Fail(error, number, "a NUL byte");
            if (line[i] == '\r') return Fail(error, number, "a carriage return inside the line");
            char32_t cp = 0;
            std::size_t n = 0;
            if (!text::DecodeUtf8(line, i, cp, n)) {
                return Fail(error, number, "bytes that are not UTF-8 text");
            }
            i += n;
        }
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        IniLine one;
        one.number = number;
        if (line[0] == '[') {
            one.section = true;
            one.text = line;
        } else {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos) {
                return Fail(error, number, "neither a [section], a comment nor KEY = VALUE");
            }
            one.key = Trim(line.substr(0, equals));
            one.value = Trim(line.substr(equals + 1));
        }
        const std::string wrong = take(one);
        if (!wrong.empty()) return Fail(error, number, wrong);
    }
    return true;
}

bool ReadTemplate(const std::string& bytes, std::vector<DataSourceTemplate>& sources,
                  std::string& error) {
    sources.clear();
    error.clear();
    if (Read(bytes, sources, error)) return true;
    // Nothing half-read.
    sources.clear();
    return false;
}

std::string WriteTemplate(const std::vector<DataSourceTemplate>& sources) {
    std::string out;
    for (const DataSourceTemplate& s : sources) {
        if (!out.empty()) out += "\r\n";
        out += "[" + s.name + "]\r\n";
        out += std::string(kDriverValueName) + " = " + s.driver + "\r\n";
        for (const auto& a : s.attributes) {
            out += a.first + (a.second.empty() ? " =" : " = " + a.second) + "\r\n";
        }
    }
    return out;
}

}  // namespace tolvane
