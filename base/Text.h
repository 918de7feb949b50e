// The text rules of the program, in one place: values are cut to their
// capacity when stored, trailing spaces are dropped where a text is used,
// and upper case is one single-byte conversion.
#pragma once

#include <cstddef>
#include <string>

namespace tolvane::text {

// The text without its trailing spaces; leading spaces stay.
std::string TrimRight(const std::string& s);

// True when the text is empty or holds only spaces.
bool IsBlank(const std::string& s);

// The first `capacity` characters of the text.
std::string Cut(const std::string& s, std::size_t capacity);

// The text cut to `width` characters and padded on the right with spaces to
// exactly that width: the stored form of a fixed-width text.
std::string Pad(const std::string& s, std::size_t width);

// Single-byte upper case of a to z; every other byte stays as it is.
std::string Upper(const std::string& s);

// Decimal text of a number, with a minus sign when negative.
std::string Decimal(long long n);

// Reads a text as a whole number: surrounding spaces, an optional sign and
// digits. A text that is not a number (empty, "Yes", "12a") gives 0.
long long ToNumber(const std::string& s);

// A message-box text with each "|" turned into a line break.
std::string MessageBoxText(const std::string& s);

// UTF-8 and UTF-16, the program's text inside and Windows' wide text. One
// rule decides what UTF-8 is: no overlong forms, no surrogates, nothing past
// U+10FFFF. Each byte of a malformed UTF-8 sequence, and each surrogate
// without its partner, becomes U+FFFD, so any input converts and no
// character is guessed.
//
// The character that starts at `at` (which must be inside `s`) and the bytes
// it takes. False for a byte that starts no well-formed sequence: then
// `length` is 1 and `cp` is that byte's value.
bool DecodeUtf8(const std::string& s, std::size_t at, char32_t& cp, std::size_t& length);
std::u16string Utf8ToUtf16(const std::string& utf8);
// The UTF-8 text as UTF-16 when it is well formed; false, with `utf16`
// empty, when it is not.
bool Utf8ToUtf16Strict(const std::string& utf8, std::u16string& utf16);
std::string Utf16ToUtf8(const std::u16string& utf16);
// Adds one code point to UTF-8 text.
void AppendUtf8(std::string& out, char32_t cp);
// True when the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& s);
// How many UTF-16 units the UTF-8 text takes: the length Windows counts.
std::size_t Utf16Length(const std::string& utf8);
// The longest start of the UTF-8 text that takes at most `units` UTF-16
// units, never cutting a character apart.
std::string CutUtf16(const std::string& utf8, std::size_t units);

// The bytes of a text file as UTF-8. A byte-order mark tells UTF-16 (little
// or big endian, as Windows PowerShell 5.1 writes) or UTF-8, and is dropped;
// without one the bytes are taken as they are, for the reader to judge. False
// for UTF-16 that is cut in half a unit or holds a surrogate without its
// partner.
bool FileTextToUtf8(const std::string& bytes, std::string& utf8);

}  // namespace tolvane::text
