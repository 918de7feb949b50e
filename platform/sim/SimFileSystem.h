// An in-memory file system: files and folders that a test lays out, each
// with an optional short name, and the bytes of a file where a test needs them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace tolvane::sim {

class SimFileSystem : public FileSystem {
  public:
    void AddFile(const std::string& path, const std::string& shortPath = "");
    void AddFolder(const std::string& path, const std::string& shortPath = "");
    // A file with its contents (replacing any entry of that path).
    void AddFile(const std::string& path, std::vector<std::uint8_t> contents);
    void MarkOffline(const std::string& path);
    // The file exists but cannot be read (as when access is denied).
    void MarkUnreadable(const std::string& path);

    std::string CurrentDirectory() override { return current_; }
    bool ChangeDirectory(const std::string& path) override;
    std::string ShortPath(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    std::string FullPath(const std::string& path) override;
    bool ReadBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                   std::vector<std::uint8_t>& bytes) override;

    std::string current_ = "C:\\Work";

  private:
    struct Entry {
        bool folder = false;
        bool offline = false;
        std::string shortPath;
        bool unreadable = false;
        std::vector<std::uint8_t> contents;
    };
    const Entry* Find(const std::string& path) const;
    std::map<std::string, Entry> entries_;  // keyed by upper-case path
};

}  // namespace tolvane::sim
