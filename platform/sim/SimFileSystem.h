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

    std::string CurrentDirectory() override { return current_; }
    bool ChangeDirectory(const std::string& path) override;
    std::string ShortPath(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsFolder(const std::string& path) override;
    std::string FullPath(const std::string& path) override;
    bool ReadBytes(const std::string& path, std::uint64_t offset, std::size_t count,
                   std::vector<std::uint8_t>& bytes) override;

    // A file with its contents (in place of any entry of that path), and a
    // file that exists but cannot be read, as when access is denied.
    void AddFile(const std::string& path, std::vector<std::uint8_t> contents);
    void MarkUnreadable(const std::string& path);

    std::string current_ = "C:\\Work";

  private:
    std::map<std::string, std::vector<std::uint8_t>> contents_;  // keyed by upper-case path
    std::set<std::string> unreadable_;                           // the same
    struct Entry {
        bool folder = false;
        bool offline = false;
        std::string shortPath;
    };
    const Entry* Find(const std::string& path) const;
    std::map<std::string, Entry> entries_;  // keyed by upper-case path
};

}  // namespace tolvane::sim
