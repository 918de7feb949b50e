#include "odbc/PeImage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "base/Hex.h"
#include "base/Text.h"
#include "platform/FileSystem.h"

namespace tolvane {

namespace {

// The DOS header ends with e_lfanew, the offset of the PE signature.
constexpr std::size_t kDosHeaderSize = 0x40;
constexpr std::size_t kLfanewOffset = 0x3C;
// "PE\0\0" and the 20-byte file header: Machine first, Characteristics last.
constexpr std::size_t kPeHeadersSize = 4 + 20;
constexpr std::size_t kMachineOffset = 4;
constexpr std::size_t kCharacteristicsOffset = 4 + 18;
constexpr std::uint16_t kFileDll = 0x2000;
// A 16-bit "NE" header's flags, and the one that makes it a library.
constexpr std::size_t kNeFlagsOffset = 0x0C;
constexpr std::uint16_t kNeLibrary = 0x8000;
// The Windows loader refuses a PE header offset from 256 MB on.
constexpr std::uint32_t kMaxLfanew = 0x10000000;

std::uint16_t Word(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(Word(b, at)) |
           (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}

}  // namespace

PeImage ReadPeImage(FileSystem& files, const std::string& path, RegView view) {
    PeImage image;
    std::vector<std::uint8_t> bytes;
    image.status = files.ReadBytes(path, view, 0, kDosHeaderSize, bytes);
    if (image.status != 0) return image;
    image.readable = true;
    if (bytes.size() < kDosHeaderSize || bytes[0] != 'M' || bytes[1] != 'Z') return image;
    std::uint32_t lfanew = Dword(bytes, kLfanewOffset);
    if (lfanew >= kMaxLfanew) return image;
    // A bounded offset: the 64-bit sum cannot wrap.
    image.status = files.ReadBytes(path, view, lfanew, kPeHeadersSize, bytes);
    if (image.status != 0) {
        image.readable = false;
        return image;
    }
    if (bytes.size() >= kPeHeadersSize && bytes[0] == 'N' && bytes[1] == 'E') {
        image.neDll = (Word(bytes, kNeFlagsOffset) & kNeLibrary) != 0;
        return image;
    }
    if (bytes.size() < kPeHeadersSize || bytes[0] != 'P' || bytes[1] != 'E' || bytes[2] != 0 ||
        bytes[3] != 0) {
        return image;
    }
    image.pe = true;
    image.machine = Word(bytes, kMachineOffset);
    image.dll = (Word(bytes, kCharacteristicsOffset) & kFileDll) != 0;
    return image;
}

const char* MachineName(std::uint16_t machine) {
    const char* name = machine::Name(machine);
    return name != nullptr ? name : "other";
}

}  // namespace tolvane

namespace tolvane {

namespace {

// The file is read in aligned chunks of this size, each at most once.
constexpr std::uint64_t kChunk = std::uint64_t{64} * 1024;
constexpr std::size_t kOptionalHeaderMax = 240;  // PE32+ with 16 data directories
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kImportDescriptorSize = 20;
constexpr std::size_t kDelayDescriptorSize = 32;
constexpr std::size_t kExportDirectorySize = 40;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::size_t kMaxResourceEntries = 4096;  // scanned in one resource directory
constexpr std::uint32_t kMaxVersionResource = 64 * 1024;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

std::uint16_t Word(const std::uint8_t* b) { return static_cast<std::uint16_t>(b[0] | (b[1] << 8)); }
std::uint32_t Dword(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(Word(b)) | (static_cast<std::uint32_t>(Word(b + 2)) << 16);
}
std::uint64_t Qword(const std::uint8_t* b) {
    return static_cast<std::uint64_t>(Dword(b)) | (static_cast<std::uint64_t>(Dword(b + 4)) << 32);
}

PeReason Reason(PeReason::Kind kind, std::uint64_t number = 0) {
    PeReason r;
    r.kind = kind;
    r.number = number;
    return r;
}

// A name or list that failed inside `part` of the file (of `dll`'s imports).
PeReason In(PeReason why, PeReason::Part part, const std::string& dll = {}) {
    why.part = part;
    why.dll = dll;
    return why;
}

// The file as a run of chunks, read on demand and kept, the file opened
// once for all of them.
class FileWindow {
  public:
    FileWindow(OpenedFile& file, PeTables& tables) : file_(file), tables_(tables) {}

    // Copies up to `count` bytes from `offset` into `out`, fewer where the
    // file ends or cannot be read; the number copied.
    std::size_t ReadUpTo(std::uint64_t offset, std::size_t count, std::uint8_t* out) {
        std::size_t done = 0;
        while (done < count) {
            const std::vector<std::uint8_t>* chunk = Chunk((offset + done) / kChunk);
            const std::uint64_t within = (offset + done) % kChunk;
            if (chunk == nullptr || within >= chunk->size()) break;
            const std::size_t n = std::min<std::size_t>(
                count - done, chunk->size() - static_cast<std::size_t>(within));
            std::memcpy(out + done, chunk->data() + within, n);
            done += n;
        }
        return done;
    }
    bool Read(std::uint64_t offset, std::size_t count, std::uint8_t* out) {
        return ReadUpTo(offset, count, out) == count;
    }
    // Why the last short read was short, when not the end of the file.
    std::int32_t status = 0;
    bool overBudget = false;

  private:
    const std::vector<std::uint8_t>* Chunk(std::uint64_t index) {
        auto found = chunks_.find(index);
        if (found != chunks_.end()) return &found->second;
        const std::uint64_t start = index * kChunk;
        if (start >= end_ || status != 0) return nullptr;
        if (tables_.bytesRead + kChunk > kPeMaxBytesRead) {
            overBudget = true;
            return nullptr;
        }
        std::vector<std::uint8_t> bytes;
        ++tables_.reads;
        tables_.bytesRead += kChunk;
        const std::int32_t got = file_.Read(start, kChunk, bytes);
        if (got != 0) {
            status = got;
            return nullptr;
        }
        if (bytes.size() > kChunk) bytes.resize(kChunk);
        if (bytes.size() < kChunk) end_ = start + bytes.size();
        return &chunks_.emplace(index, std::move(bytes)).first->second;
    }

    OpenedFile& file_;
    PeTables& tables_;
    std::map<std::uint64_t, std::vector<std::uint8_t>> chunks_;
    std::uint64_t end_ = ~std::uint64_t{0};  // the end of the file, once a read met it
};

// The image as the loader maps it: an RVA inside a section reads that
// section's raw data, and zeros past it up to the section's virtual size;
// the headers are mapped at RVA 0.
class ImageView {
  public:
    ImageView(FileWindow& file, const PeTables& tables) : file_(file), tables_(tables) {}

    std::size_t ReadUpTo(std::uint32_t rva, std::size_t count, std::uint8_t* out) {
        std::size_t done = 0;
        while (done < count) {
            const std::uint64_t at = static_cast<std::uint64_t>(rva) + done;
            std::uint64_t fileOffset = 0;
            std::uint64_t mapped = 0;  // bytes from `at` that come from the file
            std::uint64_t zeros = 0;   // then bytes that the loader fills with zeros
            if (!Locate(at, fileOffset, mapped, zeros)) break;
            if (mapped > 0) {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(count - done, mapped));
                const std::size_t got = file_.ReadUpTo(fileOffset, n, out + done);
                done += got;
                if (got < n) break;
            } else {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<std::uint64_t>(count - done, zeros));
                std::memset(out + done, 0, n);
                done += n;
            }
        }
        return done;
    }
    bool Read(std::uint32_t rva, std::size_t count, std::uint8_t* out) {
        return ReadUpTo(rva, count, out) == count;
    }
    bool Read(std::uint32_t rva, std::size_t count, std::vector<std::uint8_t>& out) {
        out.resize(count);
        return count == 0 || Read(rva, count, out.data());
    }

    // A zero-terminated name of at most kPeMaxName bytes; false with `why` set otherwise.
    bool Name(std::uint32_t rva, std::string& name, PeReason& why) {
        std::uint8_t buffer[kPeMaxName + 1];
        // Most names are short: a first small read settles them.
        constexpr std::size_t kFirst = 64;
        std::size_t got = ReadUpTo(rva, kFirst, buffer);
        const void* end = std::memchr(buffer, 0, got);
        if (end == nullptr && got == kFirst) {
            got = ReadUpTo(rva, sizeof buffer, buffer);
            end = std::memchr(buffer, 0, got);
        }
        if (end == nullptr) {
            why = got == sizeof buffer ? Reason(PeReason::Kind::NameTooLong, kPeMaxName)
                                       : Reason(PeReason::Kind::NamePastEnd, rva);
            return false;
        }
        name.assign(reinterpret_cast<const char*>(buffer),
                    static_cast<const std::uint8_t*>(end) - buffer);
        return true;
    }

  private:
    bool Locate(std::uint64_t at, std::uint64_t& fileOffset, std::uint64_t& mapped,
                std::uint64_t& zeros) const {
        for (const PeSection& s : tables_.sections) {
            const std::uint64_t span = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
            if (at < s.virtualAddress || at >= std::uint64_t{s.virtualAddress} + span) continue;
            const std::uint64_t delta = at - s.virtualAddress;
            const std::uint64_t raw = std::min<std::uint64_t>(s.rawSize, span);
            if (delta < raw) {
                fileOffset = std::uint64_t{s.rawOffset} + delta;
                mapped = raw - delta;
            } else {
                zeros = span - delta;
            }
            return true;
        }
        if (at < tables_.sizeOfHeaders) {
            fileOffset = at;
            mapped = tables_.sizeOfHeaders - at;
            return true;
        }
        return false;
    }

    FileWindow& file_;
    const PeTables& tables_;
};

// Counts the entries of one table against its cap.
struct Budget {
    std::size_t left;
    bool Take() {
        if (left == 0) return false;
        --left;
        return true;
    }
};

bool ReadThunks(ImageView& image, const PeTables& t, std::uint32_t thunkRva, std::uint64_t vaBias,
                Budget& budget, std::vector<PeImportedFunction>& functions, PeReason& why) {
    const std::size_t width = t.pe32Plus ? 8 : 4;
    const std::uint64_t ordinalFlag = t.pe32Plus ? (std::uint64_t{1} << 63) : 0x80000000u;
    for (std::uint64_t at = thunkRva;; at += width) {
        std::uint8_t b[8];
        if (at > 0xFFFFFFFFu || !image.Read(static_cast<std::uint32_t>(at), width, b)) {
            why = Reason(PeReason::Kind::FunctionListPastEnd);
            return false;
        }
        const std::uint64_t thunk = t.pe32Plus ? Qword(b) : Dword(b);
        if (thunk == 0) return true;
        if (!budget.Take()) {
            why = Reason(PeReason::Kind::TooManyImports, kPeMaxImports);
            return false;
        }
        PeImportedFunction f;
        if ((thunk & ordinalFlag) != 0) {
            f.ordinal = static_cast<std::uint16_t>(thunk & 0xFFFF);
        } else {
            std::uint64_t rva = thunk & 0x7FFFFFFFu;
            if (vaBias != 0) {
                if (thunk < vaBias || thunk - vaBias > 0xFFFFFFFFu) {
                    why = Reason(PeReason::Kind::FunctionAddressOutside);
                    return false;
                }
                rva = thunk - vaBias;
            }
            std::uint8_t hint[2];
            if (!image.Read(static_cast<std::uint32_t>(rva), 2, hint) ||
                !image.Name(static_cast<std::uint32_t>(rva + 2), f.name, why)) {
                if (why.empty()) why = Reason(PeReason::Kind::FunctionNameOutside);
                return false;
            }
            if (f.name.empty()) {
                why = Reason(PeReason::Kind::FunctionNameEmpty);
                return false;
            }
            f.hint = Word(hint);
        }
        functions.push_back(std::move(f));
    }
}

// The import table: descriptors up to the first without a name or an
// address table, as the loader walks it.
PeReason ReadImports(ImageView& image, PeTables& t, const PeDataDirectory& dir) {
    Budget budget{kPeMaxImports};
    for (std::uint64_t at = dir.rva;; at += kImportDescriptorSize) {
        std::uint8_t d[kImportDescriptorSize];
        if (at > 0xFFFFFFFFu || !image.Read(static_cast<std::uint32_t>(at), sizeof d, d)) {
            return Reason(PeReason::Kind::ImportTablePastEnd);
        }
        const std::uint32_t lookup = Dword(d), name = Dword(d + 12), address = Dword(d + 16);
        if (name == 0 || address == 0) return {};
        if (!budget.Take()) return Reason(PeReason::Kind::TooManyImports, kPeMaxImports);
        PeImportedDll dll;
        PeReason why;
        if (!image.Name(name, dll.dll, why)) return In(why, PeReason::Part::ImportTable);
        if (!ReadThunks(image, t, lookup != 0 ? lookup : address, 0, budget, dll.functions, why)) {
            return In(why, PeReason::Part::ImportsFrom, dll.dll);
        }
        t.imports.push_back(std::move(dll));
    }
}

// The delay-load table: descriptors up to the first without a name. Old
// linkers wrote virtual addresses in place of RVAs (attribute bit 0 clear).
PeReason ReadDelayImports(ImageView& image, PeTables& t, const PeDataDirectory& dir) {
    Budget budget{kPeMaxImports};
    for (std::uint64_t at = dir.rva;; at += kDelayDescriptorSize) {
        std::uint8_t d[kDelayDescriptorSize];
        if (at > 0xFFFFFFFFu || !image.Read(static_cast<std::uint32_t>(at), sizeof d, d)) {
            return Reason(PeReason::Kind::DelayTablePastEnd);
        }
        const bool rvas = (Dword(d) & 1) != 0;
        std::uint64_t name = Dword(d + 4), names = Dword(d + 16);
        if (name == 0) return {};
        if (!budget.Take()) return Reason(PeReason::Kind::TooManyImports, kPeMaxImports);
        const std::uint64_t bias = rvas ? 0 : t.imageBase;
        if (!rvas) {
            if (name < bias || names < bias || name - bias > 0xFFFFFFFFu ||
                names - bias > 0xFFFFFFFFu) {
                return Reason(PeReason::Kind::DelayAddressOutside);
            }
            name -= bias;
            names -= bias;
        }
        PeImportedDll dll;
        PeReason why;
        if (!image.Name(static_cast<std::uint32_t>(name), dll.dll, why)) {
            return In(why, PeReason::Part::DelayTable);
        }
        if (names != 0 && !ReadThunks(image, t, static_cast<std::uint32_t>(names), bias, budget,
                                      dll.functions, why)) {
            return In(why, PeReason::Part::DelayedImportsFrom, dll.dll);
        }
        t.delayImports.push_back(std::move(dll));
    }
}

PeReason ReadExports(ImageView& image, PeTables& t, const PeDataDirectory& dir) {
    std::uint8_t d[kExportDirectorySize];
    if (!image.Read(dir.rva, sizeof d, d)) return Reason(PeReason::Kind::ExportTableOutside);
    const std::uint32_t nameRva = Dword(d + 12), base = Dword(d + 16),
                        functionCount = Dword(d + 20), nameCount = Dword(d + 24),
                        functionsRva = Dword(d + 28), namesRva = Dword(d + 32),
                        ordinalsRva = Dword(d + 36);
    if (functionCount > kPeMaxExports || nameCount > kPeMaxExports) {
        return Reason(PeReason::Kind::TooManyExports, kPeMaxExports);
    }
    std::vector<std::uint8_t> functions, names, ordinals;
    if (!image.Read(functionsRva, std::size_t{functionCount} * 4, functions) ||
        !image.Read(namesRva, std::size_t{nameCount} * 4, names) ||
        !image.Read(ordinalsRva, std::size_t{nameCount} * 2, ordinals)) {
        return Reason(PeReason::Kind::ExportListsPastEnd);
    }
    PeReason why;
    // The DLL's own name is not needed to load it: an unreadable one is left empty.
    if (nameRva != 0 && !image.Name(nameRva, t.exportName, why)) t.exportName.clear();
    t.ordinalBase = base;
    const std::uint64_t forwardFrom = dir.rva, forwardTo = std::uint64_t{dir.rva} + dir.size;
    std::vector<std::string> forwarders(functionCount);
    std::vector<bool> named(functionCount, false);
    auto forwarder = [&](std::uint32_t index, std::string& out) -> bool {
        const std::uint32_t rva = Dword(&functions[std::size_t{index} * 4]);
        if (rva < forwardFrom || rva >= forwardTo) return true;
        if (forwarders[index].empty() && !image.Name(rva, forwarders[index], why)) return false;
        out = forwarders[index];
        return true;
    };
    for (std::uint32_t i = 0; i < nameCount; ++i) {
        PeExport e;
        const std::uint16_t index = Word(&ordinals[std::size_t{i} * 2]);
        if (index >= functionCount) return Reason(PeReason::Kind::ExportNamePastFunctions);
        if (!image.Name(Dword(&names[std::size_t{i} * 4]), e.name, why) ||
            !forwarder(index, e.forwarder)) {
            return In(why, PeReason::Part::ExportTable);
        }
        e.ordinal = base + index;
        named[index] = true;
        t.exports.push_back(std::move(e));
    }
    for (std::uint32_t index = 0; index < functionCount; ++index) {
        if (named[index] || Dword(&functions[std::size_t{index} * 4]) == 0) continue;
        PeExport e;
        e.ordinal = base + index;
        if (!forwarder(index, e.forwarder)) return In(why, PeReason::Part::ExportTable);
        t.exports.push_back(std::move(e));
    }
    for (std::uint32_t i = 0; i < t.exports.size(); ++i) {
        if (!t.exports[i].name.empty()) t.exportsByName.push_back(i);
    }
    std::sort(
        t.exportsByName.begin(), t.exportsByName.end(),
        [&](std::uint32_t a, std::uint32_t b) { return t.exports[a].name < t.exports[b].name; });
    return {};
}

// UTF-16LE, up to a zero character or `end`, as UTF-8 of at most kPeMaxName bytes.
std::string Utf16(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t end) {
    std::string out;
    while (at + 2 <= end && out.size() < kPeMaxName) {
        std::uint32_t c = Word(&b[at]);
        at += 2;
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && at + 2 <= end && Word(&b[at]) >= 0xDC00 &&
            Word(&b[at]) < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (Word(&b[at]) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // half a pair
        }
        text::AppendUtf8(out, c);
    }
    return out;
}

// One block of a version resource: its key, where its value starts, and
// where its children start and it ends, all inside `end`.
struct VersionBlock {
    std::string key;
    std::size_t value = 0;
    std::size_t valueLength = 0;  // as the block says, in its own units
    std::size_t children = 0;
    std::size_t end = 0;
};

std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

bool ParseBlock(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t end,
                VersionBlock& block) {
    if (at + 6 > end) return false;
    const std::size_t length = Word(&b[at]);
    if (length < 6 || at + length > end) return false;
    block.end = at + length;
    block.valueLength = Word(&b[at + 2]);
    std::size_t p = at + 6;
    block.key = Utf16(b, p, block.end);
    while (p + 2 <= block.end && Word(&b[p]) != 0) p += 2;
    p += 2;  // the key's zero
    block.value = std::min(Align4(p), block.end);
    block.children = block.value;
    return true;
}

void ReadVersion(ImageView& image, PeTables& t, const PeDataDirectory& dir) {
    // Three levels: type, name, language; the first name and language of RT_VERSION.
    auto entries = [&](std::uint32_t offset, std::vector<std::uint8_t>& out) -> std::size_t {
        std::uint8_t h[16];
        if (!image.Read(dir.rva + offset, sizeof h, h)) return 0;
        const std::size_t count =
            std::min<std::size_t>(std::size_t{Word(h + 12)} + Word(h + 14), kMaxResourceEntries);
        if (!image.Read(dir.rva + offset + 16, count * 8, out)) return 0;
        return count;
    };
    std::vector<std::uint8_t> list;
    std::uint32_t offset = 0;
    for (int level = 0; level < 3; ++level) {
        const std::size_t count = entries(offset, list);
        std::size_t chosen = count;
        for (std::size_t i = 0; i < count && chosen == count; ++i) {
            if (level > 0 || Dword(&list[i * 8]) == kRtVersion) chosen = i;
        }
        if (chosen == count) return;
        const std::uint32_t next = Dword(&list[chosen * 8 + 4]);
        const bool directory = (next & 0x80000000u) != 0;
        if (directory != (level < 2)) return;
        offset = next & 0x7FFFFFFFu;
        if (dir.rva + std::uint64_t{offset} > 0xFFFFFFFFu) return;
    }
    std::uint8_t data[8];
    if (!image.Read(dir.rva + offset, sizeof data, data)) return;
    const std::uint32_t size = std::min(Dword(data + 4), kMaxVersionResource);
    std::vector<std::uint8_t> b;
    if (!image.Read(Dword(data), size, b)) return;

    VersionBlock root;
    if (!ParseBlock(b, 0, b.size(), root) || root.key != "VS_VERSION_INFO") return;
    if (root.valueLength >= 52 && root.value + 52 <= root.end &&
        Dword(&b[root.value]) == kFixedFileInfoSignature) {
        const std::uint32_t ms = Dword(&b[root.value + 8]), ls = Dword(&b[root.value + 12]);
        t.version.present = true;
        t.version.file = {static_cast<std::uint16_t>(ms >> 16), static_cast<std::uint16_t>(ms),
                          static_cast<std::uint16_t>(ls >> 16), static_cast<std::uint16_t>(ls)};
    }
    // StringFileInfo -> a string table per language -> "CompanyName"; the
    // first table that has one.
    VersionBlock info, table, text;
    for (std::size_t at = Align4(std::min(root.value + root.valueLength, root.end));
         ParseBlock(b, at, root.end, info); at = Align4(info.end)) {
        if (info.key != "StringFileInfo") continue;
        for (std::size_t tat = info.children; ParseBlock(b, tat, info.end, table);
             tat = Align4(table.end)) {
            for (std::size_t sat = table.children; ParseBlock(b, sat, table.end, text);
                 sat = Align4(text.end)) {
                if (text.key == "CompanyName") {
                    t.version.company = Utf16(b, text.value, text.end);
                    return;
                }
            }
        }
    }
}

const char* NotPeKind(FileWindow& file) {
    std::uint8_t b[512];
    const std::size_t n = file.ReadUpTo(0, sizeof b, b);
    if (n == 0) return "empty";
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = b[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return "data";
    }
    return "text";
}

// Why the loader refuses to map the image whose headers `t` holds, the
// section table ending at `tableEnd` and the file `fileSize` bytes long
// (unknown: `knownSize` false); empty when nothing says so.
PeReason MapFault(const PeTables& t, std::uint32_t sizeOfImage, std::uint64_t tableEnd,
                  bool knownSize, std::uint64_t fileSize) {
    auto fault = [](PeReason::Kind kind, std::uint64_t number, std::uint64_t bound,
                    const std::string& section = {}) {
        PeReason r = Reason(kind, number);
        r.bound = bound;
        r.section = section;
        return r;
    };
    if (t.sizeOfHeaders < tableEnd) {
        return fault(PeReason::Kind::HeadersShortOfSections, t.sizeOfHeaders, tableEnd);
    }
    if (t.sizeOfHeaders > sizeOfImage) {
        return fault(PeReason::Kind::HeadersPastImage, t.sizeOfHeaders, sizeOfImage);
    }
    for (const PeSection& s : t.sections) {
        const std::uint64_t span = s.virtualSize != 0 ? s.virtualSize : s.rawSize;
        if (span != 0 && s.virtualAddress < t.sizeOfHeaders) {
            return fault(PeReason::Kind::HeadersOverSection, t.sizeOfHeaders, s.virtualAddress,
                         s.name);
        }
        if (std::uint64_t{s.virtualAddress} + span > sizeOfImage) {
            return fault(PeReason::Kind::SectionPastImage, std::uint64_t{s.virtualAddress} + span,
                         sizeOfImage, s.name);
        }
        const std::uint64_t rawEnd = std::uint64_t{s.rawOffset} + s.rawSize;
        if (knownSize && s.rawSize != 0 && rawEnd > fileSize) {
            return fault(PeReason::Kind::SectionPastFile, rawEnd, fileSize, s.name);
        }
    }
    return {};
}

PeTables ReadPe(FileSystem& files, OpenedFile& opened, const std::string& path, RegView view,
                bool headersOnly, bool withVersion) {
    PeTables t;
    t.versionRead = withVersion;
    FileWindow file(opened, t);
    std::uint8_t dos[kDosHeaderSize];
    const std::size_t got = file.ReadUpTo(0, sizeof dos, dos);
    if (file.status != 0) {
        t.status = file.status;
        t.cannotRead = Reason(PeReason::Kind::FileUnreadable);
        return t;
    }
    t.image.readable = true;
    auto notPe = [&]() {
        t.notPeKind = NotPeKind(file);
        t.cannotRead = Reason(PeReason::Kind::NotPe);
        return t;
    };
    if (got < kDosHeaderSize || dos[0] != 'M' || dos[1] != 'Z') return notPe();
    const std::uint32_t lfanew = Dword(dos + kLfanewOffset);
    if (lfanew >= kMaxLfanew) return notPe();
    std::uint8_t pe[kPeHeadersSize];
    if (!file.Read(lfanew, sizeof pe, pe)) {
        if (file.status != 0) {
            t.image.readable = false;
            t.status = file.status;
            t.cannotRead = Reason(PeReason::Kind::FileUnreadable);
            return t;
        }
        return notPe();
    }
    if (pe[0] == 'N' && pe[1] == 'E' && (Word(pe + kNeFlagsOffset) & kNeLibrary) != 0) {
        t.image.neDll = true;
        t.notPeKind = "ne-dll";
        t.cannotRead = Reason(PeReason::Kind::NotPe);
        return t;
    }
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0) return notPe();
    t.image.pe = true;
    t.image.machine = Word(pe + kMachineOffset);
    t.image.dll = (Word(pe + kCharacteristicsOffset) & kFileDll) != 0;

    auto fail = [&](const PeReason& why) {
        t.status = file.status;
        t.cannotRead = file.status != 0  ? Reason(PeReason::Kind::FileUnreadable)
                       : file.overBudget ? Reason(PeReason::Kind::OverBudget, kPeMaxBytesRead >> 20)
                       : !t.mapFault.empty() ? t.mapFault
                                             : why;
        return t;
    };
    const std::size_t sectionCount = Word(pe + 4 + 2);
    const std::size_t optionalSize = Word(pe + 4 + 16);
    const std::uint64_t optionalAt = std::uint64_t{lfanew} + kPeHeadersSize;
    std::uint8_t opt[kOptionalHeaderMax] = {};
    const std::size_t optRead = std::min(optionalSize, kOptionalHeaderMax);
    if (optionalSize < 2 || !file.Read(optionalAt, optRead, opt)) {
        return fail(Reason(PeReason::Kind::OptionalHeaderShort));
    }
    t.magic = Word(opt);
    std::size_t directoriesAt = 0;
    if (t.magic == kPe32Magic && optRead >= 96) {
        t.imageBase = Dword(opt + 28);
        directoriesAt = 96;
    } else if (t.magic == kPe32PlusMagic && optRead >= 112) {
        t.pe32Plus = true;
        t.imageBase = Qword(opt + 24);
        directoriesAt = 112;
    } else {
        return fail(Reason(PeReason::Kind::OptionalHeaderUnknown, t.magic));
    }
    const std::uint32_t sizeOfImage = Dword(opt + 56);
    t.sizeOfHeaders = Dword(opt + 60);
    t.subsystem = Word(opt + 68);
    const std::size_t directoryCount =
        std::min<std::size_t>({Dword(opt + directoriesAt - 4), std::size_t{kPeDirectories},
                               (optRead - directoriesAt) / 8});
    for (std::size_t i = 0; i < directoryCount; ++i) {
        t.directories.push_back(
            {Dword(opt + directoriesAt + i * 8), Dword(opt + directoriesAt + i * 8 + 4)});
    }

    if (sectionCount > kPeMaxSections) {
        return fail(Reason(PeReason::Kind::TooManySections, kPeMaxSections));
    }
    std::vector<std::uint8_t> sections(sectionCount * kSectionHeaderSize);
    if (!sections.empty() &&
        !file.Read(optionalAt + optionalSize, sections.size(), sections.data())) {
        return fail(Reason(PeReason::Kind::SectionTablePastEnd));
    }
    for (std::size_t i = 0; i < sectionCount; ++i) {
        const std::uint8_t* s = &sections[i * kSectionHeaderSize];
        PeSection section;
        section.name.assign(reinterpret_cast<const char*>(s),
                            strnlen(reinterpret_cast<const char*>(s), 8));
        section.virtualSize = Dword(s + 8);
        section.virtualAddress = Dword(s + 12);
        section.rawSize = Dword(s + 16);
        section.rawOffset = Dword(s + 20);
        t.sections.push_back(std::move(section));
    }
    // The loader maps the headers and each section's raw data from the file
    // into SizeOfImage bytes, and refuses a file whose headers say it cannot.
    const FileFacts facts = files.Inspect(path, view);
    t.mapFault = MapFault(t, sizeOfImage, optionalAt + optionalSize + sections.size(),
                          facts.exists && !facts.folder, facts.size);
    t.headersRead = true;
    if (headersOnly) return t;

    ImageView image(file, t);
    auto directory = [&](std::size_t index) {
        return index < t.directories.size() ? t.directories[index] : PeDataDirectory{};
    };
    if (directory(kDirClr).rva != 0) {
        std::uint8_t clr[20];
        if (image.Read(directory(kDirClr).rva, sizeof clr, clr)) {
            t.clr = true;
            t.clrFlags = Dword(clr + 16);
        }
    }
    if (withVersion && directory(kDirResource).rva != 0) {
        ReadVersion(image, t, directory(kDirResource));
    }
    if (directory(kDirDelayImport).rva != 0) {
        t.delayCannotRead = ReadDelayImports(image, t, directory(kDirDelayImport));
        if (file.status != 0 || file.overBudget) return fail({});
    }
    PeReason why;
    if (directory(kDirImport).rva != 0) why = ReadImports(image, t, directory(kDirImport));
    if (why.empty() && directory(kDirExport).rva != 0)
        why = ReadExports(image, t, directory(kDirExport));
    if (!why.empty() || file.status != 0 || file.overBudget || !t.mapFault.empty()) {
        return fail(why);
    }
    return t;
}

}  // namespace

PeTables ReadPeTables(FileSystem& files, const std::string& path, RegView view, bool withVersion,
                      const std::function<void(OpenedFile&)>& whileOpen) {
    const std::unique_ptr<OpenedFile> opened = files.OpenForReading(path, view);
    PeTables t = ReadPe(files, *opened, path, view, false, withVersion);
    if (whileOpen) whileOpen(*opened);
    return t;
}

PeReason ReadPeMapFault(FileSystem& files, const std::string& path, RegView view) {
    const std::unique_ptr<OpenedFile> opened = files.OpenForReading(path, view);
    return MapFaultOf(ReadPe(files, *opened, path, view, true, false));
}

PeReason MapFaultOf(const PeTables& t) {
    // Headers the reader cannot get through are headers the loader cannot
    // map; what went wrong past them is the tables' own.
    if (!t.mapFault.empty() || !t.image.pe || t.headersRead) return t.mapFault;
    return t.cannotRead;
}

const PeExport* FindExport(const PeTables& tables, const std::string& name) {
    auto at = std::lower_bound(
        tables.exportsByName.begin(), tables.exportsByName.end(), name,
        [&](std::uint32_t i, const std::string& n) { return tables.exports[i].name < n; });
    if (at == tables.exportsByName.end() || tables.exports[*at].name != name) return nullptr;
    return &tables.exports[*at];
}

const PeExport* FindExportByOrdinal(const PeTables& tables, std::uint32_t ordinal) {
    for (const PeExport& e : tables.exports) {
        if (e.ordinal == ordinal) return &e;
    }
    return nullptr;
}

std::string VersionText(const std::array<std::uint16_t, 4>& version) {
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
           std::to_string(version[2]) + "." + std::to_string(version[3]);
}

}  // namespace tolvane
