// The three signature cases of the Wine tests, written into a test's folder:
// a DLL without a signature, one signed with the build's throwaway
// certificate, and a copy of that one changed after signing.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

#ifndef SIGNED_DLL_FROM_TEST
#error "SIGNED_DLL_FROM_TEST: the signed test DLL relative to this test program"
#endif
#ifndef MARKED_DLL_FROM_TEST
#error "MARKED_DLL_FROM_TEST: the unsigned test DLL relative to this test program"
#endif

namespace tolvane::testing {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the three files under the names given; call it under
// ASSERT_NO_FATAL_FAILURE.
inline void WriteSignatureCases(TempDir& dir, const std::string& unsignedName,
                                const std::string& signedName, const std::string& changedName) {
    const std::string signedBytes = ReadAll(BesideThisProgram(SIGNED_DLL_FROM_TEST));
    ASSERT_GT(signedBytes.size(), 0x200u);
    dir.Write(unsignedName, ReadAll(BesideThisProgram(MARKED_DLL_FROM_TEST)));
    dir.Write(signedName, signedBytes);
    // One byte of the DOS stub's text, which the signature's digest covers
    // (it leaves out only the checksum and the certificate table).
    std::string changed = signedBytes;
    ASSERT_EQ(changed.substr(0x4E, 4), "This");
    changed[0x4E] = 't';
    dir.Write(changedName, changed);
}

}  // namespace tolvane::testing
