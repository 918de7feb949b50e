// A small writer of PE images for the tests and the fuzz targets: the
// headers, one section, and in it the import, delay-load, export, version
// resource and CLR tables that a recipe asks for. It writes what a linker
// would, laid out plainly, and says where each table went so that a test
// can spoil one on purpose.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::testing {

// Everything WritePe emits is chosen here. With the defaults and nothing else set, the result is a
// PE32 DLL whose only section holds the 16-byte code stub, and whose data directories are all
// zero.
struct PeRecipe {
    std::uint16_t machine = 0x014C;
    bool pe32Plus = false;  // PE32+ optional header (set it with an x64 or ARM64 machine)
    // Picks 0x2102 over 0x0102 for the file header's characteristics; the two differ only in bit
    // 0x2000.
    bool dll = true;
    // Written unchanged at offset 68 of the optional header.
    std::uint16_t subsystem = 2;
    // One DLL and the functions taken from it: a name, or "#12" for an ordinal
    // (up to five digits).
    struct Import {
        std::string dll;
        std::vector<std::string> functions;
    };
    // Each DLL gets two thunk arrays with the same entries, a lookup one and an address one. Each
    // array has its own copies of the hint/name entries.
    std::vector<Import> imports;
    // Each DLL gets a name thunk array, an all-zero address array of the same length and a zeroed
    // module-handle slot.
    std::vector<Import> delayImports;
    // One export: a name (empty for one by ordinal only) at the ordinal's
    // place (0: the next place), possibly forwarded ("DLL.Func", "DLL.#3").
    struct Export {
        std::string name;
        // A nonzero ordinal lands at slot ordinal - ordinalBase. With base 1, ordinal 5 goes to
        // slot 4 and the next export without one goes to slot 5.
        std::uint32_t ordinal = 0;
        std::string forwarder;
    };
    std::vector<Export> exports;
    // Written as the directory's DLL name. Non-empty on its own, it writes an export directory
    // with no functions.
    std::string exportName;
    std::uint32_t ordinalBase = 1;
    bool version = false;
    // Packed two parts per 32 bits and used for both the file and the product version. {1,2,3,4}
    // gives 0x00010002 and 0x00030004.
    std::array<std::uint16_t, 4> fileVersion = {};
    // A non-empty company also adds a fixed ProductName string beside CompanyName.
    std::string company;  // UTF-8; empty: no CompanyName string
    bool clr = false;
    // Written at offset 16 of the 72-byte CLR header.
    std::uint32_t clrFlags = 0;
    // Sections after the one of tables, each its name (up to eight bytes)
    // and its bytes ("... .apiset" and an API set schema, say).
    struct Section {
        // Only the first eight bytes are copied into the header; a shorter name leaves the rest
        // zero.
        std::string name;
        // Padded with zeros to a multiple of 0x200 in the file. The virtual size stays the
        // unpadded length, and the section takes at least one 0x1000 page of address space, even
        // when empty.
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Section> sections;
};

// Where the writer put things, as file offsets (0: not written).
struct PeLayout {
    std::size_t optionalHeader = 0;
    std::size_t sectionHeader = 0;
    std::size_t importDescriptors = 0;
    std::size_t delayDescriptors = 0;
    std::size_t exportDirectory = 0;
    std::size_t resourceDirectory = 0;
    std::size_t clrHeader = 0;
    // Always 0x200, with sectionRva always 0x1000. A table at RVA r therefore sits at file offset
    // r - 0x1000 + 0x200.
    std::size_t sectionStart = 0;  // the section's raw data
    std::uint32_t sectionRva = 0;
};

namespace pewriter {

// A growing byte buffer in which tables are placed by offset. Offsets stay valid as it grows,
// where pointers into it would not.
class Blob {
  public:
    // Pads with zeros to `align`, then appends n zeros and returns where they start. With 5 bytes
    // and align 4 it pads to 8, returns 8 and ends at 8 + n. An align of 1 never pads.
    std::size_t Reserve(std::size_t n, std::size_t align = 4) {
        while (bytes.size() % align != 0) bytes.push_back(0);
        const std::size_t at = bytes.size();
        bytes.resize(at + n, 0);
        return at;
    }
    // Writes the low `width` bytes of v little-endian. It never grows the buffer, so the bytes
    // must already be reserved.
    void Put(std::size_t at, std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // Reserves one byte more than the text, so the zero from Reserve terminates it, and returns
    // the text's offset.
    std::size_t String(const std::string& s, std::size_t align = 2) {
        const std::size_t at = Reserve(s.size() + 1, align);
        std::copy(s.begin(), s.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return at;
    }
    std::vector<std::uint8_t> bytes;
};

// Decodes UTF-8 by its lead byte and writes UTF-16LE with a terminating zero unit.
inline std::vector<std::uint8_t> Utf16(const std::string& utf8) {
    std::vector<std::uint8_t> out;
    auto unit = [&](std::uint32_t u) {
        out.push_back(static_cast<std::uint8_t>(u));
        out.push_back(static_cast<std::uint8_t>(u >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<std::uint8_t>(utf8[i]);
        std::uint32_t cp = c;
        int more = 0;
        // The lead byte's high bits give the count of continuation bytes, each adding six bits. C3
        // A9 gives (0x03 << 6) | 0x29 = 0xE9.
        if (c >= 0xF0) {
            cp = c & 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            more = 1;
        }
        ++i;
        for (int k = 0; k < more && i < utf8.size(); ++k, ++i) {
            cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i]) & 0x3F);
        }
        // Above the BMP a code point becomes a surrogate pair. For U+1F600, 0xF600 >> 10 = 0x3D
        // gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    // The zero unit is counted by callers: size / 2 includes it.
    unit(0);
    return out;
}

// One block of a version resource: length, value length, type, key, value, children.
inline std::vector<std::uint8_t> VersionBlock(
    const std::string& key, const std::vector<std::uint8_t>& value, std::uint16_t valueLength,
    std::uint16_t type, const std::vector<std::vector<std::uint8_t>>& children) {
    // Six header bytes (length, value length, type) are filled in last, once the size is known.
    // The high byte of the type stays zero.
    std::vector<std::uint8_t> b(6, 0);
    const std::vector<std::uint8_t> k = Utf16(key);
    b.insert(b.end(), k.begin(), k.end());
    while (b.size() % 4 != 0) b.push_back(0);
    b.insert(b.end(), value.begin(), value.end());
    for (const auto& child : children) {
        while (b.size() % 4 != 0) b.push_back(0);
        b.insert(b.end(), child.begin(), child.end());
    }
    // The length counts the header, key, value and all children, truncated to 16 bits.
    b[0] = static_cast<std::uint8_t>(b.size());
    b[1] = static_cast<std::uint8_t>(b.size() >> 8);
    b[2] = static_cast<std::uint8_t>(valueLength);
    b[3] = static_cast<std::uint8_t>(valueLength >> 8);
    b[4] = static_cast<std::uint8_t>(type);
    return b;
}

}  // namespace pewriter

// Lays out the first 0x200 file bytes as headers and then one ".tables" section at RVA 0x1000,
// file offset 0x200. Into that section it appends the code stub, imports, delay imports, exports,
// version resource and CLR header in that order. Each extra section follows at the next
// 0x1000-aligned RVA and the next 0x200 file boundary.
inline std::vector<std::uint8_t> WritePe(const PeRecipe& recipe, PeLayout* layout = nullptr) {
    using pewriter::Blob;
    constexpr std::uint32_t kLfanew = 0x80, kSectionRva = 0x1000, kSectionFile = 0x200;
    const bool plus = recipe.pe32Plus;
    const int width = plus ? 8 : 4;
    // The top bit of a thunk entry, which marks an import by ordinal rather than by name.
    const std::uint64_t ordinalFlag = plus ? (std::uint64_t{1} << 63) : 0x80000000u;
    const std::uint64_t imageBase = plus ? 0x180000000ull : 0x10000000u;
    PeLayout where;
    Blob sec;
    // RVA/size pairs for the 16 data directories. Slots 0, 1, 2, 13 and 14 are filled below; the
    // rest stay zero.
    std::uint32_t dirs[16][2] = {};
    // Section offsets become RVAs by adding 0x1000; the file offset of the same byte is 0x200 plus
    // the section offset.
    auto rva = [&](std::size_t at) { return static_cast<std::uint32_t>(kSectionRva + at); };
    // Offset 0, so RVA 0x1000. It lies before any export directory, so an export pointing here is
    // never taken as forwarded.
    const std::size_t code = sec.Reserve(16);  // where functions that are not forwarded point

    // Writes a zero-terminated array of width-byte entries, then the hint/name entries after it.
    // "#12" gives 0x8000000C in PE32. A name gets a zero two-byte hint with its text right after
    // it, since the string is aligned to 1. "#", or "#" followed by non-digits, counts as a name.
    auto thunks = [&](const std::vector<std::string>& functions) {
        const std::size_t at =
            sec.Reserve(static_cast<std::size_t>(width) * (functions.size() + 1));
        for (std::size_t j = 0; j < functions.size(); ++j) {
            std::uint64_t value;
            const std::string& f = functions[j];
            const bool ordinal = f.size() > 1 && f.size() <= 6 && f[0] == '#' &&
                                 f.find_first_not_of("0123456789", 1) == std::string::npos;
            if (ordinal) {
                // At most five digits fit stoul easily; the mask keeps 16 bits, so "#70000"
                // becomes ordinal 4464.
                value = ordinalFlag | (std::stoul(f.substr(1)) & 0xFFFF);
            } else {
                const std::size_t hint = sec.Reserve(2, 2);
                sec.String(functions[j], 1);
                value = rva(hint);
            }
            sec.Put(at + j * static_cast<std::size_t>(width), value, width);
        }
        return at;
    };
    if (!recipe.imports.empty()) {
        // 20 bytes per DLL plus an all-zero terminating descriptor. The lookup table goes at +0,
        // the name at +12 and the address table at +16; +4 and +8 stay zero.
        const std::size_t desc = sec.Reserve(20 * (recipe.imports.size() + 1));
        for (std::size_t i = 0; i < recipe.imports.size(); ++i) {
            const std::size_t lookup = thunks(recipe.imports[i].functions);
            const std::size_t address = thunks(recipe.imports[i].functions);
            const std::size_t name = sec.String(recipe.imports[i].dll);
            sec.Put(desc + i * 20, rva(lookup), 4);
            sec.Put(desc + i * 20 + 12, rva(name), 4);
            sec.Put(desc + i * 20 + 16, rva(address), 4);
        }
        dirs[1][0] = rva(desc);
        // The size includes the terminating descriptor.
        dirs[1][1] = static_cast<std::uint32_t>(20 * (recipe.imports.size() + 1));
        where.importDescriptors = kSectionFile + desc;
    }
    if (!recipe.delayImports.empty()) {
        // 32 bytes per DLL plus a zero terminator. Fields: attributes +0, name +4, module handle
        // +8, address table +12, name table +16. The fields from +20 on stay zero.
        const std::size_t desc = sec.Reserve(32 * (recipe.delayImports.size() + 1));
        for (std::size_t i = 0; i < recipe.delayImports.size(); ++i) {
            const std::size_t names = thunks(recipe.delayImports[i].functions);
            const std::size_t address = sec.Reserve(static_cast<std::size_t>(width) *
                                                    (recipe.delayImports[i].functions.size() + 1));
            const std::size_t handle = sec.Reserve(static_cast<std::size_t>(width));
            const std::size_t name = sec.String(recipe.delayImports[i].dll);
            sec.Put(desc + i * 32, 1, 4);  // RVAs, not addresses
            sec.Put(desc + i * 32 + 4, rva(name), 4);
            sec.Put(desc + i * 32 + 8, rva(handle), 4);
            sec.Put(desc + i * 32 + 12, rva(address), 4);
            sec.Put(desc + i * 32 + 16, rva(names), 4);
        }
        dirs[13][0] = rva(desc);
        dirs[13][1] = static_cast<std::uint32_t>(32 * (recipe.delayImports.size() + 1));
        where.delayDescriptors = kSectionFile + desc;
    }
    if (!recipe.exports.empty() || !recipe.exportName.empty()) {
        // Each export's place in the list of functions.
        std::vector<std::uint32_t> index;
        std::uint32_t next = 0, count = 0;
        for (const PeRecipe::Export& e : recipe.exports) {
            // An export without an ordinal follows the previous export, not the highest slot. With
            // base 1, ordinals 5, none and 2 give slots 4, 5 and 1 and a count of 6. Unused slots
            // stay zero. A later export in the same slot overwrites the earlier one's address.
            const std::uint32_t i = e.ordinal != 0 ? e.ordinal - recipe.ordinalBase : next;
            index.push_back(i);
            next = i + 1;
            count = std::max(count, i + 1);
        }
        std::vector<std::size_t> named;
        for (std::size_t i = 0; i < recipe.exports.size(); ++i) {
            if (!recipe.exports[i].name.empty()) named.push_back(i);
        }
        // Name-pointer entries are written in std::string order of the names, and each entry's
        // ordinal follows its name.
        std::sort(named.begin(), named.end(), [&](std::size_t a, std::size_t b) {
            return recipe.exports[a].name < recipe.exports[b].name;
        });
        // The directory, then the address, name-pointer and ordinal tables, then the DLL name. The
        // export names and forwarder strings all come after these.
        const std::size_t dir = sec.Reserve(40);
        const std::size_t functions = sec.Reserve(4 * std::size_t{count});
        const std::size_t names = sec.Reserve(4 * named.size());
        const std::size_t ordinals = sec.Reserve(2 * named.size());
        const std::size_t dllName = sec.String(recipe.exportName);
        for (std::size_t k = 0; k < named.size(); ++k) {
            sec.Put(names + 4 * k, rva(sec.String(recipe.exports[named[k]].name, 1)), 4);
            // The ordinal table holds the slot index, not the biased ordinal.
            sec.Put(ordinals + 2 * k, index[named[k]], 2);
        }
        for (std::size_t i = 0; i < recipe.exports.size(); ++i) {
            const std::string& forwarder = recipe.exports[i].forwarder;
            const std::uint32_t target =
                forwarder.empty() ? rva(code) : rva(sec.String(forwarder, 1));
            sec.Put(functions + 4 * std::size_t{index[i]}, target, 4);
        }
        sec.Put(dir + 12, rva(dllName), 4);
        sec.Put(dir + 16, recipe.ordinalBase, 4);
        sec.Put(dir + 20, count, 4);
        sec.Put(dir + 24, named.size(), 4);
        sec.Put(dir + 28, rva(functions), 4);
        sec.Put(dir + 32, rva(names), 4);
        sec.Put(dir + 36, rva(ordinals), 4);
        dirs[0][0] = rva(dir);
        // The size runs from the directory to the end written so far, so it covers every name and
        // forwarder string.
        dirs[0][1] = static_cast<std::uint32_t>(sec.bytes.size() - dir);
        where.exportDirectory = kSectionFile + dir;
    }
    if (recipe.version) {
        using pewriter::VersionBlock;
        // The 52-byte fixed info. Signature +0, structure version +4, file version +8/+12, product
        // version +16/+20, OS +32, file type +36; the flags and dates stay zero.
        std::vector<std::uint8_t> fixed(52, 0);
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) fixed[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        const auto& v = recipe.fileVersion;
        put(0, 0xFEEF04BD);
        put(4, 0x10000);
        put(8, (std::uint32_t{v[0]} << 16) | v[1]);
        put(12, (std::uint32_t{v[2]} << 16) | v[3]);
        put(16, (std::uint32_t{v[0]} << 16) | v[1]);
        put(20, (std::uint32_t{v[2]} << 16) | v[3]);
        put(32, 4);  // VOS__WINDOWS32
        put(36, 2);  // VFT_DLL
        std::vector<std::vector<std::uint8_t>> children;
        if (!recipe.company.empty()) {
            const std::vector<std::uint8_t> text = pewriter::Utf16(recipe.company);
            const auto company = VersionBlock("CompanyName", text,
                                              static_cast<std::uint16_t>(text.size() / 2), 1, {});
            const auto product =
                VersionBlock("ProductName", pewriter::Utf16("Tolvane tests"), 14, 1, {});
            const auto table = VersionBlock("040904B0", {}, 0, 1, {product, company});
            children.push_back(VersionBlock("StringFileInfo", {}, 0, 1, {table}));
        }
        // Type 0, with the fixed info as a 52-byte binary value. Without a company it has no
        // children.
        const auto info = VersionBlock("VS_VERSION_INFO", fixed, 52, 0, children);
        // Type 16 -> name 1 -> language 0x409 -> the data.
        const std::size_t root = sec.Reserve(16 + 8 + 16 + 8 + 16 + 8 + 16);
        const std::size_t data = sec.Reserve(info.size());
        std::copy(info.begin(), info.end(), sec.bytes.begin() + static_cast<std::ptrdiff_t>(data));
        // +14 is the count of ID entries, +16 the entry's ID, and +20 its offset. A high bit on
        // the offset means a subdirectory, and offsets count from the root.
        sec.Put(root + 14, 1, 2);
        sec.Put(root + 16, 16, 4);
        sec.Put(root + 20, 0x80000000u | 24, 4);
        sec.Put(root + 24 + 14, 1, 2);
        sec.Put(root + 24 + 16, 1, 4);
        sec.Put(root + 24 + 20, 0x80000000u | 48, 4);
        sec.Put(root + 48 + 14, 1, 2);
        sec.Put(root + 48 + 16, 0x409, 4);
        // No high bit, so the offset leads to a data entry rather than a directory.
        sec.Put(root + 48 + 20, 72, 4);
        // Unlike the directory offsets, the data entry holds an RVA, followed by the data's size.
        sec.Put(root + 72, rva(data), 4);
        sec.Put(root + 76, info.size(), 4);
        dirs[2][0] = rva(root);
        // The size covers the tree and the version data after it.
        dirs[2][1] = static_cast<std::uint32_t>(sec.bytes.size() - root);
        where.resourceDirectory = kSectionFile + root;
    }
    if (recipe.clr) {
        const std::size_t header = sec.Reserve(72);
        sec.Put(header, 72, 4);
        // The runtime version, 2.5, in two 16-bit halves; everything after the flags stays zero.
        sec.Put(header + 4, 2, 2);
        sec.Put(header + 6, 5, 2);
        sec.Put(header + 16, recipe.clrFlags, 4);
        dirs[14][0] = rva(header);
        dirs[14][1] = 72;
        where.clrHeader = kSectionFile + header;
    }
    const std::size_t virtualSize = std::max<std::size_t>(sec.bytes.size(), 1);
    // A raw size that is a multiple of FileAlignment; for example, 0x2C5 bytes become 0x400.
    sec.bytes.resize((virtualSize + 0x1FF) & ~std::size_t{0x1FF}, 0);

    // The optional header, including its 16 directory entries.
    const std::size_t optionalSize = plus ? 240 : 224;
    Blob file;
    // Zeros fill the header area; the tables' section is appended right after it, at 0x200.
    file.Reserve(kSectionFile);
    file.bytes[0] = 'M';
    file.bytes[1] = 'Z';
    file.Put(0x3C, kLfanew, 4);
    file.bytes[kLfanew] = 'P';
    file.bytes[kLfanew + 1] = 'E';
    const std::size_t fh = kLfanew + 4;
    file.Put(fh, recipe.machine, 2);
    // The number of sections, at +2; SizeOfOptionalHeader goes at +16 and characteristics at +18.
    file.Put(fh + 2, 1 + recipe.sections.size(), 2);  // the tables' section, then the others
    file.Put(fh + 16, optionalSize, 2);
    file.Put(fh + 18, recipe.dll ? 0x2102 : 0x0102, 2);
    const std::size_t opt = fh + 20;
    file.Put(opt, plus ? 0x20B : 0x10B, 2);
    // PE32+ has an 8-byte ImageBase at 24. PE32 keeps BaseOfData at 24 and a 4-byte ImageBase at
    // 28.
    if (plus) {
        file.Put(opt + 24, imageBase, 8);
    } else {
        file.Put(opt + 28, imageBase, 4);
    }
    file.Put(opt + 32, 0x1000, 4);  // SectionAlignment
    file.Put(opt + 36, 0x200, 4);   // FileAlignment
    file.Put(opt + 40, 6, 2);       // MajorOperatingSystemVersion
    file.Put(opt + 48, 6, 2);       // MajorSubsystemVersion
    // Each section is rounded up to whole 0x1000 pages. 0x2C5 bytes give 0x2000, and an extra
    // section of 0x1800 bytes raises that to 0x4000.
    std::size_t imageEnd = kSectionRva + ((virtualSize + 0xFFF) & ~std::size_t{0xFFF});
    for (const PeRecipe::Section& extra : recipe.sections) {
        imageEnd += (std::max<std::size_t>(extra.bytes.size(), 1) + 0xFFF) & ~std::size_t{0xFFF};
    }
    file.Put(opt + 56, imageEnd, 4);
    file.Put(opt + 60, kSectionFile, 4);  // SizeOfHeaders
    file.Put(opt + 68, recipe.subsystem, 2);
    // The directory array starts at 96 or 112, with NumberOfRvaAndSizes just before it.
    const std::size_t directories = opt + (plus ? 112 : 96);
    file.Put(directories - 4, 16, 4);
    for (int i = 0; i < 16; ++i) {
        file.Put(directories + 8 * static_cast<std::size_t>(i), dirs[i][0], 4);
        file.Put(directories + 8 * static_cast<std::size_t>(i) + 4, dirs[i][1], 4);
    }
    const std::size_t section = opt + optionalSize;
    const char name[8] = {'.', 't', 'a', 'b', 'l', 'e', 's', 0};
    std::copy(name, name + 8, file.bytes.begin() + static_cast<std::ptrdiff_t>(section));
    // The unpadded size, while SizeOfRawData below is the padded one.
    file.Put(section + 8, virtualSize, 4);
    file.Put(section + 12, kSectionRva, 4);
    file.Put(section + 16, sec.bytes.size(), 4);
    file.Put(section + 20, kSectionFile, 4);
    file.Put(section + 36, 0xC0000040u, 4);  // initialized data, read, write
    file.bytes.insert(file.bytes.end(), sec.bytes.begin(), sec.bytes.end());
    // Starts at the same page-rounded end as SizeOfImage, so each section's RVA agrees with the
    // size declared above.
    std::size_t extraRva = kSectionRva + ((virtualSize + 0xFFF) & ~std::size_t{0xFFF});
    for (std::size_t i = 0; i < recipe.sections.size(); ++i) {
        const PeRecipe::Section& extra = recipe.sections[i];
        const std::size_t header = section + 40 * (i + 1);
        std::vector<std::uint8_t> raw = extra.bytes;
        raw.resize((raw.size() + 0x1FF) & ~std::size_t{0x1FF}, 0);
        for (std::size_t k = 0; k < 8 && k < extra.name.size(); ++k) {
            file.bytes[header + k] = static_cast<std::uint8_t>(extra.name[k]);
        }
        file.Put(header + 8, extra.bytes.size(), 4);
        file.Put(header + 12, extraRva, 4);
        file.Put(header + 16, raw.size(), 4);
        // The current file end, always a multiple of 0x200 because every piece appended is padded.
        file.Put(header + 20, file.bytes.size(), 4);
        file.Put(header + 36, 0x40000040u, 4);  // initialized data, read
        file.bytes.insert(file.bytes.end(), raw.begin(), raw.end());
        extraRva += (std::max<std::size_t>(extra.bytes.size(), 1) + 0xFFF) & ~std::size_t{0xFFF};
    }
    where.optionalHeader = opt;
    where.sectionHeader = section;
    where.sectionStart = kSectionFile;
    where.sectionRva = kSectionRva;
    // The layout is only copied out when asked for; the image is returned either way.
    if (layout != nullptr) *layout = where;
    return file.bytes;
}

// A little-endian number written into a file at `at`, for spoiling a table.
inline void Poke(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int width) {
    // Like Blob::Put but on finished bytes. It never grows them, so at + width must lie inside.
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace tolvane::testing
