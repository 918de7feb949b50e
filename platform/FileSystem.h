// Files and folders as the program needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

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
    // Up to `count` bytes of the file from `offset` (fewer at its end) into
    // `bytes`; false when it cannot be opened or read (missing, a folder, denied).
    virtual bool ReadBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                           std::vector<std::uint8_t>& bytes) = 0;
};

}  // namespace tolvane
