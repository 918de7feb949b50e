#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "odbc/DataSourceValues.h"
#include "odbc/OdbcIniFile.h"

namespace tolvane {
namespace {

struct RuleCase {
    const char* what;
    std::string name;
    std::string problem;  // empty: allowed
};

TEST(DataSourceName, FollowsOdbcsRuleAndSaysWhichPartItBreaks) {
    const std::string punctuation = "[]{}(),;?*=!@\\";
    std::vector<RuleCase> cases = {
        {"plain", "Sales", ""},
        {"spaces inside and a dash", "Sales East - 2024", ""},
        {"32 characters", std::string(32, 'x'), ""},
        {"33 characters", std::string(33, 'x'), "it is longer than 32 characters"},
        // Characters, not bytes: 32 two-byte letters are allowed.
        {"32 UTF-8 letters",
         [] {
             std::string s;
             for (int i = 0; i < 32; ++i) s += "\xC3\xA9";
             return s;
         }(),
         ""},
        {"33 UTF-8 letters",
         [] {
             std::string s;
             for (int i = 0; i < 33; ++i) s += "\xC3\xA9";
             return s;
         }(),
         "it is longer than 32 characters"},
        {"empty", "", "it is blank"},
        {"spaces only", "   ", "it is blank"},
        {"the list of data sources", "ODBC Data Sources",
         "it is the name of one of the driver manager's own keys"},
        {"the list in another case", "odbc data SOURCES",
         "it is the name of one of the driver manager's own keys"},
        {"the file data sources' key", "odbc file dsn",
         "it is the name of one of the driver manager's own keys"},
        {"ODBC itself", "Odbc", "it is the name of one of the driver manager's own keys"},
        {"ODBC with more", "ODBC Sales", ""},
        {"a trailing space", "Sales ", "it begins or ends with a space"},
        {"a leading space", " Sales", "it begins or ends with a space"},
        {"a line break", "Sal\nes", "it holds a control character"},
        {"an escape", "Sal\x1B[2Jes", "it holds \"[\", which ODBC does not allow in a name"},
        {"a tab", "Sal\tes", "it holds a control character"},
        {"a quote and a dot", "Sales \"A.B\"", ""},
    };
    for (char c : punctuation) {
        cases.push_back(
            {"punctuation", std::string("Sa") + c + "les",
             std::string("it holds \"") + c + "\", which ODBC does not allow in a name"});
    }
    for (const RuleCase& c : cases) {
        EXPECT_EQ(DataSourceNameProblem(c.name), c.problem) << c.what << ": " << c.name;
    }
}

TEST(DataSourceName, AnExistingKeyIsFoundByAnyNameThatIsAKeyOfItsOwn) {
    EXPECT_EQ(DataSourceKeyProblem("Sales (old) = 1!"), "");
    EXPECT_EQ(DataSourceKeyProblem(std::string(40, 'x')), "");
    EXPECT_EQ(DataSourceKeyProblem("Sales\\Sub"), "it holds \"\\\"");
    EXPECT_EQ(DataSourceKeyProblem("ODBC DATA SOURCES"),
              "it is the name of one of the driver manager's own keys");
    EXPECT_EQ(DataSourceKeyProblem(" "), "it is blank");
    // One key by the registry's rule, letters beyond ASCII included.
    EXPECT_TRUE(SameName("\xC3\x84pfel", "\xC3\xA4PFEL"));
    EXPECT_FALSE(SameName("\xC4\xB1", "I"));
}

TEST(DataSourceAttribute, OnlyWhatALineCanCarry) {
    const RuleCase keys[] = {
        {"plain", "Description", ""},
        {"blank", " ", "its name is blank"},
        {"Driver in any case", "driver", "\"Driver\" names the driver, not an attribute"},
        {"equals", "A=B", "its name holds \"=\""},
        {"section", "[A", "its name starts with \"[\""},
        {"comment", ";A", "its name starts with \";\""},
        {"hash", "#A", "its name starts with \"#\""},
        {"inside them", "A[;#", ""},
        {"trailing space", "A ", "its name begins or ends with a space or tab"},
        {"control", "A\x01", "its name holds a control character"},
    };
    for (const RuleCase& c : keys) {
        EXPECT_EQ(AttributeProblem(c.name, "x"), c.problem) << c.what;
    }
    const RuleCase values[] = {
        {"empty", "", ""},
        {"equals, semicolons and brackets", "a=b; [c] # d", ""},
        {"an escape", "\x1B[1m", ""},
        {"a line feed", "a\nb", "its value holds a line break"},
        {"a carriage return", "a\rb", "its value holds a line break"},
        {"a leading space", " a", "its value begins or ends with a space or tab"},
        {"a trailing tab", "a\t", "its value begins or ends with a space or tab"},
    };
    for (const RuleCase& c : values) {
        EXPECT_EQ(AttributeProblem("Key", c.name), c.problem) << c.what;
    }
}

TEST(DataSourceAttribute, OnlyAValueThatIsOneStringTravels) {
    EXPECT_EQ(ValueProblem(StringValue("Sales")), "");
    EXPECT_EQ(ValueProblem(StringValue("x", RegType::ExpandString)), "it is not REG_SZ text");
    EXPECT_EQ(ValueProblem(DwordValue(1)), "it is not REG_SZ text");
    RegistryValue unterminated{RegType::String, {'a', 'b'}};
    EXPECT_EQ(ValueProblem(unterminated), "its bytes are not one string");
    RegistryValue twoStrings{RegType::String, {'a', 0, 'b', 0}};
    EXPECT_EQ(ValueProblem(twoStrings), "its bytes are not one string");
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

TEST(OdbcIniTemplate, ReadsWhatUnixOdbcReads) {
    const std::string file =
        "\xEF\xBB\xBF; exported by hand\r\n"
        "# another comment\n"
        "\n"
        "  [ Sales ]  \r\n"
        "Driver=TopSpeed ODBC Driver\n"
        "\tDescription =  Sales data, 2024  \n"
        "Connect = a=b;c=d\n"
        "Empty =\n"
        "[Stock]\n"
        "driver = Other Driver\n"
        "Caf\xC3\xA9 = \xE2\x82\xAC";  // no line end at the end
    const std::vector<DataSourceTemplate> expected = {
        {"Sales", "TopSpeed ODBC Driver",
         Attributes{{"Description", "Sales data, 2024"}, {"Connect", "a=b;c=d"}, {"Empty", ""}}},
        {"Stock", "Other Driver", Attributes{{"Caf\xC3\xA9", "\xE2\x82\xAC"}}},
    };
    // The same text in UTF-16 after its byte-order mark, as Windows
    // PowerShell 5.1's ">" writes it (little endian), and big endian.
    const std::u16string units = text::Utf8ToUtf16(file.substr(3));
    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    for (char16_t u : units) {
        little += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        big += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
    }
    for (const std::string& bytes : {file, little, big}) {
        std::vector<DataSourceTemplate> sources;
        std::string error;
        ASSERT_TRUE(ReadTemplate(bytes, sources, error)) << error;
        EXPECT_EQ(sources, expected);
    }
}

TEST(OdbcIniTemplate, RefusesWhatItCannotReadWithTheLineAndTheReason) {
    struct Case {
        const char* what;
        std::string file;
        std::string error;
    };
    const Case cases[] = {
        {"empty", "", "the file holds no [data source] section"},
        {"only comments", "; x\n# y\n", "the file holds no [data source] section"},
        {"a value first", "A = 1\n[S]\nDriver = D\n",
         "line 1: KEY = VALUE before the first [section]"},
        {"no equals", "[S]\nDriver = D\nJunk\n",
         "line 3: neither a [section], a comment nor KEY = VALUE"},
        {"no closing bracket", "[S\nDriver = D\n", "line 1: a section name without \"]\""},
        {"text after the bracket", "[S] x\n", "line 1: a section name without \"]\""},
        {"a bad name", "[S!]\nDriver = D\n",
         "line 1: \"S!\" cannot be a data source name: it holds \"!\", which ODBC does not allow "
         "in "
         "a name"},
        {"an empty name", "[ ]\n", "line 1: \"\" cannot be a data source name: it is blank"},
        {"a section twice", "[S]\nDriver = D\n[s]\nDriver = D\n",
         "line 3: the section [s] comes twice"},
        {"no Driver before the next", "[S]\nA = 1\n[T]\nDriver = D\n",
         "line 3: the section [S] has no Driver line"},
        {"no Driver at the end", "[S]\nDriver = D\n[T]\nA = 1\n",
         "line 4: the section [T] has no Driver line"},
        {"Driver twice", "[S]\nDriver = D\nDRIVER = E\n", "line 3: Driver comes twice"},
        {"an empty Driver", "[S]\nDriver =  \n", "line 2: Driver names no driver"},
        {"a key twice", "[S]\nDriver = D\nA = 1\na = 2\n", "line 4: \"a\" comes twice"},
        {"a blank key", "[S]\nDriver = D\n = 2\n", "line 3: \"\": its name is blank"},
        {"a NUL", std::string("[S]\nDriver = D\nA = 1\0\n", 21), "line 3: a NUL byte"},
        {"a lone CR", "[S]\rDriver = D\n", "line 1: a carriage return inside the line"},
        {"Latin-1", "[S]\nDriver = D\nA = caf\xE9\n", "line 3: bytes that are not UTF-8 text"},
        {"an overlong slash", "[S]\nDriver = D\nA = \xC0\xAF\n",
         "line 3: bytes that are not UTF-8 text"},
        {"a surrogate", "[S]\nDriver = D\nA = \xED\xA0\x80\n",
         "line 3: bytes that are not UTF-8 text"},
        {"past U+10FFFF", "[S]\nDriver = D\nA = \xF4\x90\x80\x80\n",
         "line 3: bytes that are not UTF-8 text"},
        {"cut short", "[S]\nDriver = D\nA = \xE2\x82", "line 3: bytes that are not UTF-8 text"},
        {"too large", std::string(kMaxTemplateSize + 1, ';'),
         "the file is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        std::vector<DataSourceTemplate> sources;
        std::string error;
        EXPECT_FALSE(ReadTemplate(c.file, sources, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(OdbcIniTemplate, WritesCrLfLinesThatReadBackTheSame) {
    const std::vector<DataSourceTemplate> sources = {
        {"Sales", "TopSpeed ODBC Driver",
         Attributes{{"Description", "a = b; c # d"}, {"Empty", ""}}},
        {"Caf\xC3\xA9", "D", Attributes{}},
    };
    const std::string file = WriteTemplate(sources);
    EXPECT_EQ(file,
              "[Sales]\r\nDriver = TopSpeed ODBC Driver\r\nDescription = a = b; c # d\r\n"
              "Empty =\r\n\r\n[Caf\xC3\xA9]\r\nDriver = D\r\n");
    std::vector<DataSourceTemplate> back;
    std::string error;
    ASSERT_TRUE(ReadTemplate(file, back, error)) << error;
    EXPECT_EQ(back, sources);
}

}  // namespace
}  // namespace tolvane
