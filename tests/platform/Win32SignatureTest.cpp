// A file's signature through WinVerifyTrust and crypt32 under Wine: an
// unsigned DLL, one signed with a throwaway certificate, and the same with
// one byte changed after signing; none of them ever loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/Win32FileSystem.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

#ifndef SIGNED_DLL_FROM_TEST
#error "SIGNED_DLL_FROM_TEST: the signed test DLL relative to this test program"
#endif
#ifndef MARKED_DLL_FROM_TEST
#error "MARKED_DLL_FROM_TEST: the unsigned test DLL relative to this test program"
#endif

namespace tolvane::win32 {
namespace {

using testing::BesideThisProgram;
using testing::TempDir;

constexpr char kLoadedMark[] = "TOLVANE_TEST_DLL_LOADED";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Loaded() { return ::GetEnvironmentVariableA(kLoadedMark, nullptr, 0) != 0; }

struct Expected {
    const char* file;
    SignatureKind kind;
    const char* signer;
};

TEST(Win32Signature, ReadsEachCaseWithoutLoadingTheDll) {
    ::SetEnvironmentVariableA(kLoadedMark, nullptr);
    TempDir dir;
    const std::string signedBytes = ReadAll(BesideThisProgram(SIGNED_DLL_FROM_TEST));
    ASSERT_GT(signedBytes.size(), 0x200u);
    dir.Write("unsigned.dll", ReadAll(BesideThisProgram(MARKED_DLL_FROM_TEST)));
    dir.Write("signed.dll", signedBytes);
    // One byte of the DOS stub's text, which the signature's digest covers
    // (it leaves out only the checksum and the certificate table).
    std::string changed = signedBytes;
    ASSERT_EQ(changed.substr(0x4E, 4), "This");
    changed[0x4E] = 't';
    dir.Write("changed.dll", changed);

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
