#include "platform/win32/Win32FileSystem.h"

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "base/LongPath.h"
#include "base/Text.h"
#include "platform/win32/OwnedHandle.h"
#include "platform/win32/RedirectionOff.h"
#include "platform/win32/Win32System.h"

namespace tolvane::win32 {

namespace {

// The absolute form of a path, as GetFullPathNameW gives it; empty when it fails.
std::wstring FullPathWide(const std::wstring& path) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::vector<wchar_t> buffer(size + 1);
    const DWORD got =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    return got == 0 || got >= buffer.size() ? std::wstring() : std::wstring(buffer.data(), got);
}

// The same, in the UTF-16 of the portable rule.
std::u16string FullPath16(const std::u16string& path) {
    const std::wstring full = FullPathWide(std::wstring(path.begin(), path.end()));
    return std::u16string(full.begin(), full.end());
}

}  // namespace

std::wstring LongPathForm(const std::wstring& path) {
    const std::u16string form =
        tolvane::LongPathForm(std::u16string(path.begin(), path.end()), FullPath16);
    return std::wstring(form.begin(), form.end());
}

bool Win32FileSystem::Wide(const std::string& text, std::wstring& wide) const {
    wide.clear();
    const std::string cut = text.substr(0, text.find('\0'));
    if (cut.empty()) return true;
    if (encoding_ == TextEncoding::Utf8) {
        std::u16string utf16;
        if (!text::Utf8ToUtf16Strict(cut, utf16)) return false;
        wide.assign(utf16.begin(), utf16.end());
        return true;
    }
    const int length = static_cast<int>(cut.size());
    const int size = ::MultiByteToWideChar(CP_ACP, 0, cut.data(), length, nullptr, 0);
    if (size <= 0) return false;
    wide.resize(static_cast<std::size_t>(size));
    return ::MultiByteToWideChar(CP_ACP, 0, cut.data(), length, &wide[0], size) == size;
}

std::string Win32FileSystem::Narrow(const std::wstring& wide) const {
    if (encoding_ == TextEncoding::Utf8) {
        return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
    }
    if (wide.empty()) return std::string();
    const int length = static_cast<int>(wide.size());
    const int size =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &out[0], size, nullptr, nullptr);
    return out;
}

bool Win32FileSystem::SystemPath(const std::string& path, std::wstring& wide) const {
    if (!Wide(path, wide)) return false;
    // Past the plain limit, only the \\?\ form reaches a file on Windows.
    if (encoding_ == TextEncoding::Utf8) wide = LongPathForm(wide);
    return true;
}

std::uint32_t Win32FileSystem::Attributes(const std::string& path, RegView view,
                                          std::int32_t& error) const {
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        error = ERROR_INVALID_NAME;
        return INVALID_FILE_ATTRIBUTES;
    }
    RedirectionOff off(view == RegView::Bits64);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    error = attributes == INVALID_FILE_ATTRIBUTES ? static_cast<std::int32_t>(::GetLastError()) : 0;
    return attributes;
}

std::string Win32FileSystem::CurrentDirectory() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return std::string();
    std::vector<wchar_t> buffer(size + 1);
    const DWORD got = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return got == 0 || got >= buffer.size() ? std::string()
                                            : Narrow(std::wstring(buffer.data(), got));
}

bool Win32FileSystem::ChangeDirectory(const std::string& path) {
    std::wstring wide;
    return Wide(path, wide) && ::SetCurrentDirectoryW(wide.c_str()) != 0;
}

std::string Win32FileSystem::ShortPath(const std::string& path) {
    std::wstring wide;
    if (!Wide(path, wide)) return path;
    const DWORD size = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::vector<wchar_t> buffer(size + 1);
    const DWORD got =
        ::GetShortPathNameW(wide.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    return got == 0 || got >= buffer.size() ? path : Narrow(std::wstring(buffer.data(), got));
}

bool Win32FileSystem::Exists(const std::string& path) {
    std::int32_t error = 0;
    const DWORD attributes = Attributes(path, RegView::Native, error);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_OFFLINE) == 0;
}

bool Win32FileSystem::IsFolder(const std::string& path) {
    std::int32_t error = 0;
    const DWORD attributes = Attributes(path, RegView::Native, error);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string Win32FileSystem::FullPath(const std::string& path) {
    std::wstring wide;
    if (!Wide(path, wide) || wide.empty()) return path;
    const std::wstring full = FullPathWide(wide);
    return full.empty() ? path : Narrow(full);
}

FileFacts Win32FileSystem::Inspect(const std::string& path, RegView view) {
    FileFacts facts;
    std::wstring wide;
    if (!SystemPath(path, wide)) {
        facts.status = ERROR_INVALID_NAME;
        return facts;
    }
    // The attributes and the length in one call.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    {
        RedirectionOff off(view == RegView::Bits64);
        if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
            facts.status = static_cast<std::int32_t>(::GetLastError());
            return facts;
        }
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_OFFLINE) != 0) {
        facts.status = ERROR_FILE_OFFLINE;
    } else {
        facts.exists = true;
        facts.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!facts.folder) {
            facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        }
    }
    return facts;
}

namespace {

// A SID as its string form, which is digits, letters and dashes only;
// empty when the system cannot say it.
std::string SidText(PSID sid) {
    if (sid == nullptr) return std::string();
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text) || text == nullptr) return std::string();
    std::string narrow;
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        narrow += *c < 0x80 ? static_cast<char>(*c) : '?';
    ::LocalFree(text);
    return narrow;
}

// The owner and the DACL of a descriptor as the portable list holds them.
void AccessOf(PSID owner, PACL dacl, AccessList& access) {
    access.owner = SidText(owner);
    access.hasDacl = dacl != nullptr;
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(dacl, i, &ace) || ace == nullptr) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        AccessEntry entry;
        entry.flags = header->AceFlags;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE ||
            header->AceType == ACCESS_DENIED_ACE_TYPE) {
            // Both kinds share one layout: the header, the mask, the SID.
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            entry.type = header->AceType == ACCESS_ALLOWED_ACE_TYPE ? AccessEntry::Type::Allow
                                                                    : AccessEntry::Type::Deny;
            entry.mask = allowed->Mask;
            entry.sid = SidText(&allowed->SidStart);
        } else {
            entry.type = AccessEntry::Type::Other;
        }
        access.entries.push_back(std::move(entry));
    }
}

// Up to `count` bytes from `offset` of the open file `length` bytes long.
std::int32_t ReadOpen(HANDLE file, std::uint64_t length, std::uint64_t offset, std::size_t count,
                      std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (offset >= length || count == 0) return 0;
    // Never more than the file holds past the offset, however much is asked.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, length - offset));
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN))
        return static_cast<std::int32_t>(::GetLastError());
    bytes.resize(wanted);
    std::size_t done = 0;
    while (done < wanted) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wanted - done, 1u << 20));
        DWORD read = 0;
        if (!::ReadFile(file, bytes.data() + done, chunk, &read, nullptr)) {
            const auto status = static_cast<std::int32_t>(::GetLastError());
            bytes.clear();
            return status;
        }
        if (read == 0) break;  // the file shrank meanwhile
        done += read;
    }
    bytes.resize(done);
    return 0;
}

// The file opened for reading (`file`, to be closed by the caller when
// valid), with its length: 0, or the system's reason it could not be.
// Others may have the file open, to read, write or delete it (a loaded DLL
// is, an installer's copy may be). A folder does not open this way, so it
// is refused.
std::int32_t OpenToRead(const std::wstring& wide, RegView view, HANDLE& file,
                        std::uint64_t& length) {
    DWORD error = 0;
    {
        RedirectionOff off(view == RegView::Bits64);
        file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = ::GetLastError();
    }
    if (file == INVALID_HANDLE_VALUE) return static_cast<std::int32_t>(error);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0)
        return static_cast<std::int32_t>(::GetLastError());
    length = static_cast<std::uint64_t>(size.QuadPart);
    return 0;
}

// Opened on the first read, and closed with the object.
class Win32OpenedFile : public OpenedFile {
  public:
    Win32OpenedFile(std::wstring wide, std::int32_t status, RegView view)
        : wide_(std::move(wide)), status_(status), view_(view) {}
    ~Win32OpenedFile() override {
        if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
    }
    Win32OpenedFile(const Win32OpenedFile&) = delete;
    Win32OpenedFile& operator=(const Win32OpenedFile&) = delete;
    std::int32_t Read(std::uint64_t offset, std::size_t count,
                      std::vector<std::uint8_t>& bytes) override {
        bytes.clear();
        if (!Open()) return status_;
        return ReadOpen(file_, length_, offset, count, bytes);
    }
    // GENERIC_READ includes READ_CONTROL: the descriptor comes through the
    // handle, with no second open.
    std::int32_t ReadAccess(AccessList& access) override {
        access = AccessList();
        if (!Open()) return status_;
        PSID owner = nullptr;
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        const DWORD status = ::GetSecurityInfo(
            file_, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
            nullptr, &dacl, nullptr, &descriptor);
        if (status != ERROR_SUCCESS) return static_cast<std::int32_t>(status);
        AccessOf(owner, dacl, access);
        ::LocalFree(descriptor);
        return 0;
    }

  private:
    bool Open() {
        if (!opened_) {
            opened_ = true;
            if (status_ == 0) status_ = OpenToRead(wide_, view_, file_, length_);
        }
        return status_ == 0;
    }

    std::wstring wide_;
    std::int32_t status_;
    RegView view_;
    bool opened_ = false;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::uint64_t length_ = 0;
};

}  // namespace

std::int32_t Win32FileSystem::ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                                        std::size_t count, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::wstring wide;
    if (!SystemPath(path, wide)) return ERROR_INVALID_NAME;
    HANDLE opened = INVALID_HANDLE_VALUE;
    std::uint64_t length = 0;
    const std::int32_t status = OpenToRead(wide, view, opened, length);
    OwnedHandle file(opened);
    if (status != 0) return status;
    return ReadOpen(file.Get(), length, offset, count, bytes);
}

std::unique_ptr<OpenedFile> Win32FileSystem::OpenForReading(const std::string& path, RegView view) {
    std::wstring wide;
    const std::int32_t status = SystemPath(path, wide) ? 0 : ERROR_INVALID_NAME;
    return std::make_unique<Win32OpenedFile>(std::move(wide), status, view);
}

std::int32_t Win32FileSystem::ListFolder(const std::string& folder, const std::string& pattern,
                                         RegView view, std::vector<std::string>& names) {
    names.clear();
    std::string query = folder;
    if (!query.empty() && query.back() != '\\' && query.back() != '/') query += '\\';
    std::wstring wide;
    if (!SystemPath(query + pattern, wide)) return ERROR_INVALID_NAME;
    WIN32_FIND_DATAW data{};
    RedirectionOff off(view == RegView::Bits64);
    HANDLE find = ::FindFirstFileExW(wide.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch,
                                     nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // No entry matches in a folder that is there.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES
                   ? 0
                   : static_cast<std::int32_t>(error);
    }
    DWORD error = 0;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(Narrow(name));
        if (!::FindNextFileW(find, &data)) error = ::GetLastError();
    } while (error == 0);
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        names.clear();
        return static_cast<std::int32_t>(error);
    }
    return 0;
}

FileIdentity Win32FileSystem::Identify(const std::string& path, RegView view) {
    FileIdentity id;
    std::wstring wide;
    if (!SystemPath(path, wide)) return id;
    // Only the attributes are asked for: a file another program holds
    // open, even for writing, still answers. A folder does not open this way.
    HANDLE opened = INVALID_HANDLE_VALUE;
    {
        RedirectionOff off(view == RegView::Bits64);
        opened = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    OwnedHandle file(opened);
    if (!file.Valid()) return id;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return id;
    }
    id.known = true;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    id.lastWrite = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                   info.ftLastWriteTime.dwLowDateTime;
    return id;
}

std::int32_t Win32FileSystem::ReadAccess(const std::string& path, RegView view,
                                         AccessList& access) {
    access = AccessList();
    std::wstring wide;
    if (!SystemPath(path, wide)) return ERROR_INVALID_NAME;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD status = 0;
    {
        RedirectionOff off(view == RegView::Bits64);
        status = ::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                         &owner, nullptr, &dacl, nullptr, &descriptor);
    }
    if (status != ERROR_SUCCESS) return static_cast<std::int32_t>(status);
    AccessOf(owner, dacl, access);
    ::LocalFree(descriptor);
    return 0;
}

}  // namespace tolvane::win32
