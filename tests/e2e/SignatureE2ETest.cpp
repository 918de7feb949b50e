// TolvaneCmd.exe and a driver's signature under Wine: an unsigned DLL, one
// signed with a throwaway certificate (which Wine trusts, where Windows says
// its root is not trusted), and the signed one changed after signing.
#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/SignedDlls.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"
#include "tests/e2e/TolvaneCmdRun.h"

namespace tolvane::testing {
namespace {

using nlohmann::json;

constexpr char kName[] = "Tolvane Signature E2E";
const std::string kKey = std::string("SOFTWARE\\ODBC\\ODBCINST.INI\\") + kName;
const std::string kNameOption = std::string("--name \"") + kName + "\"";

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
        ASSERT_NO_FATAL_FAILURE(
            testing::WriteSignatureCases(dir, "c4otUNS.dll", "c4otSIG.dll", "c4otCHG.dll"));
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
