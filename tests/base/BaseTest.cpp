#include <gtest/gtest.h>

#include <string>

#include "base/Hex.h"
#include "base/LongPath.h"
#include "base/Machine.h"
#include "base/Names.h"
#include "base/Text.h"

namespace tolvane {
namespace {

TEST(FoldName, UpperCasesThePairsTheRegistryMatches) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc XYZ 09_", "ABC XYZ 09_"},
        {"\xC3\xA4\xC3\xB6\xC3\xBF", "\xC3\x84\xC3\x96\xC5\xB8"},  // äöÿ -> ÄÖŸ
        {"\xC5\x81\xC5\x82", "\xC5\x81\xC5\x81"},                  // Łł -> ŁŁ
        {"\xCF\x82\xCE\xB1", "\xCE\xA3\xCE\x91"},                  // ςα -> ΣΑ
        {"\xD1\x91\xD0\xB6", "\xD0\x81\xD0\x96"},                  // ёж -> ЁЖ
        {"\xEF\xBD\x81", "\xEF\xBC\xA1"},                          // full-width a -> A
        // The dotless i has no pair in Windows' names: it stays, as does
        // the capital I with a dot.
        {"\xC4\xB1", "\xC4\xB1"},
        {"\xC4\xB0", "\xC4\xB0"},
        // A byte that is no UTF-8 stays as it is; so does each byte of an
        // overlong form or an encoded surrogate.
        {"a\xC4z", "A\xC4Z"},
        {"\xE0\x80\xE1", "\xE0\x80\xE1"},
        {"\xED\xA0\x80", "\xED\xA0\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::FoldName(c.first), c.second) << c.first;
    EXPECT_TRUE(text::SameName("Sales \xC3\xA9t\xC3\xA9", "SALES \xC3\x89T\xC3\x89"));
    EXPECT_FALSE(text::SameName("\xC4\xB1", "I"));
}

TEST(Hex, DigitsPaddedInEitherCase) {
    EXPECT_EQ(text::Hex(0), "0");
    EXPECT_EQ(text::Hex(0x1B, 2), "1B");
    EXPECT_EQ(text::Hex(0x7, 2), "07");
    EXPECT_EQ(text::Hex(0xAA64, 4), "AA64");
    EXPECT_EQ(text::Hex(0x1C, 4), "001C");
    EXPECT_EQ(text::Hex(0xDEADBEEFu, 1, text::HexCase::Lower), "deadbeef");
    EXPECT_EQ(text::Hex(0xFFFFFFFFFFFFFFFFull), "FFFFFFFFFFFFFFFF");
}

TEST(MachineName, OneSpellingEach) {
    EXPECT_STREQ(machine::Name(0x014C), "x86");
    EXPECT_STREQ(machine::Name(0x8664), "x64");
    EXPECT_STREQ(machine::Name(0xAA64), "arm64");
    EXPECT_EQ(machine::Name(0x01C4), nullptr);
}

TEST(FileText, ByteOrderMarksTellTheEncoding) {
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"[A]\r\n", "[A]\r\n"},
        {"\xEF\xBB\xBF[\xC3\xA9]", "[\xC3\xA9]"},
        // What Windows PowerShell 5.1's ">" writes: UTF-16LE after FF FE.
        {std::string("\xFF\xFE[\0\xE9\0]\0\r\0\n\0", 12), "[\xC3\xA9]\r\n"},
        {std::string("\xFE\xFF\0[\0\xE9\0]", 8), "[\xC3\xA9]"},
        // A pair of surrogates is one character.
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        // Bytes without a mark go to the reader as they are.
        {"\xC4", "\xC4"},
    };
    for (const Case& c : cases) {
        std::string utf8;
        EXPECT_TRUE(text::FileTextToUtf8(c.bytes, utf8)) << c.utf8;
        EXPECT_EQ(utf8, c.utf8);
    }
    const std::string malformed[] = {
        std::string("\xFF\xFE[\0A", 5),         // half a unit at the end
        std::string("\xFF\xFE\x3D\xD8[\0", 6),  // a high surrogate alone
        std::string("\xFE\xFF\xDE\x00\0A", 6),  // a low surrogate first
        std::string("\xFF\xFE\x3D\xD8", 4),     // a high surrogate at the end
    };
    for (const std::string& bytes : malformed) {
        std::string utf8;
        EXPECT_FALSE(text::FileTextToUtf8(bytes, utf8));
    }
}

// What the system makes of a path: slashes turned, "." and ".." resolved
// (enough for the paths below); nothing for a path marked "?fail".
std::u16string FullPathOf(const std::u16string& path) {
    if (path.find(u"?fail") != std::u16string::npos) return std::u16string();
    std::u16string full = path;
    for (char16_t& c : full) {
        if (c == u'/') c = u'\\';
    }
    for (std::size_t dot; (dot = full.find(u"\\.\\")) != std::u16string::npos;) {
        full.erase(dot, 2);
    }
    return full;
}

TEST(LongPath, OnlyAnAbsolutePathPastTheLimitTakesTheLongForm) {
    // "C:\" and "\x.dll" take 9 characters of each path.
    const std::u16string at259 = u"C:\\" + std::u16string(250, u'a') + u"\\x.dll";
    const std::u16string at260 = u"C:\\" + std::u16string(251, u'a') + u"\\x.dll";
    const std::u16string name(300, u'b');
    struct Case {
        std::u16string path;
        std::u16string form;
    };
    const Case cases[] = {
        {u"C:\\d\\x.dll", u"C:\\d\\x.dll"},
        {at259, at259},
        {at260, u"\\\\?\\" + at260},
        {u"C:/" + name + u"/./x.dll", u"\\\\?\\C:\\" + name + u"\\x.dll"},
        {u"\\\\server\\share\\" + name, u"\\\\?\\UNC\\server\\share\\" + name},
        {u"\\\\?\\C:\\" + name, u"\\\\?\\C:\\" + name},
        {u"\\\\.\\C:\\" + name, u"\\\\.\\C:\\" + name},
        {name + u"\\x.dll", name + u"\\x.dll"},  // relative
        {u"\\" + name, u"\\" + name},            // the current drive's root
        {u"C:" + name, u"C:" + name},            // relative to C:'s folder
        {u"C:\\?fail\\" + name, u"C:\\?fail\\" + name},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LongPathForm(c.path, FullPathOf), c.form)
            << text::Utf16ToUtf8(c.path.substr(0, 20)) << " " << c.path.size();
    }
}

}  // namespace
}  // namespace tolvane
