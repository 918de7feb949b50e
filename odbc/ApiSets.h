// The names the loader does not look for as files: API sets, which the
// machine's schema maps to the DLL that hosts them, and the Visual C++ 2005
// and 2008 run times, which are side-by-side assemblies under WinSxS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tolvane {

// An "api-ms-win-..." or "ext-ms-win-..." name (any case, with or without
// ".dll"): one the loader takes from the API set schema.
bool IsApiSetName(const std::string& name);
// An API set of the Universal C Runtime: "api-ms-win-crt-...".
bool IsCrtApiSetName(const std::string& name);

// The API set schema as version 6 lays it out (Windows 10 and later, and
// Wine): a header, a table of entries each naming a set and its values,
// and the names and values in UTF-16, all at offsets from the header.
struct ApiSetSchema {
    bool read = false;   // a version 6 schema was read
    std::string reason;  // when not: why
    struct Value {
        std::string importer;  // lower case; empty for the default value
        std::string host;      // the DLL that hosts the set; empty: none here
    };
    struct Set {
        std::string name;           // lower case, without ".dll"
        std::vector<Value> values;  // the default first, as stored
    };
    // By the part of the name that the loader matches: up to its last
    // hyphen, so that "-l1-1-0" and "-l1-1-1" find the same set.
    std::map<std::string, Set> sets;
};

// The schema in the bytes of an ".apiset" section. No offset, length or
// count read is trusted: each is checked against the bytes and caps.
ApiSetSchema ParseApiSetSchema(const std::vector<std::uint8_t>& bytes);

// Where an API set leads for the module `importer` (a file name): the value
// whose name is the importer, else the default value.
struct ApiSetHost {
    bool inSchema = false;  // the schema has the set
    std::string host;       // its host for the importer; empty: the set has none here
};
ApiSetHost HostOf(const ApiSetSchema& schema, const std::string& name, const std::string& importer);

// The side-by-side assembly that holds a Visual C++ 2005 or 2008 DLL
// (msvcr80.dll, msvcp90.dll, msvcm90.dll, atl80.dll, mfc90u.dll,
// mfcm90.dll ...): its WinSxS folder name's start for the machine
// ("x86_microsoft.vc90.crt_"), and the run time's year; both empty for
// any other name.
struct SideBySideAssembly {
    std::string folderPrefix;
    std::string year;  // "2005", "2008"
};
SideBySideAssembly SideBySideOf(const std::string& file, bool x64);

}  // namespace tolvane
