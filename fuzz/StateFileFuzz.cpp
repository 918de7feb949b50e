// The state file reader: any bytes give sections or an error that says what
// is wrong, never both; what was read obeys the rules apply relies on; and
// the file written from it reads back the same, and writes the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "odbc/DataSourceValues.h"
#include "odbc/StateFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tolvane::StateKind;
    using tolvane::StateSection;
    const std::string bytes = tolvane::fuzz::Bytes(data, size);
    std::vector<StateSection> sections;
    std::string error;
    if (!tolvane::ReadStateFile(bytes, sections, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(sections.empty());
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(!sections.empty());
    for (const StateSection& s : sections) {
        const bool driver = s.kind == StateKind::Driver || s.kind == StateKind::RemoveDriver;
        FUZZ_CHECK(driver ? tolvane::StateDriverNameProblem(s.name).empty()
                          : tolvane::DataSourceNameProblem(s.name).empty());
        FUZZ_CHECK(!driver || s.scope != tolvane::StateScope::User);
        const bool removal =
            s.kind == StateKind::RemoveDriver || s.kind == StateKind::RemoveDataSource;
        if (removal) {
            FUZZ_CHECK(s.values.empty());
            continue;
        }
        FUZZ_CHECK(tolvane::StateValue(s, "Driver") != nullptr);
        for (const auto& v : s.values) {
            const bool driverName =
                s.kind == StateKind::DataSource && tolvane::SameName(v.first, "Driver");
            FUZZ_CHECK(driverName ? tolvane::StateDriverNameProblem(v.second).empty()
                       : s.kind == StateKind::Driver
                           ? tolvane::DriverValueProblem(v.first, v.second).empty()
                           : tolvane::AttributeProblem(v.first, v.second).empty());
        }
    }
    const std::string written = tolvane::WriteStateFile(sections);
    std::vector<StateSection> again;
    FUZZ_CHECK(tolvane::ReadStateFile(written, again, error));
    FUZZ_CHECK(again == sections);
    FUZZ_CHECK(tolvane::WriteStateFile(again) == written);
    return 0;
}
