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
    error = "line " + text::Decimal(static_cast<long long>(line)) + ": " + what;
    return false;
}

bool Read(const std::string& file, std::vector<DataSourceTemplate>& sources, std::string& error) {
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
    std::size_t number = 0;
    // Where the section that is being read ends up, and which Driver it has.
    bool driverSeen = false;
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

        if (line[0] == '[') {
            if (!sources.empty() && !driverSeen) {
                return Fail(error, number,
                            "the section [" + sources.back().name + "] has no Driver line");
            }
            if (line.back() != ']') return Fail(error, number, "a section name without \"]\"");
            DataSourceTemplate source;
            source.name = Trim(line.substr(1, line.size() - 2));
            const std::string problem = DataSourceNameProblem(source.name);
            if (!problem.empty()) {
                return Fail(error, number,
                            "\"" + source.name + "\" cannot be a data source name: " + problem);
            }
            for (const DataSourceTemplate& s : sources) {
                if (SameName(s.name, source.name)) {
                    return Fail(error, number, "the section [" + source.name + "] comes twice");
                }
            }
            sources.push_back(source);
            driverSeen = false;
            continue;
        }

        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return Fail(error, number, "neither a [section], a comment nor KEY = VALUE");
        }
        if (sources.empty()) return Fail(error, number, "KEY = VALUE before the first [section]");
        const std::string key = Trim(line.substr(0, equals));
        const std::string value = Trim(line.substr(equals + 1));
        DataSourceTemplate& source = sources.back();
        if (SameName(key, kDriverValueName)) {
            if (driverSeen) return Fail(error, number, "Driver comes twice");
            if (text::IsBlank(value)) return Fail(error, number, "Driver names no driver");
            source.driver = value;
            driverSeen = true;
            continue;
        }
        const std::string problem = AttributeProblem(key, value);
        if (!problem.empty()) return Fail(error, number, "\"" + key + "\": " + problem);
        for (const auto& a : source.attributes) {
            if (SameName(a.first, key)) return Fail(error, number, "\"" + key + "\" comes twice");
        }
        source.attributes.emplace_back(key, value);
    }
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
