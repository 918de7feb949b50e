// The PE reader's tables: what a written image holds reads back as written,
// a spoiled table gives "cannot read" with its reason, and the file is read
// in few calls, each part at most once, never past its end.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "console/Messages.h"
#include "odbc/PeImage.h"
#include "platform/sim/SimFileSystem.h"
#include "tests/PeWriter.h"

namespace tolvane {
namespace {

using testing::PeLayout;
using testing::PeRecipe;
using testing::Poke;
using testing::WritePe;

constexpr char kPath[] = "C:\\Drivers\\t.dll";

// A reason in the words the programs print.
std::string Why(const PeReason& reason) { return console::PeReasonText(reason); }

// Records every read, to show how the reader reads.
class RecordingFiles : public sim::SimFileSystem {
  public:
    std::int32_t ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                           std::size_t count, std::vector<std::uint8_t>& bytes) override {
        reads.emplace_back(offset, count);
        return SimFileSystem::ReadBytes(path, view, offset, count, bytes);
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;
};

PeTables Read(const std::vector<std::uint8_t>& bytes, RecordingFiles* record = nullptr) {
    RecordingFiles local;
    RecordingFiles& files = record != nullptr ? *record : local;
    files.AddFile(kPath, bytes);
    return ReadPeTables(files, kPath, RegView::Bits32);
}

std::vector<std::string> Functions(const PeImportedDll& dll) {
    std::vector<std::string> out;
    for (const PeImportedFunction& f : dll.functions) {
        out.push_back(f.name.empty() ? "#" + std::to_string(f.ordinal) : f.name);
    }
    return out;
}

void ExpectImports(const std::vector<PeRecipe::Import>& written,
                   const std::vector<PeImportedDll>& read) {
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(read[i].dll, written[i].dll);
        EXPECT_EQ(Functions(read[i]), written[i].functions);
    }
}

struct RoundTrip {
    const char* what;
    PeRecipe recipe;
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.what; }

class PeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PeRoundTrip, ReadsBackWhatWasWritten) {
    const PeRecipe& recipe = GetParam().recipe;
    RecordingFiles files;
    const std::vector<std::uint8_t> bytes = WritePe(recipe);
    const PeTables t = Read(bytes, &files);
    EXPECT_TRUE(t.cannotRead.empty());
    EXPECT_TRUE(t.delayCannotRead.empty());
    EXPECT_TRUE(t.image.pe);
    EXPECT_EQ(t.image.machine, recipe.machine);
    EXPECT_EQ(t.image.dll, recipe.dll);
    EXPECT_EQ(t.pe32Plus, recipe.pe32Plus);
    EXPECT_EQ(t.subsystem, recipe.subsystem);
    ExpectImports(recipe.imports, t.imports);
    ExpectImports(recipe.delayImports, t.delayImports);
    EXPECT_EQ(t.exportName, recipe.exportName);
    ASSERT_EQ(t.exports.size(), recipe.exports.size());
    std::uint32_t next = recipe.ordinalBase;
    for (const PeRecipe::Export& e : recipe.exports) {
        const std::uint32_t ordinal = e.ordinal != 0 ? e.ordinal : next;
        next = ordinal + 1;
        const PeExport* byOrdinal = FindExportByOrdinal(t, ordinal);
        ASSERT_NE(byOrdinal, nullptr) << ordinal;
        EXPECT_EQ(byOrdinal->forwarder, e.forwarder);
        if (!e.name.empty()) {
            const PeExport* byName = FindExport(t, e.name);
            ASSERT_NE(byName, nullptr) << e.name;
            EXPECT_EQ(byName->ordinal, ordinal);
            EXPECT_EQ(byName->forwarder, e.forwarder);
        }
    }
    EXPECT_EQ(t.version.present, recipe.version);
    if (recipe.version) {
        EXPECT_EQ(t.version.file, recipe.fileVersion);
    }
    EXPECT_EQ(t.version.company, recipe.company);
    EXPECT_EQ(t.clr, recipe.clr);
    EXPECT_EQ(t.clrFlags, recipe.clrFlags);
    // A small file is one read; none starts past its end.
    EXPECT_EQ(files.reads.size(), 1u);
    for (const auto& read : files.reads) EXPECT_LT(read.first, bytes.size());
    // The header-only reader agrees.
    sim::SimFileSystem plain;
    plain.AddFile(kPath, bytes);
    const PeImage image = ReadPeImage(plain, kPath, RegView::Bits32);
    EXPECT_EQ(image.pe, t.image.pe);
    EXPECT_EQ(image.machine, t.image.machine);
    EXPECT_EQ(image.dll, t.image.dll);
}

PeRecipe Full() {
    PeRecipe s;
    s.imports = {{"KERNEL32.dll", {"GetProcAddress", "LoadLibraryA"}},
                 {"helper.dll", {"HelperNew", "#7"}},
                 {"msvcrt.dll", {}}};
    s.delayImports = {{"optional.dll", {"Maybe", "#3"}}};
    s.exportName = "t.dll";
    s.ordinalBase = 5;
    s.exports = {{"SQLDriverConnect", 0, ""},
                 {"SQLConnect", 0, ""},
                 {"", 9, ""},
                 {"Forwarded", 0, "other.HelperNew"},
                 {"ByOrdinal", 0, "other.#12"}};
    s.version = true;
    s.fileVersion = {3, 1, 4, 1592};
    s.company = "Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale \xF0\x9F\x98\x80";
    return s;
}

INSTANTIATE_TEST_SUITE_P(Table, PeRoundTrip,
                         ::testing::Values(RoundTrip{"x86 DLL with every table", Full()},
                                           RoundTrip{"x64 DLL with every table",
                                                     [] {
                                                         PeRecipe s = Full();
                                                         s.machine = kMachineX64;
                                                         s.pe32Plus = true;
                                                         return s;
                                                     }()},
                                           RoundTrip{"no tables at all", PeRecipe{}},
                                           RoundTrip{"version without strings",
                                                     [] {
                                                         PeRecipe s;
                                                         s.version = true;
                                                         s.fileVersion = {65535, 0, 65535, 1};
                                                         return s;
                                                     }()},
                                           RoundTrip{
                                               ".NET program, Any CPU with 32-bit preferred", [] {
                                                   PeRecipe s;
                                                   s.dll = false;
                                                   s.subsystem = 3;
                                                   s.clr = true;
                                                   s.clrFlags = kClrIlOnly | kClr32BitRequired |
                                                                kClr32BitPreferred;
                                                   s.imports = {{"mscoree.dll", {"_CorExeMain"}}};
                                                   return s;
                                               }()}));

TEST(PeTables, LargeFileIsReadInChunksEachOnce) {
    PeRecipe recipe = Full();
    // Many exports push the tables past the first chunk.
    for (int i = 0; i < 6000; ++i)
        recipe.exports.push_back({"Function" + std::to_string(i), 0, ""});
    RecordingFiles files;
    const std::vector<std::uint8_t> bytes = WritePe(recipe);
    ASSERT_GT(bytes.size(), 2u * 64 * 1024);
    const PeTables t = Read(bytes, &files);
    EXPECT_TRUE(t.cannotRead.empty());
    ASSERT_NE(FindExport(t, "Function5999"), nullptr);
    std::set<std::uint64_t> offsets;
    for (const auto& read : files.reads) {
        EXPECT_TRUE(offsets.insert(read.first).second) << "read twice at " << read.first;
        EXPECT_LT(read.first, bytes.size());
    }
    EXPECT_LE(files.reads.size(), bytes.size() / (64 * 1024) + 1);
}

TEST(PeTables, UnreadableAndNotPeFiles) {
    sim::SimFileSystem files;
    files.AddFile("C:\\locked.dll", WritePe(PeRecipe{}));
    files.MarkUnreadable("C:\\locked.dll");
    files.AddFile("C:\\notes.dll", std::vector<std::uint8_t>{'h', 'i', '\r', '\n'});
    files.AddFile("C:\\empty.dll", std::vector<std::uint8_t>{});
    files.AddFile("C:\\zeros.dll", std::vector<std::uint8_t>(100, 0));
    const PeTables locked = ReadPeTables(files, "C:\\locked.dll", RegView::Bits32);
    EXPECT_FALSE(locked.image.readable);
    EXPECT_EQ(locked.status, 5);
    EXPECT_EQ(Why(locked.cannotRead), "the file cannot be read");
    const PeTables missing = ReadPeTables(files, "C:\\none.dll", RegView::Bits32);
    EXPECT_EQ(missing.status, 2);
    EXPECT_STREQ(ReadPeTables(files, "C:\\notes.dll", RegView::Bits32).notPeKind, "text");
    EXPECT_STREQ(ReadPeTables(files, "C:\\empty.dll", RegView::Bits32).notPeKind, "empty");
    EXPECT_STREQ(ReadPeTables(files, "C:\\zeros.dll", RegView::Bits32).notPeKind, "data");
    EXPECT_EQ(Why(ReadPeTables(files, "C:\\zeros.dll", RegView::Bits32).cannotRead),
              "not a PE image");
}

// A spoiled image: where the recipe's tables were written, one number changed.
struct Spoiled {
    const char* what;
    std::vector<std::uint8_t> (*make)();
    const char* cannotRead;       // a part of the reason; "" when the file still reads
    const char* delayCannotRead;  // the same for the delay-load table
};

void PrintTo(const Spoiled& c, std::ostream* os) { *os << c.what; }

std::vector<std::uint8_t> Spoil(void (*change)(std::vector<std::uint8_t>&, const PeLayout&)) {
    PeLayout layout;
    std::vector<std::uint8_t> bytes = WritePe(Full(), &layout);
    change(bytes, layout);
    return bytes;
}

class PeSpoiled : public ::testing::TestWithParam<Spoiled> {};

TEST_P(PeSpoiled, GivesItsReasonAndReadsNothingPastTheEnd) {
    const Spoiled& c = GetParam();
    RecordingFiles files;
    const std::vector<std::uint8_t> bytes = c.make();
    const PeTables t = Read(bytes, &files);
    if (*c.cannotRead == 0) {
        EXPECT_TRUE(t.cannotRead.empty());
    } else {
        EXPECT_NE(Why(t.cannotRead).find(c.cannotRead), std::string::npos) << Why(t.cannotRead);
    }
    if (*c.delayCannotRead == 0) {
        EXPECT_TRUE(t.delayCannotRead.empty());
    } else {
        EXPECT_NE(Why(t.delayCannotRead).find(c.delayCannotRead), std::string::npos)
            << Why(t.delayCannotRead);
    }
    for (const auto& read : files.reads) EXPECT_LT(read.first, bytes.size());
    for (const PeImportedDll& dll : t.imports) {
        EXPECT_LE(dll.dll.size(), kPeMaxName);
        for (const PeImportedFunction& f : dll.functions) EXPECT_LE(f.name.size(), kPeMaxName);
    }
    for (const PeExport& e : t.exports) EXPECT_LE(e.name.size(), kPeMaxName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeSpoiled,
    ::testing::Values(
        Spoiled{"import descriptors past the end of the section",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        const std::size_t virtualSize =
                            b[l.sectionHeader + 8] | (b[l.sectionHeader + 9] << 8);
                        Poke(b, l.optionalHeader + 96 + 8, l.sectionRva + virtualSize - 8, 4);
                    });
                },
                "the import table runs past the end of the image", ""},
        Spoiled{"import directory far outside the image",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.optionalHeader + 96 + 8, 0xFFFFFFF0u, 4);
                    });
                },
                "the import table runs past the end of the image", ""},
        Spoiled{"a function name's address outside the image",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        const std::size_t lookup =
                            l.sectionStart +
                            (b[l.importDescriptors] | (b[l.importDescriptors + 1] << 8)) -
                            l.sectionRva;
                        Poke(b, lookup, 0x7FFFFFF0u, 4);
                    });
                },
                "imports from KERNEL32.dll", ""},
        Spoiled{"a DLL name with no end within 512 bytes",
                [] {
                    PeRecipe s = Full();
                    s.imports[1].dll = std::string(600, 'h');
                    return WritePe(s);
                },
                "a name longer than 512 bytes", ""},
        Spoiled{"a huge count of exported functions",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.exportDirectory + 20, 0x7FFFFFFF, 4);
                    });
                },
                "more than 65536 exports", ""},
        Spoiled{"a huge count of export names",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.exportDirectory + 24, 65537, 4);
                    });
                },
                "more than 65536 exports", ""},
        Spoiled{"export lists past the end of the image",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.exportDirectory + 20, 60000, 4);
                    });
                },
                "the export table's lists run past the end of the image", ""},
        Spoiled{"an export name pointing past the list of functions",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        const std::size_t ordinals =
                            l.sectionStart +
                            (b[l.exportDirectory + 36] | (b[l.exportDirectory + 37] << 8)) -
                            l.sectionRva;
                        Poke(b, ordinals, 500, 2);
                    });
                },
                "an export name points past the list of functions", ""},
        Spoiled{"an export name pointing just past the last function",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        const std::size_t ordinals =
                            l.sectionStart +
                            (b[l.exportDirectory + 36] | (b[l.exportDirectory + 37] << 8)) -
                            l.sectionRva;
                        const std::size_t functions =
                            b[l.exportDirectory + 20] | (b[l.exportDirectory + 21] << 8);
                        Poke(b, ordinals, functions, 2);
                    });
                },
                "an export name points past the list of functions", ""},
        Spoiled{"more sections than the cap",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.optionalHeader - 18, 0xFFFF, 2);
                    });
                },
                "more than 1024 sections", ""},
        Spoiled{"an optional header size that puts the sections past the end",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.optionalHeader - 4, 0xFFF0, 2);
                    });
                },
                "the section table runs past the end of the file", ""},
        Spoiled{"an optional header of unknown kind",
                [] {
                    return Spoil(
                        [](auto& b, const PeLayout& l) { Poke(b, l.optionalHeader, 0x107, 2); });
                },
                "an optional header of unknown kind 0x107", ""},
        Spoiled{"section data far past the end of the file",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.sectionHeader + 20, 0xFFFFFE00u, 4);
                    });
                },
                "runs past the end", "runs past the end"},
        Spoiled{"file cut inside the section",
                [] {
                    auto b = WritePe(Full());
                    b.resize(0x200 + 0x20);
                    return b;
                },
                "runs past the end", "runs past the end"},
        Spoiled{"delay-load table outside the image: only a warning",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.optionalHeader + 96 + 13 * 8, 0x7FFF0000u, 4);
                    });
                },
                "", "the delay-load table runs past the end of the image"},
        Spoiled{"version resource pointing nowhere: the file still reads",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.resourceDirectory + 20, 0x8FFFFFF0u, 4);
                    });
                },
                "", ""},
        Spoiled{"resource directory with a huge count of entries",
                [] {
                    return Spoil([](auto& b, const PeLayout& l) {
                        Poke(b, l.resourceDirectory + 12, 0xFFFFFFFFu, 4);
                    });
                },
                "", ""}));

// An image whose headers the loader refuses to map: one number of the
// optional header or the section table changed.
struct Unmappable {
    const char* what;
    void (*change)(std::vector<std::uint8_t>&, const PeLayout&);
    PeReason::Kind mapFault;  // None for an image that maps
};

void PrintTo(const Unmappable& c, std::ostream* os) { *os << c.what; }

class PeUnmappable : public ::testing::TestWithParam<Unmappable> {};

TEST_P(PeUnmappable, IsUnreadableForItsReasonFromTheHeadersAlone) {
    const Unmappable& c = GetParam();
    PeLayout l;
    std::vector<std::uint8_t> bytes = WritePe(Full(), &l);
    c.change(bytes, l);
    RecordingFiles files;
    const PeTables t = Read(bytes, &files);
    EXPECT_EQ(t.mapFault.kind, c.mapFault);
    EXPECT_EQ(t.cannotRead.kind, c.mapFault);
    // The version resource is read all the same.
    EXPECT_TRUE(t.version.present);
    for (const auto& read : files.reads) EXPECT_LT(read.first, bytes.size());
    EXPECT_EQ(ReadPeMapFault(files, kPath, RegView::Bits32).kind, t.mapFault.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeUnmappable,
    ::testing::Values(
        Unmappable{"as written", [](auto&, const PeLayout&) {}, PeReason::Kind::None},
        Unmappable{"the section's raw data 2 KB past the end of the file",
                   [](auto& b, const PeLayout& l) {
                       Poke(b, l.sectionHeader + 16, b.size() - l.sectionStart + 0x800, 4);
                   },
                   PeReason::Kind::SectionPastFile},
        Unmappable{"the section's raw data ending at the end of the file",
                   [](auto& b, const PeLayout& l) {
                       b.resize(b.size() + 0x200);
                       Poke(b, l.sectionHeader + 16, b.size() - l.sectionStart, 4);
                   },
                   PeReason::Kind::None},
        Unmappable{"a SizeOfImage that ends inside the section",
                   [](auto& b, const PeLayout& l) { Poke(b, l.optionalHeader + 56, 0x1010, 4); },
                   PeReason::Kind::SectionPastImage},
        Unmappable{"a header size that leaves out the section table",
                   [](auto& b, const PeLayout& l) { Poke(b, l.optionalHeader + 60, 0x100, 4); },
                   PeReason::Kind::HeadersShortOfSections},
        Unmappable{"a header size that overlaps the section",
                   [](auto& b, const PeLayout& l) { Poke(b, l.optionalHeader + 60, 0x1200, 4); },
                   PeReason::Kind::HeadersOverSection},
        Unmappable{"a header size larger than the image",
                   [](auto& b, const PeLayout& l) { Poke(b, l.optionalHeader + 60, 0x100000, 4); },
                   PeReason::Kind::HeadersPastImage}));

std::uint32_t Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(PeTables, PastItsRawDataASectionReadsAsZeros) {
    // The CLR header lies where the section's raw data has ended but its
    // virtual size goes on: the loader maps zeros there, whatever the file holds.
    PeRecipe recipe;
    recipe.clr = true;
    recipe.clrFlags = kClrIlOnly | kClr32BitRequired;
    PeLayout l;
    std::vector<std::uint8_t> b = WritePe(recipe, &l);
    ASSERT_EQ(Read(b).clrFlags, recipe.clrFlags);
    Poke(b, l.sectionHeader + 16, l.clrHeader - l.sectionStart, 4);  // SizeOfRawData
    const PeTables t = Read(b);
    EXPECT_TRUE(t.cannotRead.empty());
    EXPECT_TRUE(t.clr);
    EXPECT_EQ(t.clrFlags, 0u);
}

TEST(PeTables, ImportsEndAtTheFirstDescriptorWithoutANameOrAnAddressTable) {
    PeLayout l;
    std::vector<std::uint8_t> b = WritePe(Full(), &l);
    ASSERT_EQ(Read(b).imports.size(), 3u);
    Poke(b, l.importDescriptors + 20 + 16, 0, 4);  // the second one's FirstThunk
    PeTables t = Read(b);
    EXPECT_TRUE(t.cannotRead.empty());
    ASSERT_EQ(t.imports.size(), 1u);
    EXPECT_EQ(t.imports[0].dll, "KERNEL32.dll");
    b = WritePe(Full(), &l);
    Poke(b, l.importDescriptors + 2 * 20 + 12, 0, 4);  // the third one's Name
    t = Read(b);
    EXPECT_EQ(t.imports.size(), 2u);
}

TEST(PeTables, OnlyAddressesInsideTheExportDirectoryAreForwarders) {
    PeRecipe recipe;
    recipe.exports = {{"Plain", 0, ""}, {"Forwarded", 0, "other.Function"}};
    PeLayout l;
    std::vector<std::uint8_t> b = WritePe(recipe, &l);
    ASSERT_EQ(FindExport(Read(b), "Forwarded")->forwarder, "other.Function");
    // A directory that ends before the forwarder's text makes it code.
    const std::size_t functions = l.sectionStart + Dword(b, l.exportDirectory + 28) - l.sectionRva;
    const std::uint32_t forwarderRva = Dword(b, functions + 4);
    Poke(b, l.optionalHeader + 96 + 4,
         forwarderRva - (l.sectionRva + l.exportDirectory - l.sectionStart), 4);
    const PeTables t = Read(b);
    EXPECT_TRUE(t.cannotRead.empty());
    EXPECT_EQ(FindExport(t, "Forwarded")->forwarder, "");
    EXPECT_EQ(FindExport(t, "Plain")->forwarder, "");
}

TEST(PeTables, ResourceLoopsAndBadVersionBlocksLeaveTheVersionAbsent) {
    // A resource directory whose entry points back at itself: three levels
    // are read and no more, and no version comes of it.
    PeLayout l;
    std::vector<std::uint8_t> b = WritePe(Full(), &l);
    Poke(b, l.resourceDirectory + 20, 0x80000000u, 4);
    PeTables t = Read(b);
    EXPECT_TRUE(t.cannotRead.empty());
    EXPECT_FALSE(t.version.present);
    // A VS_VERSION_INFO whose length is larger than the resource.
    b = WritePe(Full(), &l);
    const std::size_t data = l.sectionStart +
                             (b[l.resourceDirectory + 72] | (b[l.resourceDirectory + 73] << 8)) -
                             l.sectionRva;
    Poke(b, data, 0xFFFF, 2);
    t = Read(b);
    EXPECT_FALSE(t.version.present);
    EXPECT_EQ(t.version.company, "");
}

}  // namespace
}  // namespace tolvane
