// The main window as data: the dialog resource that lays it out, and what
// the window does with each of its controls.
#pragma once

#include "platform/WindowDefinition.h"

namespace tolvane {

const WindowDefinition& MainWindowDefinition();

}  // namespace tolvane
