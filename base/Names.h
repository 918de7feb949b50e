// Names as the registry compares them: in any case.
#pragma once

#include <string>

namespace tolvane::text {

// A name in the form in which two names that the registry takes for one are
// equal: the simple upper case of the letters of Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width forms. The dotless i (U+0131) has no
// pair in Windows' names and stays as it is; a byte that is no UTF-8 stays
// as it is too.
std::string FoldName(const std::string& utf8);

// True when the registry takes the two names for one.
bool SameName(const std::string& a, const std::string& b);

}  // namespace tolvane::text
