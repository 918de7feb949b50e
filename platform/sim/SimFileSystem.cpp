#include "platform/sim/SimFileSystem.h"

#include <algorithm>

#include "base/Text.h"

namespace tolvane::sim {

// Windows paths match in any case, and a folder with or without its
// trailing backslash.
static std::string Key(const std::string& path) {
    std::string key = text::Upper(path);
    while (key.size() > 3 && key.back() == '\\') key.pop_back();
    return key;
}

void SimFileSystem::AddFile(const std::string& path, const std::string& shortPath) {
    entries_[Key(path)] = Entry{false, false, shortPath, path};
    Written(path);
}

void SimFileSystem::AddFolder(const std::string& path, const std::string& shortPath) {
    entries_[Key(path)] = Entry{true, false, shortPath, path};
}

void SimFileSystem::MarkOffline(const std::string& path) { entries_[Key(path)].offline = true; }

void SimFileSystem::AddShortName(const std::string& path, const std::string& shortPath) {
    shortNames_[Key(path)] = shortPath;
}

const SimFileSystem::Entry* SimFileSystem::Find(const std::string& path) const {
    auto it = entries_.find(Key(path));
    return it == entries_.end() ? nullptr : &it->second;
}

bool SimFileSystem::ChangeDirectory(const std::string& path) {
    const Entry* e = Find(path);
    if (e == nullptr || !e->folder) return false;
    current_ = path;
    return true;
}

std::string SimFileSystem::ShortPath(const std::string& path) {
    const Entry* e = Find(path);
    if (e != nullptr && !e->shortPath.empty()) return e->shortPath;
    auto it = shortNames_.find(Key(path));
    return it != shortNames_.end() ? it->second : path;
}

bool SimFileSystem::Exists(const std::string& path) {
    const Entry* e = Find(path);
    return e != nullptr && !e->offline;
}

bool SimFileSystem::IsFolder(const std::string& path) {
    const Entry* e = Find(path);
    return e != nullptr && e->folder;
}

std::string SimFileSystem::FullPath(const std::string& path) {
    // As GetFullPathNameA: either slash, a path from the current drive's root,
    // a drive-relative path, "." and ".." resolved; UNC paths and empty ones
    // are left alone.
    std::string p = path;
    for (char& c : p) {
        if (c == '/') c = '\\';
    }
    if (p.empty() || p.compare(0, 2, "\\\\") == 0) return p;
    bool hasDrive = p.size() >= 2 && p[1] == ':';
    std::string drive = hasDrive ? p.substr(0, 2) : current_.substr(0, 2);
    std::string rest = hasDrive ? p.substr(2) : p;
    std::string base;
    if (rest.empty() || rest[0] != '\\') {
        bool sameDrive = text::Upper(drive) == text::Upper(current_.substr(0, 2));
        base = sameDrive ? current_.substr(2) : std::string();
    }
    std::vector<std::string> parts;
    std::string joined = base + "\\" + rest;
    std::size_t pos = 0;
    while (pos <= joined.size()) {
        std::size_t slash = joined.find('\\', pos);
        if (slash == std::string::npos) slash = joined.size();
        std::string part = joined.substr(pos, slash - pos);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = slash + 1;
    }
    std::string full = drive;
    for (const std::string& part : parts) full += "\\" + part;
    bool trailing = !rest.empty() && rest.back() == '\\';
    if (parts.empty() || trailing) full += "\\";
    return full;
}

void SimFileSystem::AddFile(const std::string& path, std::vector<std::uint8_t> contents) {
    entries_[Key(path)] = Entry{false, false, "", path};
    contents_[Key(path)] = std::move(contents);
    Written(path);
}

void SimFileSystem::Written(const std::string& path) {
    Stamp& stamp = stamps_[Key(path)];
    if (stamp.index == 0) stamp.index = stamps_.size();
    ++stamp.writes;
}

FileIdentity SimFileSystem::Identify(const std::string& path, RegView view) {
    FileIdentity id;
    const std::string seen = Seen(path, view);
    const FileFacts facts = Inspect(path, view);
    if (!facts.exists || facts.folder || unreadable_.count(Key(seen)) != 0) return id;
    const Stamp& stamp = stamps_[Key(seen)];
    if (stamp.index == 0) return id;
    auto it = contents_.find(Key(seen));
    id.known = true;
    id.volume = 0x5157;
    id.index = stamp.index;
    id.size = it != contents_.end() ? it->second.size() : 0;
    id.lastWrite = stamp.writes;
    return id;
}

void SimFileSystem::MarkUnreadable(const std::string& path) { unreadable_.insert(Key(path)); }

void SimFileSystem::FailPath(const std::string& path, std::int32_t status) {
    failures_[Key(path)] = status;
}

std::string SimFileSystem::Seen(const std::string& path, RegView view) const {
    if (!wow64 || view == RegView::Bits64) return path;
    const std::string folder = Key(systemFolder);
    const std::string key = Key(path);
    if (key == folder || key.compare(0, folder.size() + 1, folder + "\\") == 0) {
        return wow64Folder + path.substr(folder.size());
    }
    return path;
}

FileFacts SimFileSystem::Inspect(const std::string& path, RegView view) {
    FileFacts facts;
    const std::string seen = Seen(path, view);
    auto failed = failures_.find(Key(seen));
    const Entry* e = Find(seen);
    if (failed != failures_.end()) {
        facts.status = failed->second;
    } else if (e == nullptr || e->offline) {
        facts.status = e == nullptr ? 2 : 4350;  // ERROR_FILE_NOT_FOUND, ERROR_FILE_OFFLINE
    } else {
        facts.exists = true;
        facts.folder = e->folder;
        auto contents = contents_.find(Key(seen));
        if (!e->folder && contents != contents_.end()) facts.size = contents->second.size();
    }
    return facts;
}

std::int32_t SimFileSystem::ReadBytes(const std::string& path, RegView view, std::uint64_t offset,
                                      std::size_t count, std::vector<std::uint8_t>& bytes) {
    if (!held_) ++opens[Key(Seen(path, view))];
    return Contents(path, view, offset, count, bytes);
}

class SimFileSystem::Opened : public OpenedFile {
  public:
    Opened(SimFileSystem& files, const std::string& path, RegView view)
        : files_(files), path_(path), view_(view) {}
    std::int32_t Read(std::uint64_t offset, std::size_t count,
                      std::vector<std::uint8_t>& bytes) override {
        // Through ReadBytes, which a test's files may count or change,
        // not counted as an open of its own.
        Open();
        files_.held_ = true;
        const std::int32_t status = files_.ReadBytes(path_, view_, offset, count, bytes);
        files_.held_ = false;
        return status;
    }
    std::int32_t ReadAccess(AccessList& access) override {
        Open();
        files_.held_ = true;
        const std::int32_t status = files_.ReadAccess(path_, view_, access);
        files_.held_ = false;
        return status;
    }

  private:
    void Open() {
        if (!opened_) ++files_.opens[Key(files_.Seen(path_, view_))];
        opened_ = true;
    }
    SimFileSystem& files_;
    std::string path_;
    RegView view_;
    bool opened_ = false;
};

std::unique_ptr<OpenedFile> SimFileSystem::OpenForReading(const std::string& path, RegView view) {
    return std::make_unique<Opened>(*this, path, view);
}

std::int32_t SimFileSystem::Contents(const std::string& path, RegView view, std::uint64_t offset,
                                     std::size_t count, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::string seen = Seen(path, view);
    const FileFacts facts = Inspect(path, view);
    if (!facts.exists) return facts.status;
    if (facts.folder || unreadable_.count(Key(seen)) != 0) return 5;  // ERROR_ACCESS_DENIED
    auto it = contents_.find(Key(seen));
    if (it != contents_.end() && offset < it->second.size()) {
        const std::vector<std::uint8_t>& contents = it->second;
        std::size_t from = static_cast<std::size_t>(offset);
        std::size_t n = std::min(count, contents.size() - from);
        bytes.assign(contents.begin() + from, contents.begin() + from + n);
        if (signatures_.count(Key(seen)) != 0) Certified(contents, from, bytes);
    }
    return 0;
}

// A signed PE file carries a certificate table: a file given a signature
// reads with a non-empty one (data directory 4) where the header has room
// for it, as signing leaves the file.
void SimFileSystem::Certified(const std::vector<std::uint8_t>& contents, std::size_t from,
                              std::vector<std::uint8_t>& bytes) {
    auto get = [&](std::size_t at, std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n && at + i < contents.size(); ++i)
            v |= static_cast<std::uint32_t>(contents[at + i]) << (8 * i);
        return v;
    };
    if (contents.size() < 0x40 || contents[0] != 'M' || contents[1] != 'Z') return;
    const std::size_t optional = std::size_t{get(0x3C, 4)} + 24;
    const std::uint32_t magic = get(optional, 2);
    const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
    if ((magic != 0x10B && magic != 0x20B) || get(directories - 4, 4) <= 4) return;
    const std::size_t size = directories + std::size_t{4} * 8 + 4;  // the certificate table's size
    if (size + 4 > contents.size() || get(size, 4) != 0) return;
    for (std::size_t i = 0; i < 4; ++i) {
        if (size + i >= from && size + i < from + bytes.size())
            bytes[size + i - from] = i == 0 ? 8 : 0;
    }
}

namespace {

// "*" any run, "?" any one character, in any case.
bool Matches(const std::string& name, const std::string& pattern) {
    std::size_t n = 0, p = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

std::int32_t SimFileSystem::ListFolder(const std::string& folder, const std::string& pattern,
                                       RegView view, std::vector<std::string>& names) {
    names.clear();
    const std::string seen = Seen(folder, view);
    auto failed = failures_.find(Key(seen));
    if (failed != failures_.end()) return failed->second;
    const std::string prefix = Key(seen) + "\\";
    const Entry* self = Find(seen);
    bool there = self != nullptr && self->folder && !self->offline;
    std::set<std::string> listed;  // upper case
    for (const auto& [key, entry] : entries_) {
        if (key.compare(0, prefix.size(), prefix) != 0) continue;
        there = true;
        const std::size_t end = key.find('\\', prefix.size());
        // The entry itself, or the folder it lies in, as its path was written.
        const std::string name = entry.path.substr(
            prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
        if (Matches(text::Upper(name), text::Upper(pattern)) &&
            listed.insert(text::Upper(name)).second) {
            names.push_back(name);
        }
    }
    return there ? 0 : 3;  // ERROR_PATH_NOT_FOUND
}

AccessList SimFileSystem::SafeAccess() {
    AccessList safe;
    safe.owner = "S-1-5-32-544";
    safe.entries = {{AccessEntry::Type::Allow, 0x03, 0x1F01FF, "S-1-5-32-544"},
                    {AccessEntry::Type::Allow, 0x03, 0x1F01FF, "S-1-5-18"},
                    {AccessEntry::Type::Allow, 0x03, 0x1200A9, "S-1-5-32-545"}};
    return safe;
}

void SimFileSystem::SetAccess(const std::string& path, AccessList access) {
    access_[Key(path)] = std::move(access);
}

std::int32_t SimFileSystem::ReadAccess(const std::string& path, RegView view, AccessList& access) {
    const std::string seen = Key(Seen(path, view));
    if (!held_) ++opens[seen];
    ++accessReads[seen];
    auto failed = failures_.find(seen);
    if (failed != failures_.end()) return failed->second;
    auto it = access_.find(seen);
    access = it != access_.end() ? it->second : defaultAccess;
    return 0;
}

// ---- Signatures ----

void SimFileSystem::SetSignature(const std::string& path, SignatureKind kind,
                                 const std::string& signer) {
    SignatureFacts facts;
    facts.kind = kind;
    facts.signer = signer;
    // The answer WinVerifyTrust gives for each kind.
    switch (kind) {
        case SignatureKind::Valid:
            facts.status = 0;
            break;
        case SignatureKind::None:
            facts.status = 0x800B0100;  // TRUST_E_NOSIGNATURE
            break;
        case SignatureKind::Untrusted:
            facts.status = 0x800B0109;  // CERT_E_UNTRUSTEDROOT
            break;
        case SignatureKind::Invalid:
            facts.status = 0x80096010;  // TRUST_E_BAD_DIGEST
            break;
        case SignatureKind::Unknown:
            facts.status = 0x800B010B;  // TRUST_E_FAIL
            break;
    }
    signatures_[Key(path)] = facts;
}

void SimFileSystem::FailSignature(const std::string& path, std::uint32_t status) {
    SignatureFacts facts;
    facts.status = status;
    signatures_[Key(path)] = facts;
}

SignatureFacts SimFileSystem::Signature(const std::string& path, RegView view) {
    const std::string seen = Seen(path, view);
    const FileFacts facts = Inspect(path, view);
    SignatureFacts s;
    if (!facts.exists || facts.folder || unreadable_.count(Key(seen)) != 0) {
        s.status = !facts.exists ? static_cast<std::uint32_t>(facts.status) : 5;
        return s;
    }
    auto set = signatures_.find(Key(seen));
    if (set != signatures_.end()) return set->second;
    s.kind = SignatureKind::None;
    s.status = 0x800B0100;  // TRUST_E_NOSIGNATURE
    return s;
}

}  // namespace tolvane::sim
