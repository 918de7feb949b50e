// The Driver and Setup DLLs' signatures in install, check and list, against
// the sim's verifier.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "tests/console/ConsoleFixture.h"

namespace tolvane::testing {
namespace {

using nlohmann::json;

const char kSetupDll[] = "C:\\Drivers\\c4otSET.dll";
const char kMaker[] = "SoftVelocity Inc";

// The problem codes of a document's problems, in order.
json Codes(const json& problems) {
    json codes = json::array();
    for (const json& p : problems) codes.push_back(p["code"]);
    return codes;
}

// One answer of the verifier, and all that the commands make of it.
struct SignatureCase {
    const char* what;
    SignatureKind kind;
    std::uint32_t failure;  // not 0: the verifier fails with it instead
    json signature;         // the JSON field
    json signer;
    int installExit;
    int checkExit;
    json problems;      // check's codes
    std::string plain;  // check's line on the Driver DLL; empty for none
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.what; }

class SignatureTable : public ConsoleFixture,
                       public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(SignatureTable, InstallCheckAndListSayTheSame) {
    const SignatureCase& c = GetParam();
    if (c.failure != 0) {
        files.FailSignature(kDll, c.failure);
    } else {
        files.SetSignature(kDll, c.kind,
                           c.signature.is_null() || c.kind == SignatureKind::None
                               ? std::string()
                               : std::string(kMaker));
    }

    const std::string before = registry.Dump();
    EXPECT_EQ(Run({"install", "--dll", kDll}), c.installExit);
    if (c.installExit == 2) {
        EXPECT_EQ(registry.Dump(), before) << "a refused install wrote";
        Installed(registry, kTopSpeed, kDll);
    }

    EXPECT_EQ(Run({"check", "--json"}), c.checkExit);
    json doc = json::parse(out);
    EXPECT_EQ(doc["signature"], c.signature);
    EXPECT_EQ(doc["signer"], c.signer);
    EXPECT_EQ(doc["setupSignature"], nullptr) << "the Setup DLL is the Driver DLL";
    EXPECT_EQ(Codes(doc["problems"]), c.problems);

    EXPECT_EQ(Run({"list", "--json"}), 0);
    doc = json::parse(out);
    ASSERT_EQ(doc["drivers"].size(), 1u);
    EXPECT_EQ(doc["drivers"][0]["signature"], c.signature);
    EXPECT_EQ(doc["drivers"][0]["signer"], c.signer);
    EXPECT_EQ(Codes(doc["drivers"][0]["problems"]), c.problems);

    EXPECT_EQ(Run({"check"}), c.checkExit);
    if (c.plain.empty()) {
        EXPECT_EQ(out.find("Driver DLL"), std::string::npos) << out;
    } else {
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.plain);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SignatureTable,
    ::testing::Values(
        SignatureCase{"valid", SignatureKind::Valid, 0, "valid", kMaker, 0, 0, json::array(),
                      "Driver DLL C:\\Drivers\\c4otSDX.dll, signed by SoftVelocity Inc\n"},
        SignatureCase{"untrusted: installed, no problem", SignatureKind::Untrusted, 0, "untrusted",
                      kMaker, 0, 0, json::array(),
                      "Driver DLL C:\\Drivers\\c4otSDX.dll, signed by SoftVelocity Inc (not "
                      "trusted here)\n"},
        SignatureCase{"none", SignatureKind::None, 0, "none", nullptr, 0, 0, json::array(), ""},
        SignatureCase{"invalid: refused, then a problem for an administrator",
                      SignatureKind::Invalid, 0, "invalid", kMaker, 2, 4,
                      json::array({"dll-signature-invalid"}),
                      "Driver DLL C:\\Drivers\\c4otSDX.dll, signed by SoftVelocity Inc (changed "
                      "since)\n"},
        // TRUST_E_SYSTEM_ERROR: the verifier's own failure says nothing of the file.
        SignatureCase{"not judged", SignatureKind::Unknown, 0x80096001, nullptr, nullptr, 0, 0,
                      json::array(), ""}));

class SignatureTest : public ConsoleFixture {};

TEST_F(SignatureTest, InstallRefusesAChangedDllWithNothingWrittenUnlessForced) {
    files.SetSignature(kDll, SignatureKind::Invalid, kMaker);
    sim::SimRegistry expected = registry;
    Installed(expected, kTopSpeed, kDll);
    const std::string before = registry.Dump();
    const std::string refusal =
        "error: The Driver DLL C:\\Drivers\\c4otSDX.dll was changed after it was signed by "
        "SoftVelocity Inc: its bytes no longer match the signature. Replace it with the file as "
        "its maker shipped it. Nothing was written; --force installs it anyway.\n";
    for (const char* dryRun : {"--dry-run", "--json"}) {
        EXPECT_EQ(Run({"install", "--dll", kDll, dryRun}), 2) << dryRun;
        EXPECT_EQ(err, refusal) << dryRun;
        EXPECT_EQ(out, "") << dryRun;
        EXPECT_EQ(registry.Dump(), before) << dryRun;
    }

    EXPECT_EQ(Run({"install", "--dll", kDll, "--force", "--json"}), 4);
    const json doc = json::parse(out);
    EXPECT_EQ(doc["changed"], true);
    EXPECT_EQ(Codes(doc["problems"]), json::array({"dll-signature-invalid"}));
    EXPECT_EQ(registry.Dump(), expected.Dump());
    EXPECT_EQ(Run({"check"}), 4);
    EXPECT_NE(out.find("dll-signature-invalid: The Driver DLL C:\\Drivers\\c4otSDX.dll was "
                       "changed after it was signed by SoftVelocity Inc"),
              std::string::npos)
        << out;
}

TEST_F(SignatureTest, ASeparateSetupDllIsJudgedOnItsOwn) {
    files.AddFile(kSetupDll, DriverFile(0x014C));
    files.SetSignature(kDll, SignatureKind::Valid, kMaker);
    files.SetSignature(kSetupDll, SignatureKind::Invalid, "Someone Else");
    Installed(registry, kTopSpeed, kDll);
    registry.Set(RegView::Bits32, RegRoot::LocalMachine, std::string(kOdbcInst) + "\\" + kTopSpeed,
                 "Setup", Sz(kSetupDll));

    Run({"check", "--json"});
    const json doc = json::parse(out);
    EXPECT_EQ(doc["signature"], "valid");
    EXPECT_EQ(doc["setupSignature"], "invalid");
    EXPECT_EQ(doc["setupSigner"], "Someone Else");
    bool named = false;
    for (const json& p : doc["problems"]) {
        named = named || (p["code"] == "dll-signature-invalid" &&
                          p["message"].get<std::string>().rfind(
                              std::string("The Setup DLL ") + kSetupDll, 0) == 0);
    }
    EXPECT_TRUE(named) << doc.dump(2);
}

}  // namespace
}  // namespace tolvane::testing
