#include "odbc/ApiSets.h"

#include <cctype>

#include "base/Text.h"

namespace tolvane {

namespace {

// Caps on what one schema may hold; Windows 10's has about two thousand sets.
constexpr std::uint32_t kMaxSets = 65536;
constexpr std::uint32_t kMaxValues = 256;      // per set
constexpr std::uint32_t kMaxNameBytes = 1024;  // one name or value, UTF-16

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without ".dll", lower case.
std::string Stem(const std::string& name) {
    std::string lower = Lower(FileName(name));
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0) {
        lower.resize(lower.size() - 4);
    }
    return lower;
}

// What the loader matches: the name up to its last hyphen.
std::string Hashed(const std::string& stem) {
    const std::size_t hyphen = stem.rfind('-');
    return hyphen == std::string::npos ? stem : stem.substr(0, hyphen);
}

class Reader {
  public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool U32(std::size_t at, std::uint32_t& value) const {
        if (at > bytes_.size() || bytes_.size() - at < 4) return false;
        value = static_cast<std::uint32_t>(bytes_[at]) |
                static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
                static_cast<std::uint32_t>(bytes_[at + 2]) << 16 |
                static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
        return true;
    }
    // A UTF-16 text of `length` bytes at `at`.
    bool Text(std::uint32_t at, std::uint32_t length, std::string& text) const {
        if (length % 2 != 0 || length > kMaxNameBytes || at > bytes_.size() ||
            bytes_.size() - at < length) {
            return false;
        }
        std::u16string wide;
        for (std::uint32_t i = 0; i < length; i += 2) {
            wide.push_back(static_cast<char16_t>(bytes_[at + i] | bytes_[at + i + 1] << 8));
        }
        text = Lower(text::Utf16ToUtf8(wide));
        return true;
    }

  private:
    const std::vector<std::uint8_t>& bytes_;
};

}  // namespace

bool IsApiSetName(const std::string& name) {
    const std::string lower = Lower(FileName(name));
    return lower.compare(0, 11, "api-ms-win-") == 0 || lower.compare(0, 11, "ext-ms-win-") == 0;
}

bool IsCrtApiSetName(const std::string& name) {
    return Lower(FileName(name)).compare(0, 15, "api-ms-win-crt-") == 0;
}

ApiSetSchema ParseApiSetSchema(const std::vector<std::uint8_t>& bytes) {
    ApiSetSchema schema;
    const Reader r(bytes);
    std::uint32_t version = 0, count = 0, entryOffset = 0;
    if (!r.U32(0, version) || !r.U32(12, count) || !r.U32(16, entryOffset)) {
        schema.reason = "the schema's header is cut short";
        return schema;
    }
    if (version != 6) {
        schema.reason = "schema version " + std::to_string(version) + ", not 6";
        return schema;
    }
    if (count > kMaxSets) {
        schema.reason = "the schema claims " + std::to_string(count) + " sets";
        return schema;
    }
    // Each entry: flags, name offset and length, hashed length, value
    // offset and count. Each value: flags, name offset and length, value
    // offset and length.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = std::size_t{entryOffset} + std::size_t{i} * 24;
        std::uint32_t nameOffset = 0, nameLength = 0, hashedLength = 0, valueOffset = 0,
                      valueCount = 0;
        ApiSetSchema::Set set;
        if (!r.U32(at + 4, nameOffset) || !r.U32(at + 8, nameLength) ||
            !r.U32(at + 12, hashedLength) || !r.U32(at + 16, valueOffset) ||
            !r.U32(at + 20, valueCount) || !r.Text(nameOffset, nameLength, set.name) ||
            hashedLength > nameLength || valueCount > kMaxValues) {
            schema.reason = "the schema's set " + std::to_string(i) + " cannot be read";
            schema.sets.clear();
            return schema;
        }
        for (std::uint32_t v = 0; v < valueCount; ++v) {
            const std::size_t vat = std::size_t{valueOffset} + std::size_t{v} * 20;
            std::uint32_t importerOffset = 0, importerLength = 0, hostOffset = 0, hostLength = 0;
            ApiSetSchema::Value value;
            if (!r.U32(vat + 4, importerOffset) || !r.U32(vat + 8, importerLength) ||
                !r.U32(vat + 12, hostOffset) || !r.U32(vat + 16, hostLength) ||
                !r.Text(importerOffset, importerLength, value.importer) ||
                !r.Text(hostOffset, hostLength, value.host)) {
                schema.reason = "the values of the schema's set " + set.name + " cannot be read";
                schema.sets.clear();
                return schema;
            }
            set.values.push_back(std::move(value));
        }
        // The part the loader matches starts the name.
        std::string key;
        r.Text(nameOffset, hashedLength - hashedLength % 2, key);
        if (set.name.compare(0, key.size(), key) != 0) {
            schema.reason =
                "the schema's set " + set.name + " has a matched part it does not start";
            schema.sets.clear();
            return schema;
        }
        schema.sets[key] = std::move(set);
    }
    schema.read = true;
    return schema;
}

ApiSetHost HostOf(const ApiSetSchema& schema, const std::string& name,
                  const std::string& importer) {
    ApiSetHost host;
    auto found = schema.sets.find(Hashed(Stem(name)));
    if (found == schema.sets.end()) return host;
    host.inSchema = true;
    const std::vector<ApiSetSchema::Value>& values = found->second.values;
    if (values.empty()) return host;
    // A value for the importer itself wins over the default (the first).
    const std::string who = Lower(FileName(importer));
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (!who.empty() && values[i].importer == who) {
            host.host = values[i].host;
            return host;
        }
    }
    host.host = values[0].host;
    return host;
}

SideBySideAssembly SideBySideOf(const std::string& file, bool x64) {
    const std::string stem = Stem(file);
    // The DLL's name without the version, and the version.
    struct Family {
        const char* prefix;
        const char* assembly;
    };
    const Family families[] = {{"msvcr", "crt"}, {"msvcp", "crt"}, {"msvcm", "crt"},
                               {"atl", "atl"},   {"mfcm", "mfc"},  {"mfc", "mfc"}};
    SideBySideAssembly a;
    for (const Family& family : families) {
        const std::size_t n = std::char_traits<char>::length(family.prefix);
        if (stem.compare(0, n, family.prefix) != 0 || stem.size() < n + 2) continue;
        const std::string version = stem.substr(n, 2);
        if (version != "80" && version != "90") continue;
        std::string rest = stem.substr(n + 2);
        std::string assembly = family.assembly;
        // mfc90u and mfcm90u are the Unicode builds, in the same assembly;
        // mfc90chs and the like are the localized resources, in mfcloc.
        if (family.assembly == std::string("mfc") && family.prefix == std::string("mfc") &&
            rest.size() == 3) {
            assembly = "mfcloc";
        } else if (!(rest.empty() || (rest == "u" && assembly == "mfc"))) {
            continue;  // a debug build ("msvcr90d") or another name
        }
        a.folderPrefix =
            std::string(x64 ? "amd64" : "x86") + "_microsoft.vc" + version + "." + assembly + "_";
        a.year = version == "80" ? "2005" : "2008";
        return a;
    }
    return a;
}

}  // namespace tolvane
