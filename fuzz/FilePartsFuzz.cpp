// File name parts: for any path, no part is longer than its cut and every
// part comes from the path; the parts of a plain path join back to it, and
// every code outside the answered ones gives an empty text.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/KWBaseClass.h"
#include "fuzz/FuzzCheck.h"
#include "platform/sim/SimPlatform.h"

namespace {

using tolvane::KWBaseClass;

constexpr std::size_t kPathCut = 259;
constexpr std::size_t kPartCut = 255;

bool Contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One object serves every input: GetFileParts reads nothing of it.
const KWBaseClass& Object() {
    static tolvane::sim::SimPlatform sim;
    static tolvane::ScopedServices installed(sim.AsServices());
    static KWBaseClass base;
    return base;
}

void CheckPath(const std::string& path) {
    const KWBaseClass& base = Object();
    std::string part[16];
    for (unsigned code = 0; code < 16; ++code) {
        part[code] = base.GetFileParts(path, static_cast<std::uint8_t>(code));
        const std::string& p = part[code];
        FUZZ_CHECK(p.size() <= kPathCut);
        FUZZ_CHECK(p.empty() || p.back() != ' ');
    }
    // The single parts are pieces of the path; joined ones may skip a cut.
    for (unsigned code : {1u, 2u, 4u, 8u}) FUZZ_CHECK(Contains(path, part[code]));
    for (unsigned code : {0u, 5u, 9u, 10u, 11u, 13u, 15u}) FUZZ_CHECK(part[code].empty());
    for (unsigned code : {16u, 17u, 0x83u, 0xFFu}) {
        FUZZ_CHECK(base.GetFileParts(path, static_cast<std::uint8_t>(code)).empty());
    }

    const std::string& drive = part[1];
    const std::string& name = part[4];
    const std::string& extension = part[8];
    FUZZ_CHECK(drive.empty() || (drive.size() == 2 && drive[1] == ':'));
    FUZZ_CHECK(part[2].size() <= kPartCut);
    FUZZ_CHECK(name.size() <= kPartCut && extension.size() <= kPartCut);
    FUZZ_CHECK(name.find_first_of("\\/") == std::string::npos);
    FUZZ_CHECK(extension.find_first_of("\\/") == std::string::npos);
    FUZZ_CHECK(extension.empty() || extension.rfind('.') == 0);

    // Trailing spaces are dropped, and what lies past 259 characters is
    // never looked at.
    const std::string cut = path.substr(0, kPathCut);
    for (unsigned code : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 12u, 14u}) {
        const auto code8 = static_cast<std::uint8_t>(code);
        FUZZ_CHECK(base.GetFileParts(path + "  ", code8) == part[code]);
        if (path.find_last_not_of(' ') + 1 <= kPathCut) continue;
        FUZZ_CHECK(base.GetFileParts(cut, code8) == part[code]);
    }

    // A plain path: no spaces, no cut. Its parts join back to it, and the
    // directory is what lies between the drive and the name.
    if (path.size() > kPartCut || path.find(' ') != std::string::npos) return;
    FUZZ_CHECK(drive + part[14] == path);
    FUZZ_CHECK(part[7] + extension == path);
    FUZZ_CHECK(drive + part[6] + extension == path);
    FUZZ_CHECK(part[12] == name + extension);
    FUZZ_CHECK(EndsWith(part[14], part[12]));
    const std::string directory = part[14].substr(0, part[14].size() - part[12].size());
    FUZZ_CHECK(directory.empty() || directory.back() == '\\' || directory.back() == '/');
    FUZZ_CHECK(part[2] == KWBaseClass::StripBackslash(directory));
    FUZZ_CHECK(part[3] == KWBaseClass::StripBackslash(drive + directory));
    FUZZ_CHECK(drive == (path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckPath(tolvane::fuzz::Bytes(data, size));
    return 0;
}
