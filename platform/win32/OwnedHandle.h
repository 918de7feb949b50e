// A kernel handle (a file, a process) closed when it goes out of scope.
#pragma once

#include <windows.h>

namespace tolvane::win32 {

class OwnedHandle {
  public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (Valid()) ::CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    // False for the two ways calls say they made none: null (OpenProcess)
    // and INVALID_HANDLE_VALUE (CreateFileA).
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace tolvane::win32
