// The INI file: any bytes are read without a fault; then one value is
// written and read back as written (less the white space around it and one
// pair of enclosing quotes), and every other key of the file, in its own
// and in other sections, reads as before, after the write and after the
// key is deleted again.
//
// Input: the section, the key and the value on the first three lines, then
// the file's bytes.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/IniFile.h"
#include "fuzz/FuzzCheck.h"

namespace {

constexpr char kFile[] = ".\\fuzz.ini";
constexpr char kMissing[] = "\x01missing";
constexpr std::size_t kWholeBuffer = 1 << 20;
constexpr std::size_t kMostProbes = 64;

// The white space of the profile functions, the end-of-file mark included.
std::string Trim(const std::string& s) {
    const char* space = " \t\n\v\f\r\x1a";
    std::size_t b = s.find_first_not_of(space);
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(space) + 1 - b);
}

// A name as the file matches it: trimmed, a to z in upper case.
std::string Canonical(const std::string& name) {
    std::string s = Trim(name);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

bool SameName(const std::string& a, const std::string& b) { return Canonical(a) == Canonical(b); }

// What reading gives back for a written value.
std::string AsRead(const std::string& value) {
    std::string v = Trim(value);
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

// Names and values that one key=value line of the format can hold.
bool Writable(const std::string& section, const std::string& key, const std::string& value) {
    const std::string k = Trim(key);
    return section.find('\n') == std::string::npos && !Trim(section).empty() &&
           key.find_first_of("\n=") == std::string::npos && (k.empty() || k[0] != '[') &&
           value.find('\n') == std::string::npos;
}

struct Probe {
    std::string section;
    std::string key;
};

// Section and key names seen in the file, each pair once, to read before
// and after.
std::vector<Probe> Probes(const std::string& file, const std::string& section,
                          const std::string& key) {
    std::vector<Probe> probes;
    std::set<std::pair<std::string, std::string>> seen;
    auto add = [&](const std::string& s, const std::string& k) {
        if (seen.insert({Canonical(s), Canonical(k)}).second) probes.push_back({s, k});
    };
    add(section, key);
    std::string current;
    std::size_t pos = 0;
    while (pos < file.size() && probes.size() < kMostProbes) {
        std::size_t lf = file.find('\n', pos);
        if (lf == std::string::npos) lf = file.size();
        const std::string body = Trim(file.substr(pos, lf - pos));
        pos = lf + 1;
        if (!body.empty() && body[0] == '[' && body.find(']') != std::string::npos) {
            current = Trim(body.substr(1, body.rfind(']') - 1));
            add(current, key);
        } else if (!body.empty()) {
            std::string name = Trim(body.substr(0, body.find('=')));
            add(current, name);
            add(section, name);
        }
    }
    return probes;
}

class Folder {
  public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ini_fuzz.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    void Write(const std::string& bytes) const {
        std::ofstream out(path_ + "/fuzz.ini", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

  private:
    std::string path_;
};

std::string Line(const std::string& input, std::size_t& pos) {
    if (pos >= input.size()) return std::string();
    std::size_t lf = input.find('\n', pos);
    if (lf == std::string::npos) lf = input.size();
    std::string line = input.substr(pos, lf - pos);
    pos = lf + 1;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    static tolvane::IniFile ini(folder.Path());

    const std::string input = tolvane::fuzz::Bytes(data, size);
    std::size_t pos = 0;
    const std::string section = Line(input, pos);
    const std::string key = Line(input, pos);
    const std::string value = Line(input, pos);
    const std::string file = pos < input.size() ? input.substr(pos) : std::string();
    folder.Write(file);

    const std::vector<Probe> probes = Probes(file, section, key);
    std::vector<std::string> before;
    for (const Probe& p : probes) {
        before.push_back(ini.ReadString(kFile, p.section, p.key, kMissing, kWholeBuffer));
    }
    if (!Writable(section, key, value)) return 0;

    FUZZ_CHECK(ini.WriteString(kFile, section, key, value));
    const std::string written = AsRead(value);
    FUZZ_CHECK(ini.ReadString(kFile, section, key, kMissing, kWholeBuffer) == written);
    for (std::size_t buffer : {std::size_t{0}, std::size_t{1}, 2 + size % 16}) {
        const std::string cut = buffer == 0 ? "" : written.substr(0, buffer - 1);
        FUZZ_CHECK(ini.ReadString(kFile, section, key, kMissing, buffer) == cut);
    }
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        if (SameName(p.section, section) && SameName(p.key, key)) continue;
        FUZZ_CHECK(ini.ReadString(kFile, p.section, p.key, kMissing, kWholeBuffer) == before[i]);
    }

    FUZZ_CHECK(ini.DeleteKey(kFile, section, key));
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const Probe& p = probes[i];
        if (SameName(p.section, section) && SameName(p.key, key)) continue;
        FUZZ_CHECK(ini.ReadString(kFile, p.section, p.key, kMissing, kWholeBuffer) == before[i]);
    }
    return 0;
}
