// The PE reader over any file: no fault and at most the DOS header and the
// PE file header read, whatever the bytes. Its verdict is checked against
// how a file was made, not against a second parser: the same input is also
// a recipe (where the headers go, whether each mark is right, the machine,
// the DLL flag, the file's size and its filler bytes) for a file whose
// right answer is known by construction. install accepts a file exactly
// when the reader calls it an x86 DLL whose headers the loader can map.
#include <cstdint>
#include <string>
#include <vector>

#include "console/TolvaneCmd.h"
#include "fuzz/FuzzCheck.h"
#include "odbc/PeImage.h"
#include "platform/sim/SimPlatform.h"

namespace {

constexpr char kPath[] = "C:\\Drivers\\fuzz.dll";

class CountingFiles : public tolvane::sim::SimFileSystem {
  public:
    std::int32_t ReadBytes(const std::string& path, tolvane::RegView view, std::uint64_t offset,
                           std::size_t count, std::vector<std::uint8_t>& bytes) override {
        requested += count;
        return SimFileSystem::ReadBytes(path, view, offset, count, bytes);
    }
    std::size_t requested = 0;
};

tolvane::PeImage Read(const std::vector<std::uint8_t>& file) {
    CountingFiles files;
    files.AddFile(kPath, file);
    const tolvane::PeImage image = tolvane::ReadPeImage(files, kPath, tolvane::RegView::Native);
    FUZZ_CHECK(image.readable);
    FUZZ_CHECK(files.requested <= 0x40 + 24);
    if (!image.pe) FUZZ_CHECK(image.machine == 0 && !image.dll);
    const std::string name = tolvane::MachineName(image.machine);
    FUZZ_CHECK(name == "x86" || name == "x64" || name == "arm64" || name == "other");
    return image;
}

// What a recipe asks for, read from the front of the input.
struct Recipe {
    bool dosMark = true;       // "MZ", or one of its bytes changed
    int badSignatureByte = 4;  // which byte of "PE\0\0" is changed; 4: none
    std::uint32_t offset = 0;  // where the PE headers start, from 0x40 on
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::size_t size = 0;  // of the whole file
    std::vector<std::uint8_t> filler;
};

constexpr std::size_t kRecipeSize = 10;

Recipe ReadRecipe(const std::uint8_t* d, std::size_t n) {
    Recipe r;
    if (n < kRecipeSize) return r;
    r.dosMark = (d[0] & 1) == 0;
    r.badSignatureByte = (d[0] >> 1) % 6;  // 4 and 5: the signature is right
    if (r.badSignatureByte == 5) r.badSignatureByte = 4;
    r.offset = 0x40u + ((d[1] | (d[2] << 8)) & 0x0FFF);
    r.machine = static_cast<std::uint16_t>(d[3] | (d[4] << 8));
    r.characteristics = static_cast<std::uint16_t>(d[5] | (d[6] << 8));
    // Sizes around the end of the headers are the interesting ones.
    r.size = r.offset + 24 - 8 + (d[7] % 16) + (d[8] & 0x80 ? d[9] * 16u : 0u);
    r.filler.assign(d + kRecipeSize, d + n);
    return r;
}

std::vector<std::uint8_t> Make(const Recipe& r) {
    std::vector<std::uint8_t> file(r.size);
    for (std::size_t i = 0; i < file.size(); ++i) {
        file[i] = r.filler.empty() ? 0 : r.filler[i % r.filler.size()];
    }
    auto put = [&](std::size_t at, std::uint8_t b) {
        if (at < file.size()) file[at] = b;
    };
    put(0, 'M');
    put(1, r.dosMark ? 'Z' : 'z');
    for (int i = 0; i < 4; ++i) put(0x3C + i, static_cast<std::uint8_t>(r.offset >> (8 * i)));
    const char signature[4] = {'P', 'E', 0, 0};
    for (int i = 0; i < 4; ++i) {
        // A changed byte is one that the right signature never has there.
        const std::uint8_t b = static_cast<std::uint8_t>(signature[i]);
        put(r.offset + i, i == r.badSignatureByte ? static_cast<std::uint8_t>(b ^ 0x20) : b);
    }
    put(r.offset + 4, static_cast<std::uint8_t>(r.machine));
    put(r.offset + 5, static_cast<std::uint8_t>(r.machine >> 8));
    put(r.offset + 22, static_cast<std::uint8_t>(r.characteristics));
    put(r.offset + 23, static_cast<std::uint8_t>(r.characteristics >> 8));
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input as a file.
    const std::vector<std::uint8_t> raw(data, data + size);
    const tolvane::PeImage image = Read(raw);

    // The input as a recipe: a PE image exactly when both marks are right
    // and the whole file header made it into the file.
    if (size >= kRecipeSize) {
        const Recipe recipe = ReadRecipe(data, size);
        const tolvane::PeImage made = Read(Make(recipe));
        const bool whole = recipe.size >= recipe.offset + 24;
        const bool pe = recipe.dosMark && recipe.badSignatureByte == 4 && whole;
        FUZZ_CHECK(made.pe == pe);
        if (pe) {
            FUZZ_CHECK(made.machine == recipe.machine);
            FUZZ_CHECK(made.dll == ((recipe.characteristics & 0x2000) != 0));
        }
    }

    // install writes the driver exactly when the file is a 32-bit DLL, which
    // the 32-bit driver manager can map: exit 0, or 4 when check then finds
    // what an administrator must repair. Anything else is refused (2) with
    // nothing written.
    tolvane::sim::SimPlatform platform;
    platform.files.AddFolder("C:\\Drivers");
    platform.files.AddFile(kPath, raw);
    tolvane::ScopedServices installed(platform.AsServices());
    tolvane::console::Output output;
    const int code = tolvane::console::Run({"install", "--dll", kPath}, output);
    const bool x86Dll =
        image.pe && image.machine == tolvane::kMachineX86 && image.dll &&
        tolvane::ReadPeMapFault(platform.files, kPath, tolvane::RegView::Bits32).empty();
    const bool written =
        platform.registry.Find(tolvane::RegView::Bits32, tolvane::RegRoot::LocalMachine,
                               "SOFTWARE\\ODBC\\ODBCINST.INI\\TopSpeed ODBC Driver",
                               "Driver") != nullptr;
    FUZZ_CHECK(x86Dll ? (code == 0 || code == 4) && written : code == 2 && !written);
    return 0;
}
