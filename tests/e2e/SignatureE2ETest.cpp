// TolvaneCmd.exe and a driver's signature under Wine: an unsigned DLL, one
// signed with a throwaway certificate (which Wine trusts, where Windows says
// its root is not trusted), and the signed one changed after signing.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"
#include "tests/e2e/TolvaneCmdRun.h"

#ifndef SIGNED_DLL_FROM_TEST
#error "SIGNED_DLL_FROM_TEST: the signed test DLL relative to this test program"
#endif
#ifndef MARKED_DLL_FROM_TEST
#error "MARKED_DLL_FROM_TEST: the unsigned test DLL relative to this test program"
#endif

namespace tolvane::testing {
namespace {

using nlohmann::json;

constexpr char kName[] = "Tolvane Signature E2E";
const std::string kKey = std::string("SOFTWARE\\ODBC\\ODBCINST.INI\\") + kName;
const std::string kNameOption = std::string("--name \"") + kName + "\"";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool KeyExists() {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &k) != 0) {
        return false;
    }
    ::RegCloseKey(k);
    return true;
}

// The three DLLs in a folder of their own, and the driver removed before
// and after.
class SignatureE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string signedBytes = ReadAll(BesideThisProgram(SIGNED_DLL_FROM_TEST));
        ASSERT_GT(signedBytes.size(), 0x200u);
        dir.Write("c4otUNS.dll", ReadAll(BesideThisProgram(MARKED_DLL_FROM_TEST)));
        dir.Write("c4otSIG.dll", signedBytes);
        // A byte of the DOS stub's text: covered by the signature's digest.
        std::string changed = signedBytes;
        ASSERT_EQ(changed.substr(0x4E, 4), "This");
        changed[0x4E] = 't';
        dir.Write("c4otCHG.dll", changed);
        Cmd("remove --force " + kNameOption);
        ASSERT_FALSE(KeyExists());
    }
    void TearDown() override { Cmd("remove --force " + kNameOption); }

    CmdResult Cmd(const std::string& arguments) { return RunTolvaneCmd(arguments, dir.Path()); }
    std::string Dll(const char* file) const { return "--dll \"" + dir.File(file).string() + "\""; }

    // check --json: the document, with the exit code in `code`.
    json CheckJson(DWORD& code) {
        const CmdResult r = Cmd("check --json " + kNameOption);
        code = r.code;
        return json::parse(r.out, nullptr, false);
    }
    // This driver's row of list --json.
    json ListRow() {
        const json doc = json::parse(Cmd("list --json").out, nullptr, false);
        if (doc.is_discarded()) return json();
        for (const json& row : doc["drivers"]) {
            if (row["name"] == kName && row["view"] == "32-bit") return row;
        }
        return json();
    }

    TempDir dir;
};

TEST_F(SignatureE2E, UnsignedIsNoneAndSignedIsValidWithItsSigner) {
    ASSERT_EQ(Cmd("install " + kNameOption + " " + Dll("c4otUNS.dll")).code, 0u);
    DWORD code = 0;
    json doc = CheckJson(code);
    EXPECT_EQ(code, 0u) << doc.dump(2);
    EXPECT_EQ(doc["signature"], "none");
    EXPECT_EQ(doc["signer"], nullptr);
    EXPECT_EQ(ListRow()["signature"], "none");

    ASSERT_EQ(Cmd("install " + kNameOption + " " + Dll("c4otSIG.dll")).code, 0u);
    doc = CheckJson(code);
    EXPECT_EQ(code, 0u) << doc.dump(2);
    EXPECT_EQ(doc["signature"], "valid");
    EXPECT_EQ(doc["signer"], "Tolvane Test Signer");
    const json row = ListRow();
    EXPECT_EQ(row["signature"], "valid");
    EXPECT_EQ(row["signer"], "Tolvane Test Signer");
    const CmdResult plain = Cmd("check " + kNameOption);
    EXPECT_NE(plain.out.find("c4otSIG.dll, signed by Tolvane Test Signer\r\n"), std::string::npos)
        << plain.out;
}

TEST_F(SignatureE2E, ChangedAfterSigningIsRefusedUnlessForced) {
    for (const char* dryRun : {"", " --dry-run"}) {
        const CmdResult refused = Cmd("install " + kNameOption + " " + Dll("c4otCHG.dll") + dryRun);
        EXPECT_EQ(refused.code, 2u) << dryRun << refused.out << refused.err;
        EXPECT_NE(refused.err.find("was changed after it was signed by Tolvane Test Signer"),
                  std::string::npos)
            << refused.err;
        EXPECT_FALSE(KeyExists()) << dryRun;
    }

    const CmdResult forced = Cmd("install --force " + kNameOption + " " + Dll("c4otCHG.dll"));
    EXPECT_EQ(forced.code, 4u) << forced.out << forced.err;
    EXPECT_TRUE(KeyExists());
    DWORD code = 0;
    const json doc = CheckJson(code);
    EXPECT_EQ(code, 4u);
    EXPECT_EQ(doc["signature"], "invalid");
    ASSERT_EQ(doc["problems"].size(), 1u) << doc.dump(2);
    EXPECT_EQ(doc["problems"][0]["code"], "dll-signature-invalid");
}

}  // namespace
}  // namespace tolvane::testing
