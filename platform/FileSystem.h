// Files and folders as the program needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace tolvane {

// What the system says of a path, in one call.
struct FileFacts {
    bool exists = false;      // an entry that is there and not marked offline
    bool folder = false;      // when `exists`: a folder
    std::int32_t status = 0;  // when not `exists`: the system's reason (2, 3, 5, 206 ...)
    std::uint64_t size = 0;   // when `exists` and not `folder`: the file's length in bytes
};

// Which file a path leads to, as the system tells it: the same numbers for
// two paths mean the same file with the same contents, so what was read of
// one holds for the other. Unknown when the system gives none.
struct FileIdentity {
    bool known = false;
    std::uint32_t volume = 0;     // the volume's serial number
    std::uint64_t index = 0;      // the file's index on that volume
    std::uint64_t size = 0;       // bytes
    std::uint64_t lastWrite = 0;  // the last write, in the system's own units
};

// One entry of a discretionary access list as Windows stores it.
struct AccessEntry {
    enum class Type { Allow, Deny, Other };
    Type type = Type::Allow;
    std::uint8_t flags = 0;  // inheritance flags (0x08: inherit-only, applies to children only)
    std::uint32_t mask = 0;  // the rights as stored, generic bits included
    std::string sid;         // "S-1-5-32-545"
};

// Who may do what to a file or folder: its owner and its DACL, in order.
struct AccessList {
    bool hasDacl = true;  // false: a NULL DACL, which grants everyone everything
    std::string owner;    // the owner's SID, empty when the system gave none
    std::vector<AccessEntry> entries;
};

// ---- Signatures -------------------------------------------------------------

// What a file's Authenticode signature says.
enum class SignatureKind {
    Unknown,    // not judged: the file could not be opened, or the verifier itself failed
    None,       // no signature, or no form of file that can carry one
    Valid,      // the signature matches the bytes and chains to a trusted root
    Untrusted,  // the signature matches the bytes, but its certificate is not trusted here
    Invalid,    // the bytes no longer match the signature, or the signature is damaged
};

struct SignatureFacts {
    SignatureKind kind = SignatureKind::Unknown;
    // The signing (leaf) certificate's display name; empty without a
    // signature or when it cannot be read.
    std::string signer;
    // The verifier's answer as an HRESULT (0 for a valid signature), or the
    // system's reason the file could not be opened.
    std::uint32_t status = 0;
};

// The kind that a verifier's answer (WinVerifyTrust's HRESULT) stands for.
SignatureKind SignatureKindOf(std::uint32_t result);
// "valid", "untrusted", "none", "invalid"; empty for Unknown.
const char* SignatureName(SignatureKind kind);

// A file opened once for several reads: each as FileSystem::ReadBytes
// reads, without opening the file again; and its owner and DACL, as
// FileSystem::ReadAccess reads them.
class OpenedFile {
  public:
    virtual ~OpenedFile() = default;
    virtual std::int32_t Read(std::uint64_t offset, std::size_t count,
                              std::vector<std::uint8_t>& bytes) = 0;
    virtual std::int32_t ReadAccess(AccessList& access) = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual std::string CurrentDirectory() = 0;
    virtual bool ChangeDirectory(const std::string& path) = 0;
    // The short (8.3) form of an existing path, or the path unchanged when
    // the system gives none (as GetShortPathNameA does for a missing one).
    virtual std::string ShortPath(const std::string& path) = 0;
    // True for an existing file-system entry not marked offline; folders too.
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsFolder(const std::string& path) = 0;
    // The absolute form of a path against the current directory, as
    // GetFullPathNameA gives it; the path unchanged when the system gives none.
    virtual std::string FullPath(const std::string& path) = 0;

    // The path as the driver manager of `view` sees it: Native and Bits32
    // as this 32-bit process does; Bits64, on 64-bit Windows, without WOW64's
    // redirection of the system folder to SysWOW64.
    virtual FileFacts Inspect(const std::string& path, RegView view) = 0;
    // Up to `count` bytes of the file from `offset` (fewer at its end) into
    // `bytes`, the path seen as in Inspect. The file is opened for reading
    // with others free to read and write it. 0, or the system's reason it
    // could not be opened or read (a folder is refused).
    virtual std::int32_t ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                                   std::size_t count, std::vector<std::uint8_t>& bytes) = 0;
    // The file at `path` for several reads, opened as ReadBytes opens it
    // when first read, and held open until the object goes; a read that
    // cannot open it gives the reason as ReadBytes would. By default each
    // read is a ReadBytes of its own.
    virtual std::unique_ptr<OpenedFile> OpenForReading(const std::string& path, RegView view);
    // The names of the entries in `folder` that match `pattern` ("*" and "?"
    // as FindFirstFileEx takes them), files and folders, without "." and
    // "..", the folder seen as in Inspect. 0, with no names when none
    // matches; or the system's reason the folder cannot be listed (3 when
    // it is not there).
    virtual std::int32_t ListFolder(const std::string& folder, const std::string& pattern,
                                    RegView view, std::vector<std::string>& names) = 0;
    // The identity of the file at `path`, seen as in Inspect; unknown for a
    // folder, a missing file or one that cannot be opened.
    virtual FileIdentity Identify(const std::string& path, RegView view) = 0;

    // Who may change the file or folder: its owner and DACL as stored, the
    // path seen as in Inspect. Only the security descriptor is read; nothing
    // is opened for writing. 0, or the system's reason it could not be read.
    virtual std::int32_t ReadAccess(const std::string& path, RegView view, AccessList& access) = 0;

    // ---- Signatures ----
    // The file's signature, the path seen as in Inspect. Nothing of the file
    // runs (it is not loaded), and nothing is fetched from the network: no
    // revocation check, no certificate download.
    virtual SignatureFacts Signature(const std::string& path, RegView view) = 0;
};

}  // namespace tolvane
