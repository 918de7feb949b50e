// The drivers' template: odbc.ini's line rules (tested with the data source
// template), a driver's section, its Driver and Setup paths and install's
// rules for each attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "odbc/DriverTemplate.h"

namespace tolvane {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

TEST(DriverTemplate, ReadsSectionsPathsAndAttributes) {
    const std::string file =
        "; exported\r\n"
        "[ TopSpeed ODBC Driver ]\r\n"
        "driver = %ProgramFiles%\\TopSpeed\\c4otSDX.dll\r\n"
        "SETUP = C:\\TopSpeed\\c4otSTP.dll\r\n"
        "APILevel = 2\r\n"
        "FileExtns =\r\n"
        "CPTimeout = 60\r\n"
        "\r\n"
        "[Other]\n"
        "Driver = C:\\Other\\other.dll";
    const std::vector<DriverTemplate> expected = {
        {"TopSpeed ODBC Driver", "%ProgramFiles%\\TopSpeed\\c4otSDX.dll",
         "C:\\TopSpeed\\c4otSTP.dll",
         Attributes{{"APILevel", "2"}, {"FileExtns", ""}, {"CPTimeout", "60"}}},
        {"Other", "C:\\Other\\other.dll", "", Attributes{}},
    };
    // The line rules are the data source template's: UTF-16 after its mark too.
    std::string little = "\xFF\xFE";
    for (char16_t u : text::Utf8ToUtf16(file)) {
        little += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    }
    for (const std::string& bytes : {file, little}) {
        std::vector<DriverTemplate> drivers;
        std::string error;
        ASSERT_TRUE(ReadDriverTemplate(bytes, drivers, error)) << error;
        EXPECT_EQ(drivers, expected);
    }
}

TEST(DriverTemplate, RefusesWhatInstallWouldRefuseWithTheLine) {
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"empty", "; nothing\n", "the file holds no [driver] section"},
        {"a value first", "Driver = D\n", "line 1: KEY = VALUE before the first [section]"},
        {"no Driver before the next", "[A]\nSetup = S\n[B]\nDriver = D\n",
         "line 3: the section [A] has no Driver line"},
        {"no Driver at the end", "[A]\nDriver = D\n[B]\nAPILevel = 1\n",
         "line 4: the section [B] has no Driver line"},
        {"Driver twice", "[A]\nDriver = D\nDRIVER = E\n", "line 3: Driver comes twice"},
        {"Setup twice", "[A]\nDriver = D\nSetup = S\nsetup = T\n", "line 4: Setup comes twice"},
        {"an empty Driver", "[A]\nDriver =\n", "line 2: Driver: it names no DLL"},
        {"a section twice", "[A]\nDriver = D\n[a]\nDriver = D\n",
         "line 3: the section [a] comes twice"},
        {"a backslash in the name", "[A\\B]\nDriver = D\n",
         "line 1: \"A\\B\" cannot be a driver's key of its own"},
        {"the driver list's own key", "[ODBC Drivers]\nDriver = D\n",
         "line 1: \"ODBC Drivers\" cannot be a driver's key of its own"},
        {"a blank name", "[ ]\nDriver = D\n", "line 1: the driver's name is blank"},
        {"UsageCount", "[A]\nDriver = D\nUsageCount = 3\n",
         "line 3: \"UsageCount\" is not an attribute --set writes: install keeps it"},
        {"a form ODBC fixes", "[A]\nDriver = D\nAPILevel = 3\n",
         "line 3: APILevel takes 0, 1 or 2, not \"3\""},
        {"an attribute twice", "[A]\nDriver = D\nX = 1\nx = 2\n", "line 4: \"x\" comes twice"},
        {"a name that starts a comment", "[A]\nDriver = D\n[B\n",
         "line 3: a section name without \"]\""},
        {"a lone CR", "[A]\rDriver = D\n", "line 1: a carriage return inside the line"},
    };
    for (const Case& c : cases) {
        std::vector<DriverTemplate> drivers;
        std::string error;
        EXPECT_FALSE(ReadDriverTemplate(c.file, drivers, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(drivers.empty()) << c.what;
    }
}

TEST(DriverTemplate, WritesCrLfLinesThatReadBackTheSame) {
    const std::vector<DriverTemplate> drivers = {
        {"TopSpeed ODBC Driver", "%SystemRoot%\\c4otSDX.dll", "C:\\S.dll",
         Attributes{{"APILevel", "2"}, {"Description", "a = b; c # d"}, {"FileExtns", ""}}},
        {"Caf\xC3\xA9", "D.dll", "", Attributes{}},
    };
    const std::string file = WriteDriverTemplate(drivers);
    EXPECT_EQ(
        file,
        "[TopSpeed ODBC Driver]\r\nDriver = %SystemRoot%\\c4otSDX.dll\r\nSetup = C:\\S.dll\r\n"
        "APILevel = 2\r\nDescription = a = b; c # d\r\nFileExtns =\r\n\r\n"
        "[Caf\xC3\xA9]\r\nDriver = D.dll\r\n");
    std::vector<DriverTemplate> back;
    std::string error;
    ASSERT_TRUE(ReadDriverTemplate(file, back, error)) << error;
    EXPECT_EQ(back, drivers);
}

}  // namespace
}  // namespace tolvane
