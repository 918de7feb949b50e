#include "odbc/DataSourceValues.h"

#include "base/Names.h"
#include "base/Text.h"

namespace tolvane {

namespace {

// The characters of UTF-8 text: every byte that does not continue one.
std::size_t Characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool HasControl(const std::string& text) {
    for (unsigned char c : text) {
        if (IsControl(c)) return true;
    }
    return false;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool SpaceAtAnEnd(const std::string& text) {
    return !text.empty() && (IsSpace(text.front()) || IsSpace(text.back()));
}

bool IsOwnKey(const std::string& name) {
    for (const char* own : {"ODBC Data Sources", "ODBC File DSN", "ODBC"}) {
        if (SameName(name, own)) return true;
    }
    return false;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) { return text::SameName(a, b); }

std::string DataSourceKeyPath(const std::string& name) {
    return std::string(kOdbcIniKey) + "\\" + name;
}

std::string DataSourceNameProblem(const std::string& name) {
    if (text::IsBlank(name)) return "it is blank";
    if (Characters(name) > kMaxDataSourceName) return "it is longer than 32 characters";
    for (char c : std::string("[]{}(),;?*=!@\\")) {
        if (name.find(c) != std::string::npos) {
            return std::string("it holds \"") + c + "\", which ODBC does not allow in a name";
        }
    }
    if (IsOwnKey(name)) return "it is the name of one of the driver manager's own keys";
    if (HasControl(name)) return "it holds a control character";
    if (SpaceAtAnEnd(name)) return "it begins or ends with a space";
    return std::string();
}

std::string DataSourceKeyProblem(const std::string& name) {
    if (text::IsBlank(name)) return "it is blank";
    if (name.find('\\') != std::string::npos) return "it holds \"\\\"";
    if (IsOwnKey(name)) return "it is the name of one of the driver manager's own keys";
    return std::string();
}

std::string AttributeProblem(const std::string& key, const std::string& value) {
    if (text::IsBlank(key)) return "its name is blank";
    if (SameName(key, kDriverValueName)) return "\"Driver\" names the driver, not an attribute";
    if (key.find('=') != std::string::npos) return "its name holds \"=\"";
    if (HasControl(key)) return "its name holds a control character";
    if (key[0] == '[' || key[0] == ';' || key[0] == '#') {
        return std::string("its name starts with \"") + key[0] + "\"";
    }
    if (SpaceAtAnEnd(key)) return "its name begins or ends with a space or tab";
    if (value.find_first_of("\r\n") != std::string::npos) return "its value holds a line break";
    if (SpaceAtAnEnd(value)) return "its value begins or ends with a space or tab";
    return std::string();
}

std::string ValueProblem(const RegistryValue& value) {
    if (value.type != RegType::String) return "it is not REG_SZ text";
    if (StringValue(ValueText(value)) != value) return "its bytes are not one string";
    return std::string();
}

}  // namespace tolvane
