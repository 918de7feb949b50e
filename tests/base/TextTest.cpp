#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/Text.h"

namespace tolvane::text {
namespace {

TEST(Text, TrimRightKeepsLeadingSpaces) {
    EXPECT_EQ(TrimRight("  abc   "), "  abc");
    EXPECT_EQ(TrimRight("   "), "");
    EXPECT_EQ(TrimRight(""), "");
}

TEST(Text, BlankIsEmptyOrSpaces) {
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" a "));
}

TEST(Text, UpperChangesOnlyLetters) { EXPECT_EQ(Upper("abz ÄÖ 09_"), "ABZ ÄÖ 09_"); }

TEST(Text, ToNumberAcceptsOnlyWholeNumbers) {
    struct Case {
        const char* text;
        long long value;
    };
    const Case cases[] = {
        {"300", 300}, {" -12 ", -12}, {"+7", 7},  {"", 0},  {"Yes", 0},
        {"12a", 0},   {"-", 0},       {"1 2", 0}, {"0", 0}, {"2147483648", 2147483648LL}};
    for (const Case& c : cases) EXPECT_EQ(ToNumber(c.text), c.value) << c.text;
}

TEST(Text, MessageBoxTextBreaksLinesAtBars) {
    EXPECT_EQ(MessageBoxText("Error in ShellClass.||(5) x"), "Error in ShellClass.\r\n\r\n(5) x");
}

TEST(Text, Utf8AndUtf16RoundTrip) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"", u""},
        {"TopSpeed", u"TopSpeed"},
        {"Caf\xC3\xA9 \xE2\x82\xAC", u"Caf\u00E9 \u20AC"},
        {"\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x90", u"\u30C9\u30E9\u30A4\u30D0"},
        {"\xF0\x9F\x98\x80!", u"\xD83D\xDE00!"},  // outside the BMP: a surrogate pair
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.first), c.second) << c.first;
        EXPECT_EQ(Utf16ToUtf8(c.second), c.first) << c.first;
        EXPECT_TRUE(IsUtf8(c.first)) << c.first;
    }
}

TEST(Text, MalformedUtf8BecomesOneReplacementPerByte) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"Treiber \xC4", u"Treiber \xFFFD"},                // a cp1252 byte
        {"\xC3", u"\xFFFD"},                                // cut short at the end
        {"a\xE3\x83z", u"a\xFFFD\xFFFDz"},                  // cut short inside
        {"\xC0\x80", u"\xFFFD\xFFFD"},                      // overlong
        {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},            // overlong "/"
        {"\xF0\x80\x80\xAF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // overlong "/"
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
        {"\x80x", u"\xFFFDx"},                              // a lone continuation
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.first), c.second) << c.first;
        EXPECT_FALSE(IsUtf8(c.first)) << c.first;
    }
    EXPECT_TRUE(IsUtf8("\xEF\xBF\xBD"));  // U+FFFD itself is a character
}

TEST(Text, LoneSurrogatesBecomeReplacements) {
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(u"x\xDC00"), "x\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // the wrong order
    EXPECT_EQ(Utf16ToUtf8(u"\xD800"), "\xEF\xBF\xBD");
}

TEST(Text, LengthsAndCutsCountUtf16Units) {
    const std::string zhe = "\xD0\x96";            // one unit
    const std::string smile = "\xF0\x9F\x98\x80";  // two units
    EXPECT_EQ(Utf16Length(zhe + zhe + zhe), 3u);
    EXPECT_EQ(Utf16Length("a" + smile), 3u);
    EXPECT_EQ(Utf16Length("\xC4"), 1u);
    EXPECT_EQ(CutUtf16("a" + smile + "b", 2), "a");  // never half a pair
    EXPECT_EQ(CutUtf16("a" + smile + "b", 3), "a" + smile);
    EXPECT_EQ(CutUtf16(zhe + zhe, 1), zhe);  // never half a character
    EXPECT_EQ(CutUtf16("abc", 10), "abc");
}

}  // namespace
}  // namespace tolvane::text
