// When a path takes the \\?\ form, which Windows needs past the plain form's
// limit of 259 characters (Wine does not, so the rule is tested here).
#pragma once

#include <string>

namespace tolvane {

// The longest path the file calls take in its plain form, without the zero.
constexpr std::size_t kPlainPathLimit = 259;

// A path (UTF-16) as the calls that find and open files take it: an absolute
// path ("C:\..." or "\\server\share\...") longer than kPlainPathLimit gets
// the \\?\ (or \\?\UNC\) form of what `fullPath` makes of it, its full
// form with backslashes and without "." or "..", which the \\?\ form does
// not resolve; any other path, one already in the \\?\ or \\.\ form, and one
// `fullPath` gives nothing for, stays as it is.
std::u16string LongPathForm(const std::u16string& path,
                            std::u16string (*fullPath)(const std::u16string&));

}  // namespace tolvane
