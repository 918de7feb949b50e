// Which broad group can replace a file or plant beside it, from the access
// list as Windows stores it; and the places endpoint security flags.
#include <gtest/gtest.h>

#include <ostream>

#include "odbc/Access.h"
#include "platform/sim/SimFileSystem.h"

namespace tolvane {
namespace {

using Type = AccessEntry::Type;

constexpr char kEveryone[] = "S-1-1-0";
constexpr char kUsers[] = "S-1-5-32-545";
constexpr std::uint8_t kInheritOnly = 0x0B;  // object, container, inherit only

// Administrators and SYSTEM full control, Users read and execute, then `more`.
AccessList Safe(std::vector<AccessEntry> more = {}) {
    AccessList a = sim::SimFileSystem::SafeAccess();
    a.entries.insert(a.entries.end(), more.begin(), more.end());
    return a;
}

struct DaclCase {
    const char* what;
    AccessList access;
    AccessRole role;
    std::string group;  // empty: no broad group can
    std::string right;
};
void PrintTo(const DaclCase& c, std::ostream* os) { *os << c.what; }

class Dacl : public ::testing::TestWithParam<DaclCase> {};

TEST_P(Dacl, FirstBroadGroupAndRight) {
    const DaclCase& c = GetParam();
    const Exposure x = Exposed(c.access, c.role);
    EXPECT_EQ(x.exposed, !c.group.empty());
    EXPECT_EQ(x.group, c.group);
    EXPECT_EQ(x.right, c.right);
}

AccessList Owned(const std::string& owner, std::vector<AccessEntry> more = {}) {
    AccessList a = Safe(std::move(more));
    a.owner = owner;
    return a;
}

AccessList NoDacl() {
    AccessList a;
    a.hasDacl = false;
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dacl,
    ::testing::Values(
        DaclCase{"Windows' own rights", Safe(), AccessRole::Folder, "", ""},
        DaclCase{"Wine's others' write bit on a folder",
                 Safe({{Type::Allow, 0, 0x1301FF, kEveryone}}), AccessRole::Folder, "Everyone",
                 "add file"},
        DaclCase{"the same on a file", Safe({{Type::Allow, 0, 0x1301FF, kEveryone}}),
                 AccessRole::File, "Everyone", "write data"},
        DaclCase{"a deny before the allow wins",
                 Safe({{Type::Deny, 0, 0xD0046, kEveryone}, {Type::Allow, 0, 0x1F01FF, kEveryone}}),
                 AccessRole::Folder, "", ""},
        DaclCase{"an allow before the deny wins",
                 Safe({{Type::Allow, 0, 0x2, kUsers}, {Type::Deny, 0, 0x2, kUsers}}),
                 AccessRole::File, "Users", "write data"},
        DaclCase{"a deny for Everyone stops every group",
                 Safe({{Type::Deny, 0, 0xD0046, kEveryone}, {Type::Allow, 0, 0x1301BF, kUsers}}),
                 AccessRole::Folder, "", ""},
        DaclCase{"a deny of one right leaves the next",
                 Safe({{Type::Deny, 0, 0x2, kUsers}, {Type::Allow, 0, 0x1301BF, kUsers}}),
                 AccessRole::Folder, "Users", "add subfolder"},
        DaclCase{"an inherit-only entry gives the folder nothing",
                 Safe({{Type::Allow, kInheritOnly, 0x1301BF, "S-1-5-11"}}), AccessRole::Folder, "",
                 ""},
        DaclCase{"the same entry inherited gives it Modify",
                 Safe({{Type::Allow, 0x13, 0x1301BF, "S-1-5-11"}}), AccessRole::Folder,
                 "Authenticated Users", "add file"},
        DaclCase{"generic write", Safe({{Type::Allow, 0, 0x40000000, "S-1-5-4"}}), AccessRole::File,
                 "INTERACTIVE", "generic write"},
        DaclCase{"generic all", Safe({{Type::Allow, 0, 0x10000000, "S-1-5-32-546"}}),
                 AccessRole::File, "Guests", "generic all"},
        DaclCase{"full control", Safe({{Type::Allow, 0, 0x1F01FF, "S-1-5-7"}}), AccessRole::File,
                 "Anonymous", "full control"},
        DaclCase{"write owner alone", Safe({{Type::Allow, 0, 0x80000, kUsers}}), AccessRole::File,
                 "Users", "write owner"},
        DaclCase{"a domain's users",
                 Safe({{Type::Allow, 0, 0x2, "S-1-5-21-1004336348-1177238915-682003330-513"}}),
                 AccessRole::Folder, "Domain Users", "add file"},
        DaclCase{"a domain's admins are no broad group",
                 Safe({{Type::Allow, 0, 0x1F01FF, "S-1-5-21-1-2-3-512"}}), AccessRole::Folder, "",
                 ""},
        DaclCase{"a user of the domain is no broad group",
                 Safe({{Type::Allow, 0, 0x1F01FF, "S-1-5-21-1-2-3-1001"}}), AccessRole::Folder, "",
                 ""},
        DaclCase{"read and execute only", Safe({{Type::Allow, 0, 0x1200A9, kEveryone}}),
                 AccessRole::Folder, "", ""},
        DaclCase{"an entry of another kind is passed over",
                 Safe({{Type::Other, 0, 0x1F01FF, kEveryone}}), AccessRole::Folder, "", ""},
        DaclCase{"the drive root's create-folders entry, on a folder above",
                 Safe({{Type::Allow, 0, 0x4, "S-1-5-11"}}), AccessRole::FolderAbove, "", ""},
        DaclCase{"the same on the folder that holds the file",
                 Safe({{Type::Allow, 0, 0x4, "S-1-5-11"}}), AccessRole::Folder,
                 "Authenticated Users", "add subfolder"},
        DaclCase{"delete child on a folder above", Safe({{Type::Allow, 0, 0x40, kEveryone}}),
                 AccessRole::FolderAbove, "Everyone", "delete child"},
        DaclCase{"an owner that is a broad group", Owned(kUsers), AccessRole::File, "Users",
                 "write DAC as owner"},
        DaclCase{"OWNER RIGHTS takes the owner's right away",
                 Owned(kUsers, {{Type::Allow, 0, 0x1200A9, "S-1-3-4"}}), AccessRole::File, "", ""},
        DaclCase{"a NULL DACL", NoDacl(), AccessRole::File, "Everyone", "full control, no DACL"}));

TEST(Plantable, AddFileOrTheRightToGrantIt) {
    EXPECT_FALSE(Plantable(Safe({{Type::Allow, 0, 0x4, "S-1-5-11"}})).exposed);
    EXPECT_FALSE(Plantable(Safe({{Type::Allow, 0, 0x10040, kEveryone}})).exposed);
    EXPECT_EQ(Plantable(Safe({{Type::Allow, 0, 0x2, kUsers}})).right, "add file");
    EXPECT_EQ(Plantable(Safe({{Type::Allow, 0, 0x40000, kUsers}})).right, "write DAC");
}

TEST(FlaggedLocation, TheRulesPlacesInAnyCase) {
    const struct {
        const char* path;
        const char* location;
    } cases[] = {
        {"C:\\ProgramData\\TopSpeed\\c4otSDX.dll", ":\\ProgramData\\"},
        {"d:/programdata/c4otSDX.dll", ":\\ProgramData\\"},
        {"C:\\Users\\ann\\AppData\\Local\\Temp\\x.dll", "\\AppData\\Local\\Temp\\"},
        {"C:\\Windows\\System32\\spool\\drivers\\color\\x.dll",
         ":\\Windows\\System32\\spool\\drivers\\color\\"},
        {"C:\\Windows\\Registration\\CRMLog.dll", ":\\Windows\\Registration\\CRMLog"},
        {"C:\\ProgramDataX\\c4otSDX.dll", nullptr},
        {"C:\\Program Files (x86)\\TopSpeed\\c4otSDX.dll", nullptr},
        {"C:\\TopSpeed\\c4otSDX.dll", nullptr},
    };
    for (const auto& c : cases) {
        const char* found = FlaggedLocation(c.path);
        EXPECT_EQ(found == nullptr ? std::string("none") : found,
                  c.location == nullptr ? std::string("none") : c.location)
            << c.path;
    }
}

TEST(IcaclsFix, FolderFileAndOwner) {
    Exposure everyone{true, kEveryone, "Everyone", "add file"};
    EXPECT_EQ(IcaclsFix("C:\\TopSpeed", true, everyone),
              "icacls \"C:\\TopSpeed\" /inheritance:r /remove:g *S-1-1-0 /grant:r "
              "*S-1-5-32-544:(OI)(CI)F *S-1-5-18:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX");
    Exposure owner{true, kUsers, "Users", "write DAC as owner"};
    EXPECT_EQ(IcaclsFix("C:\\TopSpeed\\c4otSDX.dll", false, owner),
              "icacls \"C:\\TopSpeed\\c4otSDX.dll\" /inheritance:r /grant:r *S-1-5-32-544:F "
              "*S-1-5-18:F *S-1-5-32-545:RX & icacls \"C:\\TopSpeed\\c4otSDX.dll\" /setowner "
              "*S-1-5-32-544");
}

}  // namespace
}  // namespace tolvane
