// The state file: what it reads (UTF-8 or UTF-16, comments, any case),
// that what it writes reads back the same, and each fault with its line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "odbc/StateFile.h"

namespace tolvane {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

const std::vector<StateSection> kState = {
    {StateKind::Driver, StateScope::Bits32, "TopSpeed ODBC Driver",
     Values{{"Driver", "C:\\TopSpeed\\c4otSDX.dll"},
            {"Setup", "C:\\TopSpeed\\c4otSDX.dll"},
            {"APILevel", "1"},
            {"Empty", ""}}},
    {StateKind::Driver, StateScope::Bits64, "Other [x64]",
     Values{{"Driver", "%ProgramFiles%\\Other\\other64.dll"}}},
    {StateKind::DataSource, StateScope::Bits32, "Accounts",
     Values{{"Driver", "TopSpeed ODBC Driver"}, {"Database", "C:\\Data\\a = b; c"}}},
    {StateKind::DataSource, StateScope::Bits64, "Accounts", Values{{"Driver", "Other [x64]"}}},
    {StateKind::DataSource, StateScope::User, "Caf\xC3\xA9",
     Values{{"Driver", "TopSpeed ODBC Driver"}}},
    {StateKind::RemoveDriver, StateScope::Bits64, "Old Driver", {}},
    {StateKind::RemoveDataSource, StateScope::Bits32, "Old Accounts", {}},
    {StateKind::RemoveDataSource, StateScope::User, "Gone", {}},
};

TEST(StateFile, WritesCrLfSectionsThatReadBackTheSame) {
    const std::string file = WriteStateFile(kState);
    const std::string start =
        "; TolvaneCmd state\r\n\r\n[Driver 32-bit: TopSpeed ODBC Driver]\r\n"
        "Driver = C:\\TopSpeed\\c4otSDX.dll\r\n";
    EXPECT_EQ(file.substr(0, start.size()), start);
    EXPECT_NE(file.find("\r\nEmpty =\r\n\r\n[Driver 64-bit: Other [x64]]\r\n"), std::string::npos);
    EXPECT_NE(file.find("\r\n[Remove User Data Source: Gone]\r\n"), std::string::npos);
    // UTF-8 as written, and the same text in UTF-16 after its byte-order mark.
    const std::u16string units = text::Utf8ToUtf16(file);
    std::string little = "\xFF\xFE";
    for (char16_t u : units) little += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    for (const std::string& bytes : {file, little}) {
        std::vector<StateSection> back;
        std::string error;
        ASSERT_TRUE(ReadStateFile(bytes, back, error)) << error;
        EXPECT_EQ(back, kState);
        EXPECT_EQ(WriteStateFile(back), file);
    }
}

TEST(StateFile, ReadsCommentsSpacesAndADriverLineAnywhere) {
    std::vector<StateSection> read;
    std::string error;
    ASSERT_TRUE(
        ReadStateFile("# mine\n  [Data Source 32-bit:   Sales ]  \r\nA = 1\n"
                      "; Driver last\n  driver=D  \n[Remove Driver 32-bit: E]\n",
                      read, error))
        << error;
    const std::vector<StateSection> expected = {
        {StateKind::DataSource, StateScope::Bits32, "Sales", Values{{"driver", "D"}, {"A", "1"}}},
        {StateKind::RemoveDriver, StateScope::Bits32, "E", {}}};
    EXPECT_EQ(read, expected);
}

TEST(StateFile, RefusesWhatItCannotReadWithTheLineAndTheReason) {
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    };
    const std::string kinds =
        "is no [Driver 32-bit|64-bit: NAME], [Data Source 32-bit|64-bit: NAME], [User Data "
        "Source: NAME] or a Remove of one";
    const Case cases[] = {
        {"empty", "; x\n", "the file holds no section"},
        {"an odbc.ini section", "[Sales]\nDriver = D\n", "line 1: [Sales] " + kinds},
        {"no view", "[Driver: D]\nDriver = x.dll\n", "line 1: [Driver: D] " + kinds},
        {"a user driver", "[User Driver: D]\n", "line 1: [User Driver: D] " + kinds},
        {"no colon", "[Driver 32-bit D]\n", "line 1: [Driver 32-bit D] " + kinds},
        {"kind in lower case", "[driver 32-bit: D]\n", "line 1: [driver 32-bit: D] " + kinds},
        {"the line rules", "[Driver 32-bit: D\n", "line 1: a section name without \"]\""},
        {"a bad data source name", "[User Data Source: S!]\nDriver = D\n",
         "line 1: \"S!\" cannot be a data source name: it holds \"!\", which ODBC does not allow "
         "in a name"},
        {"a driver's own key", "[Remove Driver 64-bit: ODBC Drivers]\n",
         "line 1: \"ODBC Drivers\" cannot be a driver name: it holds a backslash, is too long or "
         "is one of the driver manager's own keys"},
        {"a blank driver name", "[Driver 32-bit: ]\n",
         "line 1: \"\" cannot be a driver name: it is blank"},
        {"a name twice", "[Driver 32-bit: D]\nDriver = x.dll\n[Remove Driver 32-bit: d]\n",
         "line 3: [Remove Driver 32-bit: d] names what [Driver 32-bit: D] names"},
        {"a data source twice", "[User Data Source: S]\nDriver = D\n[Remove User Data Source: s]\n",
         "line 3: [Remove User Data Source: s] names what [User Data Source: S] names"},
        {"a driver without Driver", "[Driver 32-bit: D]\nSetup = x.dll\n[Driver 64-bit: D]\n",
         "line 3: the section [Driver 32-bit: D] has no Driver line"},
        {"a data source without Driver at the end", "[Data Source 64-bit: S]\nA = 1\n",
         "line 2: the section [Data Source 64-bit: S] has no Driver line"},
        {"a usage count", "[Driver 32-bit: D]\nDriver = x.dll\nUsageCount = 1\n",
         "line 3: \"UsageCount\": install keeps the usage count; leave it out"},
        {"an empty DLL", "[Driver 32-bit: D]\nDriver =\n", "line 2: \"Driver\": it names no DLL"},
        {"a value twice", "[Driver 32-bit: D]\nDriver = x.dll\nDRIVER = y.dll\n",
         "line 3: \"DRIVER\" comes twice"},
        {"a bad driver name in a data source", "[User Data Source: S]\nDriver = a\\b\n",
         "line 2: \"Driver\": the driver's name: it holds a backslash, is too long or is one of "
         "the driver manager's own keys"},
        {"a bad attribute", "[User Data Source: S]\nDriver = D\n#x = 1\n[x = 1\n",
         "line 4: a section name without \"]\""},
        {"a line in a removal", "[Remove Data Source 32-bit: S]\nDriver = D\n",
         "line 2: the section [Remove Data Source 32-bit: S] takes no lines"},
    };
    for (const Case& c : cases) {
        std::vector<StateSection> sections;
        std::string error;
        EXPECT_FALSE(ReadStateFile(c.file, sections, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(sections.empty()) << c.what;
    }
}

}  // namespace
}  // namespace tolvane
