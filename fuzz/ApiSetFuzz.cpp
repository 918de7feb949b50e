// The API set schema reader: any bytes give a schema or a reason, never
// both; every set read has a name that its key starts, and a host found
// for any importer is one of the set's values.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "odbc/ApiSets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const tolvane::ApiSetSchema schema = tolvane::ParseApiSetSchema(bytes);
    FUZZ_CHECK(schema.read == schema.reason.empty());
    if (!schema.read) {
        FUZZ_CHECK(schema.sets.empty());
        return 0;
    }
    for (const auto& [key, set] : schema.sets) {
        FUZZ_CHECK(set.name.compare(0, key.size(), key) == 0);
        if (key.find_first_of("\\/") != std::string::npos) continue;  // no file name
        for (const std::string& importer : {std::string(), std::string("c4otsdx.dll")}) {
            // Any version of the set finds it.
            const tolvane::ApiSetHost host = tolvane::HostOf(schema, key + "-9", importer);
            FUZZ_CHECK(host.inSchema);
            if (host.host.empty()) continue;
            bool listed = false;
            for (const auto& value : set.values) listed = listed || value.host == host.host;
            FUZZ_CHECK(listed);
        }
    }
    return 0;
}
