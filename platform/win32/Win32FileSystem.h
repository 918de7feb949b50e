// Files and folders through kernel32's wide functions, with paths in the
// program's own text encoding.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace tolvane::win32 {

// How a program's texts are encoded: Tolvane.exe's in the machine's ANSI
// code page, converted exactly as the ANSI calls convert them, so it behaves
// as they do; TolvaneCmd.exe's in UTF-8, so any path Windows allows is reached.
enum class TextEncoding { Ansi, Utf8 };

// A path as the calls that find and open files take it: an absolute path
// longer than 259 characters in its full \\?\ (or \\?\UNC\) form, past the
// plain form's limit; any other path unchanged (the rule of base/LongPath.h).
std::wstring LongPathForm(const std::wstring& path);

class Win32FileSystem : public FileSystem {
  public:
    explicit Win32FileSystem(TextEncoding encoding) : encoding_(encoding) {}

    std::string CurrentDirectory() override;
    bool ChangeDirectory(const std::string& path) override;
    std::string ShortPath(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    std::string FullPath(const std::string& path) override;
    // In UTF-8, an absolute path longer than 259 characters is reached in its
    // \\?\ form. For Bits64 in a WOW64 process, the one call that finds or
    // opens the file runs with the file-system redirection turned off.
    FileFacts Inspect(const std::string& path, RegView view) override;
    std::int32_t ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                           std::size_t count, std::vector<std::uint8_t>& bytes) override;
    // One CreateFileW as in ReadBytes, on the first read, for every read.
    std::unique_ptr<OpenedFile> OpenForReading(const std::string& path, RegView view) override;
    // FindFirstFileExW and FindNextFileW, with the redirection as in Inspect.
    std::int32_t ListFolder(const std::string& folder, const std::string& pattern, RegView view,
                            std::vector<std::string>& names) override;
    // The volume serial number and file index of the opened file, with its
    // size and last write.
    FileIdentity Identify(const std::string& path, RegView view) override;
    // GetNamedSecurityInfoW for the owner and the DACL, redirection off as in
    // Inspect; each SID in its string form.
    std::int32_t ReadAccess(const std::string& path, RegView view, AccessList& access) override;

    // ---- Signatures ----
    // WinVerifyTrust's verdict and the signer's name (Win32Signature.cpp).
    SignatureFacts Signature(const std::string& path, RegView view) override;

  private:
    // The text as UTF-16, up to a zero as the ANSI calls take it; false for
    // UTF-8 that is not well formed.
    bool Wide(const std::string& text, std::wstring& wide) const;
    std::string Narrow(const std::wstring& wide) const;
    // The path as the calls that find and open files take it.
    bool SystemPath(const std::string& path, std::wstring& wide) const;
    std::uint32_t Attributes(const std::string& path, RegView view, std::int32_t& error) const;

    TextEncoding encoding_;
};

}  // namespace tolvane::win32
