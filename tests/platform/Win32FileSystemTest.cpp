// Paths in the program's encodings, bounded reads of a file, files as each
// registry view's programs see them, text conversion, environment expansion
// and the writers' lock, against the real system under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Text.h"
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32System.h"
#include "tests/TempDir.h"
#include "tests/WinTestSupport.h"

#ifndef X64_DLL_FROM_TEST
#error "X64_DLL_FROM_TEST: the x64 test DLL relative to this test program"
#endif

namespace tolvane::win32 {
namespace {

using testing::BesideThisProgram;
using testing::Is64BitWindows;

// Copying element by element works because wchar_t holds UTF-16 code units on Windows.
std::string Utf8(const std::wstring& wide) {
    return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::wstring Wide(const std::string& utf8) {
    const std::u16string utf16 = text::Utf8ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

// Writes through the wide API, so names outside the ANSI code page can be created. A write that
// stores fewer bytes than asked counts as failure.
bool WriteWide(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    ::CloseHandle(file);
    return ok && written == bytes.size();
}

// The machine a PE file is built for, read as a 64-bit program or a 32-bit
// one would read it; 0 when it cannot be read.
unsigned Machine(FileSystem& files, const std::string& path, RegView view) {
    std::vector<std::uint8_t> head;
    // First the 0x40-byte DOS header. The four bytes at 0x3C are the little-endian offset of the
    // PE header.
    if (files.ReadBytes(path, view, 0, 0x40, head) != 0 || head.size() < 0x40) return 0;
    const std::uint32_t lfanew = head[0x3C] | (head[0x3D] << 8) | (head[0x3E] << 16) |
                                 (static_cast<std::uint32_t>(head[0x3F]) << 24);
    std::vector<std::uint8_t> pe;
    // At that offset come the 4-byte PE signature and then the 2-byte machine field. Bytes 4 and 5
    // form the machine, so bytes 0x4C and 0x01 give 0x014C.
    if (files.ReadBytes(path, view, lfanew, 6, pe) != 0 || pe.size() < 6) return 0;
    return pe[4] | (pe[5] << 8);
}

// Runs in a folder of its own and returns to the previous one afterwards.
class Win32Files : public ::testing::Test {
  protected:
    void SetUp() override {
        // The previous folder is kept so TearDown can return to it.
        previous = files.CurrentDirectory();
        ASSERT_TRUE(files.ChangeDirectory(dir.Path()));
        // `here` is read back after the change, so tests compare against the file system's own
        // spelling of the folder.
        here = files.CurrentDirectory();
    }
    void TearDown() override { files.ChangeDirectory(previous); }

    std::vector<std::uint8_t> Bytes(const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }

    testing::TempDir dir;
    // The two objects make the same calls; one takes paths as ANSI bytes and the other as UTF-8.
    Win32FileSystem files{TextEncoding::Ansi};
    Win32FileSystem utf8{TextEncoding::Utf8};
    Win32System system;
    std::string previous;
    std::string here;
};

TEST_F(Win32Files, FullPathResolvesAgainstTheWorkingFolder) {
    // The folder above the working one, made by cutting off the last component.
    const std::string parent = here.substr(0, here.find_last_of('\\'));
    EXPECT_EQ(files.FullPath("c4otSDX.dll"), here + "\\c4otSDX.dll");
    EXPECT_EQ(files.FullPath("sub\\..\\d.dll"), here + "\\d.dll");
    EXPECT_EQ(files.FullPath("..\\d.dll"), parent + "\\d.dll");
    EXPECT_EQ(files.FullPath("C:\\Drivers\\.\\d.dll"), "C:\\Drivers\\d.dll");
    EXPECT_EQ(files.FullPath(""), "");
}

TEST_F(Win32Files, ReadBytesReadsTheRangeAskedAndNoMoreThanTheFileHolds) {
    dir.Write("f.bin", "0123456789");
    const std::string path = here + "\\f.bin";
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        std::string expected;
    };
    // With 10 bytes in the file: offset 8 and count 100 give the 2 that are left; an offset at or
    // past the end gives nothing and still status 0; a count of SIZE_MAX reads to the end.
    const Case cases[] = {
        {0, 4, "0123"},
        {6, 4, "6789"},
        {8, 100, "89"},
        {10, 4, ""},
        {0xFFFFFFFFFull, 4, ""},
        {0, 0, ""},
        {3, static_cast<std::size_t>(-1), "3456789"},
    };
    for (const Case& c : cases) {
        // The vector starts non-empty, so each case also checks that ReadBytes replaces its
        // contents rather than appending to them.
        std::vector<std::uint8_t> bytes{'x'};
        EXPECT_EQ(files.ReadBytes(path, RegView::Native, c.offset, c.count, bytes), 0) << c.offset;
        EXPECT_EQ(bytes, Bytes(c.expected)) << c.offset << " " << c.count;
    }
}

TEST_F(Win32Files, ReadBytesRefusesAMissingFileAndAFolder) {
    ::CreateDirectoryA("folder", nullptr);
    std::vector<std::uint8_t> bytes{'x'};
    // A missing file gives a non-zero status and leaves the vector empty. For the folder, only the
    // status is checked.
    EXPECT_EQ(files.ReadBytes(here + "\\missing.dll", RegView::Native, 0, 64, bytes), 2);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(files.ReadBytes(here + "\\folder", RegView::Native, 0, 64, bytes), 5);
}

// A file's identity: the same for another name of the same file, another
// for another file of the same bytes, and moved on when the file is rewritten.
TEST_F(Win32Files, IdentifyTellsTheSameFileFromACopy) {
    dir.Write("a.dll", "MZ same bytes");
    dir.Write("b.dll", "MZ same bytes");
    ::CreateDirectoryA("folder", nullptr);
    // A hard link is a second name for the same file, so it must have the same index and volume.
    ASSERT_TRUE(::CreateHardLinkA("link.dll", "a.dll", nullptr));
    const FileIdentity a = files.Identify(here + "\\a.dll", RegView::Native);
    const FileIdentity b = files.Identify(here + "\\b.dll", RegView::Native);
    const FileIdentity link = files.Identify(here + "\\link.dll", RegView::Native);
    ASSERT_TRUE(a.known && b.known && link.known);
    // "MZ same bytes" is 13 bytes long.
    EXPECT_EQ(a.size, 13u);
    EXPECT_EQ(a.volume, b.volume);
    EXPECT_NE(a.index, b.index);
    EXPECT_EQ(link.index, a.index);
    EXPECT_EQ(link.volume, a.volume);
    EXPECT_FALSE(files.Identify(here + "\\missing.dll", RegView::Native).known);
    EXPECT_FALSE(files.Identify(here + "\\folder", RegView::Native).known);

    FILETIME old{};
    // Only the high word is set. lastWrite combines the words as high shifted left 32 OR low, so
    // it must equal 0x01D00000 << 32.
    old.dwHighDateTime = 0x01D00000;
    HANDLE h = ::CreateFileA("a.dll", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::SetFileTime(h, nullptr, nullptr, &old);
    ::CloseHandle(h);
    const FileIdentity dated = files.Identify(here + "\\a.dll", RegView::Native);
    EXPECT_EQ(dated.lastWrite, std::uint64_t{0x01D00000} << 32);
    dir.Write("a.dll", "MZ longer bytes now");
    const FileIdentity rewritten = files.Identify(here + "\\a.dll", RegView::Native);
    // The new contents are 19 bytes, and the rewrite also moves the write time.
    EXPECT_EQ(rewritten.size, 19u);
    EXPECT_NE(rewritten.lastWrite, dated.lastWrite);

    // The 64-bit view's System32 is another folder than the 32-bit one's.
    if (Is64BitWindows()) {
        const std::string kernel32 =
            system.ExpandEnvironment("%SystemRoot%", RegView::Native) + "\\System32\\kernel32.dll";
        // The same path, read in the 32-bit view and then in the 64-bit view, must land on two
        // different files.
        const FileIdentity own = files.Identify(kernel32, RegView::Bits32);
        const FileIdentity other = files.Identify(kernel32, RegView::Bits64);
        ASSERT_TRUE(own.known && other.known);
        EXPECT_NE(own.index, other.index);
    }
}

TEST_F(Win32Files, ReadBytesReadsAFileAnotherProgramHasOpenForReading) {
    dir.Write("held.dll", "MZ");
    // The holder shares only reading. The test therefore passes only if ReadBytes opens the file
    // for reading alone and lets others read.
    HANDLE held = ::CreateFileA("held.dll", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(files.ReadBytes("held.dll", RegView::Native, 0, 2, bytes), 0);
    EXPECT_EQ(bytes, Bytes("MZ"));
    ::CloseHandle(held);
}

TEST_F(Win32Files, PathsInAnyScriptAreFoundReadAndGivenBackInUtf8) {
    // Cyrillic, Japanese, and a name with a character outside the Basic Multilingual Plane, which
    // UTF-16 stores as a surrogate pair.
    const std::wstring names[] = {L"\u0414\u0440\u0430\u0439\u0432\u0435\u0440",  // Драйвер
                                  L"\u30C9\u30E9\u30A4\u30D0",                    // ドライバ
                                  L"Caf\u00E9 \U0001F600"};
    for (const std::wstring& name : names) {
        const std::wstring folder = Wide(here) + L"\\" + name;
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_TRUE(WriteWide(folder + L"\\x.dll", "MZ tolvane"));
        const std::string dll = Utf8(folder) + "\\x.dll";
        SCOPED_TRACE(dll);

        const FileFacts file = utf8.Inspect(dll, RegView::Native);
        EXPECT_TRUE(file.exists);
        EXPECT_FALSE(file.folder);
        EXPECT_EQ(file.size, 10u);  // "MZ tolvane"
        const FileFacts dir = utf8.Inspect(Utf8(folder), RegView::Bits32);
        EXPECT_TRUE(dir.exists);
        EXPECT_TRUE(dir.folder);
        EXPECT_TRUE(utf8.Exists(dll));
        EXPECT_TRUE(utf8.IsFolder(Utf8(folder)));
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(utf8.ReadBytes(dll, RegView::Native, 3, 100, bytes), 0);
        EXPECT_EQ(bytes, Bytes("tolvane"));
        // A relative name with a "." in it is resolved against the working folder, giving the same
        // full path.
        EXPECT_EQ(utf8.FullPath(Utf8(name) + "\\.\\x.dll"), dll);

        // Changing into the folder checks that the working folder round-trips in UTF-8. The ASSERT
        // on returning keeps later iterations relative to `here`.
        ASSERT_TRUE(utf8.ChangeDirectory(Utf8(folder)));
        EXPECT_EQ(utf8.CurrentDirectory(), Utf8(folder));
        EXPECT_TRUE(utf8.Exists("x.dll"));
        ASSERT_TRUE(utf8.ChangeDirectory(here));

        // The ANSI code page has no such characters: the ANSI side never
        // reaches the file by any spelling of its own.
        EXPECT_FALSE(files.Exists(system.Utf8ToAnsi(dll)));
    }
}

TEST_F(Win32Files, AnsiPathsReachFilesAsTheAnsiCallsDo) {
    // "Ärger" in cp1252, the window's code page.
    ASSERT_TRUE(WriteWide(Wide(here) + L"\\\u00C4rger.dll", "MZ"));
    const std::string ansi = here + "\\\xC4rger.dll";
    EXPECT_TRUE(files.Exists(ansi));
    EXPECT_FALSE(files.IsFolder(ansi));
    EXPECT_TRUE(files.Inspect(ansi, RegView::Native).exists);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(files.ReadBytes(ansi, RegView::Native, 0, 2, bytes), 0);
    // FullPath keeps the ANSI byte for the character, as the ANSI calls do.
    EXPECT_EQ(files.FullPath("\xC4rger.dll"), ansi);
    char shortForm[MAX_PATH] = {};
    ASSERT_NE(::GetShortPathNameA(ansi.c_str(), shortForm, MAX_PATH), 0u);
    EXPECT_EQ(files.ShortPath(ansi), shortForm);
    // A file that does not exist has no short form, so its path is given back as it came.
    EXPECT_EQ(files.ShortPath(here + "\\missing \xC4.dll"), here + "\\missing \xC4.dll");
    // The same bytes are no UTF-8: refused with the system's word for a bad name.
    EXPECT_EQ(utf8.Inspect(ansi, RegView::Native).status, ERROR_INVALID_NAME);
    EXPECT_EQ(utf8.ReadBytes(ansi, RegView::Native, 0, 2, bytes), ERROR_INVALID_NAME);
    EXPECT_FALSE(utf8.Exists(ansi));
}

TEST_F(Win32Files, AnAbsolutePathPastTheOldLimitIsFoundInUtf8) {
    // Six folders of 50 characters: a path of more than 300.
    std::wstring folder = L"\\\\?\\" + Wide(here);
    std::vector<std::wstring> made;
    for (int i = 0; i < 6; ++i) {
        folder += L"\\" + std::wstring(49, L'a' + i) + L"\u0416";
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
        made.push_back(folder);
    }
    const std::wstring file = folder + L"\\x.dll";
    ASSERT_TRUE(WriteWide(file, "MZ long"));
    // Dropping the four-character prefix gives a plain path, which the file system must turn into
    // the long form itself.
    const std::string plain = Utf8(file.substr(4));
    ASSERT_GT(plain.size(), 300u);

    const FileFacts facts = utf8.Inspect(plain, RegView::Native);
    EXPECT_TRUE(facts.exists) << facts.status;
    EXPECT_EQ(facts.size, 7u);  // "MZ long"
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(utf8.ReadBytes(plain, RegView::Native, 3, 10, bytes), 0);
    EXPECT_EQ(bytes, Bytes("long"));
    EXPECT_TRUE(utf8.Exists(plain));
    // Dots and forward slashes are resolved before the long form is made.
    const std::string dotted = Utf8(folder.substr(4)) + "/./sub/../x.dll";
    EXPECT_TRUE(utf8.Inspect(dotted, RegView::Native).exists);
    // What is not there gets the system's own reason.
    const FileFacts missing = utf8.Inspect(Utf8(folder.substr(4)) + "\\y.dll", RegView::Native);
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(utf8.ReadBytes(Utf8(folder.substr(4)) + "\\y.dll", RegView::Native, 0, 2, bytes),
              ERROR_FILE_NOT_FOUND);

    ::DeleteFileW(file.c_str());
    // Folders are removed deepest first, because a folder must be empty before it can be removed.
    for (auto it = made.rbegin(); it != made.rend(); ++it) ::RemoveDirectoryW(it->c_str());
}

TEST_F(Win32Files, ListFolderGivesTheNamesThatMatch) {
    ASSERT_TRUE(WriteWide(Wide(here + "\\msvcr90.dll"), "MZ"));
    ASSERT_TRUE(WriteWide(Wide(here + "\\Msvcp90.DLL"), "MZ"));
    ASSERT_TRUE(WriteWide(Wide(here + "\\readme.txt"), "hi"));
    const std::string sxs = "x86_microsoft.vc90.crt_1fc8b3b9a1e18e3b_9.0.30729.9625_none_x";
    ASSERT_TRUE(::CreateDirectoryW(Wide(here + "\\" + sxs).c_str(), nullptr));
    std::vector<std::string> names;
    // "?" matches exactly one character, and matching ignores case. The listing order is not
    // fixed, hence the sort.
    EXPECT_EQ(utf8.ListFolder(here, "msvc?90.dll", RegView::Native, names), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Msvcp90.DLL", "msvcr90.dll"}));
    // A trailing backslash on the folder and an upper-case pattern still find the folder named
    // sxs.
    EXPECT_EQ(utf8.ListFolder(here + "\\", "X86_MICROSOFT.VC90.CRT_*", RegView::Bits32, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{sxs});
    EXPECT_EQ(utf8.ListFolder(here, "*", RegView::Native, names), 0);
    // Three files and one folder.
    EXPECT_EQ(names.size(), 4u);  // no "." nor ".."
    // No match gives status 0 and an empty list. A missing folder gives its error code and also
    // leaves the list empty.
    EXPECT_EQ(utf8.ListFolder(here, "mfc*", RegView::Native, names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(utf8.ListFolder(here + "\\absent", "*", RegView::Native, names),
              ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(names.empty());
}

// Wine reports a file's Unix mode as its DACL: the others' bits become an
// entry for Everyone, read and execute without the write bit.
TEST_F(Win32Files, ReadAccessGivesTheOwnerAndTheEntriesAsStored) {
    const std::string name = "Caf\xC3\xA9.dll";
    dir.Write("probe.dll", "x");
    ASSERT_TRUE(WriteWide(Wide(dir.Path() + "\\" + name), "x"));
    for (const std::string& path :
         {dir.Path(), dir.Path() + "\\probe.dll", dir.Path() + "\\" + name}) {
        AccessList access;
        ASSERT_EQ(utf8.ReadAccess(path, RegView::Native, access), 0) << path;
        EXPECT_TRUE(access.hasDacl) << path;
        // The owner must be an NT-authority SID.
        EXPECT_EQ(access.owner.rfind("S-1-5-", 0), 0u) << access.owner;
        bool everyone = false;
        for (const AccessEntry& e : access.entries) {
            EXPECT_EQ(e.sid.rfind("S-1-", 0), 0u) << e.sid;
            // Only allow entries for S-1-1-0, the Everyone SID, are checked against the note
            // above.
            if (e.sid != "S-1-1-0" || e.type != AccessEntry::Type::Allow) continue;
            everyone = true;
            EXPECT_EQ(e.mask & 0x2u, 0u) << std::hex << e.mask;
            EXPECT_NE(e.mask & 0x1u, 0u) << std::hex << e.mask;
        }
        EXPECT_TRUE(everyone) << path;
    }
    AccessList none;
    const std::int32_t missing =
        utf8.ReadAccess(dir.Path() + "\\missing.dll", RegView::Native, none);
    // Either of the two system errors is accepted for a missing file.
    EXPECT_TRUE(missing == ERROR_FILE_NOT_FOUND || missing == ERROR_PATH_NOT_FOUND) << missing;
}

TEST(LongPathForm, OnlyAnAbsolutePathPastTheLimitTakesTheLongForm) {
    const std::wstring name(300, L'a');
    struct Case {
        std::wstring path;
        std::wstring form;
    };
    const Case cases[] = {
        {L"C:\\d\\x.dll", L"C:\\d\\x.dll"},
        {L"C:\\" + name + L"\\x.dll", L"\\\\?\\C:\\" + name + L"\\x.dll"},
        {L"C:/" + name + L"/./sub/../x.dll", L"\\\\?\\C:\\" + name + L"\\x.dll"},
        {L"\\\\server\\share\\" + name, L"\\\\?\\UNC\\server\\share\\" + name},
        {name + L"\\x.dll", name + L"\\x.dll"},  // relative: as it is
        {L"\\\\?\\C:\\" + name, L"\\\\?\\C:\\" + name},
    };
    for (const Case& c : cases) EXPECT_EQ(LongPathForm(c.path), c.form) << Utf8(c.path);
}

TEST_F(Win32Files, AFileHeldOpenByAWriterOrForDeletionIsStillRead) {
    dir.Write("held.dll", "MZ");
    struct Holder {
        DWORD access;
        DWORD share;
    };
    // Every holder shares reading. The reader must also share writing and deletion to open
    // alongside the second and third holders.
    const Holder holders[] = {
        {GENERIC_WRITE, FILE_SHARE_READ},
        {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const Holder& h : holders) {
        HANDLE held = ::CreateFileA("held.dll", h.access, h.share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        // Both encodings go through the same open, so each must succeed under each holder.
        for (FileSystem* fs : {static_cast<FileSystem*>(&files), static_cast<FileSystem*>(&utf8)}) {
            std::vector<std::uint8_t> bytes;
            EXPECT_EQ(fs->ReadBytes(here + "\\held.dll", RegView::Native, 0, 2, bytes), 0)
                << std::hex << h.access;
            EXPECT_EQ(bytes, Bytes("MZ"));
        }
        ::CloseHandle(held);
    }
}

// Places files in the system folder that 64-bit programs see and in the one
// 32-bit programs see, and deletes them afterwards.
class SystemFolderFiles : public ::testing::Test {
  protected:
    using Disable = BOOL(WINAPI*)(PVOID*);
    using Revert = BOOL(WINAPI*)(PVOID);

    // Both WOW64 functions are looked up at run time. Where they are absent, the pointers stay
    // null and Native simply runs the step.
    void SetUp() override {
        wchar_t folder[MAX_PATH] = {};
        ASSERT_NE(::GetSystemDirectoryW(folder, MAX_PATH), 0u);
        system32 = folder;
        HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
        disable = reinterpret_cast<Disable>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(kernel32, "Wow64DisableWow64FsRedirection")));
        revert = reinterpret_cast<Revert>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(kernel32, "Wow64RevertWow64FsRedirection")));
    }
    void TearDown() override {
        // Each file is deleted under the same redirection it was copied with, so the right
        // folder's copy is removed.
        for (const Placed& p : placed) {
            Native(p.native, [&] { ::DeleteFileW(p.path.c_str()); });
        }
    }
    // Runs `step` with the redirection off when `native` and the process
    // runs under WOW64.
    template <typename F>
    void Native(bool native, F step) {
        PVOID old = nullptr;
        // The && chain calls disable only when all the other conditions hold, and `off` records
        // its success, so revert follows only a successful disable.
        const bool off = native && Is64BitWindows() && disable != nullptr && disable(&old);
        step();
        if (off) revert(old);
    }
    void Place(const std::string& from, const std::wstring& name, bool native) {
        const std::wstring to = system32 + L"\\" + name;
        BOOL copied = FALSE;
        Native(native, [&] {
            // A copy of an existing name is overwritten, because the last argument is FALSE.
            copied = ::CopyFileW(Wide(BesideThisProgram(from)).c_str(), to.c_str(), FALSE);
        });
        ASSERT_TRUE(copied) << ::GetLastError();
        // Recorded only after the copy succeeded, since a failed ASSERT returns first.
        placed.push_back({to, native});
    }

    struct Placed {
        std::wstring path;
        bool native;
    };
    std::vector<Placed> placed;
    std::wstring system32;
    Disable disable = nullptr;
    Revert revert = nullptr;
    Win32FileSystem files{TextEncoding::Utf8};
};

TEST_F(SystemFolderFiles, TheSixtyFourBitViewSeesTheSystemFolderOf64BitPrograms) {
    const std::string only = Utf8(system32) + "\\tolvane-x64-only.dll";
    const std::string both = Utf8(system32) + "\\tolvane-both.dll";
    // Without a second system folder, every view must see the one 32-bit DLL.
    if (!Is64BitWindows()) {
        // One system folder, which every view sees.
        Place(X86_DLL_FROM_TEST, L"tolvane-both.dll", false);
        for (RegView view : {RegView::Native, RegView::Bits32, RegView::Bits64}) {
            EXPECT_TRUE(files.Inspect(both, view).exists);
            EXPECT_EQ(Machine(files, both, view), 0x014Cu);
        }
        return;
    }
    // The x64 DLL in the real System32 only; under one name an x64 DLL
    // there and a 32-bit one in SysWOW64.
    Place(X64_DLL_FROM_TEST, L"tolvane-x64-only.dll", true);
    Place(X64_DLL_FROM_TEST, L"tolvane-both.dll", true);
    Place(X86_DLL_FROM_TEST, L"tolvane-both.dll", false);

    const FileFacts seen64 = files.Inspect(only, RegView::Bits64);
    EXPECT_TRUE(seen64.exists);
    EXPECT_FALSE(seen64.folder);
    EXPECT_EQ(Machine(files, only, RegView::Bits64), 0x8664u);
    // In this process the Native view must match the 32-bit view, so the x64-only file is missing
    // there with the system's not-found error.
    for (RegView view : {RegView::Native, RegView::Bits32}) {
        const FileFacts seen32 = files.Inspect(only, view);
        EXPECT_FALSE(seen32.exists);
        EXPECT_EQ(seen32.status, ERROR_FILE_NOT_FOUND);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(files.ReadBytes(only, view, 0, 2, bytes), ERROR_FILE_NOT_FOUND);
        // Under the shared name, the 32-bit views find the x86 copy and the 64-bit view finds the
        // x64 copy.
        EXPECT_EQ(Machine(files, both, view), 0x014Cu);
    }
    EXPECT_EQ(Machine(files, both, RegView::Bits64), 0x8664u);
    // A listing sees the folder as a read does.
    std::vector<std::string> names;
    // The listing must follow the view, as Inspect and ReadBytes do.
    EXPECT_EQ(files.ListFolder(Utf8(system32), "tolvane-*-only.dll", RegView::Bits64, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"tolvane-x64-only.dll"});
    EXPECT_EQ(files.ListFolder(Utf8(system32), "tolvane-*-only.dll", RegView::Bits32, names), 0);
    EXPECT_TRUE(names.empty());
    // Its descriptor too is read where 64-bit programs find it.
    AccessList access;
    EXPECT_EQ(files.ReadAccess(only, RegView::Bits64, access), 0);
    EXPECT_NE(files.ReadAccess(only, RegView::Bits32, access), 0);
    // The redirection is back on at once: this thread's own calls see
    // SysWOW64 again.
    EXPECT_EQ(::GetFileAttributesW(Wide(only).c_str()), INVALID_FILE_ATTRIBUTES);
    // Redirection is back on for the test's own thread, which again reaches the x86 copy in the
    // Native view.
    EXPECT_EQ(Machine(files, both, RegView::Native), 0x014Cu);
}

TEST(Win32System, AnsiTextBecomesUtf8) {
    Win32System system;
    EXPECT_EQ(system.AnsiToUtf8(""), "");
    EXPECT_EQ(system.AnsiToUtf8("TopSpeed ODBC Driver"), "TopSpeed ODBC Driver");
    // An embedded NUL is kept, because the length comes from the string and not from a terminator.
    EXPECT_EQ(system.AnsiToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    // Wine's default code page here is Windows-1252, as on western Windows.
    ASSERT_EQ(::GetACP(), 1252u);
    EXPECT_EQ(system.AnsiToUtf8("Caf\xE9 \x80 \xFC"), "Caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC");
}

// Unmappable characters must become the default "?" and never a similar-looking letter.
TEST(Win32System, Utf8BecomesAnsiWithTheDefaultCharacterNeverALookAlike) {
    Win32System system;
    ASSERT_EQ(::GetACP(), 1252u);
    EXPECT_EQ(system.Utf8ToAnsi(""), "");
    EXPECT_EQ(system.Utf8ToAnsi("Caf\xC3\xA9 \xE2\x82\xAC \xC3\xBC"), "Caf\xE9 \x80 \xFC");
    // A dotless i is not an "i", and Japanese has no cp1252 form.
    EXPECT_EQ(system.Utf8ToAnsi("Good Dr\xC4\xB1ver"), "Good Dr?ver");
    // A with macron and a full-width A, which a best fit makes plain "A".
    EXPECT_EQ(system.Utf8ToAnsi("\xC4\x80 \xEF\xBC\xA1"), "? ?");
    EXPECT_EQ(system.Utf8ToAnsi("\xE3\x83\x89\xE3\x83\xA9"), "??");
}

TEST(Win32System, ExpandsTheEnvironmentAsEachViewsProgramsSeeIt) {
    Win32System system;
    const auto variable = [](const wchar_t* name) {
        wchar_t value[1024] = {};
        // The returned count n, not a NUL in the buffer, sets how long the value is.
        const DWORD n = ::GetEnvironmentVariableW(name, value, 1024);
        return Utf8(std::wstring(value, n));
    };
    // A variable whose name and value both lie outside cp1252, to show that expansion is done in
    // UTF-8.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TOLVANE_\u0414",
                                          L"C:\\\u0414\u0440\u0430\u0439\u0432\u0435\u0440"));
    const std::string root = variable(L"SystemRoot");
    ASSERT_FALSE(root.empty());
    const std::string x86 = variable(L"ProgramFiles");
    // The 64-bit programs' folders exist as variables only under WOW64.
    const std::string x64 = Is64BitWindows() ? variable(L"ProgramW6432") : x86;
    const std::string common64 =
        Is64BitWindows() ? variable(L"CommonProgramW6432") : variable(L"CommonProgramFiles");
    ASSERT_FALSE(x64.empty());
    if (Is64BitWindows()) {
        ASSERT_NE(x64, x86);
    }

    struct Case {
        std::string text;
        RegView view;
        std::string expanded;
    };
    // In the 64-bit view, ProgramFiles and CommonProgramFiles take the 64-bit programs' folders,
    // and the name's case does not matter. Unknown names and a lone "%" stay as written.
    const Case cases[] = {
        {"%SystemRoot%\\system32\\x.dll", RegView::Native, root + "\\system32\\x.dll"},
        {"%windir%\\x.dll", RegView::Bits64, variable(L"windir") + "\\x.dll"},
        {"%TOLVANE_\xD0\x94%\\x.dll", RegView::Native,
         "C:\\\xD0\x94\xD1\x80\xD0\xB0\xD0\xB9\xD0\xB2\xD0\xB5\xD1\x80\\x.dll"},
        {"%ProgramFiles%\\d.dll", RegView::Native, x86 + "\\d.dll"},
        {"%ProgramFiles%\\d.dll", RegView::Bits32, x86 + "\\d.dll"},
        {"%ProgramFiles%\\d.dll", RegView::Bits64, x64 + "\\d.dll"},
        {"%programfiles%\\d.dll", RegView::Bits64, x64 + "\\d.dll"},
        {"%CommonProgramFiles%\\d.dll", RegView::Bits64, common64 + "\\d.dll"},
        // Unknown names stay.
        {"%NoSuchName%\\d.dll", RegView::Bits64, "%NoSuchName%\\d.dll"},
        {"50%", RegView::Bits64, "50%"},
        {"", RegView::Native, ""},
        // Not UTF-8: given back as it came.
        {"%SystemRoot%\\\xC4", RegView::Native, "%SystemRoot%\\\xC4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(system.ExpandEnvironment(c.text, c.view), c.expanded)
            << c.text << " in view " << static_cast<int>(c.view);
    }
    // The 64-bit expansion leaves the process's own variables as they were.
    EXPECT_EQ(variable(L"ProgramFiles"), x86);
    ::SetEnvironmentVariableW(L"TOLVANE_\u0414", nullptr);
}

// Another thread that holds the writers' mutex through a handle of its own
// until it is told to let go, or ends holding it.
class MutexHolder {
  public:
    // Both events are manual-reset and start unsignalled. They are created before the thread,
    // which reads them as soon as it starts.
    explicit MutexHolder(bool release) : release_(release) {
        held_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        letGo_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = ::CreateThread(nullptr, 0, &MutexHolder::Run, this, 0, nullptr);
    }
    // Setting letGo_ frees a holder that is still waiting, so the join cannot hang.
    ~MutexHolder() {
        ::SetEvent(letGo_);
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
        ::CloseHandle(held_);
        ::CloseHandle(letGo_);
    }
    bool WaitHeld() { return ::WaitForSingleObject(held_, 20000) == WAIT_OBJECT_0; }
    void LetGo() { ::SetEvent(letGo_); }
    bool WaitEnded() { return ::WaitForSingleObject(thread_, 20000) == WAIT_OBJECT_0; }

  private:
    // Returns 1 without signalling held_ if it cannot create or take the mutex within 20 seconds,
    // so WaitHeld then fails.
    static DWORD WINAPI Run(void* self) {
        auto* h = static_cast<MutexHolder*>(self);
        HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kWritersMutexName);
        if (mutex == nullptr || ::WaitForSingleObject(mutex, 20000) != WAIT_OBJECT_0) return 1;
        ::SetEvent(h->held_);
        // Without a release, the handle is closed while the mutex is still owned and the thread
        // ends, which leaves the mutex abandoned.
        if (h->release_) {
            ::WaitForSingleObject(h->letGo_, INFINITE);
            ::ReleaseMutex(mutex);
        }
        ::CloseHandle(mutex);
        return 0;
    }
    bool release_;
    HANDLE held_;
    HANDLE letGo_;
    HANDLE thread_;
};

// A thread's one look at a handle: what a wait of no time gives.
DWORD WINAPI WaitOnce(void* handle) {
    // The wait result becomes the thread's exit code, which the caller reads.
    return ::WaitForSingleObject(static_cast<HANDLE>(handle), 0);
}

TEST(Win32System, TheWritersLockWaitsForAnotherHolderAndIsHeldAfterItsRelease) {
    Win32System system;
    {
        MutexHolder other(true);
        ASSERT_TRUE(other.WaitHeld());
        // Another thread holds the lock, so a 50 ms attempt must time out.
        EXPECT_EQ(system.LockWriters(50), WAIT_TIMEOUT);
        other.LetGo();
        // Once the holder lets go, the waiting attempt takes the lock and returns 0.
        EXPECT_EQ(system.LockWriters(20000), 0);
        // Held here now: the wait of a second program ends in a timeout.
        HANDLE mine = ::OpenMutexW(SYNCHRONIZE, FALSE, kWritersMutexName);
        ASSERT_NE(mine, nullptr);
        std::int32_t waited = -1;
        // The owner of a mutex can wait on it again and succeed, so only a wait from another
        // thread can show that this thread holds it.
        HANDLE probe = ::CreateThread(nullptr, 0, &WaitOnce, mine, 0, nullptr);
        ASSERT_EQ(::WaitForSingleObject(probe, 20000), WAIT_OBJECT_0);
        DWORD code = 0;
        ::GetExitCodeThread(probe, &code);
        waited = static_cast<std::int32_t>(code);
        ::CloseHandle(probe);
        ::CloseHandle(mine);
        EXPECT_EQ(waited, WAIT_TIMEOUT);
        system.UnlockWriters();
    }
    {
        // A holder that ends without letting go: the lock is free to take.
        // A handle of the test's own keeps the abandoned mutex in being.
        HANDLE kept = ::CreateMutexW(nullptr, FALSE, kWritersMutexName);
        ASSERT_NE(kept, nullptr);
        MutexHolder dead(false);
        ASSERT_TRUE(dead.WaitEnded());
        // 0 is expected after abandonment too, so an abandoned lock counts as taken.
        EXPECT_EQ(system.LockWriters(20000), 0);
        system.UnlockWriters();
        ::CloseHandle(kept);
    }
}

TEST(Win32System, EveryAccountMayWaitOnTheWritersLockAndReleaseIt) {
    Win32System system;
    // The lock is taken so the named mutex exists while its descriptor is read.
    ASSERT_EQ(system.LockWriters(20000), 0);
    HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, kWritersMutexName);
    ASSERT_NE(mutex, nullptr);
    DWORD needed = 0;
    ::GetKernelObjectSecurity(mutex, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    // The first call, with no buffer, only reports the size needed for this one.
    std::vector<BYTE> descriptor(needed);
    ASSERT_TRUE(::GetKernelObjectSecurity(mutex, DACL_SECURITY_INFORMATION, descriptor.data(),
                                          needed, &needed));
    ::CloseHandle(mutex);
    system.UnlockWriters();
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl != nullptr);
    // Everyone: wait and release, nothing more; SYSTEM and Administrators: all.
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID everyone = nullptr;
    PSID localSystem = nullptr;
    PSID admins = nullptr;
    ASSERT_TRUE(
        ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    ASSERT_TRUE(::AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0,
                                           &localSystem));
    ASSERT_TRUE(::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                           DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins));
    DWORD everyoneMask = 0;
    DWORD systemMask = 0;
    DWORD adminsMask = 0;
    // Only access-allowed entries are counted, and their masks are ORed per SID. Each mask must
    // then be exactly the expected rights, with nothing added.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(::GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        PSID sid = &allowed->SidStart;
        if (::EqualSid(sid, everyone)) everyoneMask |= allowed->Mask;
        if (::EqualSid(sid, localSystem)) systemMask |= allowed->Mask;
        if (::EqualSid(sid, admins)) adminsMask |= allowed->Mask;
    }
    ::FreeSid(everyone);
    ::FreeSid(localSystem);
    ::FreeSid(admins);
    EXPECT_EQ(everyoneMask, static_cast<DWORD>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
    EXPECT_EQ(systemMask, static_cast<DWORD>(MUTEX_ALL_ACCESS));
    EXPECT_EQ(adminsMask, static_cast<DWORD>(MUTEX_ALL_ACCESS));
}

}  // namespace
}  // namespace tolvane::win32
