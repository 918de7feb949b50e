// The "Add Driver" button: checks the form, writes the driver's registry
// values and tells the user.
#pragma once

#include <string>
#include <vector>

#include "app/Form.h"
#include "odbc/DriverValues.h"

namespace tolvane {

class DialogWindow;

// What the "Add Driver" button does with the form of Main.
void AddDriver(const LocFields& Loc, DialogWindow& window);

}  // namespace tolvane
