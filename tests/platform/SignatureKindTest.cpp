// What each answer of Windows' verifier stands for.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "platform/FileSystem.h"

namespace tolvane {
namespace {

// One row of the table: a result code the verifier can give, and the kind that SignatureKindOf
// must turn it into.
struct KindCase {
    std::uint32_t result;
    SignatureKind kind;
};

// gtest uses this to name a failing row, so the row is shown by its code in hexadecimal instead of
// as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << std::hex << "0x" << c.result; }

// Each row of the table below runs as a separate test.
class SignatureKindTable : public ::testing::TestWithParam<KindCase> {};

// The whole mapping is checked through the one public function, with no verifier call, so these
// tests need no signed files.
TEST_P(SignatureKindTable, MapsTheVerifiersAnswer) {
    EXPECT_EQ(SignatureKindOf(GetParam().result), GetParam().kind);
}

// Zero is the one success code. The failure codes fall into four groups: no signature at all, a
// signature that does not match, a certificate or chain the system does not trust, and failures
// that say nothing about the signature itself. The last group must come out as Unknown and never
// as Invalid or None.
INSTANTIATE_TEST_SUITE_P(
    Answers, SignatureKindTable,
    ::testing::Values(KindCase{0, SignatureKind::Valid},
                      KindCase{0x800B0100, SignatureKind::None},     // TRUST_E_NOSIGNATURE
                      KindCase{0x800B0003, SignatureKind::None},     // TRUST_E_SUBJECT_FORM_UNKNOWN
                      KindCase{0x800B0001, SignatureKind::None},     // TRUST_E_PROVIDER_UNKNOWN
                      KindCase{0x80096010, SignatureKind::Invalid},  // TRUST_E_BAD_DIGEST
                      KindCase{0x80096004, SignatureKind::Invalid},  // TRUST_E_CERT_SIGNATURE
                      KindCase{0x80090006, SignatureKind::Invalid},  // NTE_BAD_SIGNATURE
                      KindCase{0x8009310B, SignatureKind::Invalid},  // CRYPT_E_ASN1_BADTAG
                      KindCase{0x800B0109, SignatureKind::Untrusted},  // CERT_E_UNTRUSTEDROOT
                      KindCase{0x800B010A, SignatureKind::Untrusted},  // CERT_E_CHAINING
                      KindCase{0x800B0111, SignatureKind::Untrusted},  // TRUST_E_EXPLICIT_DISTRUST
                      KindCase{0x800B0101, SignatureKind::Untrusted},  // CERT_E_EXPIRED
                      KindCase{0x800B0112, SignatureKind::Untrusted},  // CERT_E_UNTRUSTEDCA
                      KindCase{0x800B0004,
                               SignatureKind::Untrusted},            // TRUST_E_SUBJECT_NOT_TRUSTED
                      KindCase{0x800B010B, SignatureKind::Unknown},  // TRUST_E_FAIL
                      KindCase{0x80096001, SignatureKind::Unknown},  // TRUST_E_SYSTEM_ERROR
                      KindCase{0x80070005, SignatureKind::Unknown},  // access denied
                      KindCase{0x80092003, SignatureKind::Unknown}));  // CRYPT_E_FILE_ERROR

}  // namespace
}  // namespace tolvane
