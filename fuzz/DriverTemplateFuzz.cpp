// The drivers' template reader: any bytes give drivers or an error that says
// what is wrong, never both; what was read obeys install's rules; and the
// template written from it reads back as the same drivers and the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "odbc/DriverTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tolvane::DriverTemplate;
    const std::string bytes = tolvane::fuzz::Bytes(data, size);
    std::vector<DriverTemplate> drivers;
    std::string error;
    const bool read = tolvane::ReadDriverTemplate(bytes, drivers, error);
    if (!read) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(drivers.empty());
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(!drivers.empty());
    for (const DriverTemplate& d : drivers) {
        FUZZ_CHECK(tolvane::DriverSectionProblem(d.name).empty());
        FUZZ_CHECK(tolvane::DriverPathProblem(d.driver).empty());
        FUZZ_CHECK(d.setup.empty() || tolvane::DriverPathProblem(d.setup).empty());
        for (const auto& a : d.attributes) {
            FUZZ_CHECK(tolvane::DriverAttributeProblem(a.first, a.second).empty());
        }
    }
    const std::string written = tolvane::WriteDriverTemplate(drivers);
    std::vector<DriverTemplate> again;
    FUZZ_CHECK(tolvane::ReadDriverTemplate(written, again, error));
    FUZZ_CHECK(again == drivers);
    FUZZ_CHECK(tolvane::WriteDriverTemplate(again) == written);
    return 0;
}
