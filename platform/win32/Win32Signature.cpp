// A file's Authenticode signature: WinVerifyTrust's verdict and the signer's
// name, read from the file without loading it. wintrust.dll and crypt32.dll
// are loaded from the system folder at the first signature read and kept:
// imported, they would be loaded, with all they pull in, at every start of
// both programs.
#include <windows.h>
// After windows.h, which the crypto headers need.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>
#include <vector>

#include "platform/win32/Library.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/RedirectionOff.h"
#include "platform/win32/Win32FileSystem.h"

namespace tolvane::win32 {

namespace {

// A library of the system folder by its full path, so that no folder of the
// program's (or of the driver's) can stand in for it; made once, never freed.
const Library& SystemLibrary(const char* file) {
    char folder[MAX_PATH + 1] = {};
    const UINT got = ::GetSystemDirectoryA(folder, MAX_PATH);
    const std::string path =
        got > 0 && got < MAX_PATH ? std::string(folder, got) + "\\" + file : std::string(file);
    return *new Library(path.c_str());
}

const Library& Wintrust() {
    static const Library& library = SystemLibrary("wintrust.dll");
    return library;
}

const Library& Crypt32() {
    static const Library& library = SystemLibrary("crypt32.dll");
    return library;
}

// The functions the signer's name takes, from crypt32.dll.
struct CryptFunctions {
    decltype(&::CryptQueryObject) query = nullptr;
    decltype(&::CryptMsgGetParam) param = nullptr;
    decltype(&::CryptMsgClose) closeMessage = nullptr;
    decltype(&::CertFindCertificateInStore) find = nullptr;
    decltype(&::CertGetNameStringW) name = nullptr;
    decltype(&::CertFreeCertificateContext) freeCertificate = nullptr;
    decltype(&::CertCloseStore) closeStore = nullptr;

    explicit CryptFunctions(const Library& crypt32)
        : query(crypt32.Find<decltype(query)>("CryptQueryObject")),
          param(crypt32.Find<decltype(param)>("CryptMsgGetParam")),
          closeMessage(crypt32.Find<decltype(closeMessage)>("CryptMsgClose")),
          find(crypt32.Find<decltype(find)>("CertFindCertificateInStore")),
          name(crypt32.Find<decltype(name)>("CertGetNameStringW")),
          freeCertificate(crypt32.Find<decltype(freeCertificate)>("CertFreeCertificateContext")),
          closeStore(crypt32.Find<decltype(closeStore)>("CertCloseStore")) {}
    bool Complete() const {
        return query != nullptr && param != nullptr && closeMessage != nullptr && find != nullptr &&
               name != nullptr && freeCertificate != nullptr && closeStore != nullptr;
    }
};

// WinVerifyTrust's answer for the open file `file` at `path`: the generic
// Authenticode policy, no window, no revocation check and no retrieval from
// the network; its state is always closed again.
std::uint32_t Verify(const std::wstring& path, HANDLE file) {
    const Library& wintrust = Wintrust();
    const auto verify =
        wintrust.Loaded() ? wintrust.Find<decltype(&::WinVerifyTrust)>("WinVerifyTrust") : nullptr;
    if (verify == nullptr) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    WINTRUST_FILE_INFO info = {};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = path.c_str();
    info.hFile = file;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // No interactive user: the verifier never asks.
    HWND noUser = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG result = verify(noUser, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    verify(noUser, &action, &data);
    return static_cast<std::uint32_t>(result);
}

// The display name of the certificate that signed the file, or empty.
std::wstring Signer(const std::wstring& path, bool bits64) {
    const Library& crypt32 = Crypt32();
    if (!crypt32.Loaded()) return std::wstring();
    const CryptFunctions f(crypt32);
    if (!f.Complete()) return std::wstring();
    DWORD encoding = 0;
    DWORD content = 0;
    DWORD format = 0;
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    BOOL found = FALSE;
    {
        // The verifier has loaded all the query uses by now.
        RedirectionOff off(bits64);
        found = f.query(CERT_QUERY_OBJECT_FILE, path.c_str(),
                        CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY,
                        0, &encoding, &content, &format, &store, &message, nullptr);
    }
    if (!found) return std::wstring();
    std::wstring name;
    DWORD size = 0;
    if (f.param(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (f.param(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            CERT_INFO wanted = {};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            PCCERT_CONTEXT certificate = f.find(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
            if (certificate != nullptr) {
                const DWORD length =
                    f.name(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
                if (length > 1) {
                    std::vector<wchar_t> text(length);
                    const DWORD got = f.name(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr,
                                             text.data(), length);
                    if (got > 1) name.assign(text.data(), got - 1);
                }
                f.freeCertificate(certificate);
            }
        }
    }
    if (store != nullptr) f.closeStore(store, 0);
    if (message != nullptr) f.closeMessage(message);
    return name;
}

}  // namespace

SignatureFacts Win32FileSystem::Signature(const std::string& path, RegView view) {
    SignatureFacts facts;
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        facts.status = ERROR_INVALID_NAME;
        return facts;
    }
    const bool bits64 = view == RegView::Bits64;
    HANDLE opened = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    {
        RedirectionOff off(bits64);
        opened = ::CreateFileW(wide.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = ::GetLastError();
    }
    OwnedHandle file(opened);
    if (!file.Valid()) {
        facts.status = error;
        return facts;
    }
    // The verifier reads the file through the handle, which was opened as
    // the view sees the path; it runs with the redirection on, as it loads
    // its providers.
    facts.status = Verify(wide, file.Get());
    facts.kind = SignatureKindOf(facts.status);
    if (facts.kind == SignatureKind::Valid || facts.kind == SignatureKind::Untrusted ||
        facts.kind == SignatureKind::Invalid) {
        facts.signer = Narrow(Signer(wide, bits64));
    }
    return facts;
}

}  // namespace tolvane::win32
