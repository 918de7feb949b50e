// The text rules moved to base/; this name stays for the code that still
// includes it.
#pragma once

#include "base/Text.h"
