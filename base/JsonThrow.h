// Included before the JSON library in every file that uses it (cmake/Json.cmake):
// the library's throws, with exceptions off, become faults inside the program.
// The message is "JSON: " and the throw's own source text
// ("type_error::create(316, ..."): building the library's exception objects
// and their texts would add half again to TolvaneCmd.exe.
#pragma once

#include "base/Fault.h"

#define JSON_THROW_USER(exception) ::tolvane::fault::Fail("JSON: " #exception)
