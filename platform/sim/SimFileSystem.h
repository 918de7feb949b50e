// An in-memory file system: files and folders that a test lays out, each
// with an optional short name, and the bytes of a file where a test needs them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace tolvane::sim {

class SimFileSystem : public FileSystem {
  public:
    void AddFile(const std::string& path, const std::string& shortPath = "");
    void AddFolder(const std::string& path, const std::string& shortPath = "");
    void MarkOffline(const std::string& path);
    // A short form that the system gives for `path` although no entry
    // answers to the long form itself.
    void AddShortName(const std::string& path, const std::string& shortPath);

    std::string CurrentDirectory() override { return current_; }
    bool ChangeDirectory(const std::string& path) override;
    std::string ShortPath(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    std::string FullPath(const std::string& path) override;
    FileFacts Inspect(const std::string& path, RegView view) override;
    std::int32_t ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                           std::size_t count, std::vector<std::uint8_t>& bytes) override;
    // Reads as ReadBytes reads, the file opened once (counted in `opens`)
    // and its descriptor read as ReadAccess reads it.
    std::unique_ptr<OpenedFile> OpenForReading(const std::string& path, RegView view) override;
    // How often each file was opened, by upper-case path: each ReadBytes,
    // each ReadAccess, each file opened for reading that was read.
    std::map<std::string, int> opens;
    // A folder is there when added or when anything was added under it.
    std::int32_t ListFolder(const std::string& folder, const std::string& pattern, RegView view,
                            std::vector<std::string>& names) override;
    // A file's index is its path's, given when the path first held a file;
    // each time a test puts a file there, its last write moves on.
    FileIdentity Identify(const std::string& path, RegView view) override;

    // A file with its contents (in place of any entry of that path), and a
    // file that exists but cannot be read, as when access is denied.
    void AddFile(const std::string& path, std::vector<std::uint8_t> contents);
    void MarkUnreadable(const std::string& path);
    // A path the system refuses with `status` (206 for one too long, 5 for
    // access denied), whatever is there.
    void FailPath(const std::string& path, std::int32_t status);

    // ---- Signatures ----
    // A file's signature as the verifier judges it (`kind`) and the name of
    // its signer; a file without one set has no signature. FailSignature:
    // the verifier fails for the file with `status`, as it does when it
    // cannot read it.
    void SetSignature(const std::string& path, SignatureKind kind, const std::string& signer = "");
    void FailSignature(const std::string& path, std::uint32_t status);
    // A file given a signature or a failure reads with a certificate table.
    SignatureFacts Signature(const std::string& path, RegView view) override;

    // A 32-bit process on 64-bit Windows: outside the 64-bit view, a path in
    // `systemFolder` is read from `wow64Folder` instead.
    bool wow64 = false;
    std::string systemFolder = "C:\\Windows\\System32";
    std::string wow64Folder = "C:\\Windows\\SysWOW64";

    std::string current_ = "C:\\Work";

    // Who may change a path. Without a list of its own a path answers with
    // `defaultAccess`: Administrators and SYSTEM full control, Users read and
    // execute, as Windows gives its own folders. Every read is counted.
    std::int32_t ReadAccess(const std::string& path, RegView view, AccessList& access) override;
    void SetAccess(const std::string& path, AccessList access);
    AccessList defaultAccess = SafeAccess();
    static AccessList SafeAccess();
    std::map<std::string, int> accessReads;  // by upper-case path, as read

  private:
    class Opened;
    bool held_ = false;  // reading a file opened for reading
    std::int32_t Contents(const std::string& path, RegView view, std::uint64_t offset,
                          std::size_t count, std::vector<std::uint8_t>& bytes);
    std::map<std::string, std::vector<std::uint8_t>> contents_;  // keyed by upper-case path
    std::set<std::string> unreadable_;                           // the same
    std::map<std::string, std::int32_t> failures_;               // the same
    struct Stamp {
        std::uint64_t index = 0;
        std::uint64_t writes = 0;
    };
    std::map<std::string, Stamp> stamps_;  // the same
    void Written(const std::string& path);
    std::map<std::string, AccessList> access_;          // the same
    std::map<std::string, SignatureFacts> signatures_;  // the same
    static void Certified(const std::vector<std::uint8_t>& contents, std::size_t from,
                          std::vector<std::uint8_t>& bytes);
    // The path that the system opens for `path` in `view`.
    std::string Seen(const std::string& path, RegView view) const;
    struct Entry {
        bool folder = false;
        bool offline = false;
        std::string shortPath;
        std::string path;  // as added
    };
    const Entry* Find(const std::string& path) const;
    std::map<std::string, Entry> entries_;           // keyed by upper-case path
    std::map<std::string, std::string> shortNames_;  // the same, for AddShortName
};

}  // namespace tolvane::sim
