#include "platform/FileSystem.h"

namespace tolvane {

namespace {

// WinVerifyTrust's answers, as Windows' headers name them.
constexpr std::uint32_t kProviderUnknown = 0x800B0001;     // TRUST_E_PROVIDER_UNKNOWN
constexpr std::uint32_t kSubjectFormUnknown = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
constexpr std::uint32_t kSubjectNotTrusted = 0x800B0004;   // TRUST_E_SUBJECT_NOT_TRUSTED
constexpr std::uint32_t kNoSignature = 0x800B0100;         // TRUST_E_NOSIGNATURE
constexpr std::uint32_t kTrustFail = 0x800B010B;           // TRUST_E_FAIL
constexpr std::uint32_t kBadSignature = 0x80090006;        // NTE_BAD_SIGNATURE
constexpr std::uint32_t kHashValue = 0x80091007;           // CRYPT_E_HASH_VALUE
constexpr std::uint32_t kBadMessage = 0x8009200D;          // CRYPT_E_BAD_MSG
constexpr std::uint32_t kSecuritySettings = 0x80092026;    // CRYPT_E_SECURITY_SETTINGS
constexpr std::uint32_t kNoSignerCert = 0x80096002;        // TRUST_E_NO_SIGNER_CERT
constexpr std::uint32_t kCounterSigner = 0x80096003;       // TRUST_E_COUNTER_SIGNER
constexpr std::uint32_t kCertSignature = 0x80096004;       // TRUST_E_CERT_SIGNATURE
constexpr std::uint32_t kTimeStamp = 0x80096005;           // TRUST_E_TIME_STAMP
constexpr std::uint32_t kBadDigest = 0x80096010;           // TRUST_E_BAD_DIGEST
constexpr std::uint32_t kBasicConstraints = 0x80096019;    // TRUST_E_BASIC_CONSTRAINTS
constexpr std::uint32_t kFinancialCriteria = 0x8009601E;   // TRUST_E_FINANCIAL_CRITERIA
// CERT_E_EXPIRED (0x800B0101) to CERT_E_UNTRUSTEDCA (0x800B0112): the
// certificates' own faults, TRUST_E_EXPLICIT_DISTRUST (0x800B0111) among them.
constexpr std::uint32_t kCertFirst = 0x800B0101;
constexpr std::uint32_t kCertLast = 0x800B0112;
// CRYPT_E_ASN1_ERROR (0x80093100) on: the signature's encoding is damaged.
constexpr std::uint32_t kAsn1First = 0x80093100;
constexpr std::uint32_t kAsn1Last = 0x800931FF;

// Each read a ReadBytes of its own.
class ReadEachTime : public OpenedFile {
  public:
    ReadEachTime(FileSystem& files, const std::string& path, RegView view)
        : files_(files), path_(path), view_(view) {}
    std::int32_t Read(std::uint64_t offset, std::size_t count,
                      std::vector<std::uint8_t>& bytes) override {
        return files_.ReadBytes(path_, view_, offset, count, bytes);
    }
    std::int32_t ReadAccess(AccessList& access) override {
        return files_.ReadAccess(path_, view_, access);
    }

  private:
    FileSystem& files_;
    std::string path_;
    RegView view_;
};

}  // namespace

std::unique_ptr<OpenedFile> FileSystem::OpenForReading(const std::string& path, RegView view) {
    return std::make_unique<ReadEachTime>(*this, path, view);
}

SignatureKind SignatureKindOf(std::uint32_t result) {
    switch (result) {
        case 0:
            return SignatureKind::Valid;
        case kNoSignature:
        case kSubjectFormUnknown:  // no form of file that carries a signature
        case kProviderUnknown:
            return SignatureKind::None;
        // The signed bytes, or the signature over them, do not match.
        case kBadDigest:
        case kCertSignature:
        case kBadSignature:
        case kHashValue:
        case kNoSignerCert:
        case kBadMessage:
            return SignatureKind::Invalid;
        // The signature matches, but this machine does not trust who made it.
        case kSubjectNotTrusted:
        case kSecuritySettings:
        case kCounterSigner:
        case kTimeStamp:
        case kBasicConstraints:
        case kFinancialCriteria:
            return SignatureKind::Untrusted;
        case kTrustFail:  // says nothing of which
            return SignatureKind::Unknown;
        default:
            break;
    }
    if (result >= kCertFirst && result <= kCertLast) return SignatureKind::Untrusted;
    if (result >= kAsn1First && result <= kAsn1Last) return SignatureKind::Invalid;
    // The file could not be read, memory ran out, the verifier failed.
    return SignatureKind::Unknown;
}

const char* SignatureName(SignatureKind kind) {
    switch (kind) {
        case SignatureKind::Valid:
            return "valid";
        case SignatureKind::Untrusted:
            return "untrusted";
        case SignatureKind::None:
            return "none";
        case SignatureKind::Invalid:
            return "invalid";
        case SignatureKind::Unknown:
            break;
    }
    return "";
}

}  // namespace tolvane
