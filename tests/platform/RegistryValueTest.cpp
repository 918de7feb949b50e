// Registry values as Windows stores them, and the sim registry's record of
// the calls it answered.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/sim/SimRegistry.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RegistryValue, StringsAreUtf16WithTheirZeroCharacter) {
    const std::pair<std::string, Bytes> cases[] = {
        {"", {0, 0}},
        {"Ab", {'A', 0, 'b', 0, 0, 0}},
        {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0, 0xAC, 0x20, 0, 0}},  // é€
        {"\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE, 0, 0}},   // a surrogate pair
        {"\xC4", {0xFD, 0xFF, 0, 0}},                           // not UTF-8: U+FFFD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringValue(c.first), (RegistryValue{RegType::String, c.second})) << c.first;
    }
    EXPECT_EQ(StringValue("x", RegType::ExpandString).type, RegType::ExpandString);
}

TEST(RegistryValue, TextIsReadUpToTheFirstZeroCharacterWhateverTheBytes) {
    const std::pair<Bytes, std::string> cases[] = {
        {{}, ""},
        {{'a', 0, 0, 0, 'b', 0, 0, 0}, "a"},            // the first zero ends it
        {{'a', 0, 'b', 0}, "ab"},                       // no zero at all
        {{'a', 0, 'b'}, "a\xEF\xBF\xBD"},               // half a character
        {{'a', 0, 0}, "a"},                             // half a zero
        {{0x00, 0xD8, 'x', 0, 0, 0}, "\xEF\xBF\xBDx"},  // a lone surrogate
        {{0x3D, 0xD8, 0x00, 0xDE, 0, 0}, "\xF0\x9F\x98\x80"},
        {{0, 0x01}, "\xC4\x80"},  // U+0100: a zero byte inside a character ends nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValueText(RegistryValue{RegType::String, c.first}), c.second) << c.second;
    }
}

TEST(SimRegistry, RecordsEachSetAndGetWithItsViewAndStatus) {
    sim::SimRegistry r;
    r.FailNth(sim::SimRegOp::Set, 2, 1234);
    RegistryValue got;
    EXPECT_EQ(r.SetValue(RegView::Native, RegRoot::LocalMachine, "A", "v", StringValue("1")), 0);
    EXPECT_EQ(r.SetValue(RegView::Bits64, RegRoot::LocalMachine, "A", "w", StringValue("2")), 1234);
    EXPECT_EQ(r.GetValue(RegView::Bits32, RegRoot::LocalMachine, "A", "v", got), 0);
    EXPECT_EQ(r.GetValue(RegView::Bits64, RegRoot::LocalMachine, "A", "w", got), 2);
    ASSERT_EQ(r.calls.size(), 4u);
    EXPECT_EQ(r.calls[0].op, sim::SimRegOp::Set);
    EXPECT_EQ(r.calls[0].view, RegView::Native);
    EXPECT_EQ(r.calls[1].status, 1234);
    EXPECT_EQ(r.calls[1].view, RegView::Bits64);
    EXPECT_EQ(r.calls[2].op, sim::SimRegOp::Get);
    EXPECT_EQ(r.calls[2].value, StringValue("1"));
    EXPECT_EQ(r.calls[3].status, 2);
    EXPECT_EQ(r.Find(RegView::Bits64, RegRoot::LocalMachine, "A", "w"), nullptr);
}

TEST(SimRegistry, DumpShowsStringsAsTextAndAnyOtherBytesAsBytes) {
    sim::SimRegistry a;
    a.Set(RegView::Bits32, RegRoot::LocalMachine, "K", "Name", StringValue("Caf\xC3\xA9"));
    a.Set(RegView::Bits32, RegRoot::LocalMachine, "K", "Count", DwordValue(2));
    const std::string dump = a.Dump();
    EXPECT_NE(dump.find("Name 1: \"Caf\xC3\xA9\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("Count 4: 2 0 0 0"), std::string::npos) << dump;
    // Bytes that the text would not give back show as bytes, so two
    // registries that differ in any byte never dump alike.
    sim::SimRegistry b;
    b.Set(RegView::Bits32, RegRoot::LocalMachine, "K", "Name",
          RegistryValue{RegType::String, {'C', 0, 'a', 0, 'f', 0, 0xE9, 0}});
    b.Set(RegView::Bits32, RegRoot::LocalMachine, "K", "Count", DwordValue(2));
    EXPECT_NE(b.Dump(), dump);
    EXPECT_NE(b.Dump().find("Name 1: 67 0 97 0 102 0 233 0"), std::string::npos) << b.Dump();
}

// The sim's keys and values match names as the registry does: beyond
// ASCII, but the dotless i is not I.
TEST(SimRegistryNames, KeysAndValuesMatchInTheRegistrysCase) {
    sim::SimRegistry registry;
    const RegistryValue one = DwordValue(1);
    ASSERT_EQ(registry.SetValue(RegView::Bits32, RegRoot::LocalMachine, "SOFTWARE\\\xC3\x84pfel",
                                "\xC3\xA9t\xC3\xA9", one),
              0);
    RegistryValue read;
    EXPECT_EQ(registry.GetValue(RegView::Bits32, RegRoot::LocalMachine, "software\\\xC3\xA4PFEL",
                                "\xC3\x89T\xC3\x89", read),
              0);
    EXPECT_EQ(read, one);
    ASSERT_EQ(
        registry.SetValue(RegView::Bits32, RegRoot::LocalMachine, "SOFTWARE\\\xC4\xB1", "", one),
        0);
    EXPECT_EQ(registry.GetValue(RegView::Bits32, RegRoot::LocalMachine, "SOFTWARE\\I", "", read),
              2);
}

}  // namespace
}  // namespace tolvane
