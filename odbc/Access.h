// Who, besides administrators, can replace what a driver loads: the rights
// that broad groups of users hold over the Driver DLL, the Setup DLL and the
// DLLs they import, over every folder above them up to the drive root, and
// over the folders the loader searches before it finds a dependency. Read
// from the files' security descriptors only; no code is loaded. Also: the
// locations that endpoint security flags for a driver.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "odbc/Doctor.h"
#include "platform/FileSystem.h"

namespace tolvane {

// The name of a broad group of users ("Everyone", "Authenticated Users",
// "Users", "INTERACTIVE", "Guests", "Anonymous", "Domain Users"), or null
// for any other SID.
const char* BroadGroup(const std::string& sid);

// What a path is to the program that loads what lies under it.
enum class AccessRole {
    File,         // a file that is loaded
    Folder,       // the folder that holds it, or one the loader searches
    FolderAbove,  // a folder further up the path
};

// A broad group's right that lets it replace what is loaded.
struct Exposure {
    bool exposed = false;
    std::string sid;    // the group's SID as the descriptor names it
    std::string group;  // its name (BroadGroup)
    // "write data", "append data", "add file", "add subfolder", "delete
    // child", "delete", "write DAC", "write owner", "generic write",
    // "generic all", "full control"; "write DAC as owner" for an owner that
    // is a broad group; "full control, no DACL" for a NULL DACL.
    std::string right;
};

// The first broad group, in the order of the entries, with a right that
// lets it replace what is loaded, the entries evaluated as Windows does:
// in order, the first entry that names a right for the group (or for
// Everyone, of which every group is part) allowing or denying it, entries
// that only pass to children skipped, generic rights mapped to a file's.
// - on a File: write data, append data, delete, write DAC, write owner;
// - on its Folder: add file, add subfolder, delete child, delete, write
//   DAC, write owner;
// - on a FolderAbove: delete child, delete, write DAC, write owner (adding
//   files or subfolders there does not reach the file below; renaming or
//   deleting the folder on its way does).
// An owner that is a broad group may always change the DACL, unless an
// entry for OWNER RIGHTS says otherwise. A NULL DACL gives everyone all.
Exposure Exposed(const AccessList& access, AccessRole role);

// A broad group's right to add a file to a folder (add file, write DAC,
// write owner, generic write or all): enough to plant a DLL there.
Exposure Plantable(const AccessList& access);

// The location in endpoint security's list that `path` lies under, or null.
const char* FlaggedLocation(const std::string& path);

// The command that mends `object` (a file or a folder): inheritance removed,
// the group at fault's grants removed, Administrators and SYSTEM full
// control, Users read and execute, and Administrators as owner when the
// owner was at fault.
std::string IcaclsFix(const std::string& object, bool folder, const Exposure& exposure);

struct AccessFinding {
    std::string code;
    std::string dll;                 // the file loaded, its path (plantable: where found)
    bool setupRole = false;          // the Setup DLL (dll-writable, dll-location-flagged)
    std::vector<std::string> chain;  // dependency-*: from the Driver or Setup DLL down to it
    std::string object;              // the file or folder at fault
    bool folder = false;             // `object` is a folder
    bool missing = false;            // dependency-plantable: the DLL is found nowhere
    // dependency-plantable: `object` does not exist, and the group may make
    // it in this folder above it.
    std::string absentBelow;
    Exposure exposure;
    std::string location;  // dll-location-flagged: the list's entry
    std::string fix;       // the icacls command that mends `object`
};

// dll-location-flagged for the Driver DLL and the Setup DLL when it is
// another file, each that lies in a place of endpoint security's list.
std::vector<AccessFinding> FlaggedFindings(const std::string& driverPath,
                                           const std::string& setupPath);

// A file's owner and DACL as read with the file (OpenedFile::ReadAccess),
// or the system's reason they could not be (`status`).
struct FileAccess {
    std::int32_t status = 0;
    AccessList access;
};

// Reads each folder's descriptor once, however many drivers and files ask,
// and each file's that drivers share below them; a Driver or Setup DLL's
// own is read for its driver and not kept.
class AccessJudge {
  public:
    explicit AccessJudge(FileSystem& files) : files_(files) {}

    // What broad groups can do to the driver's files: the Driver DLL, the
    // Setup DLL when it is another file, the dependencies the doctor found
    // (not Windows' own in the system folder), and the folders searched
    // before each dependency, or the folder above one that is not there.
    // Each object at fault is reported once, under the first of these that
    // meets it.
    // `driverAccess`, when given, is the Driver DLL's own, read with it.
    std::vector<AccessFinding> Judge(const std::string& driverPath, const std::string& setupPath,
                                     const DriverDiagnosis& diagnosis, RegView view,
                                     const FileAccess* driverAccess = nullptr);

    // The file, its folder and every folder above it up to the root: the
    // first object a broad group can use to replace the file. `own`, when
    // given, is the file's own descriptor, or says to read it and not keep it.
    bool FileExposed(const std::string& path, RegView view, AccessFinding& finding,
                     const FileAccess* own = nullptr);

  private:
    // The path's descriptor, or null with the system's reason in `status`.
    const AccessList* Read(const std::string& path, RegView view, std::int32_t* status = nullptr);

    // Who can plant a DLL in a folder that the loader searches: the folder
    // as it is, or the nearest one above that is there when it is not
    // (`absentBelow`). Worked out once per folder, however many lookups
    // pass through it.
    struct Planted {
        Exposure exposure;
        std::string absentBelow;
    };
    const Planted& PlantableFolder(const std::string& folder, RegView view);

    FileSystem& files_;
    std::map<std::string, Planted> planted_;  // keyed as read_
    struct Read_ {
        std::int32_t status = 0;
        AccessList access;
    };
    std::map<std::string, Read_> read_;  // by upper-case path, and view under System32
};

}  // namespace tolvane
