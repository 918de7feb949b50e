// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace tolvane::testing {

// Owns one uniquely named folder under the temp directory; copying is deleted, so only one object
// removes it.
class TempDir {
  public:
    TempDir() {
        std::random_device random;
        // The name comes from two random_device draws. create_directories throws if the folder
        // can't be made.
        path_ = std::filesystem::temp_directory_path() /
                ("tolvane-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        // Passing an error code keeps the destructor from throwing; a failed removal is ignored.
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string Path() const { return path_.string(); }
    std::filesystem::path File(const std::string& name) const { return path_ / name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    // Replaces any file of that name; write failures go unreported.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        // A missing file reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::filesystem::path path_;
};

}  // namespace tolvane::testing
