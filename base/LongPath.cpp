#include "base/LongPath.h"

namespace tolvane {

namespace {

bool StartsWith(const std::u16string& s, const std::u16string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// A drive's root ("C:\") or a UNC share ("\\server\share").
bool IsAbsolute(const std::u16string& path) {
    const auto slash = [](char16_t c) { return c == u'\\' || c == u'/'; };
    if (path.size() >= 3 && path[1] == u':' && slash(path[2])) return true;
    return path.size() >= 2 && slash(path[0]) && slash(path[1]);
}

}  // namespace

std::u16string LongPathForm(const std::u16string& path,
                            std::u16string (*fullPath)(const std::u16string&)) {
    if (path.size() <= kPlainPathLimit || !IsAbsolute(path) || StartsWith(path, u"\\\\?\\") ||
        StartsWith(path, u"\\\\.\\")) {
        return path;
    }
    const std::u16string full = fullPath(path);
    if (full.empty()) return path;
    return full[0] == u'\\' ? u"\\\\?\\UNC\\" + full.substr(2) : u"\\\\?\\" + full;
}

}  // namespace tolvane
