// A file's signature through WinVerifyTrust and crypt32 under Wine: an
// unsigned DLL, one signed with a throwaway certificate, and the same with
// one byte changed after signing; none of them ever loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/Win32FileSystem.h"
#include "tests/SignedDlls.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

namespace tolvane::win32 {
namespace {

using testing::BesideThisProgram;
using testing::TempDir;

constexpr char kLoadedMark[] = "TOLVANE_TEST_DLL_LOADED";

bool Loaded() { return ::GetEnvironmentVariableA(kLoadedMark, nullptr, 0) != 0; }

struct Expected {
    const char* file;
    SignatureKind kind;
    const char* signer;
};

TEST(Win32Signature, ReadsEachCaseWithoutLoadingTheDll) {
    ::SetEnvironmentVariableA(kLoadedMark, nullptr);
    TempDir dir;
    ASSERT_NO_FATAL_FAILURE(
        testing::WriteSignatureCases(dir, "unsigned.dll", "signed.dll", "changed.dll"));

    Win32FileSystem files(TextEncoding::Utf8);
    const Expected cases[] = {
        {"unsigned.dll", SignatureKind::None, ""},
        {"signed.dll", SignatureKind::Valid, "Tolvane Test Signer"},
        {"changed.dll", SignatureKind::Invalid, "Tolvane Test Signer"},
    };
    for (RegView view : {RegView::Bits32, RegView::Bits64}) {
        for (const Expected& e : cases) {
            const SignatureFacts s = files.Signature(dir.File(e.file).string(), view);
            EXPECT_EQ(s.kind, e.kind) << e.file << " status 0x" << std::hex << s.status;
            EXPECT_EQ(s.signer, e.signer) << e.file;
        }
        const SignatureFacts missing = files.Signature(dir.File("gone.dll").string(), view);
        EXPECT_EQ(missing.kind, SignatureKind::Unknown);
        EXPECT_EQ(missing.status, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    }
    EXPECT_FALSE(Loaded()) << "reading a signature ran the DLL";

    // The mark itself works: loading the DLL leaves it.
    HMODULE module = ::LoadLibraryA(dir.File("unsigned.dll").string().c_str());
    ASSERT_NE(module, nullptr);
    ::FreeLibrary(module);
    EXPECT_TRUE(Loaded());
}

}  // namespace
}  // namespace tolvane::win32
