// The PE reader's tables and the doctor's walk over any file. An input that
// starts with 'S' describes an image that the tests' PE writer writes: it
// must read back as described. Any other input is the file itself: the
// reader never reads a part of it twice nor starts a read past its end,
// keeps every name and count within its caps, gives the same answer twice,
// agrees with the header-only reader, and the doctor walks a driver that
// imports from it to an end, with known codes and chains from the driver.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "odbc/Doctor.h"
#include "odbc/PeImage.h"
#include "platform/sim/SimFileSystem.h"
#include "platform/sim/SimRegistry.h"
#include "platform/sim/SimSystem.h"
#include "tests/PeWriter.h"

namespace {

using tolvane::PeTables;
using tolvane::RegView;
using tolvane::testing::PeRecipe;

// The file under test; both modes read it from this path, and only reads of this path are
// recorded.
constexpr char kPath[] = "C:\\Drivers\\fuzz.dll";
// A driver written by the tests' PE writer that imports from the file under test, so the doctor
// walks into it.
constexpr char kDriver[] = "C:\\Drivers\\driver.dll";

// Records every read of the file under test before passing it on: a second read at the same offset
// aborts at once, and the requested counts add up so RawFile can compare them with the reader's
// own bytesRead.
class RecordingFiles : public tolvane::sim::SimFileSystem {
  public:
    std::int32_t ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                           std::size_t count, std::vector<std::uint8_t>& bytes) override {
        if (path == kPath) {
            FUZZ_CHECK(offsets.insert(offset).second);  // no part read twice
            requested += count;
            reads.push_back(offset);
        }
        return SimFileSystem::ReadBytes(path, view, offset, count, bytes);
    }
    std::set<std::uint64_t> offsets;
    std::vector<std::uint64_t> reads;
    std::uint64_t requested = 0;
};

// Checks UTF-8 form by lead bytes only: 0x80 to 0xC1 and 0xF5 up are never leads, and each lead
// must be followed by that many bytes of the form 10xxxxxx.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<std::uint8_t>(s[i]);
        const int more = c < 0x80                ? 0
                         : c >= 0xF0 && c < 0xF5 ? 3
                         : c >= 0xE0             ? 2
                         : c >= 0xC2             ? 1
                                                 : -1;
        // For a multi-byte lead the last continuation must lie inside the string: a lone "\xC3" at
        // i 0 of size 1 gives 0 + 1 >= 1 and fails; for ASCII the added 1 keeps the test from
        // failing.
        if (more < 0 || i + more >= s.size() + (more == 0 ? 1 : 0)) return false;
        for (int k = 1; k <= more; ++k) {
            if ((static_cast<std::uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// A reason's facts, to compare two readings.
std::string Reason(const tolvane::PeReason& r) {
    // Kind and part go in as numbers, so two reasons match only when all four facts match.
    return std::to_string(static_cast<int>(r.kind)) + "," +
           std::to_string(static_cast<int>(r.part)) + "," + std::to_string(r.number) + "," + r.dll;
}

// Everything read, as one text, to compare two readings.
std::string Dump(const PeTables& t) {
    // Joins the header facts, both cannot-read reasons, the CLR flags, company, export name, both
    // import tables and every export, so two readings can be compared as one string.
    std::string d = std::to_string(t.image.readable) + std::to_string(t.image.pe) +
                    std::to_string(t.image.machine) + std::to_string(t.image.dll) + "|" +
                    Reason(t.cannotRead) + "|" + Reason(t.delayCannotRead) + "|" +
                    std::to_string(t.clrFlags) + "|" + t.version.company + "|" + t.exportName;
    for (const auto* table : {&t.imports, &t.delayImports}) {
        for (const tolvane::PeImportedDll& dll : *table) {
            d += "|" + dll.dll;
            for (const auto& f : dll.functions) d += "," + f.name + "#" + std::to_string(f.ordinal);
        }
    }
    for (const tolvane::PeExport& e : t.exports) {
        d += "|" + std::to_string(e.ordinal) + e.name + ">" + e.forwarder;
    }
    return d;
}

// Holds the reader to its caps: each DLL counts one import plus one per function, and the export
// table may hold up to twice kPeMaxExports entries.
void CheckCaps(const PeTables& t) {
    std::size_t imports = 0;
    for (const tolvane::PeImportedDll& dll : t.imports) {
        FUZZ_CHECK(dll.dll.size() <= tolvane::kPeMaxName);
        imports += 1 + dll.functions.size();
        for (const auto& f : dll.functions) FUZZ_CHECK(f.name.size() <= tolvane::kPeMaxName);
    }
    FUZZ_CHECK(imports <= tolvane::kPeMaxImports);
    std::size_t delayed = 0;
    for (const tolvane::PeImportedDll& dll : t.delayImports) {
        FUZZ_CHECK(dll.dll.size() <= tolvane::kPeMaxName);
        delayed += 1 + dll.functions.size();
    }
    FUZZ_CHECK(delayed <= tolvane::kPeMaxImports);
    FUZZ_CHECK(t.exports.size() <= 2 * tolvane::kPeMaxExports);
    for (const tolvane::PeExport& e : t.exports) {
        FUZZ_CHECK(e.name.size() <= tolvane::kPeMaxName);
        FUZZ_CHECK(e.forwarder.size() <= tolvane::kPeMaxName);
    }
    FUZZ_CHECK(t.exportName.size() <= tolvane::kPeMaxName);
    FUZZ_CHECK(t.version.company.size() <= tolvane::kPeMaxName + 3);
    FUZZ_CHECK(ValidUtf8(t.version.company));
    FUZZ_CHECK(t.directories.size() <= 16);
    FUZZ_CHECK(t.sections.size() <= tolvane::kPeMaxSections);
    FUZZ_CHECK(t.bytesRead <= tolvane::kPeMaxBytesRead);
}

// Reads arbitrary bytes as a file: the recorded reads, caps, a repeat reading and the header-only
// reader must all agree, then the doctor diagnoses the file both as a dependency and as a driver.
void RawFile(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    RecordingFiles files;
    files.AddFile(kPath, bytes);
    const PeTables t = tolvane::ReadPeTables(files, kPath, RegView::Bits32);
    FUZZ_CHECK(t.image.readable);
    for (std::size_t i = 0; i < files.reads.size(); ++i) {
        // The first read finds the end of any file the fuzzer makes.
        FUZZ_CHECK(i == 0 || files.reads[i] < size);
    }
    // The reader's own byte count must equal what it asked the file system for, so no read goes
    // uncounted.
    FUZZ_CHECK(files.requested == t.bytesRead);
    CheckCaps(t);
    // A file found to be PE must carry no not-PE kind.
    if (t.image.pe) FUZZ_CHECK(*t.notPeKind == 0);

    // A second, unrecorded file system: the header-only reader must give the same verdict, and a
    // fresh table reading must dump the same text, so the reading never depends on the recorder or
    // on an earlier run.
    tolvane::sim::SimFileSystem plain;
    plain.AddFile(kPath, bytes);
    const tolvane::PeImage image = tolvane::ReadPeImage(plain, kPath, RegView::Bits32);
    FUZZ_CHECK(image.pe == t.image.pe && image.machine == t.image.machine &&
               image.dll == t.image.dll);
    FUZZ_CHECK(Dump(tolvane::ReadPeTables(plain, kPath, RegView::Bits32)) == Dump(t));

    // A driver that takes two functions from the file, and the file as a driver.
    PeRecipe driver;
    // The driver takes "F" and ordinal 2 from the file, plus the file's first export when it has a
    // plain name, so a function that does exist is asked for as well.
    driver.exports = {{"SQLConnect", 0, ""}};
    driver.imports = {{"fuzz.dll", {"F", "#2"}}};
    if (!t.exports.empty() && !t.exports[0].name.empty() && t.exports[0].name[0] != '#') {
        driver.imports[0].functions.push_back(t.exports[0].name);
    }
    tolvane::sim::SimFileSystem machine;
    machine.AddFile(kPath, bytes);
    machine.AddFile(kDriver, tolvane::testing::WritePe(driver));
    tolvane::sim::SimRegistry registry;
    registry.bits64 = false;
    tolvane::sim::SimSystem system;
    tolvane::Doctor doctor(machine, registry, system);
    // Each root is diagnosed on its own: kDriver walks into the file as a dependency, kPath treats
    // the file itself as the driver.
    for (const char* root : {kDriver, kPath}) {
        const tolvane::DriverDiagnosis d = doctor.Diagnose(root, root, RegView::Bits32);
        for (const auto* list : {&d.problems, &d.warnings}) {
            for (const tolvane::DoctorFinding& f : *list) {
                // Built once for the whole run; every finding must carry one of these codes.
                static const std::set<std::string> codes = {
                    tolvane::kDependencyMissing,
                    tolvane::kDependencyNotX86,
                    tolvane::kDependencyMissingFunction,
                    tolvane::kDependencyUnreadable,
                    tolvane::kNotAnOdbcDriver,
                    tolvane::kSetupNotOdbc,
                    tolvane::kDelayDependencyMissing,
                    tolvane::kDelayDependencyNotX86,
                    tolvane::kDelayDependencyMissingFunction,
                    tolvane::kDelayDependencyUnreadable};
                FUZZ_CHECK(codes.count(f.code) == 1);
                // The chain starts at the root's bare file name: substr(11) drops "C:\\Drivers\\",
                // which is 11 characters, leaving "driver.dll" or "fuzz.dll".
                FUZZ_CHECK(!f.chain.empty() && f.chain.front() == std::string(root).substr(11));
                FUZZ_CHECK(!tolvane::FindProblemCode(f.code).installRepairs);
            }
        }
    }
}

// Replaces zero bytes, dots and '#' so that a name ends at no zero byte, splits no forwarder at a
// dot and never looks like the "#n" ordinal form; an empty result becomes "n".
std::string Name(FuzzedDataProvider& in, std::size_t most) {
    std::string s = in.ConsumeRandomLengthString(most);
    for (char& c : s) {
        if (c == 0 || c == '.' || c == '#') c = '_';
    }
    return s.empty() ? "n" : s;
}

// Builds a recipe from the provider's bytes, writes it, and requires the table reader to give back
// every part exactly as described.
void Described(FuzzedDataProvider& in) {
    PeRecipe recipe;
    // x64 always comes with PE32+; otherwise the recipe keeps its default machine and format.
    if (in.ConsumeBool()) {
        recipe.machine = tolvane::kMachineX64;
        recipe.pe32Plus = true;
    }
    recipe.dll = in.ConsumeBool();
    recipe.subsystem = in.ConsumeIntegral<std::uint16_t>();
    for (auto* table : {&recipe.imports, &recipe.delayImports}) {
        const int dlls = in.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < dlls; ++i) {
            PeRecipe::Import import{Name(in, 40) + ".dll", {}};
            const int functions = in.ConsumeIntegralInRange(0, 5);
            for (int f = 0; f < functions; ++f) {
                import.functions.push_back(
                    in.ConsumeBool() ? "#" + std::to_string(in.ConsumeIntegral<std::uint16_t>())
                                     : Name(in, 30));
            }
            table->push_back(import);
        }
    }
    recipe.ordinalBase = in.ConsumeIntegralInRange<std::uint32_t>(1, 100);
    std::set<std::string> names;
    const int exports = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < exports; ++i) {
        PeRecipe::Export e;
        e.name = in.ConsumeBool() ? Name(in, 30) : "";
        // A repeated name is dropped before it takes an ordinal, so each name finds exactly one
        // export.
        if (!e.name.empty() && !names.insert(e.name).second) continue;
        if (in.ConsumeBool()) {
            // A forwarder is a DLL name, a dot, then either "#" and a byte-sized ordinal or a
            // function name.
            e.forwarder =
                Name(in, 12) + "." +
                (in.ConsumeBool() ? "#" + std::to_string(in.ConsumeIntegral<std::uint8_t>())
                                  : Name(in, 12));
        }
        recipe.exports.push_back(e);
    }
    recipe.exportName = in.ConsumeBool() ? Name(in, 20) : "";
    recipe.version = in.ConsumeBool();
    for (std::uint16_t& part : recipe.fileVersion) part = in.ConsumeIntegral<std::uint16_t>();
    // Letters and a few characters from outside ASCII, as UTF-8.
    const int letters = recipe.version ? in.ConsumeIntegralInRange(0, 40) : 0;
    static const char* const pieces[] = {
        "a", "Z", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (int i = 0; i < letters; ++i) recipe.company += pieces[in.ConsumeIntegralInRange(0, 5)];
    recipe.clr = in.ConsumeBool();
    recipe.clrFlags = recipe.clr ? in.ConsumeIntegral<std::uint32_t>() : 0;

    RecordingFiles files;
    files.AddFile(kPath, tolvane::testing::WritePe(recipe));
    const PeTables t = tolvane::ReadPeTables(files, kPath, RegView::Bits32);
    // A file the writer made must read with no reasons in either import table.
    FUZZ_CHECK(t.cannotRead.empty() && t.delayCannotRead.empty());
    FUZZ_CHECK(t.image.machine == recipe.machine && t.image.dll == recipe.dll);
    FUZZ_CHECK(t.pe32Plus == recipe.pe32Plus && t.subsystem == recipe.subsystem);
    const std::vector<PeRecipe::Import>* written[] = {&recipe.imports, &recipe.delayImports};
    const std::vector<tolvane::PeImportedDll>* read[] = {&t.imports, &t.delayImports};
    for (int k = 0; k < 2; ++k) {
        FUZZ_CHECK(read[k]->size() == written[k]->size());
        for (std::size_t i = 0; i < written[k]->size(); ++i) {
            const auto& w = (*written[k])[i];
            const auto& r = (*read[k])[i];
            FUZZ_CHECK(r.dll == w.dll && r.functions.size() == w.functions.size());
            for (std::size_t f = 0; f < w.functions.size(); ++f) {
                // A function read back by ordinal only has an empty name, so it is compared in the
                // recipe's "#n" form.
                const std::string got = r.functions[f].name.empty()
                                            ? "#" + std::to_string(r.functions[f].ordinal)
                                            : r.functions[f].name;
                FUZZ_CHECK(got == w.functions[f]);
            }
        }
    }
    FUZZ_CHECK(t.exports.size() == recipe.exports.size());
    // Exports take consecutive ordinals from ordinalBase in recipe order: with base 5 the third
    // export is ordinal 7.
    std::uint32_t ordinal = recipe.ordinalBase;
    for (const PeRecipe::Export& e : recipe.exports) {
        const tolvane::PeExport* byOrdinal = tolvane::FindExportByOrdinal(t, ordinal);
        FUZZ_CHECK(byOrdinal != nullptr && byOrdinal->forwarder == e.forwarder);
        if (!e.name.empty()) {
            const tolvane::PeExport* byName = tolvane::FindExport(t, e.name);
            FUZZ_CHECK(byName != nullptr && byName->ordinal == ordinal);
        }
        ++ordinal;
    }
    FUZZ_CHECK(t.exportName == recipe.exportName);
    FUZZ_CHECK(t.version.present == recipe.version);
    if (recipe.version) FUZZ_CHECK(t.version.file == recipe.fileVersion);
    FUZZ_CHECK(t.version.company == recipe.company);
    FUZZ_CHECK(t.clr == recipe.clr && t.clrFlags == recipe.clrFlags);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A leading 'S' selects a described image and feeds the rest to the provider; any other input,
    // the empty one included, is read as the file itself.
    if (size > 0 && data[0] == 'S') {
        FuzzedDataProvider in(data + 1, size - 1);
        Described(in);
    } else {
        RawFile(data, size);
    }
    return 0;
}
