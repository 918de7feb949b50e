// What a Windows executable file says of itself, read from the file without
// running any of it. ReadPeImage reads only the few header bytes that tell
// whether it is a PE image, for which machine, and whether it is a DLL.
// ReadPeTables reads the tables that decide whether it can load: what it
// imports (at once and on first call), what it exports, its version resource
// and its .NET header. No offset, size or count read from the file is
// trusted: each is checked against the file and against fixed caps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Machine.h"
#include "platform/Registry.h"

namespace tolvane {

class FileSystem;
class OpenedFile;

// The machine numbers of the PE file header that the programs name.
inline constexpr std::uint16_t kMachineX86 = machine::kX86;
inline constexpr std::uint16_t kMachineX64 = machine::kX64;
inline constexpr std::uint16_t kMachineArm64 = machine::kArm64;

struct PeImage {
    bool readable = false;      // the file could be opened and read
    std::int32_t status = 0;    // when not `readable`: the system's reason
    bool pe = false;            // an "MZ" header leading to a "PE\0\0" one
    std::uint16_t machine = 0;  // the file header's Machine, when `pe`
    bool dll = false;           // IMAGE_FILE_DLL is set, when `pe`
    bool neDll = false;         // a 16-bit "NE" DLL, which no 32-bit or 64-bit program loads
};

// Reads the headers of the file at `path`, as the driver manager of `view` sees it.
PeImage ReadPeImage(FileSystem& files, const std::string& path, RegView view);

// "x86", "x64", "arm64" or "other" for a Machine number.
const char* MachineName(std::uint16_t machine);

// The caps on what one file may hold: a longer name or a larger table makes
// the file "cannot read" rather than a long read.
inline constexpr std::size_t kPeMaxName = 512;               // bytes of one name
inline constexpr std::size_t kPeMaxImports = 65536;          // per table: DLLs plus functions
inline constexpr std::size_t kPeMaxExports = 65536;          // functions, and names
inline constexpr std::size_t kPeMaxSections = 1024;          // section headers
inline constexpr std::uint64_t kPeMaxBytesRead = 64u << 20;  // read from one file in all

// The optional header's magic numbers, and the data directories named here.
inline constexpr std::uint16_t kPe32Magic = 0x10B;
inline constexpr std::uint16_t kPe32PlusMagic = 0x20B;
enum PeDirectory : std::size_t {
    kDirExport = 0,
    kDirImport = 1,
    kDirResource = 2,
    kDirSecurity = 4,  // the certificate table: an embedded Authenticode signature
    kDirDelayImport = 13,
    kDirClr = 14,
    kPeDirectories = 16
};
// The CLR header's flags that decide a .NET program's bitness.
inline constexpr std::uint32_t kClrIlOnly = 0x1;
inline constexpr std::uint32_t kClr32BitRequired = 0x2;
inline constexpr std::uint32_t kClr32BitPreferred = 0x20000;

struct PeDataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

struct PeSection {
    std::string name;  // up to eight bytes
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;  // PointerToRawData
    std::uint32_t rawSize = 0;    // SizeOfRawData
};

// One function imported from a DLL: by name, or by ordinal when `name` is empty.
struct PeImportedFunction {
    std::string name;
    std::uint16_t ordinal = 0;
    std::uint16_t hint = 0;  // the export name table index the linker expected
};

struct PeImportedDll {
    std::string dll;  // as the file names it
    std::vector<PeImportedFunction> functions;
};

// One exported function, once per name it has (and once, unnamed, when it has none).
struct PeExport {
    std::uint32_t ordinal = 0;
    std::string name;       // empty: reached by ordinal only
    std::string forwarder;  // "DLL.Function" or "DLL.#12" when another DLL holds it
};

// What the version resource says, when the file has one.
struct PeVersion {
    bool present = false;                    // VS_FIXEDFILEINFO was found
    std::array<std::uint16_t, 4> file = {};  // FileVersion: major, minor, build, revision
    std::string company;                     // CompanyName, UTF-8; empty when absent
};

// Why a file's tables could not be read, as facts: what was wrong, in which
// part of the file (a name or a list inside a table), and the number or DLL
// name that says more. The words are console/'s.
struct PeReason {
    enum class Kind {
        None,                     // everything was read
        FileUnreadable,           // the system refused a read
        NotPe,                    // no "MZ" header leading to a "PE\0\0" one
        OverBudget,               // number: the megabytes the reader reads at most
        OptionalHeaderShort,      // the optional header is missing or cut short
        OptionalHeaderUnknown,    // number: its magic
        TooManySections,          // number: the most sections read
        SectionTablePastEnd,      // the section table runs past the end of the file
        ImportTablePastEnd,       // the import table runs past the end of the image
        TooManyImports,           // number: the most imports read
        DelayTablePastEnd,        // the delay-load table runs past the end of the image
        DelayAddressOutside,      // the delay-load table names an address outside the image
        ExportTableOutside,       // the export table lies outside the image
        TooManyExports,           // number: the most exports read
        ExportListsPastEnd,       // the export table's lists run past the end of the image
        ExportNamePastFunctions,  // an export name points past the list of functions
        NameTooLong,              // number: the longest name read
        NamePastEnd,              // number: the name's RVA
        FunctionListPastEnd,      // a list of imported functions runs past the end
        FunctionAddressOutside,   // an imported function's address lies outside the image
        FunctionNameOutside,      // an imported function's name lies outside the image
        FunctionNameEmpty,        // an imported function with an empty name
        // The loader refuses to map the image:
        HeadersShortOfSections,  // number: SizeOfHeaders; bound: where the section table ends
        HeadersPastImage,        // number: SizeOfHeaders; bound: SizeOfImage
        HeadersOverSection,      // number: SizeOfHeaders; section, bound: the section's address
        SectionPastImage,        // section, number: where it ends; bound: SizeOfImage
        SectionPastFile,  // section, number: where its raw data ends; bound: the file's length
    };
    // The part of the file in which a name or list failed.
    enum class Part { File, ImportTable, ImportsFrom, DelayTable, DelayedImportsFrom, ExportTable };
    Kind kind = Kind::None;
    Part part = Part::File;
    std::uint64_t number = 0;
    std::string dll;  // ImportsFrom, DelayedImportsFrom: the DLL whose imports failed
    std::uint64_t bound = 0;
    std::string section;  // the section's name, as written

    bool empty() const { return kind == Kind::None; }
};

struct PeTables {
    PeImage image;            // the same as ReadPeImage gives
    std::int32_t status = 0;  // the system's reason the file could not be read, or 0
    // Empty when everything the loader needs (headers, sections, imports,
    // exports) was read; otherwise what could not be read and why.
    PeReason cannotRead;
    // The same for the delay-load table, which the loader reads only on a first call.
    PeReason delayCannotRead;
    // Why the loader refuses to map the file as an image, when its headers
    // say so: a section's raw data past the end of the file, a SizeOfImage
    // or SizeOfHeaders that the sections contradict. Also `cannotRead` then.
    PeReason mapFault;
    std::uint16_t magic = 0;  // kPe32Magic or kPe32PlusMagic
    bool pe32Plus = false;
    std::uint16_t subsystem = 0;
    std::uint64_t imageBase = 0;
    std::uint32_t sizeOfHeaders = 0;
    std::vector<PeDataDirectory> directories;  // as many as the header has, at most 16
    std::vector<PeSection> sections;
    std::vector<PeImportedDll> imports;
    std::vector<PeImportedDll> delayImports;
    std::string exportName;  // the name the export table gives the DLL
    std::uint32_t ordinalBase = 0;
    std::vector<PeExport> exports;
    std::vector<std::uint32_t> exportsByName;  // indices of the named exports, sorted by name
    PeVersion version;                         // an unreadable version resource is only absent
    bool versionRead = false;                  // the version resource was looked for
    bool clr = false;                          // a .NET image: its CLR header was read
    std::uint32_t clrFlags = 0;
    // What the file looks like when it is not a PE image: "empty", "text",
    // "data", or "ne-dll" for a 16-bit DLL.
    const char* notPeKind = "";
    // The headers and the section table were read whole.
    bool headersRead = false;
    // How much was read: calls to ReadBytes and bytes asked for.
    std::size_t reads = 0;
    std::uint64_t bytesRead = 0;
};

// Reads the headers and the tables of the file at `path`, as the driver
// manager of `view` sees it, in a few large reads, each part of the file
// at most once, the file opened once. Without `withVersion` the version
// resource is left unread (and `version` absent): the loader does not need
// it. `whileOpen`, when given, is called with the file before it is closed.
PeTables ReadPeTables(FileSystem& files, const std::string& path, RegView view,
                      bool withVersion = true,
                      const std::function<void(OpenedFile&)>& whileOpen = nullptr);

// The `mapFault` of the file at `path`, read from its headers and section
// table only, or why those headers cannot be read (cut short, a section
// table past the end): empty when the loader can map it, or when it is no
// PE image.
PeReason ReadPeMapFault(FileSystem& files, const std::string& path, RegView view);
// The same, from tables already read.
PeReason MapFaultOf(const PeTables& tables);

// The export of `name` (exact case), or of `ordinal`; null when there is none.
const PeExport* FindExport(const PeTables& tables, const std::string& name);
const PeExport* FindExportByOrdinal(const PeTables& tables, std::uint32_t ordinal);

// "1.2.3.4".
std::string VersionText(const std::array<std::uint16_t, 4>& version);

}  // namespace tolvane
